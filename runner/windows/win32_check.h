#pragma once
// What the Win32 check programs share: each case that fails is printed at once (a check that hangs later
// has still told what failed) and counted.
#include <cstdio>
#include <string>

namespace runner::win32 {

inline int checkFailures = 0;

inline void expect(bool holds, const std::string& what) {
  if (holds) return;
  ++checkFailures;
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
}

}  // namespace runner::win32
