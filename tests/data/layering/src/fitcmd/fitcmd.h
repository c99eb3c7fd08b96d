#pragma once
#include "cmd/top.h"
#include "fit/engine.h"
#include "graphics/core.h"
