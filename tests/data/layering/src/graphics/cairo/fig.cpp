#include "graphics/core.h"
#include "graphics/ps/dev.h"
#include "util/base.h"
