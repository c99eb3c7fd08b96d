// The plot file reader. A read makes two passes over the lines of the file
// and of every file it embeds: the first declares blocks, counts their rows
// and executes P:, W:, E: and GDESCR: lines; the second stores titles, axis
// texts and data. Lines are views into the loaded texts: a line is copied
// only when it holds a tab, into one buffer that the whole read reuses.
//
// Embedded files form a tree kept in one flat array, walked without
// recursion, so any depth of INBED: costs no stack.
#include "plot/hvread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/interrupt.h"
#include "num/numconv.h"
#include "plot/hvdataread.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Kinds of lines.
enum class Tag : uint8_t {
  kNone,  // untagged: title, data row or skipped line, by the state
  kX,
  kXRev,
  kY,
  kYRev,
  kZ,
  kH,
  kH2,
  kH2Id,
  kN2Id,
  kN,
  kCall,
  kComment,
  kP,
  kW,
  kPhi,
  kR,
  kE,
  kA,
  kInbed,
  kGdescr,
};

struct STAG {
  std::string_view cTag;
  Tag eTag;
};

// Compared in this order, ignoring case, for the tag's length: the first
// match wins, so "call" is an element and any other word beginning with C a
// comment.
constexpr STAG cTags[] = {
    {"X:", Tag::kX},         {"X-:", Tag::kXRev},       {"Y:", Tag::kY},       {"Y-:", Tag::kYRev},
    {"Z:", Tag::kZ},         {"Z-:", Tag::kZ},          {"H:", Tag::kH},       {"H2:", Tag::kH2},
    {"H2(", Tag::kH2Id},     {"N2(", Tag::kN2Id},       {"N:", Tag::kN},       {"N2:", Tag::kN},
    {"call", Tag::kCall},    {"C:", Tag::kComment},     {"C ", Tag::kComment}, {"C", Tag::kComment},
    {"P:", Tag::kP},         {"W:", Tag::kW},           {"T:", Tag::kW},       {"PHI:", Tag::kPhi},
    {"R:", Tag::kR},         {"E:", Tag::kE},           {"A:", Tag::kA},       {"A(", Tag::kA},
    {"INBED:", Tag::kInbed}, {"GDESCR:", Tag::kGdescr},
};

// The first letters of all tags, upper case: any other line is untagged
// without a comparison.
constexpr bool IsTagStart(char c) {
  switch (Upper(c)) {
    case 'X':
    case 'Y':
    case 'Z':
    case 'H':
    case 'N':
    case 'C':
    case 'P':
    case 'W':
    case 'T':
    case 'R':
    case 'E':
    case 'A':
    case 'I':
    case 'G':
      return true;
    default:
      return false;
  }
}

const STAG* FindTag(std::string_view cLine) {
  if (!IsTagStart(cLine.front())) return nullptr;
  for (const STAG& t : cTags)
    if (cLine.size() >= t.cTag.size() && EqualNoCase(cLine.substr(0, t.cTag.size()), t.cTag))
      return &t;
  return nullptr;
}

// Reader states; there is no state 4.
enum : int8_t {
  kStStart = 0,
  kStTitle = 1,
  kStXText = 2,
  kStYText = 3,
  kStPhi = 5,
  kStR = 6,
  kStPhiR = 7,
  kStH1Head = 8,
  kStH2Head = 9,
  kStH1Data = 10,
  kStH2Data = 11,
  kStSkip = 12,
  kStSkipData = 13,
  kStCount = 14,
  kStErr = -1,   // "syntax error"
  kStSame = -2,  // unchanged
};

// Line classes of the state table.
enum : int { kClUntagged, kClX, kClY, kClH1, kClH2, kClN, kClPhi, kClR, kClOther, kClCount };

constexpr int8_t E = kStErr;
constexpr int8_t cNext[kClCount][kStCount] = {
    // 0  1  2  3  (4) 5  6  7  8   9   10  11  12  13
    {1, E, E, E, E, E, E, E, 10, 11, 10, 11, 13, 13},         // untagged
    {2, 2, 2, 2, E, 2, 2, 2, 2, 2, 2, 2, 2, 2},               // X:, X-:
    {3, 3, 3, 3, E, 3, 3, 3, 3, 3, 3, 3, 3, 3},               // Y:, Y-:
    {8, 8, 8, 8, E, 8, 8, 8, 8, 8, 8, 8, 8, 8},               // H:
    {9, 9, 9, 9, E, 9, 9, 9, 9, 9, 9, 9, 9, 9},               // H2:, H2(, N2(
    {12, 12, 12, 12, E, 12, 12, 12, 12, 12, 12, 12, 12, 12},  // N:, N2:
    {5, 5, E, E, E, E, 7, E, E, E, E, E, E, E},               // PHI:
    {6, 6, E, E, E, 7, E, E, E, E, E, E, E, E},               // R:
    {-2, -2, -2, -2, E, -2, -2, -2, -2, -2, -2, -2, -2, -2},  // every other tag
};

