/*
 * Drives a real dice panel with simulated clicks and keys while the test holds the other ends: it
 * answers rolls by hand, sets the connection status and advances a fake clock. The fixture's
 * container swaps the roll function for one that notes the request in `asked` and waits on a
 * Completion, so a test decides when a roll ends and whether it fails. The usual path is open(),
 * press() a part by its object name, answer() the roll by its index, then read the outcome from
 * statusText() or the container.
 */
#include "vtt_app/dice/dice_panel.h"

#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTest>
#include <chrono>

#include "platform/state/completion.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/dice_expression.h"
#include "vtt_app/dice/dice_testing.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::Reply;
using testing_support::waitUntil;

// Records every name change sent to assistive technologies, as "<object name>=<name>".
struct DiceNameChanges {
  // Accessibility is switched on first, since Qt reports no updates while it is inactive. The
  // previous handler is kept so the destructor can put it back for later tests.
  DiceNameChanges() {
    platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform) platform->setActive(true);
    heard().clear();
    previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      if (event->type() == QAccessible::NameChanged && event->object()) {
        heard().push_back(event->object()->objectName() + QLatin1Char('=') +
                          static_cast<QWidget*>(event->object())->accessibleName());
      }
    });
  }
  ~DiceNameChanges() {
    QAccessible::installUpdateHandler(previous);
    if (platform) platform->setActive(false);
  }
  // Static because the update handler is a plain function pointer and cannot capture the recorder;
  // the constructor empties it so that names heard by an earlier test do not count.
  static QStringList& heard() {
    static QStringList names;
    return names;
  }
  QPlatformAccessibility* platform = nullptr;
  QAccessible::UpdateHandler previous = nullptr;
};

// One roll the panel asked for; the test answers it.
struct AskedRoll {
  QString expression;
  protocol::RollVisibility visibility;
  // Shared with the waiting coroutine, so a test can settle it after the panel that asked has
  // closed.
  std::shared_ptr<platform::Completion<protocol::DiceRoll>> answer;
};

// A panel over a roll function the test answers, a status it sets and a clock it advances.
class DicePanelTest : public ::testing::Test {
 protected:
  // The service starts first because the client's options need its address. Its empty roll list
  // lets the history load succeed, and the null feed means that new rolls reach that history only
  // through add().
  DicePanelTest() {
    EXPECT_TRUE(rest.start());
    rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"), Reply::json(base::Json::array()));
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(apiClientProvider, [this](platform::Ref&) { return api; }),
        platform::override(diceFeedProvider, [](platform::Ref&, const QString&) -> std::shared_ptr<DiceFeed> { return nullptr; }),
        platform::override(platform::clockProvider, std::shared_ptr<platform::Clock>(clock)),
        platform::override(diceRollerProvider, [this](platform::Ref&) -> DiceRoller {
          return [this](QString, QString expression, protocol::RollVisibility visibility,
                        std::optional<protocol::RollLabel>) -> QCoro::Task<protocol::DiceRoll> {
            // The request is noted before the wait, so `asked` already holds it when the simulated
            // click returns.
            auto answer = std::make_shared<platform::Completion<protocol::DiceRoll>>();
            asked.push_back({expression, visibility, answer});
            co_return co_await answer->wait();
          };
        })});
    // A standing listener keeps the auto-disposed history alive between panels.
    history = container->listen(rollHistoryProvider(QStringLiteral("c1")), [](const auto&) {});
  }
  // The panel and the subscription both depend on the container, so they go before it.
  ~DicePanelTest() override {
    panel.reset();
    history = {};
    container.reset();
  }

  DicePanel& open() {
    panel = std::make_unique<DicePanel>(*container, QStringLiteral("c1"), status);
    panel->resize(300, 560);
    panel->show();
    return *panel;
  }
  template <class W = QWidget>
  W* part(const char* key) const {
    return panel->findChild<W*>(QString::fromLatin1(key));
  }
  // Reports the first status that shows, in the order plain text, expression problem, error, last
  // roll, with a prefix for the last three; an empty string means none shows. isVisibleTo(line)
  // asks whether a part would show along with the line, whatever the state of the window.
  QString statusText() const {
    auto* line = part("dice-last");
    for (QLabel* label : line->findChildren<QLabel*>()) {
      if (label->isVisibleTo(line) && label->objectName() == QStringLiteral("dice-status-text")) return label->text();
    }
    if (auto* problem = part("dice-custom-problem"); problem && problem->isVisibleTo(line)) {
      return QStringLiteral("problem: ") + problem->findChild<QLabel*>()->text();
    }
    if (auto* error = part("dice-error"); error && error->isVisibleTo(line)) {
      return QStringLiteral("error: ") + error->findChild<QLabel*>()->text();
    }
    if (auto* total = part<QLabel>("dice-last-total"); total && total->isVisibleTo(line)) {
      return QStringLiteral("last ") + part<QLabel>("dice-last-expression")->toolTip() + total->text();
    }
    return {};
  }
  // The state may change only on a later turn of the event loop, so this waits until rolling() is
  // false before the test looks at anything.
  void answer(std::size_t index, const std::string& id) {
    asked.at(index).answer->settle(testRoll(id, static_cast<int>(index)));
    ASSERT_TRUE(waitUntil([&] { return !container->read(dicePanelProvider(QStringLiteral("c1"))).rolling(); }));
  }
  void press(const char* key) { QTest::mouseClick(part(key), Qt::LeftButton); }
  int modifier() const { return container->read(dicePanelProvider(QStringLiteral("c1"))).modifier(); }

  // Members are destroyed in reverse order, so the log outlives the client that was given its
  // address.
  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<platform::ObservableValue<RealtimeStatus>> status =
      std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::live);
  std::vector<AskedRoll> asked;
  std::unique_ptr<platform::ProviderContainer> container;
  platform::Subscription history;
  std::unique_ptr<DicePanel> panel;
};

