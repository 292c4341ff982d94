/*
 * Drives the connected apps page against a local service that keeps real grants, after checking
 * the time, command and tooltip texts on their own. A page test puts its grants into the service,
 * signs a user in, opens the page in a test window and waits for the loading line to go. It then
 * finds switches and buttons by object names that contain the grant's id, presses them, and waits
 * both for the page and for what the service stored. Rows are looked up anew for each check,
 * because a change can rebuild the page and leave an older pointer dangling.
 */
#include "vtt_app/settings_page/connected_apps_screen.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/connections/connections_controller.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/plain_tooltip.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

TEST(ConnectedAppsAgo, CountsWholeUnitsThenGivesTheDate) {
  const base::Timestamp now = base::Timestamp::parse("2026-03-20T12:00:00Z");
  // A negative count gives a time ahead of now: -600 becomes ten minutes in the future, as when
  // the service's clock runs ahead.
  const auto before = [&](std::int64_t seconds) { return now.plusMicros(-seconds * 1'000'000); };
  struct Case {
    std::int64_t secondsAgo;
    const char* text;
  };
  // The cases sit at the edges of the units, which are cut, not rounded: 59 s is not yet a minute,
  // 47 h is one whole day, and 6 days 23 h is the last hour before the date takes over.
  for (const Case& c : {Case{59, "just now"}, Case{-600, "just now"}, Case{60, "1 minute ago"}, Case{59 * 60, "59 minutes ago"},
                        Case{3600, "1 hour ago"}, Case{47 * 3600, "1 day ago"}, Case{6 * 86400 + 23 * 3600, "6 days ago"}}) {
    EXPECT_EQ(ago(before(c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
  }
  // Exactly seven days is the first age shown as a date. The expected text goes through local time
  // too, so the test holds in every time zone: 12:00 UTC on 13 March is already the 14th at
  // UTC+13.
  const base::Timestamp week = before(7 * 86400);
  EXPECT_EQ(ago(week, now), shortDate(QDateTime::fromMSecsSinceEpoch(week.millis()).toLocalTime().date()));
}

TEST(ConnectedAppsCommand, NamesTheServicesMcpAddress) {
  EXPECT_EQ(ConnectedAppsScreen::command(QUrl("https://play.brindlemoor.example/")),
            "claude mcp add --transport http brindlemoor https://play.brindlemoor.example/mcp");
  // A service under a path keeps it: "mcp" is added after "/vtt/" and does not replace it.
  EXPECT_EQ(ConnectedAppsScreen::command(QUrl("http://127.0.0.1:8080/vtt/")),
            "claude mcp add --transport http brindlemoor http://127.0.0.1:8080/vtt/mcp");
}

// Qt tool tips take a string that looks like markup for rich text, so a host's angle brackets must
// arrive escaped to be seen as typed.
TEST(ConnectedAppsTooltip, AnAddressThatLooksLikeMarkupIsShownAsItCame) {
  EXPECT_EQ(plainTooltip("It describes itself at 127.0.0.1"), "It describes itself at 127.0.0.1");
  const QString marked = plainTooltip("It describes itself at <b>evil</b>.example");
  EXPECT_TRUE(marked.contains("&lt;b&gt;evil&lt;/b&gt;.example")) << marked.toStdString();
}

class ConnectedAppsPageTest : public testing_support::LocalServiceUsers {
 protected:
  ConnectedAppsPageTest() : kit({1000, 900}, ReduceMotion::on) {}

  // Catches the copied text in the fixture, so a test can read it and the system clipboard stays
  // untouched. The writer holds this fixture's pointer and must not be called after it is gone.
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(clipboardWriterProvider, ClipboardWriter([this](const QString& text) { copied = text; }))};
  }
  // The static open returns the route, so the page itself is searched for in the window; the
  // result is null if it is not there.
  ConnectedAppsScreen* open(platform::ProviderContainer& container) {
    ConnectedAppsScreen::open(&kit.stack(), container);
    auto* page = kit.window().findChild<ConnectedAppsScreen*>();
    return page;
  }
  // True whenever the loading line is not shown, which includes a failed load and the time before
  // the page is opened. Call it after open(), and check the content separately.
  bool loaded() { return !texts().contains(QStringLiteral("Gathering your connections…")); }
  QStringList texts() {
    QStringList all;
    for (QLabel* label : kit.window().findChildren<QLabel*>()) {
      // Visibility is asked relative to the window, so labels in hidden parts are left out whether
      // or not the window itself is on screen.
      if (label->isVisibleTo(&kit.window()) && !label->text().isEmpty()) all << label->text();
    }
    return all;
  }
  template <class T = QWidget>
  T* find(const QString& key) {
    return kit.window().findChild<T*>(key);
  }
  // `rest` begins with its own dot, as in ".scope.library". The result is null when the page has
  // no such row, which tests use to check that a switch is hidden.
  BrindleToggleRow* row(const QString& grant, const QString& rest) {
    return find<BrindleToggleRow>(QStringLiteral("connectedApps.grant.") + grant + rest);
  }
  std::size_t deletes() {
    std::size_t n = 0;
    for (const auto& request : local.service().requests()) n += request.method == "DELETE" ? 1 : 0;
    return n;
  }
  void snapshot(const char* name) {
    // Runs the event loop for 400 ms so that fades and layout settle; replies from the service can
    // arrive in that time as well.
    QTest::qWait(400);
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }

  KitTestWindow kit;
  QString copied;
};

TEST_F(ConnectedAppsPageTest, WithoutGrantsShowsTheIntroductionAroundTheCommandAndCopiesIt) {
  platform::ProviderContainer& pat = signedIn("Pat");
  open(pat);
  EXPECT_TRUE(texts().contains("Gathering your connections…"));
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  const QStringList shown = texts();
  for (const char* line : {"Let Claude Code build scenes, homebrew and characters for you.",
                           "Run this in a terminal, then sign in when your browser opens.",
                           "Claude Code asks what it may do when you sign in."}) {
    EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
  }
  EXPECT_FALSE(shown.contains("Connect another"));
  // The local service's address is only known at run time, so the expected command is built from
  // it; the wording is checked by the command test above.
  const QString command = ConnectedAppsScreen::command(local.url());
  EXPECT_EQ(find<QLabel>("connectedApps.commandText")->text(), command);
  snapshot("connected-apps-empty");
  find<BrindleButton>("connectedApps.copyCommand")->press();
  EXPECT_EQ(copied, command);
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(&kit.stack()) != nullptr; }));
  EXPECT_EQ(BrindleToast::current(&kit.stack())->message(), "Copied.");
}

