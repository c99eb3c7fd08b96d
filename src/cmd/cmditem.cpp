// The item model: parsing one item of a definition string, converting typed
// values, copying values and defaults, abbreviations and aliases in item lists.
#include "cmd/cmditem.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "num/numconv.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Turns definition strings such as "USER(T(c) R(KV37))" into SCMDITEM records, holds their
// defaults and values, and looks items up in lists by abbreviated names in either case. An item is
// parsed by _cmditemFromStr, copied into a list by _cmditemListNodeAdd, which settles its shortest
// abbreviation, and has its alias linked by _cmditemListResolveAlias once the items it may name
// are in the list. Values then go round a cycle: default to value, typed text over the value, and
// for R items the value back to the default. pval points into the item's own storage, so SetPval
// must run after an item is parsed, given a value or copied.
constexpr const char* cItemMsg[] = {
    "unknown error",
    "run time system error",
    "bad address",
    "syntax error",
    "conversion error",
    "bad data type",
    "unbalanced parantheses",
    "ambiguous item (command or parameter) name",
    "item not found or ambiguous",
    "an alias refers itself",
    "nested aliases not yet implemented",
    "bad item node",
};
// Ties the table to the kItemErr indexes by count: a text added without its index, or the reverse,
// stops the build. The order is not checked, so a new text has to stand at the position of its
// index.
static_assert(std::size(cItemMsg) == kItemErrCount);

// Records the failure, prints it unless the record is silenced, and returns
// the runtime's error value.
[[gnu::noinline]] int ItemFail(SCMDERR& sErr, int iIdx, const char* cSubject, int iFlags) {
  // The subject is stored as a pointer, not copied, so it must stay valid while the record is in
  // use; the callers here pass string literals.
  sErr.rc = iIdx;
  sErr.msg = cSubject;
  if (sErr.sev != 0) _cmditemError(&sErr, iFlags);
  // Severity and index are joined in one value. A silenced record has severity 0 and therefore
  // returns the bare index.
  return static_cast<int>(sErr.sev | static_cast<uint32_t>(iIdx));
}

// Compares the first k characters ignoring case; the end of a name counts as
// a character of its own, so "EX" and "EXIT" differ over 3 characters.
bool PrefixEqual(std::string_view a, std::string_view b, std::size_t k) {
  for (std::size_t i = 0; i < k; ++i) {
    char ca = i < a.size() ? Lower(a[i]) : '\0';
    char cb = i < b.size() ? Lower(b[i]) : '\0';
    if (ca != cb) return false;
    // Both names ended at the same place, so they are equal however large k is.
    if (ca == '\0') return true;
  }
  return true;
}

// Points pval at the storage that matches the type: the characters of valstr for texts, val for
// the rest. Assigning to valstr may move its buffer, which leaves an older pval dangling until
// this runs again.
void SetPval(SCMDITEM& s) {
  if (s.ltype == kItemChar || s.ltype == kItemFile)
    s.pval = s.valstr.data();
  else
    s.pval = &s.val;
}

// An attribute letter may not follow the one named in these pairs
// (first: the attribute before, second: the new one).
bool Forbidden(char cPrev, char cNew) {
  // The check looks one attribute back, not at the whole list: "T(c)T(c)" is refused, while two T
  // with an R between them pass and the later one wins.
  static constexpr char cPairs[][2] = {{'A', 'A'}, {'T', 'T'}, {'R', 'R'}, {'D', 'D'},
                                       {'L', 'L'}, {'C', 'A'}, {'D', 'L'}, {'D', 'C'}};
  for (const auto& p : cPairs)
    if (p[0] == cPrev && p[1] == cNew) return true;
  return false;
}

// The T attribute: a type letter or a number (5 and above are all texts).
bool ParseType(std::string_view cArg, int64_t& lType) {
  cArg = TrimBlanks(cArg);
  if (cArg.size() == 1 && !IsDigit(cArg[0])) {
    // The position of the letter is the type code, so the order of this string must agree with the
    // kItem type constants: "b" gives 0, "d" gives 4, "c" gives 5.
    static constexpr std::string_view cLetters = "bilrdcf";
    std::size_t i = cLetters.find(Lower(cArg[0]));
    if (i == std::string_view::npos) return false;
    lType = static_cast<int64_t>(i);
    return true;
  }
  int32_t n = 0;
  if (cArg.empty() || cn2l(cArg.data(), cArg.size(), &n) != 0 || n < 0) return false;
  // Larger numbers are capped at the text type, so T(80) is the same as T(c) and the 80 is not
  // kept as a length limit.
  lType = std::min<int64_t>(n, kItemChar);
  return true;
}

