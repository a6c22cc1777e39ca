// A finding (fixture for the layer check's include test).
#pragma once
struct Diagnostic {};