int ClassOf(const STAG* pTag) {
  if (pTag == nullptr) return kClUntagged;
  switch (pTag->eTag) {
    case Tag::kX:
    case Tag::kXRev:
      return kClX;
    case Tag::kY:
    case Tag::kYRev:
      return kClY;
    case Tag::kH:
      return kClH1;
    case Tag::kH2:
    case Tag::kH2Id:
    case Tag::kN2Id:
      return kClH2;
    case Tag::kN:
      return kClN;
    case Tag::kPhi:
      return kClPhi;
    case Tag::kR:
      return kClR;
    default:
      return kClOther;
  }
}

// One file of the embedding tree.
struct SEMBED {
  SHVFILE sFile;
  dev_t iDev = 0;
  ino_t iIno = 0;
  std::size_t iParent = 0;          // the top-level file is its own parent
  std::vector<std::size_t> iChild;  // in the order of the INBED: lines
  std::size_t iNextChild = 0;       // the child the second pass revisits next
};

// Where a failure is reported.
struct SWHERE {
  std::string cFile;
  int iLine = 0;
  std::string cText;
  bool bKnown = false;
};

// What a read replaces, moved aside when the read starts and put back when
// it fails: a failed read leaves the session as it was.
struct SKEPT {
  Gstr sTitle, sXText, sYText, sZText;
  std::unique_ptr<SHVDESCR> pDescr;
  std::unique_ptr<SHVIMG> pImg;
  uint32_t iReversed = 0;
  std::list<SHVH1> lH1;
  std::list<SHVH2> lH2;
  std::list<SHVW> lW;
  std::list<SHVE> lE;
  std::list<SHVPOS> lPos;
  std::list<SHVVAR> lVar;
  std::unique_ptr<SHVPAR> pParFile, pPar;
  SHVFILE sFile;
  SHVH1 sFitH1, sFitH1Like;
  SHVH2 sFitH2;
};

template <class T>
void Swap(T& a, T& b) {
  T t = std::move(a);
  a = std::move(b);
  b = std::move(t);
}

// Exchanges the session's contents with sK (parameter sets by value).
void SwapSession(SKEPT& sK) {
  Swap(sK.sTitle, sHV.sTitle);
  Swap(sK.sXText, sHV.sXText);
  Swap(sK.sYText, sHV.sYText);
  Swap(sK.sZText, sHV.sZText);
  Swap(sK.pDescr, sHV.pDescr);
  Swap(sK.pImg, sHV.pImg);
  const uint32_t iRev = sHV.iFlags & kHvReversed;
  sHV.iFlags = (sHV.iFlags & ~kHvReversed) | sK.iReversed;
  sK.iReversed = iRev;
  sK.lH1.swap(sHV.lH1);
  sK.lH2.swap(sHV.lH2);
  sK.lW.swap(sHV.lW);
  sK.lE.swap(sHV.lE);
  sK.lPos.swap(sHV.lPos);
  sK.lVar.swap(sHV.lVar);
  Swap(sK.sFile, sHV.sFile);
  Swap(sK.sFitH1, sHV.sFitH1);
  Swap(sK.sFitH1Like, sHV.sFitH1Like);
  Swap(sK.sFitH2, sHV.sFitH2);
  if (sHV.pParFile) {
    if (!sK.pParFile) sK.pParFile = std::make_unique<SHVPAR>(sHVPInit());
    Swap(*sK.pParFile, *sHV.pParFile);
  }
  if (sHV.pPar) {
    if (!sK.pPar) sK.pPar = std::make_unique<SHVPAR>(*sHV.pPar);
    Swap(*sK.pPar, *sHV.pPar);
  }
}

class Reader {
 public:
  Reader(const SHVREADARGS& sArgs, int iFlags) : sArgs_(sArgs), iFlags_(iFlags) {}
  int Run();
  // Whether the session was emptied for this read.
  bool Started() const { return bStarted_; }
  // Empties what the failed read brought in and puts the previous session
  // back.
  void Undo() {
    (void)HVclean(iFlags_);
    SwapSession(sKept_);
  }

