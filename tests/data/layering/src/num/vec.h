#pragma once
#include "util/base.h"
