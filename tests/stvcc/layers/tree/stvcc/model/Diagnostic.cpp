// A finding (fixture for the layer check's include test).
#include "stvcc/model/Diagnostic.h"