 private:
  int Load(const char* cName, std::size_t iParent, std::size_t* pNew);
  int Pass(int iPass);
  int Line(std::string_view cLine);
  int Untagged(std::string_view cLine, int iFrom, int iTo);
  int Header1(std::string_view cLine, std::string_view cRest);
  int Header2(std::string_view cLine, const STAG& sTag);
  int Embed(std::string_view cName);
  int TextItem(std::string_view cRest, bool bElement);
  int Decode(std::string_view cPrefix, std::string_view cRest);
  int StoreText(std::string_view cText, Gstr* pOut, bool bQuotes);
  int Build();
  int KeepAsRead(STXT& sTxt) const;
  int Arithmetic();
  int Fail(int iRc, const char* cLabel = "hvread");
  // For the block builders, which report their own message: only where.
  int Where(int iRc);
  void Here(std::string_view cLine);
  std::string_view Shown(std::string_view cLine);

  const SHVREADARGS& sArgs_;
  const int iFlags_;
  std::deque<SEMBED> lNodes_;
  std::size_t iCur_ = 0;
  int iPass_ = 0;
  int iState_ = kStStart;
  int nW_ = 0, nE_ = 0, nH2_ = 0;
  long nTrim_ = 0;
  long nTrimmed_ = 0;  // the lines trimlines replaces at the start
  std::string_view cHeader_;
  std::string_view cTrim_;
  std::list<SHVH1>::iterator pH1_;
  std::list<SHVH2>::iterator pH2_;
  SHVH1* pH1Cur_ = nullptr;
  SHVH2* pH2Cur_ = nullptr;
  std::string cTabs_;  // a line with its tabs made blanks
  std::string cArg_;   // a zero-terminated text for a handler
  std::string cCmd_;   // a command line for the decoder
  SWHERE sWhere_;
  unsigned long nPoll_ = 0;
  bool bStarted_ = false;
  SKEPT sKept_;
};

int Reader::Fail(int iRc, const char* cLabel) {
  HVerrmsg(cLabel, iRc);
  return Where(iRc);
}

int Reader::Where(int iRc) {
  if (!sWhere_.cFile.empty()) std::fprintf(stderr, "    File %s\n", sWhere_.cFile.c_str());
  if (sWhere_.bKnown) {
    std::fprintf(stderr, "    Line %d\n", sWhere_.iLine);
    std::fprintf(stderr, "    %s\n", sWhere_.cText.c_str());
  }
  std::fflush(stderr);
  return iRc;
}

// Notes the current line for a message; only called on the way to one.
void Reader::Here(std::string_view cLine) {
  const SHVFILE& f = lNodes_[iCur_].sFile;
  sWhere_.cFile = f.cPath;
  sWhere_.iLine = f.iLine;
  sWhere_.cText.assign(cLine);
  sWhere_.bKnown = true;
}

int Reader::Load(const char* cName, std::size_t iParent, std::size_t* pNew) {
  std::optional<std::string> cPath = uexpfn(cName, 0);
  if (!cPath) return HvErr(kHvErrSystem);
  sWhere_.cFile = *cPath;
  sWhere_.bKnown = false;
  struct stat sSt {};
  if (::stat(cPath->c_str(), &sSt) != 0) return HvErr(kHvErrSystem);
  if (!lNodes_.empty()) {
    // The file must be none of those that embed the current line.
    for (std::size_t i = iParent;; i = lNodes_[i].iParent) {
      if (lNodes_[i].iDev == sSt.st_dev && lNodes_[i].iIno == sSt.st_ino) return HvErr(kHvErrInbed);
      if (i == 0) break;
    }
  }
  STXT sTxt = utxt2mem(cPath->c_str(), 0);
  if (!sTxt) return HvErr(kHvErrSystem);
  SEMBED& s = lNodes_.emplace_back();
  s.sFile.cPath = std::move(*cPath);
  s.sFile.sTxt = std::move(sTxt);
  s.iDev = sSt.st_dev;
  s.iIno = sSt.st_ino;
  s.iParent = lNodes_.size() == 1 ? 0 : iParent;
  *pNew = lNodes_.size() - 1;
  if (*pNew != 0) lNodes_[iParent].iChild.push_back(*pNew);
  return 0;
}

