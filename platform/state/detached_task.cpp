/*
 * Turns a failure of detached work into one line of text and keeps the reporting itself from
 * throwing.
 */
#include "platform/state/detached_task.h"

#include <QtGlobal>

namespace platform {

namespace {

std::string describe(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the type behind the pointer is found; a null pointer must not get here, so
    // the default sink tests for it first.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

FailureSink defaultFailureSink() {
  return [](std::string_view what, std::exception_ptr error) {
    const std::string text = std::string(what) + ": " + (error ? describe(error) : std::string("no error"));
    qWarning("%s", text.c_str());
  };
}

namespace detail {

void reportFailure(const FailureSink& sink, std::string_view what, std::exception_ptr error) noexcept {
  try {
    // Calling an empty std::function would throw, and the catch below would swallow the failure
    // unreported.
    if (sink) {
      sink(what, error);
    } else {
      defaultFailureSink()(what, error);
    }
  } catch (...) {
    // A sink that fails has nowhere left to report to.
  }
}

}  // namespace detail

}  // namespace platform
