// The run guide walked at two live tables from an empty book, as a GM meets it mid-fight: a door chosen and
// initiative running, the pin step's "Show me", a click on the map, the toast's "Reveal now", then a
// read-aloud's eye. Every line on the way names the area it is about, "Untitled section" while it has no
// name.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/game/game_widget.h"
#include "testing/animation_clock.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/book_tab_testing.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_toast.h"
#include "tabletop_core/vision/wall_edit.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

constexpr auto guideBound = 10s;

class RunGuideAtTwoTables : public ::testing::Test {
 protected:
  RunGuideAtTwoTables() {
    EXPECT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 800), bookTabViewsOverride(),
                                                          bookTabViewsOverride());
  }
  void SetUp() override {
    await(tables->open(QStringLiteral("Crypt entrance")), 20s);
    ASSERT_TRUE(tables->gmTable && tables->playerTable);
    ASSERT_TRUE(waitUntil([&] { return gm().session().status()->value() == RealtimeStatus::live; }, guideBound));
    holding.push_back(tables->gm.listen(bookProvider(id()), [](const auto&) {}));
    await(tables->gm.read(bookProvider(id()).future()));
    gm().showTab(QStringLiteral("Book"), false);
    ASSERT_TRUE(waitUntil([&] { return tab() != nullptr; }, 5s));
  }
  SceneTableScreen& gm() { return *tables->gmTable; }
  QString id() const { return tables->campaign->id(); }
  BookTab* tab() const { return bookTabOf(*tables->gmTable); }
  const Book* book() const { return heldBook(tables->gm, id()); }
  // The shown widget of that key in the tab: one made again leaves the old one hidden until it goes.
  template <class T = QWidget>
  T* inTab(const QString& key) const {
    if (!tab()) return nullptr;
    for (T* found : tab()->findChildren<T*>(key)) {
      if (found->isVisibleTo(tab())) return found;
    }
    return nullptr;
  }
  QString pinLineText() const {
    for (const QString& key : {QStringLiteral("book-pin-armed"), QStringLiteral("book-pin-text")}) {
      if (auto* line = inTab<QLabel>(key)) return line->text();
    }
    return {};
  }
  // A press and release of the left button on the GM's map at a world point, as the select tool gets it.
  void clickMap(tabletop::WorldPoint at) {
    auto* view = gm().findChild<platform::GameWidget*>();
    ASSERT_TRUE(view);
    const tabletop::ScreenPoint screen = gm().game().tabletopCamera().state().worldToScreen(at);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(screen.x(), screen.y()).toPoint());
  }
  BrindleToast* toast(const QString& key) const {
    BrindleToast* shown = BrindleToast::current(tables->gmTable);
    return shown && shown->objectName() == key ? shown : nullptr;
  }

  // A door chosen by a click of the select tool (which opens it) and a round of initiative running with a
  // token, as the GM left the table.
  void chooseADoorMidFight() {
    TabletopGame& game = gm().game();
    const tabletop::Wall door("door-1", {300, 100}, {300, 500}, {.door = tabletop::DoorType::door});
    game.commitWall(tabletop::WallAdd({door}));
    ASSERT_TRUE(waitUntil([&] { return !game.scene().value()->walls()->empty(); }, guideBound));
    // Initiative running with a token.
    const std::optional<tabletop::TokenModel> goblin = game.addToken(tabletop::WorldPoint(700, 700));
    ASSERT_TRUE(goblin);
    game.toolContext().selection.set(tabletop::Selection::only(goblin->id()));
    gm().initiative().addSelectedToInitiative();
    ASSERT_TRUE(waitUntil([&] { return gm().initiative().open().value(); }, guideBound));
    const auto encounter = [&] {
      return gm().session().state().value().encounterOn(game.scene().value()->id());
    };
    ASSERT_TRUE(waitUntil([&] { return encounter() != nullptr; }, guideBound));
    gm().initiative().nextTurn(*encounter());
    ASSERT_TRUE(waitUntil([&] { return encounter() && encounter()->started(); }, guideBound)) << "round 1 running";
    game.toolContext().selection.set(tabletop::Selection::empty);
    clickMap(tabletop::WorldPoint(300, 300));
    ASSERT_TRUE(waitUntil([&] { return game.selectedDoorId.value() == std::optional<std::string>("door-1"); }, guideBound));
  }

  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::vector<platform::Subscription> holding;
};