int Reader::Run() {
  if (sArgs_.cFile == nullptr || *sArgs_.cFile == '\0') return Fail(HvErr(kHvErrNoFile));
  std::size_t iTop = 0;
  // A file that cannot be loaded leaves the session as it was.
  if (int iRc = Load(sArgs_.cFile, 0, &iTop); iRc != 0) return Fail(iRc);
  sWhere_ = SWHERE{};

  // The session so far is kept aside until the read has succeeded.
  {
    SKEPT sEmpty;
    if (sHV.pPar) sEmpty.pPar = std::make_unique<SHVPAR>(*sHV.pPar);
    sKept_ = std::move(sEmpty);
    SwapSession(sKept_);
  }
  bStarted_ = true;
  if (int iRc = HVreadStart(sArgs_, iFlags_); iRc != 0) return Fail(iRc);
  cHeader_ = sArgs_.cHeader != nullptr ? sArgs_.cHeader : "";
  cTrim_ = sArgs_.cTrimLines != nullptr ? sArgs_.cTrimLines : "";
  while (!cHeader_.empty() && IsBlank(cHeader_.front())) cHeader_.remove_prefix(1);
  while (!cTrim_.empty() && IsBlank(cTrim_.front())) cTrim_.remove_prefix(1);

  for (int iPass : {kHvPassDeclare, kHvPassFill})
    if (int iRc = Pass(iPass); iRc != 0) return iRc;
  if (int iRc = Build(); iRc != 0) return iRc;
  if (int iRc = KeepAsRead(lNodes_[0].sFile.sTxt); iRc != 0) return Fail(iRc);
  sHV.sFile = std::move(lNodes_[0].sFile);
  sHV.sFile.nNext = 0;
  sHV.sFile.iLine = 0;
  return Arithmetic();
}

// The text kept for gsave is the file as it was read: the lines trimlines
// drops left out and the header in place of the last of them, so that the
// saved file reads back without the options.
int Reader::KeepAsRead(STXT& sTxt) const {
  if (cTrim_.empty() || nTrimmed_ <= 0) return 0;
  const std::string_view cBody(sTxt.pBlock.get(), sTxt.nSize - 1);  // without the end mark
  std::size_t iRest = 0;
  long nLines = 0;
  while (nLines < nTrimmed_ && iRest < cBody.size()) {
    iRest = std::min(cBody.find('\0', iRest), cBody.size()) + 1;
    ++nLines;
  }
  iRest = std::min(iRest, cBody.size());
  const std::string_view cHeader = nLines == nTrimmed_ ? cHeader_ : std::string_view();
  const std::size_t nHeader = cHeader.empty() ? 0 : cHeader.size() + 1;
  STXT sKept;
  sKept.nSize = nHeader + (cBody.size() - iRest) + 1;
  sKept.pBlock.reset(static_cast<char*>(std::malloc(sKept.nSize)));
  if (!sKept.pBlock) {
    errno = ENOMEM;
    return HvErr(kHvErrSystem);
  }
  char* p = sKept.pBlock.get();
  if (nHeader > 0) {
    std::memcpy(p, cHeader.data(), cHeader.size());
    p[cHeader.size()] = '\0';
  }
  std::memcpy(p + nHeader, cBody.data() + iRest, cBody.size() - iRest);
  p[sKept.nSize - 1] = static_cast<char>(kTxtEnd);
  sTxt = std::move(sKept);
  return 0;
}

int Reader::Pass(int iPass) {
  iPass_ = iPass;
  iState_ = kStStart;
  nW_ = nE_ = nH2_ = 0;
  nTrim_ = 0;
  if (!cTrim_.empty()) {
    int32_t iN[2] = {0, 0};
    const int n = cn2vl(cTrim_.data(), cTrim_.size(), nullptr, 1, 3);
    if (n < 1 || n > 2 || cn2vl(cTrim_.data(), cTrim_.size(), iN, 1, 2) != n) {
      sWhere_ = SWHERE{};
      return Fail(HvErr(kHvErrTrimLines));
    }
    nTrim_ = iN[0];
  }
  nTrimmed_ = nTrim_;
  pH1_ = sHV.lH1.begin();
  pH2_ = sHV.lH2.begin();
  pH1Cur_ = nullptr;
  pH2Cur_ = nullptr;
  for (SEMBED& s : lNodes_) {
    s.sFile.nNext = 0;
    s.sFile.iLine = 0;
    s.iNextChild = 0;
  }
  iCur_ = 0;
  // Rows of a 1D block take a short way: a line in a block's rows that
  // starts, after blanks, with no tag's letter is a row whatever it holds,
  // and goes to the block without the tag search and the copy that makes
  // its tabs blanks (the row's fields are split at both).
  const bool bFast = (iFlags_ & kFlgTrace) == 0;
  for (;;) {
    SHVFILE& f = lNodes_[iCur_].sFile;
    const char* pBase = f.sTxt.pBlock.get();
    const std::size_t nBody = f.sTxt.nSize - 1;  // without the end mark
    if (f.nNext >= nBody) {
      if (iCur_ == 0) break;
      iCur_ = lNodes_[iCur_].iParent;  // back after the INBED: line
      continue;
    }
    const char* pLine = pBase + f.nNext;
    const void* pZero = std::memchr(pLine, '\0', nBody - f.nNext);
    const std::size_t nLen = pZero != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(pZero) - pLine)
                                 : nBody - f.nNext;
    f.nNext += nLen + 1;
    ++f.iLine;
    if ((++nPoll_ & 0xFFFF) == 0) CmdPollInterrupt();
    if (bFast && (iState_ == kStH1Data || iState_ == kStH1Head) && nTrim_ <= 0) {
      std::size_t i = 0;
      while (i < nLen && IsBlank(pLine[i])) ++i;
      if (i < nLen && !IsTagStart(pLine[i])) {
        std::size_t n = nLen;
        while (IsBlank(pLine[n - 1])) --n;
        const std::string_view cRow(pLine + i, n - i);
        iState_ = kStH1Data;
        if (int iRc = HVH1ColData(pH1Cur_, cRow, iPass_, iFlags_); iRc != 0) {
          Here(Shown(cRow));
          return Where(iRc);
        }
        continue;
      }
    }
    if (int iRc = Line(std::string_view(pLine, nLen)); iRc != 0) return iRc;
  }
  return 0;
}