// One attribute with its argument. D and R only hand their text back, since
// the default can be converted only once the type is known. 0 or an item
// error index.
int ApplyAttribute(SCMDITEM& sItem, char cAttr, std::string_view cArg,
                   std::optional<std::string_view>& cDef, std::optional<std::string_view>& cRep) {
  switch (cAttr) {
    case 'A': {
      int32_t n = 0;
      std::string_view a = TrimBlanks(cArg);
      if (a.empty() || cn2l(a.data(), a.size(), &n) != 0) return kItemErrConversion;
      if (n < 0) return kItemErrSyntax;
      // An abbreviation cannot be longer than the name: A(9) on EXIT becomes 4. This needs cname
      // to be set before the attributes are parsed.
      sItem.nabbr = std::min<uint64_t>(static_cast<uint64_t>(n), sItem.cname.size());
      return 0;
    }
    case 'T':
      return ParseType(cArg, sItem.ltype) ? 0 : kItemErrDataType;
    case 'D':
      cDef = cArg;
      return 0;
    case 'R':
      cRep = cArg;
      // The flag marks the item for _cmditemValue2Default, which makes its last value the next
      // default. It is set even for an empty R().
      sItem.lflag |= kItemR;
      return 0;
    case 'L':
      sItem.alias.assign(TrimBlanks(cArg));
      return 0;
    case 'C':
      sItem.com.assign(cArg);
      return 0;
  }
  return kItemErrSyntax;
}

// The attribute list that starts after the "(" at s[k - 1] and runs to its
// ")": letters, each followed (after blanks) by a parenthesised argument in
// which only the parentheses matter; nothing but blanks may follow. The
// default's text comes back in cDefault, R's winning over D's. 0 or an item
// error index.
int ParseAttributes(std::string_view s, std::size_t k, SCMDITEM& sItem,
                    std::optional<std::string_view>& cDefault) {
  std::optional<std::string_view> cDef, cRep;
  char cPrev = 0;
  for (;;) {
    if (k >= s.size()) return kItemErrParen;
    char c = s[k];
    if (IsBlank(c) || c == ',') {
      ++k;
      continue;
    }
    if (c == ')') {
      ++k;
      break;
    }
    char cAttr = Upper(c);
    if (std::string_view("ATDRLC").find(cAttr) == std::string_view::npos || Forbidden(cPrev, cAttr))
      return kItemErrSyntax;
    ++k;
    while (k < s.size() && IsBlank(s[k])) ++k;
    if (k >= s.size()) return kItemErrParen;
    if (s[k] != '(') return kItemErrSyntax;
    std::size_t nStart = ++k;
    int iDepth = 1;
    for (; k < s.size(); ++k) {
      if (s[k] == '(') ++iDepth;
      if (s[k] == ')' && --iDepth == 0) break;
    }
    if (k >= s.size()) return kItemErrParen;
    if (int iIdx = ApplyAttribute(sItem, cAttr, s.substr(nStart, k - nStart), cDef, cRep);
        iIdx != 0)
      return iIdx;
    ++k;
    cPrev = cAttr;
  }
  for (; k < s.size(); ++k)
    if (!IsBlank(s[k])) return kItemErrSyntax;
  cDefault = cRep ? cRep : cDef;
  return 0;
}

// The default from its text, now that the type is known: numbers converted,
// texts copied, switches take none. 0 or kItemErrConversion.
int SetDefault(SCMDITEM& sItem, std::string_view d) {
  // A switch leaves this at 0, so a default text written for one is ignored without an error.
  int iRc = 0;
  switch (sItem.ltype) {
    case kItemSwitch:
      break;
    case kItemShort:
      iRc = cn2w(d.data(), d.size(), &sItem.def.w);
      break;
    case kItemLong:
      iRc = cn2l(d.data(), d.size(), &sItem.def.l);
      break;
    case kItemFloat:
      iRc = cn2s(d.data(), d.size(), &sItem.def.s);
      break;
    case kItemDouble:
      iRc = cn2d(d.data(), d.size(), &sItem.def.d);
      break;
    default:
      sItem.defstr.assign(d);
      break;
  }
  // A positive result of the converters passes here, whereas the A and T attributes refuse
  // anything but 0.
  return iRc < 0 ? kItemErrConversion : 0;
}

}  // namespace

