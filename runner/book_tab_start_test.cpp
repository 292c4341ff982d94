// The GM's Book tab in the program's own window, mid-fight: a door chosen and a round of initiative running,
// the run guide's pin step walked with the mouse, with time between the clicks as a person leaves it: "Show
// me", a click on the map, the toast's "Reveal now", then a read-aloud's eye; nothing on the way may reach a
// widget or block that has gone once every toast and fade has run out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "platform/channel/method_channel.h"
#include "platform/game/game_widget.h"
#include "runner/main_window.h"
#include "runner/start_test_support.h"
#include "tabletop_core/vision/wall_edit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_toast.h"

namespace runner {
namespace {

using testing_support::waitUntil;

struct BookTabStartTest : ::testing::Test {
  ~BookTabStartTest() override { window.setContent(nullptr); }

  // The sample campaign's live table, opened from the hall's Continue by the developer signed in as GM.
  void openTheSampleTable() {
    local.addSample();
    ASSERT_TRUE(local.start());
    app::startApp({.arguments = {"--server", local.url().toString().toStdString()},
                   .showRoot = [this](QWidget* content) {
                     root = content;
                     window.setContent(content);
                   }});
    window.resize(1920, 1080);
    window.showAfterFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return root != nullptr; }));
    app::BrindleButton* signIn = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      signIn = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
      return signIn && signIn->isVisible() && signIn->isEnabledPress();
    }));
    QTest::keyClick(root->findChild<QLineEdit*>(QStringLiteral("dev-name")), Qt::Key_Return);
    app::BrindleButton* resume = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      resume = root->findChild<app::BrindleButton*>(QStringLiteral("hall.continue"));
      return resume != nullptr && resume->isVisible();
    }));
    QTest::qWait(300);  // the page transition settles
    QTest::mouseClick(resume, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
      for (QWidget* page : root->findChildren<QWidget*>()) {  // the page has no meta-object of its own
        if (auto* found = dynamic_cast<app::SceneTableScreen*>(page)) table = found;
      }
      return table && table->isVisible() && table->session().status()->value() == app::RealtimeStatus::live &&
             table->game().scene().value().has_value();
    }));
    QTest::qWait(1000);  // the descent settles and the game draws
  }

  void clickMap(tabletop::WorldPoint at) {
    auto* view = table->findChild<platform::GameWidget*>();
    ASSERT_TRUE(view);
    const tabletop::ScreenPoint screen = table->game().tabletopCamera().state().worldToScreen(at);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(screen.x(), screen.y()).toPoint());
  }
  app::BrindleToast* toast(const QString& key) const {
    app::BrindleToast* shown = app::BrindleToast::current(table);
    return shown && shown->objectName() == key ? shown : nullptr;
  }
  template <class T = QWidget>
  T* shown(const QString& key) const {
    for (T* found : table->findChildren<T*>(key)) {
      if (found->isVisible()) return found;
    }
    return nullptr;
  }

  StartSupportFolder folder{QStringLiteral("-book-")};
  testing_support::LocalService local;
  MainWindow window{platform::Messenger::shared()};
  QWidget* root = nullptr;
  app::SceneTableScreen* table = nullptr;
};