// A line as the messages show it: tabs made blanks, without the blanks
// around it.
std::string_view Reader::Shown(std::string_view cLine) {
  cTabs_.assign(cLine);
  for (char& c : cTabs_)
    if (c == '\t') c = ' ';
  return TrimBlanks(cTabs_);
}

int Reader::Line(std::string_view cLine) {
  while (!cLine.empty() && IsBlank(cLine.front())) cLine.remove_prefix(1);
  if (!cTrim_.empty() && nTrim_ > 0) cLine = --nTrim_ == 0 ? cHeader_ : std::string_view();
  if (cLine.empty()) return 0;
  if (cLine.find('\t') != std::string_view::npos) {
    cTabs_.assign(cLine);
    for (char& c : cTabs_)
      if (c == '\t') c = ' ';
    cLine = cTabs_;
  }
  cLine = TrimBlanks(cLine);
  if (cLine.empty()) return 0;

  const STAG* pTag = FindTag(cLine);
  const int iFrom = iState_;
  const int iNext = cNext[ClassOf(pTag)][iFrom];
  if (iFlags_ & kFlgTrace)
    std::fprintf(stderr, "<D> hvread %d %s:%d state %d: %.*s\n", iPass_,
                 lNodes_[iCur_].sFile.cPath.c_str(), lNodes_[iCur_].sFile.iLine, iFrom,
                 static_cast<int>(cLine.size()), cLine.data());
  if (iNext == kStErr || (pTag != nullptr && pTag->eTag == Tag::kZ)) {
    Here(cLine);
    return Fail(HvErr(kHvErrSyntax));
  }
  if (iNext != kStSame) iState_ = iNext;
  if (pTag == nullptr) return Untagged(cLine, iFrom, iState_);

  std::string_view cRest = cLine.substr(pTag->cTag.size());
  const bool bFirst = iPass_ == kHvPassDeclare;
  switch (pTag->eTag) {
    case Tag::kX:
    case Tag::kXRev:
    case Tag::kY:
    case Tag::kYRev: {
      if (bFirst) return 0;
      const bool bX = pTag->eTag == Tag::kX || pTag->eTag == Tag::kXRev;
      if (pTag->eTag == Tag::kXRev) sHV.iFlags |= kHvXReversed;
      if (pTag->eTag == Tag::kYRev) sHV.iFlags |= kHvYReversed;
      if (int iRc = StoreText(TrimBlanks(cRest), bX ? &sHV.sXText : &sHV.sYText, true); iRc != 0) {
        Here(cLine);
        return Fail(iRc);
      }
      return 0;
    }
    case Tag::kH:
      return Header1(cLine, cRest);
    case Tag::kH2:
    case Tag::kH2Id:
    case Tag::kN2Id:
      return Header2(cLine, *pTag);
    case Tag::kComment:
      // The first line of the file read, if a comment, is the title, tag and
      // all. An embedded file's heading stays a comment: it must not replace
      // the title of the file that embeds it.
      if (!bFirst && iCur_ == 0 && lNodes_[0].sFile.iLine == 1) {
        if (int iRc = StoreText(cLine, &sHV.sTitle, true); iRc != 0) {
          Here(cLine);
          return Fail(iRc);
        }
      }
      return 0;
    case Tag::kCall:
    case Tag::kE:
    case Tag::kW:
      if (!bFirst) return 0;
      // A bad text item or element is reported where it stands and left
      // out; the rest of the file is read.
      if (int iRc = TextItem(cRest, pTag->eTag != Tag::kW); iRc != 0) {
        Here(cLine);
        (void)Fail(iRc, pTag->eTag != Tag::kW ? "HVE" : "hvread");
      }
      return 0;
    case Tag::kP:
      if (!bFirst) return 0;
      if (Decode("p:/", cRest) != 0) {
        Here(cLine);
        return Fail(HvErr(kHvErrPItem));
      }
      return 0;
    case Tag::kGdescr: {
      if (!bFirst) return 0;
      const std::size_t iColon = cLine.find(':');
      cArg_.assign(cLine.substr(iColon + 1));
      if (int iRc = HVDescr(cArg_.c_str(), iFlags_ & kFlgTrace); iRc != 0) {
        Here(cLine);
        (void)Fail(iRc);
      }
      return 0;
    }
    case Tag::kA:
      Here(cLine);
      return Fail(HvErr(kHvErrTagNotImpl), "A:");
    case Tag::kInbed:
      if (int iRc = Embed(TrimBlanks(cRest)); iRc != 0) {
        Here(cLine);  // the INBED: line, in the file that holds it
        return Fail(iRc);
      }
      return 0;
    case Tag::kN:
    case Tag::kPhi:
    case Tag::kR:
    case Tag::kZ:
    case Tag::kNone:
      return 0;
  }
  return 0;
}