TEST_F(ConnectedAppsPageTest, WhileTheGrantsLoadTheLineSaysSo) {
  platform::ProviderContainer& pat = signedIn("Pat");
  // Has to be set before the page opens, since opening it is what asks for the grants.
  local.service().on("GET", "/api/mcp/grants", Reply::silent());
  open(pat);
  snapshot("connected-apps-loading");
  EXPECT_TRUE(texts().contains("Gathering your connections…"));
}

TEST_F(ConnectedAppsPageTest, ScopeSwitchesKeepOneScopeAndCampaignsGetTheirOwn) {
  local.addSample();
  const QString only = local.addGrant("dev-game-master", "Claude Code", QString("127.0.0.1"), {QStringLiteral("library")});
  const QString two = local.addGrant("dev-game-master", "ärgerlich helper", std::nullopt,
                                     {QStringLiteral("library"), QStringLiteral("book")});
  open(signedIn("Game Master"));
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  ASSERT_NE(find(QStringLiteral("connectedApps.grant.") + only), nullptr);
  EXPECT_TRUE(texts().contains("Connect another"));

  EXPECT_TRUE(row(only, ".scope.library")->value());
  // With library as its only scope, that switch is locked while the ones that are off can still be
  // turned on. The second grant has two scopes, so either of its switches may go off.
  EXPECT_FALSE(row(only, ".scope.library")->isEnabledPress()) << "a grant keeps at least one scope";
  EXPECT_TRUE(row(only, ".scope.scenes")->isEnabledPress());
  EXPECT_TRUE(row(two, ".scope.library")->isEnabledPress());
  EXPECT_TRUE(row(two, ".scope.book")->isEnabledPress());
  EXPECT_EQ(find<BrindleChip>(QStringLiteral("connectedApps.grant.") + two + ".unverified")->toolTip(),
            "It named itself when it registered");
  EXPECT_EQ(find<BrindleChip>(QStringLiteral("connectedApps.grant.") + only + ".unverified")->toolTip(),
            "It describes itself at 127.0.0.1");
  EXPECT_TRUE(find<QLabel>(QStringLiteral("connectedApps.grant.") + only + ".facts")->text().endsWith(" · never used"));

  QString campaign;
  const QString prefix = QStringLiteral("connectedApps.grant.") + only + ".campaign.";
  // The campaign's id is not known here, so it is read from a switch's object name: what follows
  // the prefix is the id.
  for (auto* widget : kit.window().findChildren<BrindleToggleRow*>()) {
    if (widget->objectName().startsWith(prefix)) campaign = widget->objectName().mid(prefix.size());
  }
  ASSERT_FALSE(campaign.isEmpty()) << "one switch per campaign";
  EXPECT_TRUE(row(only, ".campaign." + campaign)->isEnabledPress());
  row(only, ".campaign." + campaign)->press();
  ASSERT_TRUE(waitUntil([&] { return row(only, ".campaign." + campaign) && row(only, ".campaign." + campaign)->value(); }))
      << "moves at once";
  row(only, ".scope.scenes")->press();
  ASSERT_TRUE(waitUntil([&] { return row(only, ".scope.library") && row(only, ".scope.library")->isEnabledPress(); }))
      << "with a second scope on, both are enabled";
  EXPECT_TRUE(row(only, ".scope.scenes")->isEnabledPress());
  // The page moves before the service has answered, so the stored grant is waited for separately:
  // it goes from one scope to two.
  ASSERT_TRUE(waitUntil([&] { return local.grantsOf("dev-game-master").at(0)["scopes"].size() == 2; }));
  snapshot("connected-apps-grants");

  // Cancelling the question sends nothing.
  find<BrindleButton>(QStringLiteral("connectedApps.disconnect.") + two)->press();
  ASSERT_TRUE(waitUntil([&] { return kit.window().findChild<BrindleDialog*>() != nullptr; }));
  BrindleButton* cancel = nullptr;
  for (auto* button : kit.window().findChild<BrindleDialog*>()->findChildren<BrindleButton*>()) {
    if (button->label() == "Cancel") cancel = button;
  }
  ASSERT_NE(cancel, nullptr);
  cancel->press();
  ASSERT_TRUE(waitUntil([&] { return !kit.stack().current()->isDialog(); }));
  // A request that should not happen cannot be waited for, so a wrongly sent one gets 50 ms to
  // reach the service before the count.
  QTest::qWait(50);
  EXPECT_EQ(deletes(), 0u);
  EXPECT_NE(find(QStringLiteral("connectedApps.grant.") + two), nullptr);
}

