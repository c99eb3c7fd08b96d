#pragma once
#include "cmd/prtcl/prot.h"
