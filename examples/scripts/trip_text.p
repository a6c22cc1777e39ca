#include <float>

// Writes the trip in kilometres, with its fraction, into tripText.
main() {
    new text[16];
    FormatFloat(float(GetVar(tripMeters)) / 1000.0, text, sizeof text);
    SetStringVar(tripText, text, sizeof text);
}
