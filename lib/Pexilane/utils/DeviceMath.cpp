// Small device arithmetic: interpolation, angles, byte swapping, low-pass and DC-blocking filters.
#include "lib/Pexilane/utils/DeviceMath.h"

#include <cmath>

namespace Pexilane {

// The slope is divided in float, so it keeps its fraction. An x outside x0..x1 extrapolates along
// the same line; x1 must differ from x0.
float linearInt(int32_t x, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return static_cast<float>(y0) +
           static_cast<float>(x - x0) * (static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0));
}

float toRadians(float heading) {
    float a = (360.0f - heading) + 180.0f;
    // One subtraction is enough for headings from 0 to 360: 0 gives 540, then 180 degrees. Exactly
    // 360, from heading 180, is kept and gives a full turn, not 0.
    if (a > 360.0f) {
        a -= 360.0f;
    }
    return a * 0.017453292f;
}

float normalizeAngle(float a) {
    if (!std::isfinite(a)) {
        return a;
    }
    // fmod rather than repeated steps: a large angle would never step below 360 in float.
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign of its argument, so -90 arrives here as -90 and becomes 270.
    if (a < 0.0f) {
        a += 360.0f;
    }
    // A tiny negative angle plus 360 can round to 360 itself in float; mapping that to 0 keeps the
    // result below 360.
    return a >= 360.0f ? 0.0f : a;
}

// Takes the shorter way round the circle, from 0 to 180: for 350 and 10, d is 340 and the result
// is 20.
float angleDiff(float a, float b) {
    const float d = std::fabs(normalizeAngle(a) - normalizeAngle(b));
    return d < 360.0f - d ? d : 360.0f - d;
}

void swapBuffer(uint8_t* bytes, size_t n) {
    if (bytes == nullptr || n < 2) {
        return;
    }
    // The indexes meet in the middle, so with an odd n the middle byte stays where it is.
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

float lowPass(float previous, float input, float k) { return previous * (1.0f - k) + input * k; }

// While the input stays constant the difference is 0, and the output shrinks by the factor r on
// each call.
float dcBlock(float previousOutput, float input, float previousInput, float r) {
    return previousOutput * r + (input - previousInput);
}

bool isOdd(uint32_t n) { return (n & 1u) != 0; }

bool isEven(uint32_t n) { return (n & 1u) == 0; }

} // namespace Pexilane
