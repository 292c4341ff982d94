#pragma once
// Clears the upper halves of the AVX registers where the processor has them.
//
// Some of Qt's drawing (QImage::fill, solid fills and antialiased shapes) returns with those halves dirty.
// Until they are cleared, every plain SSE instruction on the thread waits to merge them: measured here,
// ordinary floating-point code ran 15 to 20 times slower after one fill. Code that works numbers after
// drawing clears them first; the instruction costs about a cycle.
//
//   painter.fillRect(view, Qt::black);
//   base::clearVectorUppers();
//   shadeEveryPixel(image);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace base {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace detail {
__attribute__((target("avx"))) inline void zeroVectorUppers() { _mm256_zeroupper(); }
}  // namespace detail
inline void clearVectorUppers() {
  if (__builtin_cpu_supports("avx")) detail::zeroVectorUppers();
}
#else
inline void clearVectorUppers() {}
#endif

}  // namespace base
