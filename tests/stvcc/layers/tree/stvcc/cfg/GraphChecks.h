// The graph checks (fixture for the layer check's include test).
#pragma once
#include "CheckPort.h"
