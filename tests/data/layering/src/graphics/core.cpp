#include "graphics/x11/win.h"
#include "graphics/ps/dev.h"
#include "cmd/top.h"
