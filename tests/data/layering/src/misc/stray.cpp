#include "util/base.h"
