#include "expr/low.h"
#include "low.h"
#include "num/vec.h"
#include "cmd/top.h"
