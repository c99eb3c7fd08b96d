#include "util/cancel.h"

namespace hv {

namespace {
CancelHook pCancel = nullptr;
}  // namespace

void CancelSetHook(CancelHook pHook) { pCancel = pHook; }

void CancelPoll() {
  if (pCancel != nullptr) pCancel();
}

}  // namespace hv
