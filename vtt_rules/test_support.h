#pragma once
// Helpers for this library's tests.
#include <string>

namespace rules {

// The message of the `Error` that `run()` throws, or "no error" when it returns.
template <class Error, class Run>
std::string errorMessage(Run&& run) {
  try {
    run();
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace rules
