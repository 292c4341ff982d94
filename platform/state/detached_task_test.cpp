/*
 * Checks that a failure in detached work reaches the sink under its name, whether it comes at once
 * or after a suspension, and that success stays silent. Later parks a coroutine until the test
 * resumes it, and Log collects the reported lines. No event loop is involved, since each resume or
 * detach runs the work inline.
 */
#include "platform/state/detached_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

using ::testing::ElementsAre;

// Holds a coroutine until the test resumes it.
struct Later {
  struct Awaiter {
    Later* later;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { later->waiter = handle; }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{this}; }
  std::coroutine_handle<> waiter;
};

struct Log {
  FailureSink sink() {
    // Captures the Log by address, so the Log must outlive the work that reports to it.
    return [this](std::string_view what, std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        lines.push_back(std::string(what) + ": " + e.what());
      } catch (...) {
        lines.push_back(std::string(what) + ": something else");
      }
    };
  }
  std::vector<std::string> lines;
};

QCoro::Task<int> failAfter(Later& later, std::string message) {
  co_await later;
  throw std::runtime_error(message);
}

QCoro::Task<void> throwAtOnce() {
  // An int is no std::exception, so this takes the catch-all path and is logged as "something
  // else".
  throw 42;
  co_return;
}

QCoro::Task<void> succeed(bool& done) {
  done = true;
  co_return;
}

TEST(Detach, LogsTheFailureOfATaskNobodyWaitsFor) {
  Log log;
  Later later;
  detach(failAfter(later, "no answer"), "update check", log.sink());
  EXPECT_TRUE(log.lines.empty());
  // Runs the throw, the catch in runDetached and the sink before it returns, so the line is there
  // to compare.
  later.waiter.resume();
  detach(throwAtOnce(), "tidy-up", log.sink());
  EXPECT_THAT(log.lines, ElementsAre("update check: no answer", "tidy-up: something else"));
}

TEST(Detach, SaysNothingWhenTheTaskSucceedsAndSurvivesASinkThatThrows) {
  Log log;
  bool done = false;
  detach(succeed(done), "save", log.sink());
  EXPECT_TRUE(done);
  EXPECT_TRUE(log.lines.empty());
  // The sink's own exception is dropped in reportFailure, which is noexcept and would otherwise
  // end the process.
  EXPECT_NO_THROW(detach(throwAtOnce(), "save", [](std::string_view, std::exception_ptr) { throw 1; }));
}

}  // namespace
}  // namespace platform
