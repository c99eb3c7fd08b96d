// Planted: the bottom layer reaches up.
#pragma once
#include <vector>
#include "util/other.h"
#include "num/vec.h"
