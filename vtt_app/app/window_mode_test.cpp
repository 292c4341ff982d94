/*
 * Exercises the window requests against a private messenger, once with a handler that records the
 * calls and once without one. Together the tests separate the answers that are swallowed from the
 * failures that still reach the caller.
 */
#include "vtt_app/app/window_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/await.h"

namespace app {
namespace {

using testing_support::await;

// A stand-in for the program's side of the channel.
struct FakeRunner {
  // Declared before `channel`, which is initialised from it.
  platform::Messenger messenger;
  std::shared_ptr<platform::MethodChannel> channel = messenger.channel("vtt/window");
  std::vector<QString> calls;
  bool fullScreen = false;

  FakeRunner() {
    // The handler captures `this`, so a runner must stay where it was built and not be copied or
    // moved while the channel is in use.
    channel->setHandler([this](const platform::MethodCall& call) {
      calls.push_back(call.method);
      if (call.method == "toggleFullScreen") {
        fullScreen = !fullScreen;
        return platform::MethodReply::success();
      }
      // Between them the branches give all three answers: success, an error and "not implemented".
      if (call.method == "enterFullScreen") return platform::MethodReply::error("NO_SCREEN", "no monitor");
      return platform::MethodReply::notImplemented();
    });
  }
};

TEST(WindowModeTest, SendsEachRequestAndNeverFailsOnTheRunnersAnswer) {
  FakeRunner runner;
  const WindowMode mode(runner.channel);
  await(mode.toggle());
  await(mode.toggle());
  // Two toggles cancel out, which shows that both arrived.
  EXPECT_FALSE(runner.fullScreen);
  await(mode.enterFullScreen());  // an error reply is dropped
  await(mode.present());          // not implemented: nothing happens
  EXPECT_EQ(runner.calls, std::vector<QString>({"toggleFullScreen", "toggleFullScreen", "enterFullScreen", "present"}));
}

TEST(WindowModeTest, WithoutARunnerEveryRequestCompletes) {
  platform::Messenger messenger;
  const WindowMode mode(messenger.channel("vtt/window"));
  await(mode.enterFullScreen());
  await(mode.toggle());
  await(mode.present());
  // Any other failure reaches the caller.
  messenger.channel("vtt/window")->setHandler([](const platform::MethodCall&) -> platform::MethodReply {
    throw std::runtime_error("channel broke");
  });
  // Only replies are turned into null; an exception thrown by the handler passes through the
  // await.
  EXPECT_THROW(await(mode.toggle()), std::runtime_error);
}

}  // namespace
}  // namespace app
