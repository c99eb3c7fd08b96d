// The text markup: titles, axis texts, text items and labels become graphic
// strings. Marks after a character set its modifier (sub- and superscripts,
// overprint), a two-letter name before "^" selects a special character of
// the stroke font, "(a)/(b)" is a fraction and "|low|high|" after a sum,
// product or integral sign gives its limits.
#include <cstring>
#include <string>
#include <vector>

#include "plot/hvattr.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvsess.h"
#include "util/trace.h"

namespace hv {

// The first entry with a name wins, so the repeated names further down are
// never reached; the table is kept whole as users know it.
const SHVWTAG sWTag[kHvWTagCount] = {
    {"AE", 129}, {"OE", 130}, {"UE", 131}, {"Ae", 129}, {"AE", 129}, {"Oe", 130}, {"Ue", 131},
    {"ae", 132}, {"oe", 133}, {"ue", 134}, {"sz", 135}, {"eg", 136}, {"Eg", 229}, {"EG", 229},
    {"gr", 137}, {"Gr", 230}, {"GR", 230}, {"ci", 231}, {"Ci", 232}, {"CI", 232}, {"ce", 138},
    {"Ce", 138}, {"CE", 138}, {"al", 139}, {"Al", 162}, {"AL", 162}, {"be", 140}, {"Be", 163},
    {"BE", 163}, {"ga", 141}, {"Ga", 164}, {"GA", 164}, {"de", 142}, {"De", 165}, {"DE", 165},
    {"ep", 143}, {"Ep", 166}, {"EP", 166}, {"ze", 144}, {"Ze", 167}, {"et", 145}, {"Et", 168},
    {"ET", 168}, {"th", 146}, {"Th", 169}, {"TH", 169}, {"jo", 147}, {"Jo", 170}, {"JO", 170},
    {"ka", 148}, {"Ka", 171}, {"KA", 171}, {"la", 149}, {"La", 172}, {"LA", 172}, {"my", 150},
    {"mi", 150}, {"mu", 150}, {"My", 173}, {"MY", 173}, {"Mi", 173}, {"MI", 173}, {"Mu", 173},
    {"MU", 173}, {"ny", 151}, {"ni", 151}, {"nu", 151}, {"Ny", 174}, {"NY", 174}, {"Ni", 174},
    {"NI", 174}, {"Nu", 174}, {"NU", 174}, {"ks", 152}, {"Ks", 175}, {"KS", 175}, {"pi", 153},
    {"Pi", 176}, {"PI", 176}, {"rh", 154}, {"Rh", 177}, {"RH", 177}, {"si", 155}, {"Si", 178},
    {"SI", 178}, {"ta", 156}, {"Ta", 179}, {"TA", 179}, {"yp", 157}, {"Yp", 180}, {"ph", 158},
    {"Ph", 181}, {"PH", 181}, {"ch", 159}, {"Ch", 182}, {"CH", 182}, {"ps", 160}, {"Ps", 183},
    {"PS", 183}, {"om", 161}, {"Om", 184}, {"OM", 184}, {"hb", 185}, {"hB", 185}, {"Hb", 185},
    {"HB", 185}, {"hq", 185}, {"hQ", 185}, {"Hq", 185}, {"HQ", 185}, {"lq", 186}, {"lQ", 186},
    {"Lq", 186}, {"LQ", 186}, {"lb", 186}, {"lB", 186}, {"Lb", 186}, {"LB", 186}, {"in", 187},
    {"iN", 187}, {"In", 187}, {"IN", 187}, {"ic", 222}, {"iC", 222}, {"Ic", 222}, {"IC", 222},
    {"pd", 188}, {"Pd", 188}, {"pD", 188}, {"PD", 188}, {"bl", 189}, {"Bl", 189}, {"bL", 189},
    {"BL", 189}, {"br", 190}, {"Br", 190}, {"bR", 190}, {"BR", 190}, {"if", 191}, {"If", 191},
    {"iF", 191}, {"IF", 191}, {"ar", 193}, {"->", 193}, {"<-", 192}, {"up", 194}, {"Up", 194},
    {"uP", 194}, {"UP", 194}, {"dn", 195}, {"Dn", 195}, {"dN", 195}, {"DN", 195}, {"sb", 196},
    {"Sb", 196}, {"sB", 196}, {"SB", 196}, {"se", 197}, {"Se", 197}, {"sE", 197}, {"SE", 197},
    {"mb", 198}, {"Mb", 198}, {"mB", 198}, {"MB", 198}, {"me", 199}, {"Me", 199}, {"mE", 199},
    {"ME", 199}, {"_b", 200}, {"_B", 200}, {"_e", 201}, {"_E", 201}, {"ap", 202}, {"Ap", 202},
    {"aP", 202}, {"AP", 202}, {"pr", 203}, {"Pr", 203}, {"pR", 203}, {"PR", 203}, {">=", 204},
    {"=>", 204}, {"<=", 205}, {"=<", 205}, {">a", 206}, {"a>", 206}, {"<a", 207}, {"a<", 207},
    {"|_", 208}, {"ml", 209}, {"bu", 210}, {"id", 211}, {"Id", 211}, {"iD", 211}, {"ID", 211},
    {"+-", 212}, {"-+", 212}, {"do", 213}, {"Do", 228}, {"DO", 228}, {"ve", 214}, {"Ve", 227},
    {"VE", 227}, {"te", 215}, {"Te", 226}, {"TE", 226}, {"na", 216}, {"pa", 217}, {"Pa", 217},
    {"pA", 217}, {"PA", 217}, {"sc", 217}, {"Sc", 217}, {"sC", 217}, {"SC", 217}, {"1l", 218},
    {"1L", 218}, {"1s", 49},  {"1S", 49},  {",,", 219}, {"bs", 92},  {"at", 220}, {"a~", 220},
    {"li", 221}, {"An", 223}, {"AN", 223}, {"dw", 224}, {"Dw", 224}, {"dW", 224}, {"DW", 224},
    {"ti", 225}, {"Ti", 225}, {"tI", 225}, {"TI", 225},
};

namespace {

// Compared with the codes in sWTag, so they must stay equal to the table's values for the names
// PI, SI and in. Only these three codes make Scan look for limits; ic^ gives 222 and takes none.
constexpr uint8_t kCapPi = 176, kCapSigma = 178, kIntegral = 187;

// Linear and case-sensitive, as "al" and "Al" are different characters. On -1 Scan keeps the "^"
// as ordinary text.
int LookupWTag(char a, char b) {
  for (const SHVWTAG& t : sWTag)
    if (t.cName[0] == a && t.cName[1] == b) return t.iCode;
  return -1;
}

// The characters and modifier bytes of a text being built.
struct SOut {
  // The three sequences run in parallel, one entry per character: whatever removes a character
  // must pop all of them.
  std::string cText;
  std::vector<uint8_t> iMod;
  std::vector<long> iSrc;  // where each character stood in its run, -1 when made
  void Put(char c, uint8_t iM, long iAt) {
    cText.push_back(c);
    iMod.push_back(iM);
    iSrc.push_back(iAt);
  }
};

// Declared ahead because Scan and Limits call each other.
void Scan(std::string_view s, uint8_t iBase, char cEsc, SOut& o);

// Limits after a sum, product or integral sign: "|low|high|" at s[i]. Returns
// the index after the closing bar, or i when the text holds no limits.
std::size_t Limits(std::string_view s, std::size_t i, uint8_t iBase, char cEsc, SOut& o) {
  // With fewer than three bars nothing is consumed and the bar is later put out as text. For
  // "in^|0|1|" the call comes with i = 3, finds iMid = 5 and iEnd = 7, scans "0" and "1" and
  // returns 8.
  if (i >= s.size() || s[i] != '|') return i;
  const std::size_t iMid = s.find('|', i + 1);
  if (iMid == std::string_view::npos) return i;
  const std::size_t iEnd = s.find('|', iMid + 1);
  if (iEnd == std::string_view::npos) return i;
  // The limits are runs of their own, so marks and names work inside them, and iBase is kept so
  // that limits within a fraction stay in their half. Since the first bars found end each part, a
  // limit cannot itself contain a bar.
  Scan(s.substr(i + 1, iMid - i - 1), iBase | kHvModLower, cEsc, o);
  Scan(s.substr(iMid + 1, iEnd - iMid - 1), iBase | kHvModUpper, cEsc, o);
  return iEnd + 1;
}

// Replaces the level but keeps the group and overprint bits, so of several level marks after one
// character the last wins. There must be a character already; Scan checks this with bAfter.
void SetLevel(SOut& o, uint8_t iLevel) {
  uint8_t& m = o.iMod.back();
  m = static_cast<uint8_t>((m & ~G_MOD_LEVEL) | iLevel);
}

// One run of text with the group bits iBase.
void Scan(std::string_view s, uint8_t iBase, char cEsc, SOut& o) {
  const std::size_t nRun = o.cText.size();  // marks need a character of this run
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const char cNext = i + 1 < s.size() ? s[i + 1] : '\0';
    // A mark at the start of a run has nothing to modify and is put out as text. Counting from
    // nRun also keeps a leading mark in a denominator from changing the last character of the
    // numerator.
    const bool bAfter = o.cText.size() > nRun;
    // Tested before the other marks, so the configured character takes precedence if it equals one
    // of them. Doubled, it stands for itself.
    if (bAfter && c == cEsc) {
      if (cNext == cEsc) {
        o.Put(c, iBase, static_cast<long>(i));
        i += 2;
      } else {
        SetLevel(o, 1);
        ++i;
      }
      continue;
    }
    if (bAfter && c == '#') {
      if (cNext == '#') {
        o.Put(c, iBase, static_cast<long>(i));
        i += 2;
      } else {
        // Or-ed in, unlike a level, so "#" combines with a level mark before or after it.
        o.iMod.back() |= G_MOD_OVERPRINT;
        ++i;
      }
      continue;
    }
    // Here a doubled mark is not a literal but another level: "$" 2, "$$" 3, "@" 4, "@@" 5, "@$"
    // 6, "$@" 7. Two marks are taken together where possible, so "x$$@" sets 3 and then 4.
    if (bAfter && (c == '$' || c == '@')) {
      uint8_t iLevel = c == '$' ? 2 : 4;
      std::size_t nUsed = 1;
      if (cNext == '$') {
        iLevel = c == '$' ? 3 : 6;
        nUsed = 2;
      } else if (cNext == '@') {
        iLevel = c == '$' ? 7 : 5;
        nUsed = 2;
      }
      SetLevel(o, iLevel);
      i += nUsed;
      continue;
    }
    // Both letters must stand directly before the "^" in the source, as in "al^" with positions 0
    // and 1 and i = 2. A mark between them, or a character already made from a name (iSrc -1),
    // prevents the match. The size test must come first, as it guards the indexing.
    if (c == '^' && o.cText.size() >= nRun + 2 && o.iSrc.back() == static_cast<long>(i) - 1 &&
        o.iSrc[o.iSrc.size() - 2] == static_cast<long>(i) - 2) {
      const std::size_t n = o.cText.size();
      const int iCode = LookupWTag(o.cText[n - 2], o.cText[n - 1]);
      if (iCode >= 0) {
        // Keeps the group bits of the run. Marks following the "^" then apply to the new
        // character, as in "al^$".
        const uint8_t iM = o.iMod[n - 2];
        for (int k = 0; k < 2; ++k) {
          o.cText.pop_back();
          o.iMod.pop_back();
          o.iSrc.pop_back();
        }
        o.Put(static_cast<char>(iCode), iM, -1);
        ++i;
        // Compares the int, since codes above 127 may turn negative once stored as char. Limits
        // must follow the "^" at once; after a mark the bars are plain text.
        if (iCode == kCapPi || iCode == kCapSigma || iCode == kIntegral)
          i = Limits(s, i, iBase, cEsc, o);
        continue;
      }
    }
    o.Put(c, iBase, static_cast<long>(i));
    ++i;
  }
}

}  // namespace