TEST_F(DicePanelTest, AGridCellRollsWithTheModifierAndShowsTheLastRoll) {
  DiceNameChanges names;
  open();
  press("dice-modifier-minus");
  EXPECT_EQ(modifier(), -1);
  EXPECT_EQ(part<QWidget>("dice-modifier")->accessibleName(), QStringLiteral("Modifier, minus 1"));
  auto* cell = part("dice-d6-3");
  EXPECT_EQ(cell->toolTip(), QStringLiteral("Roll 3d6-1"));
  press("dice-d6-3");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].expression, QStringLiteral("3d6-1"));
  EXPECT_EQ(asked[0].visibility, protocol::RollVisibility::public_);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-d6-3"));
  press("dice-d20");
  EXPECT_EQ(asked.size(), 1u) << "one roll at a time";
  answer(0, "r1");
  // The answer is the canned roll from testRoll, so the line shows 1d20 although 3d6-1 was asked
  // for.
  EXPECT_EQ(statusText(), QStringLiteral("last 1d20  →  7"));
  EXPECT_EQ(part<QLabel>("dice-last-total")->accessibleName(), QStringLiteral("1d20, total 7"));
  EXPECT_TRUE(DiceNameChanges::heard().contains(QStringLiteral("dice-last-total=1d20, total 7")));
  EXPECT_TRUE(part<QLabel>("dice-last-total")->toolTip().startsWith(QStringLiteral("1d20: ")));
  const auto& held = container->read(rollHistoryProvider(QStringLiteral("c1")));
  // The history may still be loading when the roll is added; it then waits in the load buffer and
  // appears once the load ends.
  ASSERT_TRUE(waitUntil([&] { return held.value() && held.value()->contains("r1"); }));
}

