/*
 * Checks the status strip at three levels: which message wins, how a message is worded, and how
 * the bar on screen reacts. The first two call pickStatusMessage and statusLookOf directly with
 * hand-built values and need no window. The on-screen tests share a fixture that owns an update
 * rig, a window, a provider container and a table connection whose status and error the test sets.
 * They change one of those sources and wait for the bar to follow, so the provider and the view
 * are exercised together. A derived fixture repeats the main steps with reduced motion.
 */
#include "vtt_app/updates/status_bar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/realtime/realtime_transport.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/updates/status_bar_view.h"
#include "vtt_app/updates/update_test_support.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

using testing_support::waitUntil;

// The version must parse, as the result is dereferenced unchecked. Notes default to one entry so
// that "What's new" appears; pass an empty list to test its absence.
ReleaseInfo statusRelease(const char* version, QStringList notes = {"Faster fog"}) {
  return ReleaseInfo(*AppVersion::tryParse(QString(version)), std::nullopt, std::move(notes), true);
}

// The update argument decides the case: "client" makes appMustUpdate() true in these tests, while
// "server" leaves the ordinary out-of-date notice.
ApiProblem statusVersionProblem(const char* update) {
  return ApiProblem(426, "UNSUPPORTED_VERSION", "This version is no longer supported.", QString(update));
}

// Taking the error by its own type keeps that type inside the exception_ptr, which the catch
// clauses in reconnectingDetail depend on.
std::exception_ptr statusError(auto error) { return std::make_exception_ptr(error); }

// Reduces the actions to their keys in order, so one comparison checks both which buttons exist
// and how they are arranged.
QStringList statusActionKeys(const StatusLook& look) {
  QStringList keys;
  for (const StatusAction& action : look.actions) keys << action.key;
  return keys;
}

// Feeds several sources at once and compares ranks, then removes the winner step by step to see
// the next one surface.
TEST(StatusBarMessage, TheLowestRankWinsAndAnAppThatMustUpdateShowsNoUpdate) {
  const ConnectionTrouble refused = Refused{};
  const UpdateState offered = UpdateOffered{statusRelease("0.19.0")};
  const UpdateState ready = UpdateReady{statusRelease("0.19.0"), "setup.exe", false};
  // 0 stands for no message; real ranks start at 2, so the two cannot be confused.
  const auto kindOf = [](const std::optional<StatusMessage>& message) -> int {
    return message ? statusRank(*message) : 0;
  };
  const std::optional<ApiProblem> none;
  // Signed out: no out-of-date notice, but connection and update messages.
  EXPECT_EQ(kindOf(pickStatusMessage(false, statusVersionProblem("server"), std::nullopt, offered, "0.18.0")), 5);
  // All three sources are present: ranks 2, 3 and 4 compete and the notice wins.
  EXPECT_EQ(kindOf(pickStatusMessage(true, statusVersionProblem("server"), refused, ready, "0.18.0")), 2);
  // Without the version problem the same inputs leave 3 and 4, so the connection shows.
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, refused, ready, "0.18.0")), 3);
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, std::nullopt, ready, "0.18.0")), 4);
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, std::nullopt, offered, "0.18.0")), 5);
  // The app must update: neither the notice nor any update message; the connection still shows.
  EXPECT_EQ(kindOf(pickStatusMessage(true, statusVersionProblem("client"), std::nullopt, ready, "0.18.0")), 0);
  // The version problem and the ready update both drop out, leaving the connection as the one
  // candidate.
  EXPECT_EQ(kindOf(pickStatusMessage(true, statusVersionProblem("client"), refused, ready, "0.18.0")), 3);
  // Put off, and a put-off ready update, say nothing.
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, std::nullopt, UpdatePutOff{statusRelease("0.19.0")}, "0.18.0")), 0);
  // Differs from the ready update above only in its last field, putOff.
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, std::nullopt,
                                     UpdateReady{statusRelease("0.19.0"), "setup.exe", true}, "0.18.0")),
            0);
  EXPECT_EQ(kindOf(pickStatusMessage(true, none, std::nullopt, NoUpdate{}, "0.18.0")), 0);
  // Equal problems by their words.
  EXPECT_EQ(StatusMessage(OutOfDate{statusVersionProblem("server")}),
            StatusMessage(OutOfDate{ApiProblem(400, "UNSUPPORTED_VERSION", "This version is no longer supported.")}));
}