// An index outside the table gives the text of entry 0 instead of reading past the ends.
const char* CmdItemMsgText(int iIdx) {
  if (iIdx < 0 || iIdx >= kItemErrCount) return cItemMsg[0];
  return cItemMsg[iIdx];
}

// Fills in the message text from this module's own table, since rc is an index into that table,
// and leaves the output to _cmderrMsg. A null record returns an error value without a message.
int _cmditemError(SCMDERR* pErr, int iFlags) {
  if (pErr == nullptr) return CmdErr(kItemErrAddress);
  pErr->err = CmdItemMsgText(pErr->rc);
  return _cmderrMsg(pErr, iFlags & ~kFlgTrace);
}

// Brings an item to the empty state, whatever it held before. pval becomes null and the parameters
// are destroyed, so pointers into them, alias targets among them, must not be used afterwards.
int _cmditemInit(SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(Init)", iFlags);
  if (pItem == nullptr) return CmdErr(kItemErrAddress);
  pItem->iType = 0;
  pItem->iPri = 0;
  pItem->cname.clear();
  pItem->nabbr = 0;
  pItem->ltype = 0;
  pItem->lflag = 0;
  pItem->def.d = 0;
  pItem->val.d = 0;
  pItem->defstr.clear();
  pItem->valstr.clear();
  pItem->pval = nullptr;
  pItem->com.clear();
  pItem->alias.clear();
  pItem->target = nullptr;
  pItem->params.clear();
  pItem->efct = nullptr;
  pItem->nreqpar = pItem->npospar = pItem->noptpar = pItem->npar = 0;
  return 0;
}

// Freeing is the same as initialising: the contents go, but the record itself stays and can be
// filled again.
int _cmditemFree(SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(Free)", iFlags);
  return _cmditemInit(pItem, iFlags & ~kFlgTrace);
}

// Parses one item in the order name, attributes, default, pval. The text is taken by length and
// needs no terminating zero. Null or empty arguments leave the item untouched; a later failure
// leaves it empty, never half filled. The value is not set from the default here: that is the work
// of _cmditemDefault2Value.
int _cmditemFromStr(const char* cText, std::size_t nLen, SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(FromStr)", iFlags);
  SCMDERR sErr;
  const char* cLabel = "cmditem(FromStr)";
  if (cText == nullptr || nLen == 0 || pItem == nullptr)
    return ItemFail(sErr, kItemErrAddress, cLabel, iFlags);
  (void)_cmditemInit(pItem, 0);
  auto Fail = [&](int iIdx) {
    (void)_cmditemFree(pItem, 0);
    return ItemFail(sErr, iIdx, cLabel, iFlags);
  };

  std::string_view s(cText, nLen);
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i == s.size() || s[i] == '(') return Fail(kItemErrSyntax);
  std::size_t j = s.find('(', i);
  if (j == std::string_view::npos) j = s.size();
  std::string_view cName = TrimBlanks(s.substr(i, j - i));
  // Blanks around the name were trimmed, so "DCL  (a(3)l(shell))" yields "DCL"; a blank, comma or
  // ")" inside the name is an error.
  if (cName.find_first_of(" \t,)") != std::string_view::npos) return Fail(kItemErrSyntax);
  pItem->cname.assign(cName);

  std::optional<std::string_view> cDefault;
  if (j < s.size()) {
    if (int iIdx = ParseAttributes(s, j + 1, *pItem, cDefault); iIdx != 0) return Fail(iIdx);
  }
  if (cDefault) {
    // Runs after the whole attribute list, so the default may be written before the type: D(5)T(l)
    // gives the same long default as T(l)D(5).
    if (int iIdx = SetDefault(*pItem, *cDefault); iIdx != 0) return Fail(iIdx);
  }
  SetPval(*pItem);
  return 0;
}