TEST_F(DicePanelTest, TheArrowKeysMoveToTheNearestCellAndEnterRollsOnce) {
  open();
  panel->grid()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return panel->grid()->hasFocus(); }));
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-d20"));
  QTest::keyClick(panel->grid(), Qt::Key_End);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-dis"));
  QTest::keyClick(panel->grid(), Qt::Key_Down);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-d100"));
  // The d100 and the plain d20 both sit at -1, as does a single d12, so two steps up reach the
  // first cell of the d12 row; three steps right make count 4.
  QTest::keyClick(panel->grid(), Qt::Key_Up);
  QTest::keyClick(panel->grid(), Qt::Key_Up);
  QTest::keyClick(panel->grid(), Qt::Key_Right);
  QTest::keyClick(panel->grid(), Qt::Key_Right);
  QTest::keyClick(panel->grid(), Qt::Key_Right);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-d12-4"));
  // Count 4 sits at 0.5, equally far from Adv at 0.25 and Dis at 0.75; the tie goes to the left
  // one.
  QTest::keyClick(panel->grid(), Qt::Key_Down);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-adv"));
  QTest::keyClick(panel->grid(), Qt::Key_Home);
  EXPECT_EQ(panel->grid()->focusedKey(), QStringLiteral("dice-d20"));

  // Holding Enter rolls once: the repeats are swallowed.
  QTest::keyPress(panel->grid(), Qt::Key_Return);
  // The last argument marks the event as an auto-repeat.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(panel->grid(), &repeat);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].expression, QStringLiteral("1d20"));
  answer(0, "r1");
  // Sent again with no roll under way, so the one-roll guard cannot be what stops it.
  QApplication::sendEvent(panel->grid(), &repeat);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(DicePanelTest, TheStatusLineSaysWhatHoldsFirst) {
  open();
  EXPECT_EQ(statusText(), QStringLiteral("Rolls go to Chat."));
  press("dice-d20");
  answer(0, "r1");
  // Losing the connection outranks the last roll on the status line, and the problem typed below
  // outranks both.
  status->set(RealtimeStatus::connecting);
  EXPECT_EQ(statusText(), QStringLiteral("Rolling needs the connection."));
  EXPECT_FALSE(part("dice-d20")->cursor().shape() == Qt::PointingHandCursor);
  press("dice-d20");
  EXPECT_EQ(asked.size(), 1u) << "nothing is sent while not connected";
  auto* line = part<QLineEdit>("dice-custom");
  line->setText(QStringLiteral("2d"));
  EXPECT_EQ(statusText(), QStringLiteral("problem: Expected the number of sides after 'd'"));
  // Syncing is enough to roll: the valid expression below is sent in this status.
  status->set(RealtimeStatus::syncing);
  line->setText(QStringLiteral("1d20+"));
  EXPECT_EQ(statusText(), QStringLiteral("problem: Expected a number or dice at the end"));
  EXPECT_FALSE(part("dice-custom-roll")->isEnabled());
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(asked.size(), 1u);
  line->setText(QStringLiteral(" 2d8+1d6 "));
  EXPECT_TRUE(part("dice-custom-roll")->isEnabled());
  QTest::keyClick(line, Qt::Key_Return);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].expression, QStringLiteral("2d8+1d6"));
  EXPECT_EQ(line->text(), QStringLiteral(" 2d8+1d6 ")) << "the line keeps its text";
  asked[1].answer->fail(std::make_exception_ptr(protocol::Problem("NOT_CONNECTED", "Not connected to the server")));
  ASSERT_TRUE(waitUntil([&] { return statusText() == QStringLiteral("error: Not connected to the server"); }));
  EXPECT_EQ(container->read(dicePanelProvider(QStringLiteral("c1"))).last()->id(), "r1") << "the last roll stays";
}

TEST_F(DicePanelTest, RollingShowsOnlyForRollsSlowerThan300Ms) {
  open();
  press("dice-d20");
  clock->advance(299ms);
  EXPECT_FALSE(panel->slow());
  answer(0, "r1");
  // That makes 309 ms since the press: a delay left running by the finished roll would have fired
  // by now.
  clock->advance(10ms);
  EXPECT_NE(statusText(), QStringLiteral("Rolling…"));
  press("dice-d8");
  // The second roll is timed from its own press, and exactly 300 ms already counts as slow.
  clock->advance(300ms);
  EXPECT_EQ(statusText(), QStringLiteral("Rolling…"));
  answer(1, "r2");
  EXPECT_FALSE(panel->slow());
  EXPECT_EQ(statusText(), QStringLiteral("last 1d20  →  7"));
}

TEST_F(DicePanelTest, TypingDoesNotRebuildThePanel) {
  open();
  // Counted from here, since opening the panel may itself rebuild.
  const int before = panel->rebuilds();
  QTest::keyClicks(part<QLineEdit>("dice-custom"), QStringLiteral("4d6+2"));
  EXPECT_EQ(panel->rebuilds(), before);
  EXPECT_EQ(container->read(dicePanelProvider(QStringLiteral("c1"))).custom(), QStringLiteral("4d6+2"));
  EXPECT_TRUE(part("dice-custom-roll")->isEnabled());
  press("dice-modifier-plus");
  EXPECT_EQ(panel->rebuilds(), before + 1);
}

