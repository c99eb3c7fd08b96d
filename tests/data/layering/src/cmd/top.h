#pragma once
#include "expr/low.h"