// Converts typed text to the item's type and replaces its value. Empty text gives 0 for numbers
// and an empty string for texts. When a conversion fails the previous value is already gone, so
// the caller must not count on it.
int _cmditemValueFromStr(const char* cText, std::size_t nLen, SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(ValueFromStr)", iFlags);
  SCMDERR sErr;
  const char* cLabel = "cmditem(ValueFromStr)";
  if (pItem == nullptr || (cText == nullptr && nLen != 0))
    return ItemFail(sErr, kItemErrAddress, cLabel, iFlags);
  int iRc = 0;
  switch (pItem->ltype) {
    case kItemSwitch:
      // Naming a switch turns it on; any text passed with it is not looked at.
      pItem->val.l = 1;
      break;
    case kItemShort:
      pItem->val.w = 0;
      if (nLen != 0) iRc = cn2w(cText, nLen, &pItem->val.w);
      break;
    case kItemLong:
      pItem->val.l = 0;
      if (nLen != 0) iRc = cn2l(cText, nLen, &pItem->val.l);
      break;
    case kItemFloat:
      pItem->val.s = 0;
      if (nLen != 0) iRc = cn2s(cText, nLen, &pItem->val.s);
      break;
    case kItemDouble:
      pItem->val.d = 0;
      if (nLen != 0) iRc = cn2d(cText, nLen, &pItem->val.d);
      break;
    case kItemChar:
    case kItemFile:
      // Null is allowed together with length 0 and is swapped for an empty literal, because a
      // string must not be assigned from a null pointer.
      pItem->valstr.assign(cText == nullptr ? "" : cText, nLen);
      break;
    default:
      return ItemFail(sErr, kItemErrDataType, cLabel, iFlags);
  }
  // Done before the conversion result is tested, so pval is valid on the failure path too.
  SetPval(*pItem);
  if (iRc < 0) return ItemFail(sErr, kItemErrConversion, cLabel, iFlags);
  return 0;
}

// Puts an item and, through the list function, all parameters below it into the state of a line on
// which nothing was typed: switches off, other types at their defaults.
int _cmditemDefault2Value(SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(Default2Value)", iFlags);
  SCMDERR sErr;
  if (pItem == nullptr) return ItemFail(sErr, kItemErrAddress, "cmditem(Default2Value)", iFlags);
  switch (pItem->ltype) {
    case kItemSwitch:
      pItem->val.l = 0;
      break;
    case kItemShort:
      pItem->val.w = pItem->def.w;
      break;
    case kItemLong:
      pItem->val.l = pItem->def.l;
      break;
    case kItemFloat:
      pItem->val.s = pItem->def.s;
      break;
    case kItemDouble:
      pItem->val.d = pItem->def.d;
      break;
    default:
      pItem->valstr = pItem->defstr;
      break;
  }
  SetPval(*pItem);
  return _cmditemListDefault2Value(&pItem->params, iFlags & ~kFlgTrace);
}

int _cmditemListDefault2Value(std::list<SCMDITEM>* pList, int iFlags) {
  TraceScope sTr("cmditem(ListDefault2Value)", iFlags);
  if (pList == nullptr) return CmdErr(kItemErrAddress);
  // Stops at the first failure; items before it already have their new values.
  for (SCMDITEM& s : *pList)
    if (int iRc = _cmditemDefault2Value(&s, iFlags & ~kFlgTrace); iRc != 0) return iRc;
  return 0;
}

// Makes the current value the default for items with the R flag. With USER(T(c) R(KV37)), a value
// "AB" is copied to defstr, and the next _cmditemDefault2Value starts from "AB" instead of "KV37".
// The flag governs this item alone: its parameters are visited either way and judged by their own
// flags.
int _cmditemValue2Default(SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(Value2Default)", iFlags);
  SCMDERR sErr;
  if (pItem == nullptr) return ItemFail(sErr, kItemErrAddress, "cmditem(Value2Default)", iFlags);
  if ((pItem->lflag & kItemR) != 0) {
    switch (pItem->ltype) {
      case kItemSwitch:
        // A switch is not remembered; it starts each time as off.
        pItem->def.l = 0;
        break;
      case kItemShort:
        pItem->def.w = pItem->val.w;
        break;
      case kItemLong:
        pItem->def.l = pItem->val.l;
        break;
      case kItemFloat:
        pItem->def.s = pItem->val.s;
        break;
      case kItemDouble:
        pItem->def.d = pItem->val.d;
        break;
      default:
        pItem->defstr = pItem->valstr;
        break;
    }
  }
  return _cmditemListValue2Default(&pItem->params, iFlags & ~kFlgTrace);
}

