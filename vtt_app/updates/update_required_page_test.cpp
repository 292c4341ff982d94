/*
 * Drives the page through whole update flows. The fixture tests publish a release on the rig, open
 * the page in a test window, wait for the flow to reach a state, then look at what the page shows
 * or what the rig recorded. open() builds the container, so replies and settings that the opening
 * check depends on have to be in place before it. The last test leaves the flow out and exercises
 * the progress block alone.
 */
#include "vtt_app/updates/update_required_page.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/realtime/active_connection.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/updates/decorative_text.h"
#include "vtt_app/updates/restart_to_update.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

// The third argument is the text the page has to show word for word as its detail line; 426 is
// HTTP's "Upgrade Required".
const ApiProblem kRefusal(426, QStringLiteral("UNSUPPORTED_VERSION"), QStringLiteral("Update Brindlemoor to play."),
                          QStringLiteral("client"));

// Announces the full length whatever follows, so a body cut short after this head leaves the
// client waiting for the rest instead of seeing a finished response.
QByteArray rawInstallerHead(qint64 length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length) +
         "\r\n\r\n";
}

class UpdateRequiredPageTest : public ::testing::Test {
 protected:
  // The pointer is taken before the page moves into its route, which owns it from then on; `shown`
  // only borrows it.
  UpdateRequiredPage& open() {
    container = rig.container();
    auto page = std::make_unique<UpdateRequiredPage>(*container, kRefusal);
    shown = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    return *shown;
  }
  UpdateFlow& flow() { return container->read(updateStateProvider.notifier()); }
  // Looks at the current state on each try, not at past ones, so it suits states in which the flow
  // comes to rest.
  template <class Kind>
  bool reaches() {
    return waitUntil([this] { return std::holds_alternative<Kind>(container->read(updateStateProvider)); });
  }
  // Goes through every button with the key, because a hidden one may carry the same key as the
  // visible one. Visibility is asked relative to the page; null means that no such button is
  // showing.
  BrindleButton* visibleButton(const QString& key) {
    for (auto* button : shown->findChildren<BrindleButton*>(key)) {
      if (button->isVisibleTo(shown)) return button;
    }
    return nullptr;
  }
  // The keys of the visible buttons, top to bottom.
  QStringList buttons() {
    std::vector<BrindleButton*> visible;
    for (auto* button : shown->findChildren<BrindleButton*>()) {
      if (button->isVisibleTo(shown) && button->objectName().startsWith("update-required")) visible.push_back(button);
    }
    // Positions are mapped into the page first, as buttons under different parents have y values
    // that cannot be compared directly.
    std::sort(visible.begin(), visible.end(),
              [this](QWidget* a, QWidget* b) { return a->mapTo(shown, QPoint()).y() < b->mapTo(shown, QPoint()).y(); });
    QStringList keys;
    for (auto* button : visible) keys << button->objectName();
    return keys;
  }
  // Empty for a hidden label as well as for a missing one, so an expected empty string means "not
  // shown" and not "no such label".
  QString text(const QString& key) {
    auto* label = shown->findChild<QLabel*>(key);
    return label && label->isVisibleTo(shown) ? label->text() : QString();
  }
  UpdateRequiredProgress* progress() { return shown->findChild<UpdateRequiredProgress*>(); }

  // Declared first and so destroyed last: the container's overrides call back into the rig and
  // point at its log.
  UpdateTestRig rig;
  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  std::unique_ptr<platform::ProviderContainer> container;
  UpdateRequiredPage* shown = nullptr;
  testing_support::EventDrain drain;
};

TEST_F(UpdateRequiredPageTest, ChecksAtOnceAndOffersTheInstallWhenAReleaseArrives) {
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  // Has to follow publish(), which registers an undelayed answer for the same path. The 300 ms
  // hold the check open long enough to see the page before any release is known.
  rig.service.on("GET", "/releases/latest.json",
                 Reply::json({{"version", "0.19.0"}}).after(std::chrono::milliseconds(300)));
  open();
  EXPECT_EQ(text("update-required-detail"), "Update Brindlemoor to play.");
  EXPECT_EQ(text("update-required-version"), "You have Brindlemoor 0.18.0.");
  // The test starts no check itself, so this request shows that opening the page did.
  ASSERT_TRUE(waitUntil([&] { return !rig.service.requests("GET", "/releases/update.json").empty(); }));
  // While the check runs, the download page is the only way.
  EXPECT_EQ(buttons(), QStringList{"update-required-download-page"});
  // The download page is a title button while it is the only way out, and drops to a text button
  // once another action stands above it.
  EXPECT_EQ(visibleButton("update-required-download-page")->kind(), BrindleButtonKind::title);
  EXPECT_TRUE(visibleButton("update-required-download-page")->hasFocus());

  ASSERT_TRUE(reaches<UpdateOffered>());
  EXPECT_EQ(buttons(), (QStringList{"update-required-install", "update-required-download-page"}));
  EXPECT_EQ(visibleButton("update-required-download-page")->kind(), BrindleButtonKind::text);
  // Focus moves on from the download page to the new main action, so the keyboard follows the
  // state.
  EXPECT_TRUE(visibleButton("update-required-install")->hasFocus());
  testing_support::saveSnapshot(kit.window(), "update-required-offered");

  QTest::mouseClick(visibleButton("update-required-download-page"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return rig.opened.size() == 1; }));
  EXPECT_EQ(rig.opened[0], QUrl("https://brindlemoor.app/download"));
}

