#include "graphics/ps/dev.h"
#include "graphics/core.h"
#include "util/base.h"
#include "graphics/x11/win.h"
