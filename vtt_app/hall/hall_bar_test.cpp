/*
 * Checks the hall's bar and its continue panel as real widgets in a test window, by their object
 * names, labels and reactions to mouse and keys. The bar is tried on both sides of its 960 width
 * limit, signed in and signed out. The panel's text line is checked from a table of campaigns
 * against a fixed time, and its button for presses while idle and while busy. Snapshots are saved
 * along the way for the main looks.
 */
#include "vtt_app/hall/hall_bar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/state/fake_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/hall/continue_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Monday 2 March 2026, 12:00 UTC.
constexpr base::Timestamp barNow = base::Timestamp::fromMillis(1'772'452'800'000);

// A fixed time and a fixed UTC zone keep wording such as "Tonight" the same on every machine and
// day.
HallServices barServices() {
  return HallServices{.clock = std::make_shared<platform::FakeClock>(barNow),
                      .zone = LocalZone::fixed(0s, QStringLiteral("UTC"))};
}

// A hall bar alone on a page of a window that wide.
struct BarPage {
  explicit BarPage(int width, std::optional<UserProfile> user) : kit({width, 200}, ReduceMotion::on) {
    auto* page = new QWidget;
    bar = new HallBar(nullptr, std::move(user), page);
    // Placed by hand without a layout, so resizing the window later leaves the bar's own size as
    // it is.
    bar->setGeometry(0, 0, width, HallBar::barHeight);
    bar->setOnSettings([this] { ++settings; });
    bar->setOnProfile([this] { ++profile; });
    // Adventure Packs gets no action on purpose of contrast: its button exists but stays hidden,
    // and `findChild` still finds it.
    bar->setOnHomebrew([this] { ++homebrew; });
    bar->setSettingsTooltip(QStringLiteral("Settings (Ctrl+,)"));
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Lets the pending events arrive. The bar starts with text links and takes the narrow form
    // only once a resize event makes it look at its window.
    QTest::qWait(10);
  }
  // The callbacks above capture this object and count into it, so a page must stay where it was
  // created.
  KitTestWindow kit;
  HallBar* bar;
  int settings = 0, profile = 0, homebrew = 0;
};

TEST(HallBar, LinksAreTextWhenWideAndIconsWithTooltipsWhenNarrow) {
  BarPage wide(1280, UserProfile("u1", "Ada Lovelace"));
  EXPECT_TRUE(wide.bar->isWide());
  // Both forms of a link share one object name, so the type asked for is what tells a text button
  // from an icon button.
  auto* homebrew = wide.bar->findChild<BrindleButton*>("hall.homebrew");
  ASSERT_NE(homebrew, nullptr);
  EXPECT_EQ(homebrew->label(), "Homebrew");
  ASSERT_NE(wide.bar->findChild<BrindleButton*>("packs-link"), nullptr);
  QTest::keyClick(homebrew, Qt::Key_Return);
  EXPECT_EQ(wide.homebrew, 1);
  auto* profile = wide.bar->findChild<BrindlePress*>("hall.profile");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->accessibleName(), "Your profile, Ada Lovelace");
  EXPECT_EQ(profile->toolTip(), "Your profile");
  QTest::mouseClick(profile, Qt::LeftButton);
  EXPECT_EQ(wide.profile, 1);
  auto* settings = wide.bar->findChild<BrindleIconButton*>("hall.settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->toolTip(), "Settings (Ctrl+,)");
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_EQ(wide.settings, 1);
  testing_support::saveSnapshot(*wide.bar, "hall-bar-wide-signed-in");

  // 900 is below the limit of 960, and without a user no profile chip is made.
  BarPage narrow(900, std::nullopt);
  EXPECT_FALSE(narrow.bar->isWide());
  EXPECT_EQ(narrow.bar->findChild<BrindleButton*>("hall.homebrew"), nullptr);
  auto* icon = narrow.bar->findChild<BrindleIconButton*>("hall.homebrew");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip(), "Homebrew");
  EXPECT_EQ(narrow.bar->findChild<BrindleIconButton*>("packs-link")->toolTip(), "Adventure Packs");
  EXPECT_EQ(narrow.bar->findChild<QWidget*>("hall.profile"), nullptr);
  // The number is written out, so a change of `barHeight` has to be made here knowingly too.
  EXPECT_EQ(narrow.bar->height(), 56);
  testing_support::saveSnapshot(*narrow.bar, "hall-bar-narrow-signed-out");

  // The window decides, live.
  narrow.kit.window().resize(1000, 200);
  // 1000 is above the limit while the bar itself is still 900 wide, so the change can reach it
  // only through the filter on its window.
  QTest::qWait(10);
  EXPECT_TRUE(narrow.bar->isWide());
  BarPage wideOut(1280, std::nullopt);
  testing_support::saveSnapshot(*wideOut.bar, "hall-bar-wide-signed-out");
  BarPage narrowIn(900, UserProfile("u1", "Ada Lovelace"));
  testing_support::saveSnapshot(*narrowIn.bar, "hall-bar-narrow-signed-in");
}