// Without a signed manifest the release is still offered, but there is nothing the page could
// install, so the install button stays away.
TEST_F(UpdateRequiredPageTest, AnUnsignedReleaseLeavesOnlyTheDownloadPage) {
  rig.publish("0.19.0", UpdateTestRig::installer(100), /*isSigned*/ false);
  // Set before open(), because the rig copies the version into the overrides when the container is
  // built.
  rig.runningVersion = "0.18.0-test";
  open();
  ASSERT_TRUE(reaches<UpdateOffered>());
  EXPECT_EQ(buttons(), QStringList{"update-required-download-page"});
  EXPECT_EQ(visibleButton("update-required-download-page")->kind(), BrindleButtonKind::title);
  EXPECT_EQ(text("update-required-version"), QString());  // the running version does not parse
}

TEST_F(UpdateRequiredPageTest, FollowsTheDownloadInPlaceToRestartNow) {
  // 3,145,728 bytes are 3 x 1,048,576, and half of them 1.5 x 1,048,576, which gives the label its
  // "1.5 of 3.0 MB". The first download gets the stalled half, the second the whole file.
  const QByteArray bytes = UpdateTestRig::installer(3'145'728);
  rig.publish("0.19.0", bytes);
  // Half the file, then the connection stays quiet.
  rig.service.on("GET", rig.installerPath("0.19.0"),
                 std::vector<Reply>{Reply::raw(rawInstallerHead(bytes.size()) + bytes.left(1'572'864), false),
                                    Reply::text(200, bytes, "application/octet-stream")});
  open();
  ASSERT_TRUE(reaches<UpdateOffered>());
  QTest::mouseClick(visibleButton("update-required-install"), Qt::LeftButton);
  // Progress is published in steps of a hundredth, so a stalled download shows the last step it crossed:
  // within a step below the half it stopped at, however the bytes were split on the way.
  ASSERT_TRUE(waitUntil([&] {
    // One step is 3,145,728 / 100 = 31,457 bytes, so the count must pass 1,541,407. That is 0.49
    // of the file and still rounds to 1.5 MB, which is what the label and the 0.01 tolerance below
    // rely on.
    const auto* at = std::get_if<UpdateDownloading>(&container->read(updateStateProvider));
    return at && at->received > 1'572'864 - bytes.size() / 100;
  }));
  ASSERT_TRUE(progress()->isVisibleTo(shown));
  EXPECT_EQ(progress()->label(), "Downloading Brindlemoor 0.19.0\u2026 1.5 of 3.0 MB");
  EXPECT_EQ(progress()->accessibleName(), progress()->label());
  EXPECT_NEAR(progress()->value().value_or(-1), 0.5, 0.01);
  EXPECT_EQ(buttons(), QStringList{"update-required-download-page"});
  EXPECT_EQ(visibleButton("update-required-download-page")->kind(), BrindleButtonKind::text);
  testing_support::saveSnapshot(kit.window(), "update-required-downloading");

  // Cancelling leads back to the offer and not to a failure, so the same button can start the
  // second download.
  flow().cancel();
  ASSERT_TRUE(reaches<UpdateOffered>());
  EXPECT_FALSE(progress()->isVisibleTo(shown));
  QTest::mouseClick(visibleButton("update-required-install"), Qt::LeftButton);
  ASSERT_TRUE(reaches<UpdateReady>());
  EXPECT_EQ(buttons(), (QStringList{"update-required-restart", "update-required-download-page"}));
  EXPECT_TRUE(visibleButton("update-required-restart")->hasFocus());

  QTest::mouseClick(visibleButton("update-required-restart"), Qt::LeftButton);  // no live table: no question
  ASSERT_TRUE(waitUntil([&] { return rig.exits == 1; }));
  ASSERT_EQ(rig.started.size(), 1u);
  EXPECT_EQ(rig.started[0].arguments.last(), "/RELAUNCH");
}

