#include "runner/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "testing/await.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/app/window_mode.h"

namespace runner {
namespace {

using platform::MethodReply;
using testing_support::await;

class MainWindowTest : public ::testing::Test {
 protected:
  MethodReply call(const QString& method) { return await(channel->invoke(method)); }

  platform::Messenger messenger;
  std::shared_ptr<platform::MethodChannel> channel = messenger.channel("vtt/window");
  MainWindow window{messenger};
};

TEST_F(MainWindowTest, OpensBrindlemoorHiddenUntilItsFirstFrame) {
  EXPECT_EQ(window.windowTitle(), "Brindlemoor");
  EXPECT_EQ(window.pos(), QPoint(10, 10));
  EXPECT_EQ(window.size(), QSize(1280, 720));
  EXPECT_FALSE(window.windowIcon().isNull());
  ASSERT_NE(window.content(), nullptr);

  window.showAfterFirstFrame();
  EXPECT_FALSE(window.isVisible());
  ASSERT_TRUE(testing_support::waitUntil([&] { return window.isVisible(); }));
  EXPECT_EQ(window.content()->geometry(), window.rect());  // the content fills the window
}

TEST_F(MainWindowTest, TheContentSlotTakesTheAppsRootView) {
  QPointer<QWidget> placeholder = window.content();
  auto* root = new QLabel("root");
  app::startApp({.arguments = {"--table",
                               "Dr\xc3\xa4"
                               "che"},
                 .showRoot = [this](QWidget* view) { window.setContent(view); }});
  window.setContent(root);
  EXPECT_EQ(window.content(), root);
  EXPECT_EQ(root->parentWidget(), &window);
  EXPECT_TRUE(placeholder.isNull());
  EXPECT_EQ(app::entryArguments(), std::vector<std::string>({"--table",
                                                             "Dr\xc3\xa4"
                                                             "che"}));
}

TEST_F(MainWindowTest, TheWindowChannelAnswersItsFourMethodsAndNothingElse) {
  window.showAfterFirstFrame();
  ASSERT_TRUE(testing_support::waitUntil([&] { return window.isVisible(); }));
  const QRect placed = window.geometry();

  EXPECT_EQ(call("isFullScreen"), MethodReply::success(false));
  EXPECT_EQ(call("exitFullScreen"), MethodReply::success());  // not full screen: nothing changes
  EXPECT_EQ(window.geometry(), placed);
  EXPECT_EQ(call("enterFullScreen"), MethodReply::success());
  EXPECT_EQ(call("enterFullScreen"), MethodReply::success());
  EXPECT_EQ(call("isFullScreen"), MethodReply::success(true));
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_EQ(call("exitFullScreen"), MethodReply::success());
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_EQ(window.geometry(), placed);

  EXPECT_EQ(call("toggleFullScreen"), MethodReply::success());
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_EQ(call("toggleFullScreen"), MethodReply::success());
  EXPECT_EQ(window.geometry(), placed);

  for (const char* other : {"ToggleFullScreen", "present", "isfullscreen", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(call(other), MethodReply::notImplemented());
  }
  EXPECT_EQ(call("isFullScreen"), MethodReply::success(false));
}

TEST_F(MainWindowTest, AMaximisedWindowIsMaximisedAgainAfterFullScreen) {
  window.showAfterFirstFrame();
  ASSERT_TRUE(testing_support::waitUntil([&] { return window.isVisible(); }));
  window.showMaximized();
  ASSERT_TRUE(window.isMaximized());
  EXPECT_EQ(call("toggleFullScreen"), MethodReply::success());
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_EQ(call("toggleFullScreen"), MethodReply::success());
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_TRUE(window.isMaximized());
}

TEST_F(MainWindowTest, TheAppsWindowModeDrivesTheWindow) {
  const app::WindowMode mode(channel);
  await(mode.enterFullScreen());
  EXPECT_TRUE(window.isFullScreenMode());
  await(mode.toggle());
  EXPECT_FALSE(window.isFullScreenMode());
  await(mode.present());
  EXPECT_FALSE(window.isFullScreenMode());
}

TEST(MainWindowLifetimeTest, AGoneWindowLeavesTheChannelUnanswered) {
  platform::Messenger messenger;
  { MainWindow window(messenger); }
  EXPECT_EQ(await(messenger.channel("vtt/window")->invoke("isFullScreen")), MethodReply::notImplemented());
}

}  // namespace
}  // namespace runner