int HVn2gstr(const char* cText, long nLen, Gstr* pOut, int iFlags) {
  TraceScope sTr("hvattr(HVn2gstr)", iFlags);
  if (pOut == nullptr || (cText == nullptr && nLen > 0)) return HvErr(kHvErrPointer);
  std::string_view s(cText != nullptr ? cText : "", nLen > 0 ? static_cast<std::size_t>(nLen) : 0);
  if (const std::size_t iEnd = s.find('\0'); iEnd != std::string_view::npos) s = s.substr(0, iEnd);
  SOut o;
  const char cEsc = sHV.cHyphen;
  const std::size_t iSplit = s.find(")/(");
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')' && iSplit != std::string_view::npos &&
      iSplit + 2 < s.size() - 1) {
    Scan(s.substr(1, iSplit - 1), kHvModNumerator, cEsc, o);
    Scan(s.substr(iSplit + 3, s.size() - iSplit - 4), kHvModDenominator, cEsc, o);
  } else {
    Scan(s, 0, cEsc, o);
  }
  Gstr g;
  if (_Gstral(static_cast<long>(o.cText.size()), &g) != 0) return HvErr(kHvErrSystem);
  if (!o.cText.empty()) {
    std::memcpy(g.text.get(), o.cText.data(), o.cText.size());
    std::memcpy(g.mod.get(), o.iMod.data(), o.iMod.size());
  }
  *pOut = std::move(g);
  return 0;
}

int HV2gstr(const char* cText, Gstr* pOut, int iFlags) {
  return HVn2gstr(cText, cText != nullptr ? static_cast<long>(std::strlen(cText)) : 0, pOut,
                  iFlags);
}

// Passes the length along because a string_view need not be null-terminated.
int HVMarkup(std::string_view cText, Gstr* pOut, int iFlags) {
  return HVn2gstr(cText.data(), static_cast<long>(cText.size()), pOut, iFlags);
}

}  // namespace hv
