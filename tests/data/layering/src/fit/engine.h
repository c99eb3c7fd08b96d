#pragma once
#include "num/vec.h"
#include "graphics/core.h"