TEST_F(RunGuideAtTwoTables, ThePinStepFromShowMeToRevealNowAndAnEyeMidFightNamesTheUntitledArea) {
  TabletopGame& game = gm().game();
  ASSERT_NO_FATAL_FAILURE(chooseADoorMidFight());
  // "Show me" of the pin step makes an area section and arms its pin.
  RunGuideController* guide = gm().book().runGuide();
  ASSERT_TRUE(guide);
  ASSERT_TRUE(waitUntil([&] { return guide->loaded(); }, guideBound));
  guide->open(RunStep::pin);
  BrindleButton* showMe = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (showMe = inTab<BrindleButton>(QStringLiteral("run-guide-show-me-2"))) != nullptr; }));
  QTest::mouseClick(showMe, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return game.pins().armed.value().has_value(); }, guideBound));
  ASSERT_TRUE(waitUntil([&] { return inTab(QStringLiteral("book-pin-armed")) != nullptr; }));
  EXPECT_EQ(pinLineText(), QStringLiteral("Click the map where Untitled section is. Esc to cancel."));
  const QString sectionId = QString::fromStdString(game.pins().armed.value()->nodeId);

  // A read-aloud in it, for the eye.
  const BookBlock readAloud = await(tables->gm.read(bookProvider(id()).notifier())
                                        .addBlock(sectionId, BlockType::readAloud, base::Json{{"markdown", "A cold draught."}}),
                                    guideBound);

  // The click on the map places the pin; the toast offers to reveal it.
  clickMap(tabletop::WorldPoint(520, 240));
  ASSERT_TRUE(waitUntil([&] { return toast(QStringLiteral("pin-placed")) != nullptr; }, guideBound));
  EXPECT_EQ(toast(QStringLiteral("pin-placed"))->message(),
            QStringLiteral("Pinned Untitled section on Crypt entrance. Your players can't see it until you reveal it."));
  ASSERT_TRUE(toast(QStringLiteral("pin-placed"))->actionButton());
  QTest::mouseClick(toast(QStringLiteral("pin-placed"))->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toast(QStringLiteral("reveal-toast")) != nullptr; }, guideBound));
  EXPECT_EQ(toast(QStringLiteral("reveal-toast"))->message(), QStringLiteral("Revealed to players: Untitled section's pin"));

  // The read-aloud's eye, with the door still chosen and the fight on.
  gm().book().bookTab().show(sectionId);
  RevealableBlock* row = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (row = inTab<RevealableBlock>(QStringLiteral("book-revealable-") + readAloud.id())) != nullptr; },
                        guideBound));
  QTest::mouseClick(&row->eye(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil(
      [&] {
        BrindleToast* shown = toast(QStringLiteral("reveal-toast"));
        return shown && shown->message() == QStringLiteral("Revealed to players: Untitled section, read-aloud");
      },
      guideBound));
  EXPECT_TRUE(waitUntil([&] { return tables->playerTable->revealed().value().blocks().contains(readAloud.id().toStdString()); },
                        guideBound));
  EXPECT_EQ(game.selectedDoorId.value(), std::optional<std::string>("door-1"));
  EXPECT_TRUE(gm().initiative().open().value());
  // What was dropped on the way goes now: nothing may reach it afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(waitUntil([&] { return pinLineText().startsWith(QStringLiteral("Pinned on ")); }, guideBound));
}

// Ctrl+Z while "Reveal now" waits: the undo's toast takes the place of the pin's, whose action still reveals
// the pin while it leaves; more Ctrl+Z take away the chosen door itself, and the eye still reveals.
TEST_F(RunGuideAtTwoTables, RevealNowOfAToastReplacedByUndoAndTheEyeAfterTheChosenDoorIsUndone) {
  TabletopGame& game = gm().game();
  ASSERT_NO_FATAL_FAILURE(chooseADoorMidFight());
  RunGuideController* guide = gm().book().runGuide();
  ASSERT_TRUE(guide);
  ASSERT_TRUE(waitUntil([&] { return guide->loaded(); }, guideBound));
  guide->open(RunStep::pin);
  BrindleButton* showMe = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (showMe = inTab<BrindleButton>(QStringLiteral("run-guide-show-me-2"))) != nullptr; }));
  QTest::mouseClick(showMe, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return game.pins().armed.value().has_value(); }, guideBound));
  const QString sectionId = QString::fromStdString(game.pins().armed.value()->nodeId);
  const BookBlock readAloud = await(tables->gm.read(bookProvider(id()).notifier())
                                        .addBlock(sectionId, BlockType::readAloud, base::Json{{"markdown", "A cold draught."}}),
                                    guideBound);
  clickMap(tabletop::WorldPoint(520, 240));
  ASSERT_TRUE(waitUntil([&] { return toast(QStringLiteral("pin-placed")) != nullptr; }, guideBound));
  const QPointer<BrindleToast> placed = toast(QStringLiteral("pin-placed"));

  // Ctrl+Z on the map: its toast replaces the pin's, which leaves with its action still pressable. The
  // animations stand still meanwhile, so a loaded machine cannot finish the leaving before the press.
  auto* view = gm().findChild<platform::GameWidget*>();
  ASSERT_TRUE(view);
  {
    const testing_support::AnimationClock stillWhileLeaving;
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(tables->gmTable) != placed; }, guideBound))
        << "the undo's toast";
    ASSERT_TRUE(placed && placed->actionButton());
    QTest::mouseClick(placed->actionButton(), Qt::LeftButton);
  }
  const auto pinRevealed = [&] {
    const Book* now = book();
    const std::optional<AreaPin> pin = now ? now->pinOf(sectionId) : std::nullopt;
    return pin && tables->playerTable->revealed().value().isRevealed(pin->id().toStdString());
  };
  ASSERT_TRUE(waitUntil(pinRevealed, guideBound)) << "the replaced toast's Reveal now";

  // Undo again until the chosen door has gone, then the read-aloud's eye.
  for (int presses = 0; presses < 4 && !game.scene().value()->walls()->empty(); ++presses) {
    const QPointer<BrindleToast> before = BrindleToast::current(tables->gmTable);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(tables->gmTable) != before; }, guideBound));
  }
  ASSERT_TRUE(waitUntil([&] { return game.scene().value()->walls()->empty(); }, guideBound)) << "the door undone";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gm().book().bookTab().show(sectionId);
  RevealableBlock* row = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (row = inTab<RevealableBlock>(QStringLiteral("book-revealable-") + readAloud.id())) != nullptr; },
                        guideBound));
  QTest::mouseClick(&row->eye(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return tables->playerTable->revealed().value().blocks().contains(readAloud.id().toStdString()); },
                        guideBound));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(waitUntil([&] { return tables->gmTable->findChildren<BrindleToast*>().size() <= 1; }, 15s));
}

}  // namespace
}  // namespace app
