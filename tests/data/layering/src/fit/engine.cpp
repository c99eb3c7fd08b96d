// Planted: the fit engine reaches the command runtime.
#include "fit/engine.h"

#include "cmd/top.h"
#include "expr/low.h"