TEST_F(UpdateRequiredPageTest, ShowsWhyTheDownloadFailedAndTriesAgain) {
  const QByteArray bytes = UpdateTestRig::installer(1000);
  rig.publish("0.19.0", bytes);
  // The part file leads to a device that is always full.
  QDir().mkpath(rig.versionFolder("0.19.0"));
  // Linux lets /dev/full be opened but fails each write with "no space left", which brings about
  // the disk-full reason without filling a disk. QFile::link takes the target first, and the
  // folder must exist before the link can be made in it.
  ASSERT_TRUE(QFile::link("/dev/full", rig.installedFile("0.19.0") + ".part"));
  open();
  ASSERT_TRUE(reaches<UpdateOffered>());
  QTest::mouseClick(visibleButton("update-required-install"), Qt::LeftButton);
  ASSERT_TRUE(reaches<UpdateFailedState>());
  EXPECT_EQ(text("update-required-failure"), "Couldn\u2019t download the update: there\u2019s no room on the disk.");
  auto* failure = shown->findChild<QLabel*>("update-required-failure");
  // heightForWidth() is the height the wrapped text needs at the label's present width; anything
  // less would hide its last lines.
  EXPECT_GE(failure->height(), failure->heightForWidth(failure->width()));  // wrapped, not cut
  EXPECT_EQ(buttons(), (QStringList{"update-required-install", "update-required-download-page"}));
  QTest::qWait(50);  // the new line laid out before the picture
  testing_support::saveSnapshot(kit.window(), "update-required-failed");

  QTest::mouseClick(visibleButton("update-required-install"),
                    Qt::LeftButton);  // the version folder went with the failure
  ASSERT_TRUE(reaches<UpdateReady>());
  EXPECT_EQ(text("update-required-failure"), QString());
}

TEST_F(UpdateRequiredPageTest, RestartAsksFirstAtALiveTable) {
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  open();
  ASSERT_TRUE(reaches<UpdateOffered>());
  // Downloads through the flow directly, as this test is about the restart question and not the
  // buttons.
  testing_support::await(flow().download());
  ASSERT_TRUE(reaches<UpdateReady>());
  // A registered connection whose status is live is what makes the restart ask; the download test
  // has none and restarts at once.
  auto status = std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::live);
  auto connection = std::make_shared<TableConnection>(TableConnection{status, nullptr, {}});
  container->read(activeConnectionProvider.notifier()).registerConnection(connection);

  // Runs one restart up to its question, clicks the button named `answer` and waits for the
  // coroutine to end. `run` is a named local because the coroutine reaches its captures through
  // the lambda object, which must therefore live until `done` is set.
  const auto askAndAnswer = [&](const QString& answer) {
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
      co_await restartToUpdate(shown, *container);
      done = true;
    };
    // Not awaited: the task starts at once and pauses at the dialog, and the click that lets it go
    // on comes from the lines below.
    run();
    ASSERT_TRUE(waitUntil([&] { return kit.window().findChild<RestartConfirmDialog*>("restart-confirm"); }));
    auto* dialog = kit.window().findChild<RestartConfirmDialog*>("restart-confirm");
    EXPECT_EQ(dialog->titleLabel()->text(), "Restart to update?");
    QTest::mouseClick(dialog->findChild<BrindleButton*>(answer), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
  };
  // Cancelling must start nothing and leave the installer ready, so that the second round can ask
  // again.
  askAndAnswer("restart-confirm-cancel");
  EXPECT_TRUE(rig.started.empty());
  EXPECT_TRUE(std::holds_alternative<UpdateReady>(container->read(updateStateProvider)));
  ASSERT_TRUE(waitUntil([&] {  // the closed dialog goes once its exit has played
    // Deferred deletions are sent by hand while waiting. The next round finds its dialog by name
    // and could otherwise click the one that is closing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !kit.window().findChild<RestartConfirmDialog*>("restart-confirm");
  }));

  askAndAnswer("restart-confirm-restart");
  ASSERT_EQ(rig.started.size(), 1u);
  EXPECT_EQ(rig.exits, 1);
  container->read(activeConnectionProvider.notifier()).unregisterConnection(connection);
}

// Builds its own window for each motion setting, since the fixture's is fixed to reduced motion.
TEST(UpdateProgressBlockTest, RunsOnlyWhileTheValueIsUnknownAndMotionIsNotReduced) {
  for (const ReduceMotion motion : {ReduceMotion::off, ReduceMotion::on}) {
    KitTestWindow kit({800, 600}, motion);
    auto page = std::make_unique<QWidget>();
    auto* block = new UpdateRequiredProgress(page.get());
    block->setGeometry(0, 0, 368, 46);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    ASSERT_TRUE(waitUntil([&] { return block->isVisible(); }));
    block->setProgress("Checking the download\u2026", std::nullopt);
    EXPECT_EQ(block->running(), motion == ReduceMotion::off);
    // A known value stops the sweep under both settings; with 0.25 the bar has a length to show
    // instead.
    block->setProgress("Downloading", 0.25);
    EXPECT_FALSE(block->running());
    EXPECT_GE(block->height(), 46);
  }
}

}  // namespace
}  // namespace app
