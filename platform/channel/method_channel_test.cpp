#include "platform/channel/method_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/await.h"

namespace platform {
namespace {

using testing_support::await;

TEST(MethodChannelTest, AChannelWithoutAHandlerAnswersNotImplemented) {
  Messenger messenger;
  EXPECT_EQ(await(messenger.channel("vtt/window")->invoke("isFullScreen")), MethodReply::notImplemented());
}

TEST(MethodChannelTest, CallsReachTheHandlerOnALaterTurnAndItsReplyComesBack) {
  Messenger messenger;
  auto channel = messenger.channel("vtt/window");
  EXPECT_EQ(messenger.channel("vtt/window"), channel);
  std::vector<MethodCall> calls;
  channel->setHandler([&calls](const MethodCall& call) {
    calls.push_back(call);
    if (call.method == "fail") throw std::runtime_error("handler failed");
    if (call.method == "error") return MethodReply::error("BUSY", "not now");
    return MethodReply::success(call.arguments.toInt() + 1);
  });

  QCoro::Task<MethodReply> pending = channel->invoke("add", 41);
  EXPECT_TRUE(calls.empty());  // not inside invoke
  EXPECT_EQ(await(std::move(pending)), MethodReply::success(42));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "add");

  const MethodReply error = await(channel->invoke("error"));
  EXPECT_EQ(error.kind(), MethodReply::Kind::error);
  EXPECT_EQ(error.errorCode(), "BUSY");
  EXPECT_THROW(await(channel->invoke("fail")), std::runtime_error);

  channel->setHandler({});
  EXPECT_FALSE(channel->hasHandler());
  EXPECT_EQ(await(channel->invoke("add", 1)), MethodReply::notImplemented());
}

}  // namespace
}  // namespace platform