// Runs a table of messages through statusLookOf, then checks progress, spoken text, the primary
// button and retry separately.
TEST(StatusBarLook, EachMessageHasItsWordsDetailAndActions) {
  // The callbacks are left empty: building a look only copies them, and the table checks keys
  // without pressing anything.
  StatusOperations operations;
  struct Case {
    const char* name;
    StatusMessage message;
    const char* key;
    const char* text;
    std::optional<QString> detail;
    QStringList actions;
  };
  // Sizes picked for the size text: in units of 1,048,576 bytes these are about 4.8 and 19.1,
  // expected as " 5 of 19 MB".
  const UpdateDownloading quarter{statusRelease("0.19.0"), 5'000'000, 20'000'000};
  // Exactly 1.5 and 3 times 1,048,576 bytes, which is expected with one decimal place.
  const UpdateDownloading half{statusRelease("0.19.0"), 1'572'864, 3'145'728};
  // Fields follow Case: name, message, key, text, detail, action keys. A nullopt detail means the
  // look must have none, which differs from an empty string.
  const std::vector<Case> cases{
      {"out of date", OutOfDate{statusVersionProblem("")}, "out-of-date", "This version is no longer supported.",
       std::nullopt, {"status-bar-download-page"}},
      {"out of date, the server to update", OutOfDate{statusVersionProblem("server")}, "out-of-date",
       "This version is no longer supported.", std::nullopt, {}},
      {"refused, plain error", ConnectionLost{Refused{statusError(std::runtime_error("nope"))}}, "refused",
       "Disconnected", "the server refused the connection", {}},
      {"refused, a problem", ConnectionLost{Refused{statusError(protocol::Problem("BANNED", "You were removed."))}},
       "refused", "Disconnected", "You were removed.", {}},
      {"never live, connecting", ConnectionLost{Reconnecting{.wasLive = false, .lastError = {}, .connecting = true, .retry = {}}},
       "connection-lost", "Connecting to the server…", std::nullopt, {"status-bar-retry"}},
      {"was live, syncing",
       ConnectionLost{Reconnecting{.wasLive = true, .lastError = statusError(RealtimeTimeout(std::chrono::seconds(10))),
                                   .connecting = false, .retry = {}}},
       "connection-lost", "Connection lost. Reconnecting… Changes made now are not saved until it is back.",
       "The server took too long to answer", {}},
      {"unreachable",
       ConnectionLost{Reconnecting{.wasLive = true, .lastError = statusError(ApiUnreachable(QUrl("http://x/"), "down")),
                                   .connecting = true, .retry = {}}},
       "connection-lost", "Connection lost. Reconnecting… Changes made now are not saved until it is back.",
       "Cannot reach the server", {"status-bar-retry"}},
      {"other failure",
       ConnectionLost{Reconnecting{.wasLive = false, .lastError = statusError(std::runtime_error("?")),
                                   .connecting = false, .retry = {}}},
       "connection-lost", "Connecting to the server…", "The connection failed", {}},
      {"checking", UpdateProgress{UpdateChecking{statusRelease("0.19.0")}}, "checking", "Checking the download…",
       std::nullopt, {}},
      {"downloading", UpdateProgress{quarter}, "downloading", "Downloading Brindlemoor 0.19.0…", " 5 of 19 MB",
       {"status-bar-cancel"}},
      {"ready", UpdateProgress{UpdateReady{statusRelease("0.19.0"), "setup.exe", false}}, "ready",
       "Brindlemoor 0.19.0 is ready", "it installs when you quit",
       {"status-bar-whats-new", "status-bar-later", "status-bar-restart"}},
      {"failed to install", UpdateProgress{UpdateFailedState{statusRelease("0.19.0"), UpdateFailure::notInstalled}},
       "failed", "Couldn’t install the update", updateFailureWords(UpdateFailure::notInstalled),
       {"status-bar-later", "status-bar-try-again", "status-bar-download-page"}},
      {"failed to download", UpdateProgress{UpdateFailedState{statusRelease("0.19.0"), UpdateFailure::interrupted}},
       "failed", "Couldn’t download the update", updateFailureWords(UpdateFailure::interrupted),
       {"status-bar-later", "status-bar-try-again", "status-bar-download-page"}},
      {"available", UpdateAvailable{statusRelease("0.19.0"), "0.18.0"}, "available", "Brindlemoor 0.19.0 is out",
       "you have 0.18.0", {"status-bar-whats-new", "status-bar-later", "status-bar-download"}},
      {"available without notes", UpdateAvailable{statusRelease("0.19.0", {}), "0.18.0"}, "available",
       "Brindlemoor 0.19.0 is out", "you have 0.18.0", {"status-bar-later", "status-bar-download"}},
  };
  for (const Case& c : cases) {
    // Adds the case name to any failure below, which would otherwise not tell which row broke.
    SCOPED_TRACE(c.name);
    const StatusLook look = statusLookOf(c.message, operations);
    EXPECT_EQ(look.key, c.key);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.detail, c.detail);
    EXPECT_EQ(statusActionKeys(look), c.actions);
  }

  // Progress and what is spoken.
  StatusLook download = statusLookOf(UpdateProgress{quarter}, operations);
  // 5,000,000 / 20,000,000 is exactly 0.25.
  EXPECT_DOUBLE_EQ(*download.progress, 0.25);
  // The look's own label is spoken, so the byte counts in the detail are left out.
  EXPECT_EQ(download.spoken(), "Downloading Brindlemoor 0.19.0, 25 percent");
  EXPECT_EQ(statusLookOf(UpdateProgress{half}, operations).detail, " 1.5 of 3.0 MB");
  // A total of 0 stands for an unknown size although 100 bytes have arrived.
  const StatusLook unknown = statusLookOf(UpdateProgress{UpdateDownloading{statusRelease("0.19.0"), 100, 0}}, operations);
  EXPECT_EQ(*unknown.progress, -1);
  // With no total the quarter falls back to 0, so the label still reads as a full sentence.
  EXPECT_EQ(unknown.spoken(), "Downloading Brindlemoor 0.19.0, 0 percent");
  EXPECT_EQ(statusLookOf(UpdateProgress{UpdateChecking{statusRelease("0.19.0")}}, operations).progress, -1);
  // No label of its own here, so the text and the detail are joined.
  EXPECT_EQ(statusLookOf(UpdateAvailable{statusRelease("0.19.0"), "0.18.0"}, operations).spoken(),
            "Brindlemoor 0.19.0 is out, you have 0.18.0");
  const StatusLook restart = statusLookOf(UpdateProgress{UpdateReady{statusRelease("0.19.0"), "s", false}}, operations);
  // Restart is pushed last, hence back().
  EXPECT_TRUE(restart.actions.back().primary);

  // "Retry now" runs the trouble's own retry.
  int retried = 0;
  // connecting must be true, or the look would have no retry button to press.
  const StatusLook connecting = statusLookOf(
      ConnectionLost{Reconnecting{.wasLive = false, .lastError = {}, .connecting = true,
                                  .retry = {.owner = &retried, .run = [&] { ++retried; }}}},
      operations);
  // Retry is the sole action of this look, and the operations passed in are empty, so the count
  // can rise only through the trouble's own function.
  connecting.actions[0].run();
  EXPECT_EQ(retried, 1);
}