TEST_F(ConnectedAppsPageTest, WithoutCampaignsTheUnusedScopesHideAndAFailedLoadOffersTryAgain) {
  const QString grant = local.addGrant("dev-pat", "Claude Code", std::nullopt,
                                       {QStringLiteral("scenes"), QStringLiteral("library")});
  platform::ProviderContainer& pat = signedIn("Pat");
  open(pat);
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  // Pat has no campaigns, yet scenes is shown because the grant holds it; book is not held and
  // stays hidden. Once scenes is turned off, its row goes too.
  EXPECT_NE(row(grant, ".scope.scenes"), nullptr);
  EXPECT_NE(row(grant, ".scope.library"), nullptr);
  EXPECT_EQ(row(grant, ".scope.book"), nullptr);
  row(grant, ".scope.scenes")->press();
  ASSERT_TRUE(waitUntil([&] { return row(grant, ".scope.library") && row(grant, ".scope.scenes") == nullptr; }));
  // Waits for the write to finish before the service stops offering connections below, so that the
  // two cannot mix.
  ASSERT_TRUE(waitUntil([&] { return local.grantsOf("dev-pat").at(0)["scopes"].size() == 1; })) << "stored";

  local.setMcpOffered(false);
  // Makes the page load again. The service must already be refusing by now, or the load would
  // succeed and no retry button would appear.
  pat.invalidate(connectionsProvider);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("connected apps retry")) != nullptr; }));
  EXPECT_TRUE(texts().join('\n').contains("Couldn't gather your connections. "));
  snapshot("connected-apps-error");
  local.setMcpOffered(true);
  find<BrindleButton>("connected apps retry")->press();
  ASSERT_TRUE(waitUntil([&] { return row(grant, ".scope.library") != nullptr; }));
}

