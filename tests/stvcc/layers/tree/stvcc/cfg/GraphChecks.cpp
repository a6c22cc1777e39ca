// The graph checks (fixture for the layer check's include test).
#include "stvcc/cfg/GraphChecks.h"