Campaign continueCampaign(CampaignRole role, std::optional<CampaignSummaryFields> summary,
                          std::optional<double> nextInHours = std::nullopt) {
  CampaignFields fields{.id = "c1", .name = "Moonfall", .ownerId = "u1", .role = role};
  if (summary) fields.summary = CampaignSummary(*summary);
  if (nextInHours) {
    // An hour is 3.6e9 microseconds. With `barNow` at 12:00, 7 hours give 19:00 the same day,
    // which the table below expects as "Tonight 7 pm".
    fields.nextSessionAt = RecordTime::utc(barNow.plusMicros(static_cast<std::int64_t>(*nextInHours * 3.6e9)));
  }
  return Campaign(std::move(fields));
}

TEST(ContinuePanelWhere, NamesWhereThePlayersAreAndTheNextSession) {
  struct Row {
    Campaign campaign;
    const char* line;
  };
  // Without a summary the line names just the role. With one, a scene name replaces the role;
  // without a scene, a Game Master with no players reads "No players yet", while a player with the
  // same count still reads "no scene yet". The next session is appended after a dot.
  const std::vector<Row> rows = {
      {continueCampaign(CampaignRole::gm, std::nullopt), "Game Master"},
      {continueCampaign(CampaignRole::player, std::nullopt), "Player"},
      {continueCampaign(CampaignRole::gm, CampaignSummaryFields{.playerCount = 0}), "No players yet"},
      {continueCampaign(CampaignRole::gm, CampaignSummaryFields{.playerCount = 2}), "Game Master · no scene yet"},
      {continueCampaign(CampaignRole::player, CampaignSummaryFields{.playerCount = 0}), "Player · no scene yet"},
      {continueCampaign(CampaignRole::player, CampaignSummaryFields{.playersSceneName = QString("Crypt")}),
       "Players in Crypt"},
      {continueCampaign(CampaignRole::player, CampaignSummaryFields{.playersSceneName = QString("Crypt")}, 7),
       "Players in Crypt · Next session Tonight 7 pm"},
  };
  const LocalZone zone = LocalZone::fixed(0s, "UTC");
  for (const Row& row : rows) EXPECT_EQ(ContinuePanel::whereLine(row.campaign, barNow, zone), QString::fromUtf8(row.line));
}

TEST(ContinuePanel, ContinuesOnceAndIgnoresPressesWhileOpening) {
  KitTestWindow kit({900, 300}, ReduceMotion::on);
  auto* page = new QWidget;
  // The session is 30 hours ahead, at 18:00 on the following day, so the snapshots show the panel
  // with a scene and a coming session together.
  auto* panel = new ContinuePanel(
      barServices(),
      continueCampaign(CampaignRole::player, CampaignSummaryFields{.playersSceneName = QString("Crypt")}, 30),
      QStringLiteral("Last played yesterday"), page);
  panel->setGeometry(40, 40, 820, ContinuePanel::panelHeight);
  int continued = 0;
  panel->setOnContinue([&] { ++continued; });
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  QTest::qWait(20);
  BrindleButton* button = panel->findChild<BrindleButton*>("hall.continue");
  ASSERT_EQ(button, panel->continueButton());
  EXPECT_EQ(button->label(), "Continue");
  EXPECT_EQ(button->accessibleName(), "Continue Moonfall");
  EXPECT_EQ(button->toolTip(), "Continue (Enter)");
  EXPECT_EQ(panel->height(), 176);
  testing_support::saveSnapshot(*panel, "hall-continue-idle");
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(continued, 1);

  // Mouse and key are both tried while busy, and the count must stay at 1. The press does not end
  // the busy state; `setBusy(false)` does, and the next click then counts exactly once more.
  panel->setBusy(true);
  EXPECT_EQ(button->label(), "Opening…");
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(continued, 1);
  testing_support::saveSnapshot(*panel, "hall-continue-busy");
  panel->setBusy(false);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(continued, 2);
}

TEST(ContinuePanel, TheButtonTakesTheFocusWhenShown) {
  ContinuePanel panel(barServices(), continueCampaign(CampaignRole::gm, std::nullopt), QStringLiteral("Your campaign"));
  panel.setOnContinue([] {});
  panel.resize(820, ContinuePanel::panelHeight);
  panel.show();
  panel.activateWindow();
  // The panel is its own window here. A widget has the focus only in the active window, so the
  // check must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  EXPECT_TRUE(panel.continueButton()->hasFocus());
}

}  // namespace
}  // namespace app
