// Planted: the fit engine reaches the command runtime.
#include "fit/engine.h"
#include "expr/low.h"
#include "cmd/top.h"
