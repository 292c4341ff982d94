/*
 * Checks when turn and whisper notices reach the system, which ids and texts they carry, and how
 * the settings section follows the permission. The fixture builds containers in which the sink,
 * the window state, the console and the browser are replaced by its own members, so a test sets a
 * flag, calls the notifier and reads back what was recorded. Notices and permissions are tasks, so
 * results are awaited or polled before they are compared. The last test runs two whole apps
 * against a local service and follows a real whisper from one to the other.
 */
#include "vtt_app/settings_page/table_notifier.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/settings_page/notifications_section.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// One recorded show() call. The defaulted equality lets a test compare a whole vector of notices,
// order included, in one expectation.
struct ShownNotice {
  int id;
  QString title;
  QString body;
  friend bool operator==(const ShownNotice&, const ShownNotice&) = default;
};

// A sink that records what it is asked to show and answers the permission a test sets.
class RecordingNoticeSink final : public NotificationSink {
 public:
  // The count rises with each ask, so a test can tell a cached permission from a fresh one.
  // `answer` is read at the time of the ask, and changing it mid-test changes the next reply.
  QCoro::Task<NotificationPermission> permission() override {
    ++asks;
    co_return answer;
  }
  // The flag clears itself before the throw, so exactly one notice fails and the next is recorded
  // again. A failed notice leaves no entry in `shown`; only a gap in the ids tells of it.
  QCoro::Task<void> show(int id, QString title, QString body) override {
    if (failNext) {
      failNext = false;
      throw std::runtime_error("the system said no");
    }
    shown.push_back({id, title, body});
    co_return;
  }

  NotificationPermission answer = NotificationPermission::granted;
  int asks = 0;
  bool failNext = false;
  std::vector<ShownNotice> shown;
};

// The overrides made here capture `this`, so a container must die before the fixture. Tests keep
// it in a local variable, which ends with the test body while the members still exist.
class TableNotifierTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::ProviderContainer> makeContainer(std::shared_ptr<NotificationSink> withSink) {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(notificationSinkProvider, std::move(withSink)),
        platform::override(windowInFrontProvider, std::function<bool()>([this] { return inFront; })),
        platform::override(noticeConsoleProvider, DebugConsole([this](const QString& line) { console << line; })),
        platform::override(openBrowserProvider, BrowserOpener([this](QUrl address) -> QCoro::Task<bool> {
                             // The address is kept for the test and no browser opens; the task
                             // answers false.
                             opened.push_back(address);
                             co_return false;
                           }))});
  }
  void setSettings(platform::ProviderContainer& container, const std::function<AppSettings(const AppSettings&)>& change) {
    container.read(appSettingsProvider.notifier()).update(change);
  }

  // Shared, because the container holds the sink too while the test goes on setting its flags and
  // reading its records.
  std::shared_ptr<RecordingNoticeSink> sink = std::make_shared<RecordingNoticeSink>();
  // Read through the override at every call, so a test can move the window to the front or back
  // after the container is built.
  bool inFront = false;
  KitTestWindow kit{{680, 320}, ReduceMotion::on};
  QStringList console;
  std::vector<QUrl> opened;
};