int _cmditemListValue2Default(std::list<SCMDITEM>* pList, int iFlags) {
  TraceScope sTr("cmditem(ListValue2Default)", iFlags);
  if (pList == nullptr) return CmdErr(kItemErrAddress);
  // The new default texts are copied aside first, so that running out of
  // memory leaves every default as it was.
  auto IsTextR = [](const SCMDITEM& s) {
    // Items with parameters are left out because they need the recursive call below. Both loops
    // must select the same items in the same order, since itNew steps through the copies in
    // parallel.
    return (s.lflag & kItemR) != 0 && s.ltype >= kItemChar && s.params.empty();
  };
  std::vector<std::string> cNew;
  for (const SCMDITEM& s : *pList)
    if (IsTextR(s)) cNew.push_back(s.valstr);
  auto itNew = cNew.begin();
  for (SCMDITEM& s : *pList) {
    // Swapping strings allocates nothing, so this step cannot run out of memory; the old default
    // ends up in cNew and is released with it.
    if (IsTextR(s))
      s.defstr.swap(*itNew++);
    else if (int iRc = _cmditemValue2Default(&s, iFlags & ~kFlgTrace); iRc != 0)
      return iRc;
  }
  return 0;
}

// Copies field by field because pval cannot be taken over: it has to point into the copy. A
// failure while copying the parameters leaves the target empty.
int _cmditemDup(const SCMDITEM* pFrom, SCMDITEM* pTo, int iFlags) {
  TraceScope sTr("cmditem(Dup)", iFlags);
  SCMDERR sErr;
  // Copying an item onto itself is refused, as the initialisation that follows would wipe the
  // source.
  if (pFrom == nullptr || pTo == nullptr || pFrom == pTo)
    return ItemFail(sErr, kItemErrAddress, "cmditem(Dup)", iFlags);
  (void)_cmditemInit(pTo, 0);
  pTo->iType = pFrom->iType;
  pTo->iPri = pFrom->iPri;
  pTo->cname = pFrom->cname;
  pTo->nabbr = pFrom->nabbr;
  pTo->ltype = pFrom->ltype;
  pTo->lflag = pFrom->lflag;
  pTo->def = pFrom->def;
  pTo->val = pFrom->val;
  pTo->defstr = pFrom->defstr;
  pTo->valstr = pFrom->valstr;
  pTo->com = pFrom->com;
  pTo->alias = pFrom->alias;
  // Still the node the source refers to, not one in the copy's list. _cmditemListDup links aliases
  // anew for that reason.
  pTo->target = pFrom->target;
  pTo->efct = pFrom->efct;
  pTo->nreqpar = pFrom->nreqpar;
  pTo->npospar = pFrom->npospar;
  pTo->noptpar = pFrom->noptpar;
  pTo->npar = pFrom->npar;
  SetPval(*pTo);
  if (int iRc = _cmditemListDup(&pFrom->params, &pTo->params, iFlags & ~kFlgTrace); iRc != 0) {
    (void)_cmditemFree(pTo, 0);
    return iRc;
  }
  return 0;
}

int _cmditemListDup(const std::list<SCMDITEM>* pFrom, std::list<SCMDITEM>* pTo, int iFlags) {
  TraceScope sTr("cmditem(ListDup)", iFlags);
  if (pFrom == nullptr || pTo == nullptr) return CmdErr(kItemErrAddress);
  std::list<SCMDITEM> lNew;
  for (const SCMDITEM& s : *pFrom)
    if (int iRc = _cmditemListNodeAdd(&lNew, &s, iFlags & ~kFlgTrace); iRc != 0) return iRc;
  bool bAlias =
      std::any_of(lNew.begin(), lNew.end(), [](const SCMDITEM& s) { return !s.alias.empty(); });
  if (bAlias) {
    if (int iRc = _cmditemListResolveAlias(&lNew, iFlags & ~kFlgTrace); iRc < 0) return iRc;
  }
  pTo->swap(lNew);
  return 0;
}