int Reader::Untagged(std::string_view cLine, int iFrom, int iTo) {
  int iRc = 0;
  if (iFrom == kStStart) {
    if (iPass_ == kHvPassFill) iRc = StoreText(cLine, &sHV.sTitle, true);
  } else if (iTo == kStH1Data) {
    if (int iRc1 = HVH1ColData(pH1Cur_, cLine, iPass_, iFlags_); iRc1 != 0) {
      Here(cLine);
      return Where(iRc1);
    }
  } else if (iTo == kStH2Data) {
    if (int iRc2 = HVH2ColData(pH2Cur_, cLine, iPass_, iFlags_); iRc2 != 0) {
      Here(cLine);
      return Where(iRc2);
    }
  }
  if (iRc != 0) {
    Here(cLine);
    return Fail(iRc);
  }
  return 0;
}

int Reader::Header1(std::string_view cLine, std::string_view cRest) {
  int iRc = 0;
  if (iPass_ == kHvPassDeclare) {
    SHVH1 sNew;
    sNew.cName.assign(cLine);
    sNew.cFile = lNodes_[iCur_].sFile.cPath;
    sNew.iLine = lNodes_[iCur_].sFile.iLine;
    iRc = HVH1Col(&sNew, TrimBlanks(cRest), iFlags_);
    if (iRc == 0) {
      sHV.lH1.push_back(std::move(sNew));
      pH1Cur_ = &sHV.lH1.back();
    }
  } else if (pH1_ == sHV.lH1.end()) {
    iRc = HvErr(kHvErrParser);  // the passes saw different headers
  } else {
    pH1Cur_ = &*pH1_++;
    iRc = HVH1ColDataAlloc(pH1Cur_, iFlags_);
  }
  if (iRc != 0) {
    Here(cLine);
    // The column list and the allocation report their own failures.
    return iRc == HvErr(kHvErrParser) ? Fail(iRc) : Where(iRc);
  }
  return 0;
}

int Reader::Header2(std::string_view cLine, const STAG& sTag) {
  std::string_view cRest = cLine.substr(sTag.cTag.size());
  std::string cName;
  if (sTag.eTag == Tag::kH2) {
    cName = "H2.";
    cName += std::to_string(nH2_);
  } else {
    const std::size_t iClose = cRest.find(')');
    if (iClose == std::string_view::npos) {
      Here(cLine);
      return Fail(HvErr(kHvErrSyntax));
    }
    cName.assign(TrimBlanks(cRest.substr(0, iClose)));
    cRest.remove_prefix(iClose + 1);
  }
  ++nH2_;
  int iRc = 0;
  if (iPass_ == kHvPassDeclare) {
    SHVH2 sNew;
    sNew.cName = std::move(cName);
    sNew.cHeader.assign(cLine);
    sNew.cFile = lNodes_[iCur_].sFile.cPath;
    sNew.iLine = lNodes_[iCur_].sFile.iLine;
    sNew.bHidden = sTag.eTag == Tag::kN2Id;
    sNew.bArith = sNew.cName.find_first_of("+-*/") != std::string::npos;
    if (!sNew.bArith) iRc = HVH2Col(&sNew, TrimBlanks(cRest), iFlags_);
    if (iRc == 0) {
      sHV.lH2.push_back(std::move(sNew));
      pH2Cur_ = &sHV.lH2.back();
    }
  } else if (pH2_ == sHV.lH2.end()) {
    iRc = HvErr(kHvErrParser);
  } else {
    pH2Cur_ = &*pH2_++;
    if (!pH2Cur_->bArith) iRc = HVH2ColDataAlloc(pH2Cur_, iFlags_);
  }
  if (iRc != 0) {
    Here(cLine);
    // The column list and the allocation report their own failures.
    return iRc == HvErr(kHvErrParser) ? Fail(iRc) : Where(iRc);
  }
  return 0;
}

