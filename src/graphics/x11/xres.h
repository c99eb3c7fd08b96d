// RAII owners for the X resources of a screen window: the display connection
// and the server-side objects made on it (window, graphics contexts, pixmaps,
// pointer shapes). Only the X11 device includes this header.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <utility>

namespace hv::x11 {

struct DisplayClose {
  void operator()(Display* pDpy) const {
    if (pDpy != nullptr) XCloseDisplay(pDpy);
  }
};
using XDisplayPtr = std::unique_ptr<Display, DisplayClose>;

// One server resource of type T made on a display and released by Free.
// The display is borrowed: its owner must outlive every XRes made on it.
template <typename T, auto Free>
class XRes {
 public:
  XRes() = default;
  XRes(Display* pDpy, T xId) : pDisplay(pDpy), xRes(xId) {}
  XRes(XRes&& o) noexcept
      : pDisplay(std::exchange(o.pDisplay, nullptr)), xRes(std::exchange(o.xRes, T{})) {}
  XRes& operator=(XRes&& o) noexcept {
    if (this != &o) {
      Reset();
      pDisplay = std::exchange(o.pDisplay, nullptr);
      xRes = std::exchange(o.xRes, T{});
    }
    return *this;
  }
  XRes(const XRes&) = delete;
  XRes& operator=(const XRes&) = delete;
  ~XRes() { Reset(); }

  void Reset() {
    if (pDisplay != nullptr && xRes != T{}) Free(pDisplay, xRes);
    pDisplay = nullptr;
    xRes = T{};
  }
  // Forgets the resource without freeing it (the server is gone).
  void Release() {
    pDisplay = nullptr;
    xRes = T{};
  }
  [[nodiscard]] T Get() const { return xRes; }
  explicit operator bool() const { return xRes != T{}; }

 private:
  Display* pDisplay = nullptr;
  T xRes{};
};

using XWindowRes = XRes<Window, &XDestroyWindow>;
using XGcRes = XRes<GC, &XFreeGC>;
using XPixmapRes = XRes<Pixmap, &XFreePixmap>;
using XCursorRes = XRes<::Cursor, &XFreeCursor>;

}  // namespace hv::x11