TEST_F(DicePanelTest, TheModifierStaysWithinTwentyEitherWay) {
  open();
  auto* box = part("dice-modifier");
  EXPECT_TRUE(part("dice-modifier-reset")->isHidden());
  EXPECT_EQ(part("dice-d20")->toolTip(), QStringLiteral("Roll 1d20"));
  box->setFocus();
  // Shift with an arrow moves by 5 and a plain arrow by 1, so the six presses make 3 × 5 + 3 × 1 =
  // 18.
  for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(modifier(), -18);
  // Another 5 would give -23, which setModifier clamps to the limit.
  QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(modifier(), -20);
  EXPECT_FALSE(part("dice-modifier-minus")->isEnabled());
  EXPECT_TRUE(part("dice-modifier-plus")->isEnabled());
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(spoken, nullptr);
  // The spoken value uses the minus sign U+2212, while the tooltip below has the plain hyphen of a
  // dice expression.
  EXPECT_EQ(spoken->text(QAccessible::Value), QString(QChar(0x2212)) + QStringLiteral("20"));
  ASSERT_NE(spoken->actionInterface(), nullptr);
  EXPECT_EQ(spoken->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::increaseAction()});
  EXPECT_FALSE(part("dice-modifier-reset")->isHidden());
  EXPECT_EQ(part("dice-d20")->toolTip(), QStringLiteral("Roll 1d20-20"));
  press("dice-modifier-reset");
  EXPECT_EQ(modifier(), 0);
  EXPECT_EQ(part<QWidget>("dice-modifier")->accessibleName(), QStringLiteral("Modifier, 0"));
}

TEST_F(DicePanelTest, TheVisibilityChooserPicksTheCampaignsChoice) {
  open();
  auto* visibility = part<BrindleSegmented>("dice-visibility");
  // The choice belongs to the campaign and is read when a roll starts, so the next press must
  // carry it.
  QTest::mouseClick(part("dice-visibility-gm"), Qt::LeftButton);
  EXPECT_EQ(container->read(rollVisibilityProvider(QStringLiteral("c1"))), protocol::RollVisibility::gm);
  press("dice-adv");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].visibility, protocol::RollVisibility::gm);
  EXPECT_EQ(asked[0].expression, QStringLiteral("1d20 adv"));
  status->set(RealtimeStatus::offline);
  EXPECT_FALSE(visibility->isEnabledControl());
}

TEST_F(DicePanelTest, ClosingThePanelDuringARollDropsTheResult) {
  // Releases the fixture's own listener, so that it does not hold the history open once the panel
  // closes.
  history = {};
  open();
  press("dice-modifier-plus");
  press("dice-d4");
  ASSERT_EQ(asked.size(), 1u);
  panel.reset();
  // roll() resumes unmounted after this and must return before it touches the state or the
  // history.
  asked[0].answer->settle(testRoll("late", 0));
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  open();
  // Back to 0 from 1: the reopened panel starts from a fresh state, not the one left behind.
  EXPECT_EQ(modifier(), 0);
  EXPECT_EQ(statusText(), QStringLiteral("Rolls go to Chat."));
}

TEST_F(DicePanelTest, TheTotalFadesInOnlyWithoutReducedMotion) {
  for (const bool reduced : {false, true}) {
    UiScale layer;
    layer.setSettings(1.0, reduced ? ReduceMotion::on : ReduceMotion::off);
    panel = std::make_unique<DicePanel>(*container, QStringLiteral("c1"), status, &layer);
    panel->resize(300, 560);
    layer.resize(300, 560);
    layer.show();
    press("dice-d20");
    // `asked` grows over both passes, so the newest request is the last one; the ids differ
    // because the history, which lives through both, keeps each id once.
    answer(asked.size() - 1, reduced ? "quiet" : "faded");
    EXPECT_EQ(panel->fading(), !reduced) << reduced;
    // The panel was built on `layer` and must go before it leaves scope, since a Qt parent deletes
    // its children and `panel` owns this one.
    panel.reset();
  }
}

}  // namespace
}  // namespace app