TEST_F(TableNotifierTest, NoticesShowOnlyBehindTheWindowWhileWantedAndTakeIdsInOrder) {
  auto container = makeContainer(sink);
  TableNotifier& notices = *container->read(tableNotifierProvider);
  // The permission is settled here first, so the notices below depend on the window and the
  // settings alone.
  await(notices.prepare());

  // Four calls are held back before the first notice shows: two by the window in front and two by
  // a switched-off setting. None may use up an id, which is why the first shown notice below still
  // has id 1.
  inFront = true;
  notices.yourTurn(QStringLiteral("Ash"), QStringLiteral("Hero"));
  notices.whisper(QStringLiteral("Gail"), QStringLiteral("psst"));
  EXPECT_TRUE(sink->shown.empty());
  EXPECT_EQ(notices.noticesGiven(), 0) << "in front, the counter stays";

  inFront = false;
  setSettings(*container, [](const AppSettings& s) { return s.withNotifyWhisper(false); });
  notices.whisper(QStringLiteral("Gail"), QStringLiteral("psst"));
  EXPECT_TRUE(sink->shown.empty()) << "whispers off: nothing, even behind the window";
  setSettings(*container, [](const AppSettings& s) { return s.withNotifyWhisper(true).withNotifyTurn(false); });
  notices.yourTurn(QStringLiteral("Ash"), QStringLiteral("Hero"));
  EXPECT_TRUE(sink->shown.empty());
  setSettings(*container, [](const AppSettings& s) { return s.withNotifyTurn(true); });

  notices.yourTurn(QStringLiteral("Ash"), QStringLiteral("Hero"));
  // Set after the turn notice and before the whisper, so the whisper with id 2 is the one that
  // fails. Were the turn notice passed to the sink later than its own call, it would take the
  // failure instead.
  sink->failNext = true;
  notices.whisper(QStringLiteral("Gail"), QStringLiteral("lost"));
  notices.whisper(QStringLiteral("<b>Gail</b>"), QStringLiteral("<i>psst</i>"));
  // Two of the three notices arrive. The wait comes before the comparison because showing is a
  // task that may finish after the call returns.
  ASSERT_TRUE(waitUntil([&] { return sink->shown.size() == 2; }));
  EXPECT_EQ(sink->shown, (std::vector<ShownNotice>{{1, "It's your turn: Hero", "Ash"},
                                                    {3, "Whisper from <b>Gail</b>", "<i>psst</i>"}}))
      << "a failed notice keeps its id; names and texts go as they were written";
  EXPECT_EQ(console, QStringList{"Notification failed: the system said no"});
}

TEST_F(TableNotifierTest, AWhisperIsCutAtEightyUnitsWithoutSplittingACharacter) {
  const QString eighty(80, QLatin1Char('a'));
  struct Case {
    QString text;
    QString shown;
  };
  const QString face = QString::fromUtf8("😀");  // two UTF-16 units
  // The cases in order: 80 units stay whole; 81 are cut to 80 plus an ellipsis; 75 letters and 5
  // spaces fill the 80, and the spaces are dropped before the ellipsis; a pair at units 80 and 81
  // would be split, so the cut moves back to 79; a pair at 79 and 80 fits and stays; a lone half
  // at unit 80 is within the limit and is left alone.
  for (const Case& c : {Case{eighty, eighty}, Case{eighty + "b", eighty + QChar(0x2026)},
                        Case{QString(75, 'a') + "     xyz", QString(75, 'a') + QChar(0x2026)},
                        Case{QString(79, 'a') + face, QString(79, 'a') + QChar(0x2026)},
                        Case{QString(78, 'a') + face + "z", QString(78, 'a') + face + QChar(0x2026)},
                        Case{QString(79, 'a') + face.left(1), QString(79, 'a') + face.left(1)}}) {
    EXPECT_EQ(whisperNoticeText(c.text), c.shown) << c.text.toStdString();
  }
  const QString cut = whisperNoticeText(QString(79, 'a') + face);
  // The ellipsis is the last unit, so size() - 2 is the unit just before it, here the 79th letter.
  EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate()) << "no half of a pair before the ellipsis";
#ifdef Q_OS_LINUX
  // Linux notification servers may read the body as markup, so it is escaped for them, quotes and
  // ampersand included. The sink itself is given the plain text, as the first test expects.
  EXPECT_EQ(noticeBodyForSystem(QStringLiteral("<b>loud</b> & <a href=\"x\">here</a>")),
            QStringLiteral("&lt;b&gt;loud&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;here&lt;/a&gt;"));
#endif
}

