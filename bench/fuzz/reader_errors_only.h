#pragma once
// Fuzz targets feed readers any input: a reader may refuse it with its two errors, and anything else it
// throws (or a crash) is a finding, as is a promise of what it read that does not hold (`require`).
#include <cstdlib>

#include "base/errors.h"

namespace fuzz_support {

inline void require(bool condition) {
  if (!condition) std::abort();
}

template <class Read>
void readerErrorsOnly(Read read) {
  try {
    read();
  } catch (const base::TypeError&) {
  } catch (const base::FormatError&) {
  }
}

}  // namespace fuzz_support