// A bar over a table connection the test drives, in a kit window, with the update rig's flow.
class StatusBarOnScreen : public ::testing::Test {
 protected:
  // Starts at a width of 1280, wide enough for the detail to show; one test narrows the window
  // later. The connection shares the status and error objects with the fixture, so setting them
  // changes what the registered connection reports.
  explicit StatusBarOnScreen(ReduceMotion motion = ReduceMotion::off) : kit({1280, 200}, motion) {
    container = rig.container();
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    connection = std::make_shared<TableConnection>(TableConnection{.status = status, .lastError = error, .retry = {}});
  }
  // Runs before the members are destroyed: the connection is unregistered while the container
  // still exists, and the bar, which was given the container and the window's stack, goes before
  // both. Deleting a null bar is harmless when makeBar was not called.
  ~StatusBarOnScreen() override {
    if (registered) container->read(activeConnectionProvider.notifier()).unregisterConnection(connection);
    delete bar;
  }
  // Called by each test itself, so a test can choose whether a message exists before or after the
  // bar does.
  void makeBar() {
    // On the page, inside the window's view settings (reduced motion).
    bar = new StatusBarView(*container, &kit.stack(), kit.stack().current()->page());
    // The height starts at 0; opening the strip is left to the bar, and the tests check the height
    // it reaches.
    bar->setGeometry(0, 0, kit.window().width(), 0);
    bar->show();
  }
  // Moves the connection to a status and registers it on the first call only. The status is set
  // first, so the connection is not registered with its initial connecting status.
  void connect(RealtimeStatus to) {
    status->set(to);
    if (!registered) container->read(activeConnectionProvider.notifier()).registerConnection(connection);
    registered = true;
  }
  // Publishes a release in the rig and then runs a check, since the update state is expected to
  // change through that check. A failed ASSERT here ends this helper, not the calling test.
  void offerUpdate(const char* version, std::vector<std::string> notes = {"Faster fog"}) {
    rig.publish(version, UpdateTestRig::installer(100), true, std::move(notes));
    ASSERT_TRUE(UpdateTestRig::check(*container));
  }
  // Empty while the bar has no row, so waiting for a key also waits for the row to exist.
  QString rowKey() { return bar->row() ? bar->row()->objectName() : QString(); }

