#pragma once
#include <string>

namespace base {

// A random version-4 UUID in lower-case hex ("8-4-4-4-12"), from the operating system's secure random
// source. It never fails.
std::string newUuid();

}  // namespace base