int Reader::Embed(std::string_view cName) {
  SEMBED& sCur = lNodes_[iCur_];
  if (iPass_ == kHvPassFill) {
    // The children are revisited in the order the first pass loaded them.
    if (sCur.iNextChild >= sCur.iChild.size()) return HvErr(kHvErrParser);
    iCur_ = sCur.iChild[sCur.iNextChild++];
    return 0;
  }
  cArg_.assign(cName);
  std::size_t iNew = 0;
  if (int iRc = Load(cArg_.c_str(), iCur_, &iNew); iRc != 0) return iRc;
  iCur_ = iNew;
  return 0;
}

int Reader::TextItem(std::string_view cRest, bool bElement) {
  cArg_.assign(cRest);
  const int iTrace = iFlags_ & kFlgTrace;
  return bElement ? HVE(cArg_.c_str(), ++nE_, 0x10000, iTrace)
                  : HVW(cArg_.c_str(), ++nW_, 0x10000, iTrace);
}

int Reader::Decode(std::string_view cPrefix, std::string_view cRest) {
  cCmd_.assign(cPrefix);
  cCmd_ += cRest;
  // The file's text may not give the "$" parameters: a P: line stays a P:
  // line, never GPRESET.
  return _cmddec(cCmd_.c_str(), kCmdDecQuiet | kCmdDecFixed);
}

int Reader::StoreText(std::string_view cText, Gstr* pOut, bool bQuotes) {
  if (bQuotes && cText.size() >= 2 && cText.front() == '\'' && cText.back() == '\'')
    cText = cText.substr(1, cText.size() - 2);
  return HVMarkup(cText, pOut, iFlags_);
}

int Reader::Build() {
  for (SHVH1& s : sHV.lH1) {
    int iRc = HVH1ColMod(&s, iFlags_);
    if (iRc == 0) iRc = HVH1Blk(&s, iFlags_);
    if (iRc != 0) {
      sWhere_ = {s.cFile, s.iLine, s.cName, true};
      return Where(iRc);
    }
  }
  for (SHVH2& s : sHV.lH2) {
    if (s.bArith) continue;
    int iRc = HVH2ColMod(&s, iFlags_);
    if (iRc == 0) iRc = HVH2Blk(&s, iFlags_);
    if (iRc != 0) {
      sWhere_ = {s.cFile, s.iLine, s.cHeader, true};
      return Where(iRc);
    }
  }
  return 0;
}

int Reader::Arithmetic() {
  for (SHVH2& s : sHV.lH2) {
    if (!s.bArith) continue;
    sWhere_ = {s.cFile, s.iLine, s.cHeader, true};
    const std::size_t iOp = s.cName.find_first_of("+-*/");
    const std::string_view cName(s.cName);
    const std::string_view cOp[2] = {TrimBlanks(cName.substr(0, iOp)),
                                     TrimBlanks(cName.substr(iOp + 1))};
    const SHVH2* pOp[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
      int nFound = 0;
      for (const SHVH2& o : sHV.lH2)
        if (&o != &s && EqualNoCase(o.cName, cOp[k])) {
          pOp[k] = &o;
          ++nFound;
        }
      if (nFound == 0) return Fail(HvErr(kHvErrH2NotFound));
      if (nFound > 1) return Fail(HvErr(kHvErrH2Ambiguous));
    }
    if (int iRc = HVH2Arith(&s, *pOp[0], *pOp[1], s.cName[iOp], iFlags_); iRc != 0)
      return Fail(iRc);
    s.bBuilt = true;
  }
  return 0;
}