  // Members are destroyed in reverse order, so the container made by the rig goes before the
  // window and the rig itself.
  UpdateTestRig rig;
  KitTestWindow kit;
  std::unique_ptr<platform::ProviderContainer> container;
  std::shared_ptr<platform::ObservableValue<RealtimeStatus>> status =
      std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::connecting);
  std::shared_ptr<platform::ObservableValue<std::exception_ptr>> error =
      std::make_shared<platform::ObservableValue<std::exception_ptr>>(nullptr);
  // Kept so that the destructor can unregister the same pointer that was registered.
  std::shared_ptr<const TableConnection> connection;
  bool registered = false;
  // Created by makeBar and deleted in the destructor.
  StatusBarView* bar = nullptr;
};

// Follows one bar through its whole life with motion on: empty, open, two swaps of message,
// closed.
TEST_F(StatusBarOnScreen, OpensForAMessageCrossFadesToANewOneAndClosesWithItsLastWords) {
  makeBar();
  EXPECT_EQ(bar->height(), 0);
  EXPECT_EQ(bar->row(), nullptr);

  // A ready update opens the strip.
  offerUpdate("0.19.0");
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-available"; }));
  // The key can match before the strip has finished opening, so the height is waited for
  // separately.
  ASSERT_TRUE(waitUntil([&] { return bar->height() == StatusBarView::barHeight; }));
  testing_support::saveSnapshot(*bar, "status-bar-available");
  testing_support::await(container->read(updateStateProvider.notifier()).download());
  // Waiting for the fade to end matters: a leftover fade would make the later isFading check pass
  // for the wrong reason.
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-ready" && !bar->isFading(); }));
  testing_support::saveSnapshot(*bar, "status-bar-ready");

  // The connection is refused: its look replaces the ready one with a cross-fade, and comes back.
  error->set(statusError(ApiProblem(403, "FORBIDDEN", "Not a member of this campaign.")));
  // The error was set beforehand, so the refused look has its detail as soon as it appears.
  connect(RealtimeStatus::refused);
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-refused"; }));
  EXPECT_TRUE(bar->isFading());
  // The row puts " · " before the detail; the look itself holds the bare sentence.
  EXPECT_EQ(bar->row()->shownDetail(), " · Not a member of this campaign.");
  ASSERT_TRUE(waitUntil([&] { return !bar->isFading(); }));
  testing_support::saveSnapshot(*bar, "status-bar-refused");
  // Already registered, so this only changes the status. With the trouble gone, the ready update
  // is again the lowest rank.
  connect(RealtimeStatus::live);
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-ready"; }));
  EXPECT_TRUE(bar->isFading());

  // "Later" puts the ready update off: the strip closes, keeping its words until it has.
  ASSERT_TRUE(waitUntil([&] { return !bar->isFading(); }));
  bar->row()->findChild<BrindleButton*>("status-bar-later")->press();
  // Checked straight after the press, without waiting: the row must still be there while the strip
  // closes.
  EXPECT_EQ(rowKey(), "status-bar-ready");
  // Height and row are tested in one condition, since closing counts as done when both are gone.
  ASSERT_TRUE(waitUntil([&] { return bar->height() == 0 && bar->row() == nullptr; }));
  EXPECT_FALSE(bar->shownMessage().has_value());
}

