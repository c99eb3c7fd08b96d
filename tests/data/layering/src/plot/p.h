#pragma once
// #include "shell/main.h" in a comment does not count
#include "graphics/core.h"
#include "fitcmd/fitcmd.h"