// Lengthens the newcomer's abbreviation until no text can match both it and an item already
// listed; the listed items keep theirs, so earlier registration gets the shorter form. With EXEC
// at 2, an EXIT asking for 2 collides on "ex", goes to 3, and "exe" against "exi" settles it.
int _cmditemListNodeAbbrev(const std::list<SCMDITEM>* pList, SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(ListNodeAbbrev)", iFlags);
  SCMDERR sErr;
  const char* cLabel = "cmditem(ListNodeAbbrev)";
  if (pList == nullptr || pItem == nullptr) return ItemFail(sErr, kItemErrAddress, cLabel, iFlags);
  if (pItem->cname.empty()) return ItemFail(sErr, kItemErrNode, cLabel, iFlags);
  uint64_t m = pItem->nabbr;
  bool bRestart = true;
  while (bRestart) {
    bRestart = false;
    for (const SCMDITEM& e : *pList) {
      uint64_t nL = e.cname.size();
      // Text of m or more characters cannot select a shorter name, so there is no conflict.
      if (nL < m) continue;
      // The shortest length that both items would accept. If they agree over it, a typed text of
      // that length would be ambiguous.
      uint64_t k = std::max(e.nabbr, std::min(m, nL));
      if (!PrefixEqual(e.cname, pItem->cname, k)) continue;
      m = pItem->nabbr + 1;
      // The name has run out of characters. A duplicate name ends here, and so does "EX" after an
      // EXEC that accepts 2 characters.
      if (m > pItem->cname.size()) return ItemFail(sErr, kItemErrAmbiguous, cLabel, iFlags);
      pItem->nabbr = m;
      // The scan begins again with the longer length, so the entry that collided is tested once
      // more.
      bRestart = true;
      break;
    }
  }
  // Zero would mean "full name only" to _cmditemListFindName, so an item without an A attribute
  // gets at least 1.
  pItem->nabbr = m != 0 ? m : 1;
  return 0;
}

// Appends a copy; the caller's item is not changed and does not learn the abbreviation that was
// settled. Alias targets are not linked here, so _cmditemListResolveAlias has to follow when items
// with an alias are added.
int _cmditemListNodeAdd(std::list<SCMDITEM>* pList, const SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(ListNodeAdd)", iFlags);
  SCMDERR sErr;
  if (pList == nullptr || pItem == nullptr)
    return ItemFail(sErr, kItemErrAddress, "cmditem(ListNodeAdd)", iFlags);
  // Built aside and spliced in, so a failure leaves the list as it was and
  // the node (which aliases inside it point into) never moves.
  std::list<SCMDITEM> lOne;
  SCMDITEM& sCopy = lOne.emplace_back();
  if (int iRc = _cmditemDup(pItem, &sCopy, iFlags & ~kFlgTrace); iRc != 0) return iRc;
  if (int iRc = _cmditemListNodeAbbrev(pList, &sCopy, iFlags & ~kFlgTrace); iRc != 0) return iRc;
  pList->splice(pList->end(), lOne);
  return 0;
}

// Returns the first item the text can stand for, or null when there is none or an argument is bad,
// in both cases without a message. With HELP at 2, "he" and "HELP" match, "h" is too short and
// "helpx" too long. An alias is returned as itself; going on to its target is up to the caller.
SCMDITEM* _cmditemListFindName(std::list<SCMDITEM>* pList, const char* cText, std::size_t nLen,
                               int iFlags) {
  TraceScope sTr("cmditem(ListFindName)", iFlags);
  if (pList == nullptr || cText == nullptr || nLen == 0) return nullptr;
  for (SCMDITEM& s : *pList) {
    if (nLen > s.cname.size()) continue;
    // An abbreviation of 0 asks for the full name.
    uint64_t nMin = s.nabbr != 0 ? s.nabbr : s.cname.size();
    if (nLen < nMin) continue;
    if (PrefixEqual(s.cname, std::string_view(cText, nLen), nLen)) return &s;
  }
  return nullptr;
}

// Links each alias to the item it names and returns the number of items that are not aliases. The
// targets are plain pointers to list nodes: adding items does not disturb them, but removing or
// freeing the target does. After an error, links made earlier in the pass remain.
int _cmditemListResolveAlias(std::list<SCMDITEM>* pList, int iFlags) {
  TraceScope sTr("cmditem(ListResolveAlias)", iFlags);
  SCMDERR sErr;
  const char* cLabel = "cmditem(ListResolveAlias)";
  if (pList == nullptr) return ItemFail(sErr, kItemErrAddress, cLabel, iFlags);
  int nReal = 0;
  for (SCMDITEM& s : *pList) {
    if (s.alias.empty()) {
      ++nReal;
      continue;
    }
    // The alias text follows the same rules as typed names, so it may be an abbreviation and in
    // either case: l(pds) finds PDS.
    SCMDITEM* pT = _cmditemListFindName(pList, s.alias.data(), s.alias.size(), 0);
    if (pT == nullptr) return ItemFail(sErr, kItemErrNotFound, cLabel, iFlags);
    if (pT == &s) return ItemFail(sErr, kItemErrSelfAlias, cLabel, iFlags);
    // With chains refused, one step through target always reaches a real item.
    if (!pT->alias.empty()) return ItemFail(sErr, kItemErrNestedAlias, cLabel, iFlags);
    s.target = pT;
  }
  return nReal;
}

