#pragma once
// Smooth value noise for the map pictures the scripts paint: the same value for the same point and seed on
// every run.
#include <QtGlobal>
#include <cmath>

inline double noise(double x, double y, int seed) {
  auto h = [seed](int i, int j) {
    quint32 n = static_cast<quint32>(i * 374761393 + j * 668265263 + seed * 982451653);
    n = (n ^ (n >> 13)) * 1274126177u;
    return ((n ^ (n >> 16)) & 0xffff) / 65535.0;
  };
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = x - i, fy = y - j;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = h(i, j) + (h(i + 1, j) - h(i, j)) * sx;
  const double b = h(i, j + 1) + (h(i + 1, j + 1) - h(i, j + 1)) * sx;
  return a + (b - a) * sy;
}
