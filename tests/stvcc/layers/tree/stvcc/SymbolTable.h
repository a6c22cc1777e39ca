// The program's names (fixture for the layer check's include test).
#pragma once
#include "stvcc/model/Diagnostic.h"
struct SymbolTable {};
