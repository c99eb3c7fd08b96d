#pragma once
#include "fit/engine.h"
#include "graphics/core.h"
#include "cmd/top.h"