TEST_F(BookTabStartTest, ThePinStepWalkedMidFightInTheWindowEndsWithTheEye) {
  ASSERT_NO_FATAL_FAILURE(openTheSampleTable());
  app::TabletopGame& game = table->game();
  const tabletop::WorldPoint centre = game.tabletopCamera().viewCentre();
  // A door across the view's centre, chosen as a click of the select tool chooses it.
  const tabletop::Wall door("door-walk", {centre.x(), centre.y() - 200}, {centre.x(), centre.y() + 200},
                            {.door = tabletop::DoorType::door});
  game.commitWall(tabletop::WallAdd({door}));
  ASSERT_TRUE(waitUntil([&] { return !game.scene().value()->walls()->empty(); }));
  // A round of initiative with the scene's first token.
  std::string first;
  for (const tabletop::TokenModel& token : game.scene().value()->tokens()) {
    if (first.empty()) first = token.id();
  }
  ASSERT_FALSE(first.empty());
  game.toolContext().selection.set(tabletop::Selection::only(first));
  table->initiative().addSelectedToInitiative();
  const auto encounter = [&] { return table->session().state().value().encounterOn(game.scene().value()->id()); };
  ASSERT_TRUE(waitUntil([&] { return encounter() != nullptr; }));
  table->initiative().nextTurn(*encounter());
  ASSERT_TRUE(waitUntil([&] { return encounter() && encounter()->started(); })) << "round 1 running";
  game.toolContext().selection.set(tabletop::Selection::empty);
  game.selectedDoorId.set(std::string("door-walk"));
  QTest::qWait(600);

  // The Book tab, its guide on the pin step.
  table->showTab(QStringLiteral("Book"), true);
  app::RunGuideController* guide = table->book().runGuide();
  ASSERT_TRUE(guide);
  ASSERT_TRUE(waitUntil([&] { return guide->loaded(); }));
  guide->open(app::RunStep::pin);
  // The sample's guide is done: its steps show once the ready line is pressed.
  if (auto* ready = shown<app::BrindlePress>(QStringLiteral("run-guide-ready"))) {
    QTest::qWait(300);
    QTest::mouseClick(ready, Qt::LeftButton);
  }
  app::BrindleButton* showMe = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (showMe = shown<app::BrindleButton>(QStringLiteral("run-guide-show-me-2"))) != nullptr; }));
  QTest::qWait(500);
  QTest::mouseClick(showMe, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return game.pins().armed.value().has_value(); }));
  const QString sectionId = QString::fromStdString(game.pins().armed.value()->nodeId);
  QTest::qWait(800);

  // The click on the map; the toast's "Reveal now" pressed once it has stood a while.
  clickMap(tabletop::WorldPoint(centre.x() + 300, centre.y() - 150));
  ASSERT_TRUE(waitUntil([&] { return toast(QStringLiteral("pin-placed")) != nullptr; }));
  // The pointer comes to rest on the toast, which then stays, and presses its action a moment later.
  QPointer<app::BrindleToast> placed = toast(QStringLiteral("pin-placed"));
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(placed, &enter);
  QTest::qWait(1500);
  ASSERT_TRUE(placed && placed->actionButton());
  QTest::mouseClick(placed->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toast(QStringLiteral("reveal-toast")) != nullptr; }));
  QTest::qWait(1000);

  // A read-aloud of the section, its eye pressed with the door still chosen and the fight on.
  const app::Book* book = [&]() -> const app::Book* {
    const auto& value = table->container().read(app::bookProvider(table->campaign().id()));
    return value.value() ? &*value.value() : nullptr;
  }();
  ASSERT_TRUE(book);
  const std::optional<app::AreaPin> pin = book->pinOf(sectionId);
  ASSERT_TRUE(pin);
  EXPECT_TRUE(table->revealed().value().isRevealed(pin->id().toStdString()));
  std::optional<app::BookBlock> readAloud;
  for (const app::BookBlock& block : book->blocksOf(sectionId)) {
    if (block.type() == app::BlockType::readAloud && !readAloud) readAloud = block;
  }
  if (!readAloud) {
    for (const app::BookBlock& block : book->blocks()) {
      if (block.type() == app::BlockType::readAloud && !readAloud) readAloud = block;
    }
  }
  ASSERT_TRUE(readAloud);
  table->book().bookTab().show(readAloud->nodeId());
  app::RevealableBlock* row = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (row = shown<app::RevealableBlock>(QStringLiteral("book-revealable-") + readAloud->id())) != nullptr; }));
  QTest::qWait(500);
  const bool wasRevealed = table->revealed().value().isRevealed(readAloud->id().toStdString());
  QTest::mouseClick(&row->eye(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    return table->revealed().value().isRevealed(readAloud->id().toStdString()) != wasRevealed;
  })) << "was revealed: " << wasRevealed;
  // Every toast's time runs out and its fade ends.
  EXPECT_TRUE(waitUntil([&] { return window.findChildren<app::BrindleToast*>().isEmpty(); }, std::chrono::seconds(15)));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(game.selectedDoorId.value(), std::optional<std::string>("door-walk"));
}

}  // namespace
}  // namespace runner
