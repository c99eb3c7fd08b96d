#pragma once
#include "graphics/core.h"
#include "graphics/ps/dev.h"
