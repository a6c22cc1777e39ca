// The program's names (fixture for the layer check's include test).
#include "stvcc/SymbolTable.h"
