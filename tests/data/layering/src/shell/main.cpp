#include "plot/p.h"
#include "expr/low.h"
#include <cstdio>
