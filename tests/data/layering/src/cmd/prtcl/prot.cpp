#include "cmd/prtcl/prot.h"
#include "util/base.h"
#include "expr/low.h"
