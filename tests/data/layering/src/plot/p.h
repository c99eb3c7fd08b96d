#pragma once
// #include "shell/main.h" in a comment does not count
#include "fitcmd/fitcmd.h"
#include "graphics/core.h"
