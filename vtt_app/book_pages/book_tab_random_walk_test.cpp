// The GM's Book tab mid-fight at two live tables, walked at random: from a running round with a door chosen,
// each seed presses what a GM has at hand on the run guide's pin path (the guide's steps and "Show me", map
// clicks on the ground, the pin, the door and the token, a toast's action, its close and its timer, the
// read-aloud eyes, undo and redo, Esc, other sidebar tabs, the door and the order, book edits that race the
// presses) in its own order, with the events let run a random while between presses. A walk passes when the
// GM's table is still standing and answering at its end; under AddressSanitizer it is also a search for a
// reach into something gone. CI walks one seed; BOOK_WALK_SEEDS=first:last (last excluded) walks a range, and
// BOOK_WALK_LOG=1 logs every press. The chat walk also keeps the GM's Chat tab open, or opens it, while reveals
// post their cards, and presses, hovers and scrolls the chat's cards among rolls and messages that fill it.
// BOOK_WALK_SERVER=program walks against that server program (an AddressSanitizer build of brindle_server,
// say) in its own process on a fresh data folder instead of the service in this process; the walk then also
// kills the server now and then (SIGKILL) or stops it in its tracks (SIGSTOP), and brings it back a few presses
// later, so the path meets the connection lost at any point of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <csignal>

#include "platform/game/game_widget.h"
#include "platform/state/detached_task.h"
#include "tabletop_core/vision/wall_edit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/uvtt_files.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/book_tab_testing.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/pin_overlay.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_protocol/encounter_dto.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

constexpr auto stepBound = 10s;
const tabletop::WorldPoint doorMiddle(300, 300);

// Lets the events run for about that long: the walk's own pace, which no result depends on.
void letRun(int ms) {
  const QDeadlineTimer until(ms);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (!until.hasExpired());
}

std::pair<quint32, quint32> walkSeeds() {
  const QByteArray range = qgetenv("BOOK_WALK_SEEDS");
  const QList<QByteArray> parts = range.split(':');
  if (parts.size() == 2) return {parts[0].toUInt(), parts[1].toUInt()};
  return {1, 2};
}

// The GM's attack with a damage choice, which the GM's own chat card offers as buttons; nothing once the walk
// has ended.
QCoro::Task<> rollAnAttack(platform::ProviderContainer* gm, QString campaignId, std::shared_ptr<bool> alive) {
  const protocol::RollLabel label(protocol::RollKind::attack, "Longsword", std::nullopt, std::nullopt,
                                  {protocol::DamageOption("One-handed", "1d8+3", "SLASHING")});
  const protocol::DiceRoll made = co_await gm->read(diceRollerProvider)(campaignId, QStringLiteral("1d20+6"),
                                                                         protocol::RollVisibility::public_, label);
  if (*alive) gm->read(rollHistoryProvider(campaignId).notifier()).add(made);
}

QCoro::Task<> sayInChat(platform::ProviderContainer* gm, QString campaignId, QString body) {
  co_await gm->read(chatSenderProvider)(std::move(campaignId), std::move(body), {});
}

