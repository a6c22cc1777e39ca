// Declares small device arithmetic: interpolation, angles, byte swapping, filters and parity.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

float linearInt(int32_t x, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Converts a compass heading in degrees to the device's angle in radians.
float toRadians(float heading);
float normalizeAngle(float a);
float angleDiff(float a, float b);
void swapBuffer(uint8_t* bytes, size_t n);
float lowPass(float previous, float input, float k);
float dcBlock(float previousOutput, float input, float previousInput, float r);
bool isOdd(uint32_t n);
bool isEven(uint32_t n);

} // namespace Pexilane
