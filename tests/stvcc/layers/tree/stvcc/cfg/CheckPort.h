// A header of no library, included by the graph checks (fixture for the layer check's include test).
#pragma once
#include <vector>
#include "stvcc/SymbolTable.h"
#include "stvcc/model/Diagnostic.h"