// The server program of BOOK_WALK_SERVER in a process of its own on a data folder of its own, which the walk
// kills, stops and brings back.
class ServerProcess {
 public:
  explicit ServerProcess(QString program) : program(std::move(program)) {}
  ~ServerProcess() {
    process.kill();
    process.waitForFinished(10'000);
  }

  // Started on the folder (again); false when it gave no address.
  bool start() {
    process.setProgram(program);
    process.setArguments({QStringLiteral("--data"), folder.path()});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(10'000)) return false;
    const bool answered = waitUntil([&] { return process.canReadLine(); }, 60s);
    const QUrl said(QString::fromUtf8(process.readLine().trimmed()));
    if (!answered || !said.isValid() || (address.isValid() && said != address)) return false;
    address = said;
    return true;
  }
  void kill() {
    process.kill();
    process.waitForFinished(10'000);
  }
  void pause(bool paused) { ::kill(static_cast<pid_t>(process.processId()), paused ? SIGSTOP : SIGCONT); }

  const QString program;
  QTemporaryDir folder;
  QProcess process;
  QUrl address;
};

class BookTabWalk {
 public:
  explicit BookTabWalk(bool withChat = false) : withChat(withChat) {
    if (const QString program = qEnvironmentVariable("BOOK_WALK_SERVER"); !program.isEmpty()) {
      own = std::make_unique<ServerProcess>(program);
      EXPECT_TRUE(own->start());
    } else {
      EXPECT_TRUE(local.start());
    }
    tables = std::make_unique<testing_support::TwoTables>(own ? own->address : local.url(), QSize(1280, 800),
                                                          bookTabViewsOverride(), bookTabViewsOverride());
  }

  // The mid-fight state: a door chosen by a click, a token in a running round, the Book tab open.
  void setUp() {
    await(tables->open(QStringLiteral("Crypt entrance")), 20s);
    ASSERT_TRUE(tables->gmTable && tables->playerTable);
    ASSERT_TRUE(waitUntil([&] { return gm().session().status()->value() == RealtimeStatus::live; }, stepBound));
    holding.push_back(tables->gm.listen(bookProvider(id()), [](const auto&) {}));
    await(tables->gm.read(bookProvider(id()).future()));
    gm().showTab(QStringLiteral("Book"), false);
    ASSERT_TRUE(waitUntil([&] { return tab() != nullptr; }, 5s));
    TabletopGame& game = gm().game();
    if (withChat) ASSERT_NO_FATAL_FAILURE(importTheCrypt());
    const tabletop::Wall door("door-1", {300, 100}, {300, 500}, {.door = tabletop::DoorType::door});
    game.commitWall(tabletop::WallAdd({door}));
    ASSERT_TRUE(waitUntil([&] { return !game.scene().value()->walls()->empty(); }, stepBound));
    const std::optional<tabletop::TokenModel> goblin = game.addToken(tabletop::WorldPoint(700, 700));
    ASSERT_TRUE(goblin);
    tokenId = goblin->id();
    game.toolContext().selection.set(tabletop::Selection::only(goblin->id()));
    gm().initiative().addSelectedToInitiative();
    ASSERT_TRUE(waitUntil([&] { return encounter() != nullptr; }, stepBound));
    gm().initiative().nextTurn(*encounter());
    ASSERT_TRUE(waitUntil([&] { return encounter() && encounter()->started(); }, stepBound)) << "round 1 running";
    game.toolContext().selection.set(tabletop::Selection::empty);
    clickMap(doorMiddle);
    ASSERT_TRUE(waitUntil([&] { return game.selectedDoorId.value() == std::optional<std::string>("door-1"); }, stepBound));
    RunGuideController* guide = gm().book().runGuide();
    ASSERT_TRUE(guide);
    ASSERT_TRUE(waitUntil([&] { return guide->loaded(); }, stepBound));
  }

  // The crypt's Universal VTT file as the scene's map, at the size the GM met it: 10 × 10 squares of 256
  // pixels, with its walls, two doors and three lights.
  void importTheCrypt() {
    const std::string text = testing_support::uvttFileText(testing_support::cryptEntranceSpec(256));
    const MapLoader::Reader reader = [text]() -> QCoro::Task<std::string> { co_return text; };
    MapLoader* loader = gm().mapLoader();
    ASSERT_TRUE(loader);
    platform::detach(loader->runImportFrom(&gm(), QStringLiteral("Sunken crypt.uvtt"), reader), "Importing", {});
    UvttImportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      dialog = gm().window()->findChild<UvttImportDialog*>();
      return dialog && dialog->isVisible();
    }, stepBound));
    dialog->importButton().press();
    ASSERT_TRUE(waitUntil([&] { return loader->outcome().has_value() && !loader->busy(); }, 20s));
    ASSERT_FALSE(loader->error()) << loader->error()->toStdString();
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  QString id() const { return tables->campaign->id(); }
  BookController& controller() { return tables->gm.read(bookProvider(id()).notifier()); }
  const protocol::EncounterDto* encounter() {
    const std::optional<tabletop::SceneModel>& scene = gm().game().scene().value();
    return scene ? gm().session().state().value().encounterOn(scene->id()) : nullptr;
  }
  BookTab* tab() const { return bookTabOf(*tables->gmTable); }
  const Book* book() const { return heldBook(tables->gm, id()); }
  template <class T = QWidget>
  std::vector<T*> shownInTab(const QString& prefix) const {
    std::vector<T*> shown;
    if (!tab() || !tab()->isVisible()) return shown;
    for (T* found : tab()->findChildren<T*>()) {
      if (found->objectName().startsWith(prefix) && found->isVisibleTo(tab())) shown.push_back(found);
    }
    return shown;
  }
  platform::GameWidget* view() { return gm().findChild<platform::GameWidget*>(); }
  void clickMap(tabletop::WorldPoint at, Qt::MouseButton button = Qt::LeftButton) {
    platform::GameWidget* map = view();
    if (!map) return;
    const tabletop::ScreenPoint screen = gm().game().tabletopCamera().state().worldToScreen(at);
    QTest::mouseClick(map, button, Qt::NoModifier, QPointF(screen.x(), screen.y()).toPoint());
  }
  void hover(tabletop::WorldPoint at) {
    platform::GameWidget* map = view();
    if (!map) return;
    const tabletop::ScreenPoint screen = gm().game().tabletopCamera().state().worldToScreen(at);
    QTest::mouseMove(map, QPointF(screen.x(), screen.y()).toPoint());
  }
  std::optional<tabletop::Wall> door() {
    const std::optional<tabletop::SceneModel>& scene = gm().game().scene().value();
    if (!scene) return std::nullopt;
    for (const tabletop::Wall& wall : *scene->walls()) {
      if (wall.id() == "door-1") return wall;
    }
    return std::nullopt;
  }
  std::optional<BookNode> shownSection() {
    const Book* now = book();
    return now ? gm().book().bookTab().current(*now) : std::nullopt;
  }
  void press(QWidget* widget) {
    if (widget && widget->isVisible()) QTest::mouseClick(widget, Qt::LeftButton);
  }

  ~BookTabWalk() { *alive = false; }

  ChatLogList* chatList() const {
    QWidget* panel = tables->gmTable->sidebar().panelOf(QStringLiteral("Chat"));
    return panel ? panel->findChild<ChatLogList*>() : nullptr;
  }
  // What of the chat's blocks shows now, of one kind.
  template <class T = QWidget>
  std::vector<T*> shownInChat() const {
    std::vector<T*> shown;
    ChatLogList* list = chatList();
    if (!list || !list->isVisible()) return shown;
    for (T* found : list->findChildren<T*>()) {
      if (found->isVisible() && found->objectName() != QStringLiteral("chat-log-scroll")) shown.push_back(found);
    }
    return shown;
  }

  // One press of the walk; the name it is logged under.
  std::string step(QRandomGenerator& random);
  // A press, hover or scroll in the GM's chat, or something that adds to it.
  std::string chatStep(QRandomGenerator& random);
  // The next press on the path from where the table stands: "Show me" of the pin step, the click on
  // the map, "Reveal now", a read-aloud's eye.
  std::string pathStep(QRandomGenerator& random);
  // With a server of its own: the server killed or stopped, or brought back.
  std::string serverStep(QRandomGenerator& random);
  // The server answering again, for the walk's end.
  void serverBack() {
    if (serverDown == Down::killed) EXPECT_TRUE(own->start()) << "the server came back on its address";
    if (serverDown == Down::stopped) own->pause(false);
    serverDown = Down::no;
  }

  std::unique_ptr<ServerProcess> own;
  enum class Down { no, killed, stopped } serverDown = Down::no;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::vector<platform::Subscription> holding;
  std::string tokenId;
  QPointer<BrindleToast> lastToast;
  bool withChat = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::string BookTabWalk::pathStep(QRandomGenerator& random) {
  TabletopGame& game = gm().game();
  // The chat walk leaves the chat open for what is not pressed in the Book tab.
  if (!withChat) gm().showTab(QStringLiteral("Book"), true);
  // The pin-placed toast's "Reveal now", while it stands.
  if (BrindleToast* toast = BrindleToast::current(tables->gmTable);
      toast && toast->objectName() == QStringLiteral("pin-placed") && toast->actionButton()) {
    QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
    return "path: reveal now";
  }
  // An armed pin: the click on the map.
  if (game.pins().armed.value()) {
    clickMap(tabletop::WorldPoint(200 + random.bounded(1800), 200 + random.bounded(1800)));
    return "path: click the map";
  }
  gm().showTab(QStringLiteral("Book"), true);
  // A read-aloud in the shown section: its eye; else one written.
  if (const std::optional<BookNode> section = shownSection(); section && !section->isChapter() && random.bounded(3) != 0) {
    const std::vector<RevealEye*> eyes = shownInTab<RevealEye>(QStringLiteral("book-reveal-"));
    if (!eyes.empty()) {
      press(eyes[random.bounded(static_cast<int>(eyes.size()))]);
      if (withChat && random.bounded(2) == 0) {
        gm().showTab(QStringLiteral("Chat"), true);
        return "path: eye, then the chat";
      }
      return "path: eye";
    }
    platform::detach(controller().addBlock(section->id(), BlockType::readAloud, base::Json{{"markdown", "A cold draught."}}),
                     "Writing a read-aloud", {});
    return "path: write a read-aloud";
  }
  // The pin step's "Show me".
  const std::vector<BrindleButton*> showMe = shownInTab<BrindleButton>(QStringLiteral("run-guide-show-me-2"));
  if (showMe.empty()) {
    if (RunGuideController* guide = gm().book().runGuide(); guide && guide->openStep() != RunStep::pin) guide->open(RunStep::pin);
    return "path: open the pin step";
  }
  press(showMe.front());
  return "path: show me";
}

std::string BookTabWalk::serverStep(QRandomGenerator& random) {
  if (serverDown != Down::no) {
    const bool killed = serverDown == Down::killed;
    serverBack();
    return killed ? "server started again" : "server goes on";
  }
  if (random.bounded(2) == 0) {
    own->kill();
    serverDown = Down::killed;
    return "server killed";
  }
  own->pause(true);
  serverDown = Down::stopped;
  return "server stopped";
}

std::string BookTabWalk::step(QRandomGenerator& random) {
  TabletopGame& game = gm().game();
  if (own && random.bounded(serverDown == Down::no ? 10 : 4) == 0) return serverStep(random);
  // Half the presses follow the path, the others get in its way.
  if (random.bounded(2) == 0) return pathStep(random);
  if (withChat && random.bounded(2) == 0) return chatStep(random);
  const int choice = random.bounded(29);
  switch (choice) {
    case 0:
    case 1: {  // a step's row of the guide: the pin step mostly
      const int number = random.bounded(4) == 0 ? 1 + random.bounded(4) : 2;
      const std::vector<QWidget*> rows = shownInTab(QStringLiteral("run-guide-step-%1").arg(number));
      if (rows.empty()) return "guide row (none)";
      press(rows.front());
      return "guide row " + std::to_string(number);
    }
    case 2:
    case 3: {  // a "Show me"
      const std::vector<BrindleButton*> buttons = shownInTab<BrindleButton>(QStringLiteral("run-guide-show-me-"));
      if (buttons.empty()) {
        if (RunGuideController* guide = gm().book().runGuide()) guide->open(RunStep::pin);
        return "show me (opened the pin step)";
      }
      // The pin step's mostly, when it shows.
      BrindleButton* button = buttons[random.bounded(static_cast<int>(buttons.size()))];
      for (BrindleButton* each : buttons) {
        if (each->objectName().endsWith(QStringLiteral("-2")) && random.bounded(4) != 0) button = each;
      }
      const std::string name = button->objectName().toStdString();
      press(button);
      return name;
    }
    case 4:
    case 5: {  // a click on the ground, on the pin, on the door or on the token
      const int target = random.bounded(4);
      if (target == 1 && !game.pins().pins.value().empty()) {
        clickMap(game.pins().pins.value().front().position());
        return "click the pin";
      }
      if (target == 2) {
        clickMap(doorMiddle);
        return "click the door";
      }
      if (target == 3) {
        clickMap(tabletop::WorldPoint(700, 700));
        return "click the token";
      }
      clickMap(tabletop::WorldPoint(100 + random.bounded(2000), 100 + random.bounded(2000)));
      return "click the ground";
    }
    case 6:
    case 7: {  // the action of the toast on screen, or of one that is leaving
      BrindleToast* shown = BrindleToast::current(tables->gmTable);
      BrindleToast* toast = shown && random.bounded(3) != 0 ? shown : lastToast.data();
      if (!toast || !toast->actionButton()) return "toast action (none)";
      const std::string name = toast->objectName().toStdString();
      QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
      return "toast action of " + name;
    }
    case 8: {  // the toast closed, or its time run out
      BrindleToast* toast = BrindleToast::current(tables->gmTable);
      if (!toast) return "toast close (none)";
      if (random.bounded(2) == 0) {
        toast->dismiss();
        return "toast close";
      }
      if (auto* timer = toast->findChild<QTimer*>()) timer->start(random.bounded(50));
      return "toast expires";
    }
    case 9:
    case 10: {  // an eye of the shown section
      const std::vector<RevealEye*> eyes = shownInTab<RevealEye>(QStringLiteral("book-reveal-"));
      if (eyes.empty()) return "eye (none)";
      press(eyes[random.bounded(static_cast<int>(eyes.size()))]);
      return "eye";
    }
    case 11:
      if (view()) QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
      return "ctrl+z";
    case 12:
      if (view()) QTest::keyClick(view(), Qt::Key_Y, Qt::ControlModifier);
      return "ctrl+y";
    case 13:
      if (QWidget* target = random.bounded(2) == 0 ? static_cast<QWidget*>(view()) : tab()) {
        QTest::keyClick(target, Qt::Key_Escape);
      }
      return "escape";
    case 14: {  // another sidebar tab, or back to the book
      static const QStringList labels{QStringLiteral("Chat"), QStringLiteral("Journal"), QStringLiteral("Party"),
                                      QStringLiteral("Library")};
      if (random.bounded(2) == 0) {
        gm().showTab(QStringLiteral("Book"), true);
        return "book tab";
      }
      const QString label = labels[random.bounded(static_cast<int>(labels.size()))];
      gm().showTab(label, true);
      return "tab " + label.toStdString();
    }
    case 15:  // the door chosen or let go
      if (random.bounded(2) == 0) {
        game.selectedDoorId.set(std::string("door-1"));
        return "choose the door";
      }
      game.selectedDoorId.set(std::nullopt);
      return "let go of the door";
    case 16: {  // the door opened or closed
      const std::optional<tabletop::Wall> wall = door();
      if (!wall) return "door (gone)";
      game.setDoor(*wall, wall->doorState() == tabletop::DoorState::open ? tabletop::DoorState::closed
                                                                         : tabletop::DoorState::open);
      return "open or close the door";
    }
    case 17:
      if (const protocol::EncounterDto* fight = encounter()) {
        gm().initiative().nextTurn(*fight);
        return "next turn";
      }
      return "next turn (no fight)";
    case 18:
      gm().initiative().toggleInitiative();
      return "toggle the order";
    case 19: {  // a read-aloud written into the shown section while the presses go on
      const std::optional<BookNode> section = shownSection();
      if (!section || section->isChapter()) return "write (no section)";
      platform::detach(controller().addBlock(section->id(), BlockType::readAloud, base::Json{{"markdown", "A cold draught."}}),
                       "Writing a read-aloud", {});
      return "write a read-aloud";
    }
    case 20: {  // the shown section deleted
      if (random.bounded(3) != 0) return "delete section (skipped)";
      const std::optional<BookNode> section = shownSection();
      if (!section || section->isChapter()) return "delete section (none)";
      platform::detach(controller().deleteNode(*section), "Deleting a section", {});
      return "delete the section";
    }
    case 21: {  // its pin removed, through the pin's menu action
      if (game.pins().pins.value().empty()) return "remove pin (none)";
      platform::detach(gm().book().pinAction(game.pins().pins.value().front(), PinAction::remove), "Removing a pin", {});
      return "remove the pin";
    }
    case 22: {  // the pin's menu: reveal or hide
      if (game.pins().pins.value().empty()) return "pin reveal (none)";
      platform::detach(gm().book().pinAction(game.pins().pins.value().front(), PinAction::reveal), "Revealing a pin", {});
      return "pin menu reveal";
    }
    case 23:  // the pointer over the map
      hover(tabletop::WorldPoint(random.bounded(2560), random.bounded(2560)));
      return "hover";
    case 24:  // the token chosen or let go
      if (random.bounded(2) == 0) {
        game.toolContext().selection.set(tabletop::Selection::only(tokenId));
        return "select the token";
      }
      game.toolContext().selection.set(tabletop::Selection::empty);
      return "clear the selection";
    case 25: {  // the place-pin or cancel button of the pin line
      std::vector<BrindleButton*> buttons = shownInTab<BrindleButton>(QStringLiteral("book-place-pin-"));
      for (BrindleButton* cancel : shownInTab<BrindleButton>(QStringLiteral("book-pin-cancel"))) buttons.push_back(cancel);
      if (buttons.empty()) return "pin line (none)";
      BrindleButton* button = buttons[random.bounded(static_cast<int>(buttons.size()))];
      const std::string name = button->objectName().toStdString();
      press(button);
      return name;
    }
    case 26: {  // a page over the table (the book editor): typed into, or left
      PageStack* stack = PageStack::of(&gm());
      if (!stack || stack->current() == Route::of(&gm())) return "page over the table (none)";
      if (QWidget* focused = QApplication::focusWidget(); focused && random.bounded(2) == 0) {
        QTest::keyClicks(focused, QStringLiteral("The door creaks."));
        return "type into the page";
      }
      stack->pop();
      return "leave the page";
    }
    case 27: {  // the pointer comes to rest on the toast, or leaves it
      BrindleToast* toast = BrindleToast::current(tables->gmTable);
      if (!toast) return "toast hover (none)";
      if (random.bounded(2) == 0) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(toast, &enter);
        return "rest on the toast";
      }
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(toast, &leave);
      return "leave the toast";
    }
    default:  // the events caught up with
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return "deferred deletes";
  }
}

std::string BookTabWalk::chatStep(QRandomGenerator& random) {
  ChatLogList* list = chatList();
  if (!list) return "chat (none)";
  // The chat comes forward first, mostly, for what is pressed in it.
  if (!list->isVisible() && random.bounded(4) != 0) {
    gm().showTab(QStringLiteral("Chat"), true);
    letRun(random.bounded(60));
  }
  switch (random.bounded(10)) {
    case 9:  // the GM's connection lost: the session comes back and the chat loads its page again
      if (own) return "chat connection kept (the server steps lose it)";
      local.dropTablesOf(QStringLiteral("dev-game-master"));
      return "chat connection dropped";
    case 0:
    case 1: {  // a press in a card: a book card opens the Journal, a fold, a damage button
      const std::vector<BrindlePress*> presses = shownInChat<BrindlePress>();
      if (presses.empty()) return "chat press (none)";
      BrindlePress* target = presses[random.bounded(static_cast<int>(presses.size()))];
      const std::string name = target->objectName().toStdString();
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                        QPoint(random.bounded(std::max(1, target->width())), random.bounded(std::max(1, target->height()))));
      return "chat press " + name;
    }
    case 2: {  // the pointer over a card, or moved off the chat
      const std::vector<QWidget*> shown = shownInChat();
      if (shown.empty()) return "chat hover (none)";
      QWidget* target = shown[random.bounded(static_cast<int>(shown.size()))];
      QTest::mouseMove(target, QPoint(random.bounded(std::max(1, target->width())), random.bounded(std::max(1, target->height()))));
      return "chat hover";
    }
    case 3: {  // the wheel over a card, which the list takes
      const std::vector<QWidget*> shown = shownInChat();
      if (shown.empty()) return "chat wheel (none)";
      QWidget* target = shown[random.bounded(static_cast<int>(shown.size()))];
      const QPointF at(random.bounded(std::max(1, target->width())), random.bounded(std::max(1, target->height())));
      const int notches = random.bounded(2) == 0 ? 1 + random.bounded(8) : -1 - random.bounded(8);
      QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(target, &wheel);
      return "chat wheel";
    }
    case 4: {  // the scroll bar dragged somewhere, or back to the newest
      QScrollBar* bar = list->findChild<QScrollBar*>(QStringLiteral("chat-log-scroll"));
      if (random.bounded(3) == 0 || !bar) {
        list->scrollToNewest();
        return "chat to the newest";
      }
      bar->setValue(bar->minimum() + random.bounded(bar->maximum() - bar->minimum() + 1));
      return "chat scroll bar";
    }
    case 5:  // the Chat tab opened, or the book again
      gm().showTab(random.bounded(3) == 0 ? QStringLiteral("Book") : QStringLiteral("Chat"), true);
      return "chat tab";
    case 6:
      platform::detach(rollAnAttack(&tables->gm, id(), alive), "Rolling an attack", {});
      return "chat roll an attack";
    case 7: {  // a run of messages, some long enough to wrap
      const int count = 1 + random.bounded(12);
      for (int i = 0; i < count; ++i) {
        const QString body = random.bounded(3) == 0
                                 ? QStringLiteral("The torches gutter as the wind finds the door, and something moves in the dark.")
                                 : QStringLiteral("Hold.");
        platform::detach(sayInChat(&tables->gm, id(), body), "Saying something", {});
      }
      return "chat say " + std::to_string(count);
    }
    default: {  // a long text or a sidebar written into the shown section, for a folded card once revealed
      const std::optional<BookNode> section = shownSection();
      if (!section || section->isChapter()) return "chat long block (no section)";
      QString markdown;
      for (int i = 0; i < 12; ++i) markdown += QStringLiteral("The walls weep with cold water, line %1.\n\n").arg(i + 1);
      const bool sidebar = random.bounded(2) == 0;
      base::Json body{{"markdown", markdown.toStdString()}};
      if (sidebar) body["title"] = "Old stones";
      platform::detach(controller().addBlock(section->id(), sidebar ? BlockType::sidebar : BlockType::text, body),
                       "Writing a long block", {});
      return sidebar ? "chat long sidebar written" : "chat long text written";
    }
  }
}