// Destroys the nodes, so pointers from _cmditemListFindName and alias targets into this list end
// here; the empty list can be used again.
int _cmditemListFree(std::list<SCMDITEM>* pList, int iFlags) {
  TraceScope sTr("cmditem(ListFree)", iFlags);
  if (pList == nullptr) return CmdErr(kItemErrAddress);
  pList->clear();
  return 0;
}

int _cmditemInspect(const SCMDITEM* pItem, int iFlags) {
  TraceScope sTr("cmditem(Inspect)", iFlags);
  if (pItem == nullptr) return CmdErr(kItemErrAddress);
  const SCMDITEM& s = *pItem;
  std::fprintf(stderr, "<D> SCMDITEM=%lX\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pItem)));
  std::fprintf(stderr, "       cname=%s\n", s.cname.empty() ? "NULL ptr" : s.cname.c_str());
  std::fprintf(stderr, "       nabbr=%d\n", static_cast<int>(s.nabbr));
  std::fprintf(stderr, "       ltype=%d\n", static_cast<int>(s.ltype));
  std::fprintf(stderr, "       lflag=%X\n", static_cast<unsigned>(s.lflag));
  bool bCommand = (s.lflag & kItemCommand) != 0;
  if (bCommand) {
    std::fprintf(stderr, "         def=%ld\n", static_cast<long>(s.def.l));
    std::fprintf(stderr, "         val=%ld\n", static_cast<long>(s.val.l));
  } else {
    switch (s.ltype) {
      case kItemSwitch:
        std::fprintf(stderr, "         def=%d\n         val=%d\n", s.def.l, s.val.l);
        break;
      case kItemShort:
        std::fprintf(stderr, "         def=%d\n         val=%d\n", s.def.w, s.val.w);
        break;
      case kItemFloat:
        std::fprintf(stderr, "         def=%G\n         val=%G\n", static_cast<double>(s.def.s),
                     static_cast<double>(s.val.s));
        break;
      case kItemDouble:
        std::fprintf(stderr, "         def=%G\n         val=%G\n", s.def.d, s.val.d);
        break;
      case kItemChar:
      case kItemFile:
        std::fprintf(stderr, "         def=%s\n         val=%s\n", s.defstr.c_str(),
                     s.valstr.c_str());
        break;
      default:
        std::fprintf(stderr, "         def=%ld\n         val=%ld\n", static_cast<long>(s.def.l),
                     static_cast<long>(s.val.l));
        break;
    }
  }
  if (!s.com.empty()) std::fprintf(stderr, "         com=%s\n", s.com.c_str());
  if (!s.alias.empty()) {
    std::fprintf(stderr, "       alias=%s\n", s.alias.c_str());
    if (s.target != nullptr) (void)_cmditemInspect(s.target, iFlags & ~kFlgTrace);
  }
  std::fprintf(stderr, "        efct=%lX\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s.efct)));
  std::fprintf(stderr, "     nreqpar=%d\n", s.nreqpar);
  std::fprintf(stderr, "     npospar=%d\n", s.npospar);
  std::fprintf(stderr, "     noptpar=%d\n", s.noptpar);
  std::fprintf(stderr, "        npar=%d\n", s.npar);
  return _cmditemListInspect(&s.params, iFlags & ~kFlgTrace);
}

int _cmditemListInspect(const std::list<SCMDITEM>* pList, int iFlags) {
  TraceScope sTr("cmditem(ListInspect)", iFlags);
  if (pList == nullptr) return CmdErr(kItemErrAddress);
  // Results are dropped on purpose: the address passed is never null, and a dump should go on to
  // the end of the list.
  for (const SCMDITEM& s : *pList) (void)_cmditemInspect(&s, iFlags & ~kFlgTrace);
  return 0;
}

}  // namespace hv
