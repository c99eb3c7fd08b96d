#pragma once
#include "expr/low.h"
#include "cmd/prtcl/prot.h"