// Walks the seeds of BOOK_WALK_SEEDS (one by default) with or without the chat in play.
void walkTheSeeds(bool withChat) {
  const auto [first, last] = walkSeeds();
  for (quint32 seed = first; seed < last; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> done;
    {
      BookTabWalk walk(withChat);
      ASSERT_NO_FATAL_FAILURE(walk.setUp());
      QRandomGenerator random(seed);
      const int steps = 20 + random.bounded(21);
      for (int i = 0; i < steps; ++i) {
        if (BrindleToast* shown = BrindleToast::current(walk.tables->gmTable)) {
          if (shown->actionButton()) walk.lastToast = shown;
        }
        done.push_back(walk.step(random));
        if (qEnvironmentVariableIsSet("BOOK_WALK_LOG")) qInfo("seed %u step %d: %s", seed, i, done.back().c_str());
        letRun(random.bounded(4) == 0 ? 0 : random.bounded(300));
        ASSERT_TRUE(walk.tables->gmTable) << "after " << done.back();
      }
      // What the walk started finishes, and the table still answers: the Book tab shows the book again.
      if (walk.own) walk.serverBack();
      letRun(500);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(walk.tables->gmTable);
      walk.gm().showTab(QStringLiteral("Book"), true);
      EXPECT_TRUE(waitUntil([&] { return walk.tab() && walk.tab()->isVisible(); }, stepBound));
      EXPECT_TRUE(walk.book() != nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(BookTabRandomWalk, SeededWalksOfThePinPathMidFightLeaveTheTableStanding) { walkTheSeeds(false); }

TEST(BookTabRandomWalk, SeededWalksWithTheChatInPlayDuringRevealsLeaveTheTableStanding) { walkTheSeeds(true); }

}  // namespace
}  // namespace app
