// The plot program's commands: their definition strings and handlers. The
// command table that registers them in order is in shell/hvcmds.cpp; the
// display parameter commands are declared in plot/hvpar.h, gread in
// plot/hvread.h. Handlers whose work is not built yet answer "command not
// yet implemented".
#pragma once

#include <cstddef>
#include <span>

namespace hv {

struct GWDW;

// The text item parameter list appended to W:, GWRITE, gdescr and D:.
inline constexpr char cHVW[] =
    "/X(A(1)T(4)D(-INF))Y(A(1)T(4)D(-INF))Z(A(1)T(4)D(-INF))SIZE(A(1)T(4)R(4))"
    "SYMBOL(A(3)L(SIZE))ANGLE(A(1)T(4)R(0))CMODE(T(2)R(1))POSITION(A(2)T(80)R(0,0))"
    "WIDTH(A(1)T(4)R(.1))LL(A(2)T(4)R(20))LLX(A(3)T(4)D(0))SPACING(A(2)T(4)R(1))"
    "LENGTH(A(2)T(4)R(1))ROTATION(A(2)T(4)R(0))ROTATE(L(ROTATION))HUE(T(80)R(DEFAULT))"
    "COLOUR(L(HUE))SX(a(2)T(4)R(0))SY(a(2)T(4)R(0))XREL(A(2)T(4)D(-INF))"
    "YREL(A(2)T(4)D(-INF))CONTINUE(t(0))BREAK(A(2)T(0))NEXT(A(2)T(4)D(-INF))"
    "FORMAT(A(2)T(8)D())LINEDISTANCE(L(NEXT))CLIPPING(A(4)T(8)D())FRAME(A(2)T(c))";
// The handler arguments of cHVW, counted from where the list starts.
enum : std::size_t {
  kHVWArgX,
  kHVWArgY,
  kHVWArgZ,
  kHVWArgSize,
  kHVWArgAngle,
  kHVWArgCMode,
  kHVWArgPosition,
  kHVWArgWidth,
  kHVWArgLL,
  kHVWArgLLX,
  kHVWArgSpacing,
  kHVWArgLength,
  kHVWArgRotation,
  kHVWArgHue,
  kHVWArgSX,
  kHVWArgSY,
  kHVWArgXRel,
  kHVWArgYRel,
  kHVWArgContinue,
  kHVWArgBreak,
  kHVWArgNext,
  kHVWArgFormat,
  kHVWArgClipping,
  kHVWArgFrame,
  kHVWArgCount
};

inline constexpr char cDeviceDef[] =
    "ddevice(a(2)) |device(t(80))/free(t(0))dummy(t(0))test(t(0))msglevel(t(2)r(4))";
enum : std::size_t {
  kHVDeviceArgDevice,
  kHVDeviceArgFree,
  kHVDeviceArgDummy,
  kHVDeviceArgTest,
  kHVDeviceArgMsgLevel,
  kHVDeviceArgCount
};
inline constexpr char cGdcloseDef[] = "gdclose(A(4))";
inline constexpr char cGpcloseDef[] = "gpclose(A(4))";
inline constexpr char cGcopyDef[] =
    "GCOPY(A(4)) | DEVICE(T(80))/ READ(T(80))USER(T(8)R())SIZE(T(15)R(a4))"
    "PALETTE(T(80)R(MULTI))COPIES(T(2)D(1)) NOTEXT(T(0))ON(T(0))OFF(T(0))LAND(T(0))"
    "PORT(T(0))UPDATE(T(0))OVERLAY(T(0)) DUMMY(T(0))DEBUG(T(0))";
enum : std::size_t {
  kHVcopyArgDevice,
  kHVcopyArgRead,
  kHVcopyArgUser,
  kHVcopyArgSize,
  kHVcopyArgPalette,
  kHVcopyArgCopies,
  kHVcopyArgNoText,
  kHVcopyArgOn,
  kHVcopyArgOff,
  kHVcopyArgLand,
  kHVcopyArgPort,
  kHVcopyArgUpdate,
  kHVcopyArgOverlay,
  kHVcopyArgDummy,
  kHVcopyArgDebug,
  kHVcopyArgCount
};
inline constexpr char cGmodeDef[] =
    "gmode(a(3))/units(T(8)d())listing(T(8),r(long))fit(T(16)D())size(T(16)D())"
    "histogramming(t(8)r(bin))hyphen(T(8))DEUTSCH(T(0))ENGLISH(T(0))FIXEDOVERLAY(A(6)T(0))"
    "FOVL(A(3)l(FIXEDOVERLAY))NOFIXEDOVERLAY(A(8)T(0))NOFOVL(A(5)l(NOFIXEDOVERLAY))"
    "check(t(0))";
enum : std::size_t {
  kHVmodeArgUnits,
  kHVmodeArgListing,
  kHVmodeArgFit,
  kHVmodeArgSize,
  kHVmodeArgHistogramming,
  kHVmodeArgHyphen,
  kHVmodeArgDeutsch,
  kHVmodeArgEnglish,
  kHVmodeArgFixedOverlay,
  kHVmodeArgNoFixedOverlay,
  kHVmodeArgCheck,
  kHVmodeArgCount
};
inline constexpr char cGmemberDef[] = "gmember(L(gread))";
inline constexpr char cGsaveDef[] =
    "gsave(a(5))|dsn(t(f)d())/member(l(dsn))file(l(dsn))full(t(0))check(t(0))";
inline constexpr char cGswindowDef[] =
    "gswindow(a(3))|xmin(t(4)d(inf))xmax(t(4)d(-inf))ymin(t(4)d(inf))ymax(t(4)d(-inf))"
    "/check(t(0))";
inline constexpr char cGexpandDef[] =
    "gexpand(a(4))|xmin(t(4)d(inf))xmax(t(4)d(-inf))ymin(t(4)d(inf))ymax(t(4)d(-inf))"
    "$switch(t(2)d(0))/check(t(0))";
inline constexpr char cGxexpandDef[] =
    "gxexpand(a(4))|xmin(t(4)d(inf))xmax(t(4)d(-inf))$min(t(4)d(inf))$max(t(4)d(-inf))"
    "$switch(t(2)d(1))/check(t(0))";
inline constexpr char cGyexpandDef[] =
    "gyexpand(a(4))|ymin(t(4)d(inf))ymax(t(4)d(-inf))$min(t(4)d(inf))$max(t(4)d(-inf))"
    "$switch(t(2)d(2))/check(t(0))";
inline constexpr char cGposDef[] = "gpos(a(3))/loop(t(0))check(t(0))";
enum : std::size_t { kHVPosArgLoop, kHVPosArgCheck, kHVPosArgCount };
inline constexpr char cGelementDef[] = "gelement|ELMT(T(80)D())/CHECK(T(0))";
enum : std::size_t { kHVelmntArgElmt, kHVelmntArgCheck, kHVelmntArgCount };
inline constexpr char cGlineDef[] = "gline/loop(t(0))mode(t(80)r(l))check(t(0))";
enum : std::size_t { kHVlineArgLoop, kHVlineArgMode, kHVlineArgCheck, kHVlineArgCount };
inline constexpr char cGimageDef[] = "gimage file(t(f)d())/check(t(0))";
enum : std::size_t { kHVimageArgFile, kHVimageArgCheck, kHVimageArgCount };
inline constexpr char cGfreeDef[] = "gfree/on(t(0))off(t(0))check(t(0))";
inline constexpr char cGendDef[] = "gend(A(4))";
inline constexpr char cGexitDef[] = "gexit(A(5))";
inline constexpr char cKillDef[] = "kill (A(5))";
inline constexpr char cGtutorialDef[] = "gtutorial/check(t(0))";
enum : std::size_t { kHVtutorArgCheck, kHVtutorArgCount };
inline constexpr char cGtestDef[] = "gtest(a(5))|test(t(80))/check(t(0))";

// Followed by cHVW.
inline constexpr char cWColonDef[] =
    "W:(A(2))|TEXT(T(256)D())/$SWITCH(A(7)T(2)D(0))$DUMMY(A(6)T(0))CHECK(A(2)T(0))";
inline constexpr char cGwriteDef[] =
    "GWRITE(A(2))TEXT(T(256)D())/$SWITCH(A(7)T(2)D(1))LOOP(T(0))CHECK(A(2)T(0))";
// W: and GWRITE share the handler; the third argument is $DUMMY or LOOP.
enum : std::size_t {
  kHVWcmdArgText,
  kHVWcmdArgSwitch,
  kHVWcmdArgLoop,
  kHVWcmdArgCheck,
  kHVWcmdArgCount
};
inline constexpr char cGdescrDef[] = "gdescr(A(3))/$SWITCH(A(7)T(2)D(1))CHECK(A(2)T(0))";
inline constexpr char cDColonDef[] = "D:(A(2))/$SWITCH(A(7)T(2)D(0))CHECK(A(2)T(0))";
enum : std::size_t { kHVDescrArgSwitch, kHVDescrArgCheck, kHVDescrArgCount };

// Followed by cHVP.
inline constexpr char cGdispDef[] =
    "gdisp|anlid(T(18)R())/$SWITCH(T(2)D(1))CHECK(A(2)T(0))PALETTE(t(80)r(multi))";
inline constexpr char cGplotDef[] =
    "gplot|anlid(T(18)R())/$SWITCH(T(2)D(2))CHECK(A(2)T(0))PALETTE(t(80)r(multi))";
inline constexpr char cGoverDef[] =
    "gover|anlid(T(18)R())/$SWITCH(T(2)D(3))CHECK(A(2)T(0)) $DUMMY(t(80)r(multi))";

// Device commands.
[[nodiscard]] int HVDevice(std::span<void* const> pVal);
[[nodiscard]] int HVdclose(std::span<void* const> pVal);
[[nodiscard]] int HVpclose(std::span<void* const> pVal);
[[nodiscard]] int HVcopy(std::span<void* const> pVal);
// Says which file a closed window completed ("<I> EPS file x.eps written"),
// on the terminal and in the protocol; installed into the graphics library
// at start-up (_GSetClosedHook), so every way a window closes is told.
void HVWdwClosed(const GWDW& sW, int iRc);
// Session modes and saving.
[[nodiscard]] int HVmode(std::span<void* const> pVal);
[[nodiscard]] int HVsave(std::span<void* const> pVal);
// Window limits and cursor-driven commands.
[[nodiscard]] int HVsetwdw(std::span<void* const> pVal);
[[nodiscard]] int HVxpand(std::span<void* const> pVal);
[[nodiscard]] int HVelmnt(std::span<void* const> pVal);
[[nodiscard]] int HVline(std::span<void* const> pVal);
[[nodiscard]] int HVimage(std::span<void* const> pVal);
// Positions and the description.
[[nodiscard]] int HVPosCmd(std::span<void* const> pVal);
[[nodiscard]] int HVDescrCmd(std::span<void* const> pVal);
// Text items.
[[nodiscard]] int HVWcmd(std::span<void* const> pVal);
// The display.
[[nodiscard]] int HVdisp(std::span<void* const> pVal);

}  // namespace hv
