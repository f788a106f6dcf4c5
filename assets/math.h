// The few functions of <cmath> the images need, freestanding, so that every kernel makes the same
// pixels: the hosted kernel and the bare-metal one share these, never the C library's.
#pragma once

#include <cstdint>
#include <cstring>

inline double math_min(double a, double b) {
  return a < b ? a : b;
}
inline double math_max(double a, double b) {
  return a > b ? a : b;
}

// Rounded down; exact for |value| < 2^63.
inline double math_floor(double value) {
  double whole = double(int64_t(value));
  return whole > value ? whole - 1 : whole;
}

// To the nearest integer, halves away from zero (lround), for value >= 0.
inline uint32_t math_round(double value) {
  double whole = math_floor(value);
  return uint32_t(whole) + (value - whole >= 0.5);
}

// The remainder of a / b for a >= 0 and b > 0; exact unless a / b lies within a rounding step of
// an integer (the wallpaper's lattice: whole pixels plus one half against 48).
inline double math_remainder(double a, double b) {
  return a - b * math_floor(a / b);
}

inline double math_sqrt(double value) {
  return __builtin_sqrt(value);  // one sqrtsd: the library is built without errno
}

// e^x: x = k ln 2 + r with |r| <= ln 2 / 2, e^r by its series to the 13th power (the 14th term is
// below 2^-54 there), 2^k put into the exponent bits. Within an ulp or two of the C library's;
// 0 below -700; for x up to 700.
inline double math_exp(double x) {
  constexpr double LOG2_E = 1.4426950408889634, LN2_HIGH = 6.93147180369123816490e-01,
                   LN2_LOW = 1.90821492927058770002e-10;
  if (x < -700) return 0;
  double k = math_floor(x * LOG2_E + 0.5);
  double r = (x - k * LN2_HIGH) - k * LN2_LOW;
  double series = 1;
  for (int n = 13; n >= 1; n--) series = 1 + r * series / n;
  uint64_t bits = uint64_t(int64_t(k) + 1023) << 52;
  double scale;
  memcpy(&scale, &bits, sizeof scale);
  return series * scale;
}
