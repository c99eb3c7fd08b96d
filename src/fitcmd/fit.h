// The fit subsystem's state sFit, its start and end, and the boundary to
// the host program. The fit knows nothing of the host: it gets its data
// handed over in sFit.data and reaches back only through the callback slots
// of sFit, which the host fills after fitInit. The records that cross the
// boundary (window, attribute texts, text lines, stored data and their
// destination) are defined here.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fitdata.h"
#include "fit/fitfct.h"
#include "fit/fitlsq.h"
#include "fit/fitmsg.h"
#include "graphics/graphics.h"

namespace hv {

// Destination of stored data: analysis and event names, either may be empty.
struct SFITANLXFER {
  std::string anl;
  std::string evt;
};
[[nodiscard]] int fitAnlXFerFree(SFITANLXFER& sXfer, int iFlags);

// Data handed to the store callbacks: dim independent dimensions (1..4),
// n[0..dim-1] values along each, n[dim] their product, the dependent values.
// pd[d][0] holds the values of dimension d, pd[d][1] and pd[d][2] their
// positive and negative errors, n[d] elements each. For dim 1: x and y with
// their errors; for dim 2: the x grid, the y grid and the z values.
struct SFITDATAXFER {
  int32_t dim = 0;
  int32_t n[5] = {0, 0, 0, 0, 0};
  std::vector<double> pd[5][3];
};
// n from the counts (dim of them, each above 0, dim 1..4, else -20; a product
// beyond the int range -4) and all 3 * (dim + 1) arrays zeroed.
[[nodiscard]] int fitDataXFerAlloc(std::span<const int32_t> iCounts, int dim, SFITDATAXFER& sXfer,
                                   int iFlags);
[[nodiscard]] int fitDataXFerInit(SFITDATAXFER& sXfer, int iFlags);
[[nodiscard]] int fitDataXFerFree(SFITDATAXFER& sXfer, int iFlags);

// Lines of text to draw into the plot, each keeping its newline.
struct SFITTXTXFER {
  std::list<std::string> lLines;
};
// Appends the text split after each newline; an empty text appends nothing.
[[nodiscard]] int fitTxtXFerPut(SFITTXTXFER& sXfer, std::string_view cText, int iFlags);
[[nodiscard]] int fitTxtXFerFree(SFITTXTXFER& sXfer, int iFlags);

// Attribute texts of one curve for the gfxattr callback; an empty optional
// is an item not given.
enum : int {
  kFitGfxColour,  // colour or attribute text
  kFitGfxWidth,   // line width (a number)
  kFitGfxMode,    // line mode or attribute text
  kFitGfxHatch,   // hatch width (a number)
  kFitGfxMore,    // further attribute text
  kFitGfxCount
};
struct SFITGFXXFER {
  std::optional<std::string_view> cText[kFitGfxCount];
};

// The callback slots. Each returns 0 or a negative code of the host's own;
// the fit only tests for a negative result and reports its own message.
// gfxtxt: draw lines of text into the plot.
using FitGfxTxtFct = int (*)(SFITTXTXFER* pLines, int iFlags);
// store, likestore: store data (likestore always with flag bit 0).
using FitStoreFct = int (*)(SFITANLXFER* pDest, SFITDATAXFER* pData, int iFlags);
// error: errors taken from outside data (named by pSource) into pData.
using FitErrorFct = int (*)(SFITANLXFER* pSource, SFITDATA* pData, int iFlags);
// wdw: the window of a name of iLength characters (not zero-terminated);
// below 0 when there is no such window.
using FitWdwFct = int (*)(const char* cName, int iLength, SFITWDW* pOut, int iFlags);
// gfxattr: attribute texts into a graphic attribute record; below 0 when
// the texts are invalid.
using FitGfxAttrFct = int (*)(SFITGFXXFER* pTexts, GFXATTR* pOut, int iFlags);

// sFit.status bits.
inline constexpr uint32_t kFitLorentz = 1;  // FPEAKS builds Lorentzian peaks again
inline constexpr uint32_t kFitLike = 2;     // the last fit used likelihood statistics

// The model as far as its error analysis depends on it: each function's
// kind and callback with its parameters (values, limits, flags, relations),
// the statistics of its last fit and the form of the curvature (likelihood
// or least squares). Two equal keys on the same data give the same
// covariance and the same asymmetric errors.
struct SFITMODELKEY {
  struct SFct {
    int32_t type = 0, np = 0, order = 0;
    uint32_t status = 0;
    FitFctCall call = nullptr;
    void* hdyn = nullptr;
    std::string name, text;
    std::array<unsigned char, 88> user{};
    std::vector<double> val, refval;
    std::vector<std::array<double, 2>> lim;
    std::vector<int32_t> flag;
    bool operator==(const SFct&) const = default;
  };
  std::vector<SFct> vFct;
  std::vector<int32_t> refnum, reftyp;
  uint32_t status = 0;
  int32_t ndf = 0, eiter = 0;
  double chisq = 0, loglike = 0, lambda = 0, eps3 = 0;
  bool bLike = false;
  bool operator==(const SFITMODELKEY&) const = default;
};

// What the last FIT found, kept for the commands that report on it.
struct SFITKEPT {
  bool bRan = false;                         // a FIT ran since the fit's state was cleared
  SFITSUMMARY sum;                           // the last FIT's summary, failed or not
  bool bData = false;                        // the fit's data sFit.fitdata are that FIT's
  SFITMODELKEY key;                          // the model as that FIT left it
  bool bAsym = false;                        // vAsym holds the asymmetric errors at that point
  std::vector<std::array<double, 2>> vAsym;  // per global parameter (SFITFCT::err)
};

// The fit's state, one per program, from fitInit to fitTerm.
struct SFIT {
  uint32_t status = 0;
  // The graphics window the fit's data were last shown in, by name and by
  // reference: the fit draws into that window only while it is open.
  std::string wdwname;
  GWdwRef shownwdw;
  FitGfxTxtFct gfxtxt = nullptr;
  FitStoreFct store = nullptr;
  FitStoreFct likestore = nullptr;
  FitErrorFct error = nullptr;
  FitWdwFct wdw = nullptr;
  FitGfxAttrFct gfxattr = nullptr;
  SFITCAL cal;                     // the x calibration of FXCAL
  int32_t errmode = 0;             // data error mode of FERRORS, 0..5
  double errpct = 0;               // its percentage for mode 4
  SFITDATA data;                   // the displayed 1D data
  SFITDATA fitdata;                // the data of the last FIT: the points of its windows
  SFITFCTBLK fctblk;               // the model: functions, parameters, fit matrices
  std::list<SFITWDWNODE> wdwlist;  // the named fit windows of FWINDOWS
  GFXATTR attr;                    // attributes of fit curves, from the display
  SFITKEPT kept;                   // what the last FIT found
};
extern SFIT sFit;

// The callbacks as the fit commands call them: each gives the fit's own
// message when the slot is empty or the host refuses.
// The window of a name: -32 without the slot, -31 (the name as subject)
// when the host knows no such window.
[[nodiscard]] int fitWdwByName(std::string_view cName, SFITWDW& sOut, int iFlags);
// The windows of a comma-separated list of names, in order, each resolved
// as above and named by its blank-trimmed name; -30 (the text as subject)
// for a blank list or an empty name. lOut is replaced only when all resolve.
[[nodiscard]] int fitWdwListByNames(std::string_view cNames, std::list<SFITWDWNODE>& lOut,
                                    int iFlags);
// The host's windows "a", "b", ... "z" (or, with bConditions, "1", "2", ...)
// up to the first name the host does not know; -32 without the slot.
[[nodiscard]] int fitWdwListSeries(bool bConditions, std::list<SFITWDWNODE>& lOut, int iFlags);
// Stores data through store (likestore with bLike, flag bit 0 set): -57
// without the slot, -58 when the host fails.
[[nodiscard]] int fitStoreXfer(SFITANLXFER& sDest, SFITDATAXFER& sData, bool bLike, int iFlags);
// Draws lines of text through gfxtxt: -68 without the slot, -69 on failure.
[[nodiscard]] int fitGfxTxtXfer(SFITTXTXFER& sLines, int iFlags);
// Attribute texts into sOut through gfxattr: -36 without the slot, -37 when
// the host refuses the texts.
[[nodiscard]] int fitGfxAttrXfer(SFITGFXXFER& sTexts, GFXATTR& sOut, int iFlags);

// Initialises sFit and registers the fit commands in table order. -2 when a
// registration fails. The callback slots stay empty for the host to fill.
[[nodiscard]] int fitInit(int iFlags);
// Frees the named windows, both data records and the window name. Returns 0.
[[nodiscard]] int fitTerm(int iFlags);

// The window the fit's data were last shown in, or null once it was closed
// or replaced.
[[nodiscard]] inline GWDW* FitShownWdw() { return sFit.shownwdw.Get(); }

}  // namespace hv