// What a read brought in, for the trace of gread /check.
void TraceSummary() {
  auto Text = [](const Gstr& s) { return s.text ? s.text.get() : ""; };
  std::fprintf(stderr, "<D> hvread title '%s' x '%s' y '%s' reversed %X\n", Text(sHV.sTitle),
               Text(sHV.sXText), Text(sHV.sYText), (sHV.iFlags & kHvReversed) >> 24);
  for (const SHVH1& s : sHV.lH1) {
    std::fprintf(stderr, "<D> hvread H1 %s:%d rows %ld: %s\n", s.cFile.c_str(), s.iLine, s.nRows,
                 s.cName.c_str());
    // Small blocks in their text form, so that a check shows what was read.
    for (const SHVH1BLK& b : s.sBlk) {
      std::fprintf(stderr, "<D> hvread block %s rows %ld\n",
                   s.sCol[static_cast<std::size_t>(b.iYCol)].cName.c_str(), b.nRows);
      if (b.nDisp > 20) continue;
      const std::string cText = HVH1BlkText(&b, kH1StrShown);
      std::fputs(cText.c_str(), stderr);
    }
  }
  for (const SHVH2& s : sHV.lH2) {
    std::fprintf(stderr, "<D> hvread H2 %s%s%s %s:%d\n", s.cName.c_str(),
                 s.bHidden ? " hidden" : "", s.bArith ? " arithmetic" : "", s.cFile.c_str(),
                 s.iLine);
    for (const SHVH2BLK& b : s.sBlk) {
      std::fprintf(stderr, "<D> hvread grid %ld x %ld\n", b.nW[kH2AX], b.nW[kH2AY]);
      if (b.nD[kH2AZ] > 20) continue;
      const std::string cText = HVH2BlkText(&b, kH2StrShown);
      std::fputs(cText.c_str(), stderr);
    }
  }
  for (const SHVW& s : sHV.lW)
    std::fprintf(stderr, "<D> hvread W %d: %s\n", s.iItem, s.cText.c_str());
  for (const SHVE& s : sHV.lE)
    std::fprintf(stderr, "<D> hvread E %d: %s\n", s.iItem, s.cText.c_str());
  for (const SHVVAR& s : sHV.lVar)
    if (!s.cValue.empty())
      std::fprintf(stderr, "<D> hvread %s = %s\n", s.cName.c_str(), s.cValue.c_str());
  std::fflush(stderr);
}

}  // namespace

int HVreadStart(const SHVREADARGS& sArgs, int iFlags) {
  (void)HVclean(iFlags);
  (void)HVPInit(sHV.pParFile.get(), iFlags);
  (void)HVPResetOnRead(sHV.pPar.get(), iFlags);
  (void)HVW(nullptr, 0, 0, iFlags);
  (void)_cmddec(
      "d:/$SWITCH(-1)           s(4)a(0)cm(1)pos(0,0)w(0.1)sp(1)len(1)ro(0)hue(d)sx(0)sy(0)",
      kCmdDecQuiet);
  for (int k = 0; k < 8; ++k) {
    const char* cVal = sArgs.cRepl[k] != nullptr ? sArgs.cRepl[k] : "";
    if (std::strchr(cVal, '$') != nullptr) return HvErr(kHvErrDollar);
    sHV.lVar.push_back({std::string{'$', static_cast<char>('1' + k)}, cVal});
  }
  return 0;
}

int HVreadFile(const SHVREADARGS& sArgs, int iFlags) {
  TraceScope sTr("hvread", iFlags);
  // A data file (a spectrum, a column file) is read as the plot file with
  // its content; anything else is a plot file.
  if (const int iData = HVDataRead(sArgs, iFlags); iData != kHvDataNotData) return iData;
  Reader sReader(sArgs, iFlags);
  int iRc = 0;
  try {
    iRc = sReader.Run();
  } catch (const std::bad_alloc&) {
    // Caught here, not by the decoder alone: a failed read puts the session
    // back below, and the reader has callers besides its command.
    errno = ENOMEM;
    HVerrmsg("hvread", HvErr(kHvErrSystem));
    iRc = HvErr(kHvErrSystem);
  } catch (const Interrupted&) {
    if (sReader.Started()) sReader.Undo();
    throw;
  }
  // A read that failed leaves the session as it was before the read.
  if (iRc != 0 && sReader.Started()) sReader.Undo();
  if (iRc == 0 && (iFlags & kFlgTrace) != 0) TraceSummary();
  return iRc;
}

int HVread(std::span<void* const> pVal) {
  SHVREADARGS sArgs;
  sArgs.cFile = CmdText(pVal, kHVreadArgFile);
  for (int k = 0; k < 8; ++k) sArgs.cRepl[k] = CmdText(pVal, kHVreadArgRepl1 + k);
  sArgs.cHeader = CmdText(pVal, kHVreadArgHeader);
  sArgs.cTrimLines = CmdText(pVal, kHVreadArgTrimLines);
  sArgs.cColumns = CmdText(pVal, kHVreadArgColumns);
  (void)HVreadFile(sArgs, CmdSwitch(pVal, kHVreadArgCheck) != 0 ? kFlgTrace : 0);
  return 0;
}

}  // namespace hv
