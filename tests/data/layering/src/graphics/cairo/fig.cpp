#include "graphics/core.h"
#include "util/base.h"
#include "graphics/ps/dev.h"
