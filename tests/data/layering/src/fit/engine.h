#pragma once
#include "graphics/core.h"
#include "num/vec.h"