TEST_F(TableNotifierTest, AFacilityThatCannotStartLeavesThePermissionUnknownAndEveryNoticeSilent) {
  int shows = 0;
  int starts = 0;
  QStringList sinkConsole;
  // The lambdas hold the counters and the console list by reference, so these are declared before
  // the sink and outlive it.
  auto plugin = std::make_shared<PluginNotificationSink>(
      NotificationFacility{.start = [&](std::function<void()>) -> bool {
                             ++starts;
                             throw std::runtime_error("no notification server");
                           },
                           .show = [&](int, const QString&, const QString&) { ++shows; }},
      [] {}, [&](const QString& line) { sinkConsole << line; });
  auto container = makeContainer(plugin);
  EXPECT_EQ(await(plugin->permission()), NotificationPermission::unknown);
  await(container->read(tableNotifierProvider)->prepare());
  EXPECT_EQ(await(container->read(notificationPermissionProvider.future())), NotificationPermission::unknown);
  container->read(tableNotifierProvider)->yourTurn(QStringLiteral("Ash"), QStringLiteral("Hero"));
  // Gives a late show() the chance to run; without the pause the zero below could merely mean that
  // it had not happened yet.
  QTest::qWait(10);
  EXPECT_EQ(shows, 0);
  // The permission was asked for directly, by prepare() and through the provider, and a notice was
  // attempted, yet the facility was started once. The failure is remembered, and its console line
  // also appears once.
  EXPECT_EQ(starts, 1) << "never retried";
  EXPECT_EQ(sinkConsole, QStringList{"Notifications unavailable: no notification server"});

  NotificationsSection section(*container);
  EXPECT_TRUE(section.refusedRow()->isHidden()) << "unknown is not refused";

  bool clicked = false;
  int shownById = 0;
  // A second sink whose facility does start. It calls the click action at once, from within start,
  // which shows that the action is handed over at that point and not with each notice.
  PluginNotificationSink ready(NotificationFacility{.start =
                                                        [&](std::function<void()> onClick) {
                                                          onClick();
                                                          return true;
                                                        },
                                                    .show = [&](int id, const QString&, const QString&) { shownById = id; }},
                               [&] { clicked = true; }, {});
  EXPECT_EQ(await(ready.permission()), NotificationPermission::granted);
  await(ready.show(7, QStringLiteral("t"), QStringLiteral("b")));
  EXPECT_EQ(shownById, 7);
  EXPECT_TRUE(clicked) << "the facility is given the click's action";
}

TEST_F(TableNotifierTest, TheSectionSwitchesTheNoticesAndLeadsToTheSystemSettingsWhenRefused) {
  sink->answer = NotificationPermission::refused;
  auto container = makeContainer(sink);
  // Held for the whole test, so the permission stays watched while the section is built and used.
  platform::Subscription watching = container->listen(notificationPermissionProvider, [](const auto&) {});
  EXPECT_EQ(await(container->read(notificationPermissionProvider.future())), NotificationPermission::refused);
  EXPECT_EQ(sink->asks, 2) << "not granted: asked a second time";

  auto host = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(host.get());
  column->setContentsMargins(20, 20, 20, 20);
  // The host is moved into the route stack below, so this raw pointer is how the test reaches the
  // section afterwards.
  auto* shown = new NotificationsSection(*container, host.get());
  column->addWidget(shown);
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(host)));
  NotificationsSection& section = *shown;
  EXPECT_FALSE(section.refusedRow()->isHidden());
  QTest::qWait(30);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("settings-notifications-refused"));
  section.refusedRow()->findChild<BrindleButton*>()->press();
  // The press starts a browser task, so the test polls for the address. The URI is the one Windows
  // uses for its notification settings.
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened.front(), QUrl(QStringLiteral("ms-settings:notifications")));

  auto* turn = section.findChild<BrindleToggleRow*>(QStringLiteral("settings.notifyTurn"));
  auto* whisper = section.findChild<BrindleToggleRow*>(QStringLiteral("settings.notifyWhisper"));
  ASSERT_TRUE(turn && whisper);
  EXPECT_TRUE(turn->value());
  turn->press();
  EXPECT_FALSE(container->read(appSettingsProvider).notifyTurn());
  EXPECT_FALSE(turn->value());
  EXPECT_EQ(sink->asks, 2) << "turning a notice off asks nothing";
  sink->answer = NotificationPermission::granted;
  // The answer is now granted, so one ask is enough and the count goes from 2 to 3; another
  // refusal would have brought a second ask. The new answer also hides the refused row.
  turn->press();
  ASSERT_TRUE(waitUntil([&] { return section.refusedRow()->isHidden(); }));
  EXPECT_EQ(sink->asks, 3) << "turning it on asks once";
  EXPECT_TRUE(container->read(appSettingsProvider).notifyTurn());
  whisper->press();
  EXPECT_FALSE(container->read(appSettingsProvider).notifyWhisper());
  QTest::qWait(30);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("settings-notifications"));
  // The kit window is a fixture member and outlives the local container, so the section has to be
  // removed from it by hand first.
  delete shown;  // before the container it watches
}