TEST_F(ConnectedAppsPageTest, AScopeTheAppDoesNotKnowIsShownAsUnknownAndCountsForNothing) {
  const QString grant = local.addGrant("dev-pat", "Claude Code", std::nullopt,
                                       {QStringLiteral("library"), QStringLiteral("<b>admin</b>")});
  open(signedIn("Pat"));
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  // Two scopes are stored but only one is known, so library counts as the last one and stays
  // locked.
  EXPECT_FALSE(row(grant, ".scope.library")->isEnabledPress()) << "still its only scope";
  auto* unknown = find<QLabel>(QStringLiteral("connectedApps.grant.") + grant + QStringLiteral(".unknownScopes"));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->text(), "Unknown scopes, not granted: <b>admin</b>");
  // A label left to detect its format would render the tags in the scope's name; plain text shows
  // them as they came.
  EXPECT_EQ(unknown->textFormat(), Qt::PlainText);
}

// A refused switch moves back with the service's reason; a disconnect removes the block once the service did.
TEST_F(ConnectedAppsPageTest, ARefusedSwitchMovesBackAndADisconnectRemovesTheBlock) {
  const QString grant = local.addGrant("dev-pat", "Claude Code", std::nullopt,
                                       {QStringLiteral("scenes"), QStringLiteral("library")});
  open(signedIn("Pat"));
  ASSERT_TRUE(waitUntil([&] { return loaded(); }));
  local.scriptGrantWrites({testing_support::LocalService::Fault::refused});
  row(grant, ".scope.scenes")->press();
  // The toast is awaited first as the sign that the refusal came back: the switch also reads as on
  // before the press takes effect, so its value alone would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(&kit.stack()) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return row(grant, ".scope.scenes") && row(grant, ".scope.scenes")->value(); }))
      << "the switch moves back";
  EXPECT_EQ(local.grantsOf("dev-pat").at(0)["scopes"].size(), 2u);

  find<BrindleButton>(QStringLiteral("connectedApps.disconnect.") + grant)->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->isDialog(); }));
  BrindleButton* yes = nullptr;
  // Searches only the dialog's page, so that a button on the page behind it cannot be picked by
  // its label.
  for (auto* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
    if (button->label() == "Disconnect") yes = button;
  }
  ASSERT_NE(yes, nullptr);
  yes->press();
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("connectedApps.grant.") + grant) == nullptr; }));
  EXPECT_TRUE(local.grantsOf("dev-pat").empty());
  // The toast from the refused switch may still be up, so the message is compared inside the wait,
  // not just a toast's presence.
  ASSERT_TRUE(waitUntil([&] {
    return BrindleToast::current(&kit.stack()) && BrindleToast::current(&kit.stack())->message() == "Disconnected Claude Code.";
  }));
}

}  // namespace
}  // namespace app
