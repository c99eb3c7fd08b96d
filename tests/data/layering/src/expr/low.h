#pragma once
#include "num/vec.h"