// Two apps at one table: the GM whispers to the player, whose window is behind another.
TEST(TableNotifierAtTwoTables, AWhisperFromTheOtherAppRaisesOneNoticeBehindTheWindow) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  auto playerSink = std::make_shared<RecordingNoticeSink>();
  auto gmSink = std::make_shared<RecordingNoticeSink>();
  // Each app gets its own sink, cast to the interface so that the override has the provider's
  // value type. Both windows count as behind, so the window state cannot be what keeps the GM's
  // sink empty.
  const auto noticeOverrides = [](std::shared_ptr<RecordingNoticeSink> to) {
    return std::vector<platform::Override>{
        platform::override(notificationSinkProvider, std::static_pointer_cast<NotificationSink>(std::move(to))),
        platform::override(windowInFrontProvider, std::function<bool()>([] { return false; })),
        platform::override(tableHooksProvider, appTableHooks())};
  };
  testing_support::TwoTables tables(local.url(), QSize(1280, 720), noticeOverrides(playerSink), noticeOverrides(gmSink));
  await(tables.open(QStringLiteral("Crossroads")), 20s);
  ASSERT_TRUE(tables.gmTable && tables.playerTable);
  for (SceneTableScreen* table : {tables.gmTable.data(), tables.playerTable.data()}) {
    // Both sessions must be live before anything is sent, so that the messages reach the player as
    // live events.
    ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, 10s));
  }
  const std::optional<QString> playerId = signedInUserId(tables.player);
  ASSERT_TRUE(playerId);
  const QString campaignId = tables.campaign->id();
  await(tables.gm.read(chatSenderProvider)(campaignId, QStringLiteral("The door is a mimic."),
                                           ChatSendOptions{.card = {}, .contentId = {}, .whisperTo = {*playerId}}),
        10s);
  // A public message follows the whisper. It must raise no notice, which proves that being behind
  // the window is not enough by itself.
  await(tables.gm.read(chatSenderProvider)(campaignId, QStringLiteral("Roll for initiative."), ChatSendOptions{}), 10s);
  ASSERT_TRUE(waitUntil([&] { return !playerSink->shown.empty(); }, 10s));
  // The first notice ends the wait above, so this pause leaves time for a wrong second one to
  // arrive before the count is checked.
  QTest::qWait(200);
  ASSERT_EQ(playerSink->shown.size(), 1u) << "only the whisper";
  EXPECT_EQ(playerSink->shown.front().id, 1);
  EXPECT_EQ(playerSink->shown.front().title, QStringLiteral("Whisper from Game Master"));
  EXPECT_EQ(playerSink->shown.front().body, QStringLiteral("The door is a mimic."));
  EXPECT_TRUE(gmSink->shown.empty()) << "no notice of one's own whisper";
}

}  // namespace
}  // namespace app