// Checks that a new detail updates the existing row, and that narrowing the window affects what is
// drawn but not the accessible name.
TEST_F(StatusBarOnScreen, DetailAndProgressChangeInPlaceAndANarrowWindowHidesTheDetailButStillSpeaksIt) {
  makeBar();
  error->set(statusError(ApiUnreachable(QUrl("http://x/"), "down")));
  connect(RealtimeStatus::refused);
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-refused" && !bar->isFading(); }));
  // Kept so that the row can later be compared by address.
  StatusBarRow* row = bar->row();
  // An unreachable server has no wording of its own under a refusal, so refusedDetail gives its
  // fallback.
  EXPECT_EQ(row->shownDetail(), " · the server refused the connection");
  // Another last error changes only the detail: the same row, no fade.
  error->set(statusError(ApiProblem(403, "FORBIDDEN", "Removed.")));
  ASSERT_TRUE(waitUntil([&] { return row->look().detail == "Removed."; }));
  // The same address shows that the row was updated and not rebuilt.
  EXPECT_EQ(bar->row(), row);
  EXPECT_FALSE(bar->isFading());

  kit.window().resize(700, 200);
  // Waits for the new width before reading the row, whose shown detail depends on it.
  ASSERT_TRUE(waitUntil([&] { return kit.window().width() == 700; }));
  EXPECT_EQ(row->shownDetail(), "");
  // The accessible name keeps "Removed." although the visible detail is now empty.
  EXPECT_EQ(row->accessibleName(), "Disconnected, Removed.");
  testing_support::saveSnapshot(*bar, "status-bar-refused-narrow");
}

class StatusBarReduced : public StatusBarOnScreen {
 protected:
  // Passes reduced motion to the base fixture; everything else is inherited.
  StatusBarReduced() : StatusBarOnScreen(ReduceMotion::on) {}
};

// Covers opening, swapping and closing with reduced motion, checking each result right after the
// message changes.
TEST_F(StatusBarReduced, JumpsOpenSwapsAtOnceAndJumpsClosed) {
  // Offered before the bar is made, unlike in the other tests, so the bar meets an existing
  // message at creation.
  offerUpdate("0.19.0");
  makeBar();  // a message already there: fully open from the start
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-available"; }));
  // Asserted without a wait: the strip must be at full height as soon as the row is seen.
  EXPECT_EQ(bar->height(), StatusBarView::barHeight);
  connect(RealtimeStatus::refused);
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-refused"; }));
  // The counterpart of the check in the full-motion test, where the same swap must be fading.
  EXPECT_FALSE(bar->isFading());
  connect(RealtimeStatus::live);
  ASSERT_TRUE(waitUntil([&] { return rowKey() == "status-bar-available"; }));
  // Calls the notifier directly instead of pressing the button; the offer is put off and no
  // message remains.
  container->read(updateStateProvider.notifier()).later();
  ASSERT_TRUE(waitUntil([&] { return bar->row() == nullptr; }));
  // Here too there is no wait: once the row is gone, the height must already be 0.
  EXPECT_EQ(bar->height(), 0);
}

}  // namespace
}  // namespace app
