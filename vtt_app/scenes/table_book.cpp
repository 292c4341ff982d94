// The live table's side of the adventure book (TableBook), and the names and colours of other users at the
// table (SceneTableScreen).
#include "vtt_app/scenes/table_book.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/book/reader/book_place.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/handouts/handout_shower.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_commands.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/pin_overlay.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {

namespace {

// The full book's reading place at the table: the Book tab's section. A page turn in the reader moves the
// tab there and stores the campaign's reading place; the table never reads that stored place back.
class TabPlace final : public BookPlace {
 public:
  // The tab is held by reference, so it has to outlive this place. The book is asked for through a
  // function at the moment of need, because a reload can replace it between two page turns.
  TabPlace(BookTabController& tab, std::function<const Book*()> book, std::function<void(std::optional<QString>)> store)
      : _tab(tab), _book(std::move(book)), _store(std::move(store)) {}

  // With a book loaded the tab works out its current section in that book, which may be none.
  // Without one there is nothing to check against, so the id the tab last showed is given as it
  // stands.
  std::optional<QString> nodeId() const override {
    if (const Book* book = _book()) {
      const std::optional<BookNode> current = _tab.current(*book);
      return current ? std::optional<QString>(current->id()) : std::nullopt;
    }
    return _tab.shown();
  }

  // The stored place takes an empty id as well, but the tab moves just for a real one: moving to
  // none stores none and leaves the tab on its section.
  void move(std::optional<QString> nodeId) override {
    _store(nodeId);
    if (nodeId) _tab.show(*nodeId);
  }

  platform::Subscription listen(std::function<void()> onChange) const override { return _tab.listen(std::move(onChange)); }

 private:
  BookTabController& _tab;
  std::function<const Book*()> _book;
  std::function<void(std::optional<QString>)> _store;
};

// A section without an area key gives an empty string, so the arming calls can pass a plain string
// on.
QString areaKeyOf(const BookNode& node) { return node.areaKey().value_or(QString()); }

}  // namespace

// The player's pins for one scene, built from the revealed data alone, without the book. Being in
// that data is what makes a pin revealed, hence the fixed true at the end. The map pin carries the
// revealed pin's own id, unlike the GM's pins, which carry the section's.
std::vector<tabletop::MapPin> revealedPinsOn(const table_state::RevealedBook& book, std::string_view sceneId) {
  std::vector<tabletop::MapPin> pins;
  for (const auto& [id, pin] : book.pins()) {
    if (pin.sceneId() != sceneId) continue;
    // Named as the GM's table names it when the section has no title.
    pins.emplace_back(pin.id(), tabletop::WorldPoint(pin.x(), pin.y()), pin.areaKey(),
                      pin.title().empty() ? std::string("Untitled section") : pin.title(), true);
  }
  return pins;
}

// The GM's pins for one scene, hidden ones included, with a flag for whether the players see them.
// Two ids are in play: the map pin takes the section's id, which placePin, pinAction and
// openInBook look up in the book, while the reveal check takes the book pin's own id. Mixing them
// up would make those lookups miss.
std::vector<tabletop::MapPin> bookPinsOn(const Book& book, const table_state::RevealedBook& revealed,
                                         const QString& sceneId) {
  std::vector<tabletop::MapPin> pins;
  for (const AreaPin& pin : book.pins()) {
    if (pin.sceneId() != sceneId) continue;
    const std::optional<BookNode> section = book.node(pin.nodeId());
    // A pin whose section is no longer in the book is still drawn, under the same name as a
    // section with an empty title.
    const QString title = section && !section->title().isEmpty() ? section->title() : QStringLiteral("Untitled section");
    pins.emplace_back(pin.nodeId().toStdString(), tabletop::WorldPoint(pin.x(), pin.y()), pin.areaKey().toStdString(),
                      title.toStdString(), revealed.isRevealed(pin.id().toStdString()));
  }
  return pins;
}

// The alive flag is the table's own, shared by pointer. Callbacks and coroutines copy that
// pointer, so they can still read the flag once this object is gone.
TableBook::TableBook(SceneTableScreen& table)
    : _table(table),
      _alive(table._alive),
      _bookTab(std::make_unique<BookTabController>()),
      _journal(std::make_shared<JournalController>()) {}

TableBook::~TableBook() { dispose(); }

// Joins the session, the revealed state, the scene store, the sidebar and, for the GM, the book to
// the pins and the Journal. The listeners are in place before the closing calls bring in the
// present state. It needs the game, session and store to exist; what it hooks up here, dispose()
// takes down.
void TableBook::install() {
  SceneTableScreen& table = _table;
  TabletopGame& game = *table._game;
  const QString campaignId = table._campaign.id();
  game.activity().nameOf = [&table](const std::string& userId) { return table.nameOf(userId); };
  game.activity().colourOf = [&table](const std::string& userId) { return table.colorOf(userId); };
  // A session change is copied into _revealed and _shownHandouts by revealsChanged(), and the
  // listeners below react to those copies.
  _subscriptions.push_back(
      table._session->state().listen([this](const table_state::CampaignState&) { revealsChanged(); }));
  _subscriptions.push_back(table._revealed->listen([this](const table_state::RevealedBook&) {
    showPins();
    journalChanged();
  }));
  _subscriptions.push_back(table._shownHandouts->listen([this](const table_state::ShownHandouts&) { journalChanged(); }));
  // The pins follow the scene on show, not every change within it.
  _subscriptions.push_back(table._store->listen([this](const std::optional<tabletop::SceneModel>& now) {
    // _pinsScene holds the id showPins() last worked with, so an edit that keeps the scene's id
    // compares equal and the pins aren't built again.
    const std::optional<QString> id = now ? std::optional<QString>(QString::fromStdString(now->id())) : std::nullopt;
    if (id != _pinsScene->value()) showPins();
  }));
  // The sidebar opening (a whisper, a tab key) takes the full book away.
  _subscriptions.push_back(table.sidebarController().listen([this] {
    if (_bookFull && _table.sidebarController().open()) closeBookFull();
  }));
  if (table.isGm()) {
    _subscriptions.push_back(table._container.listen(
        bookProvider(campaignId),
        [this](const platform::AsyncValue<Book>&) {
          showPins();
          journalChanged();
        },
        platform::ListenOptions{.fireImmediately = true}));
    // The reader's preferences decide whether the Book tab opens the full book.
    _subscriptions.push_back(
        table._container.listen(bookReaderPrefsProvider, [](const platform::AsyncValue<BookReaderPrefs>&) {}));
    // A player gets none of these hooks, since placing, moving and opening pins all work on the
    // GM's book.
    TablePins& pins = game.pins();
    // Placing and moving share placePin(). The last argument asks for the toast, which a move does
    // without.
    pins.onPlace = [this](const std::string& id, tabletop::WorldPoint at) {
      platform::detach(placePin(id, at, true), "Placing a pin", {});
    };
    pins.onMove = [this](const std::string& id, tabletop::WorldPoint at) {
      platform::detach(placePin(id, at, false), "Moving a pin", {});
    };
    pins.onOpen = [this](const std::string& id) { openInBook(QString::fromStdString(id)); };
    // The connection's context is the table, not this object, while the slot captures this. Qt
    // would keep it for as long as the table lives, so it is stored for dispose() to cut.
    _connections.push_back(QObject::connect(table._session.get(), &CampaignSession::bookChanges, &table,
                                            [this](const QString& userId) { bookChangedBy(userId); }));
  }
  // Brings in a session state that was loaded before the listeners were there, then draws the pins
  // even if nothing in it had changed.
  revealsChanged();
  showPins();
}

// The listeners go first, so that nothing taken down below can call back into a half-disposed
// object.
void TableBook::dispose() {
  _subscriptions.clear();
  for (const QMetaObject::Connection& connection : _connections) QObject::disconnect(connection);
  _connections.clear();
  // The layer's keys listen to the game's pins: it goes while the game is still there.
  delete _bookLayer;
  // Deleting the layer deleted the reader too, as its child widget. Both pointers are cleared so
  // that neither is used or deleted again.
  _bookLayer = nullptr;
  _fullBook = nullptr;
  _bookPlace.reset();
  if (_runGuide) _runGuide->dispose();
  if (_journal) _journal->dispose();
  // The hooks below live in the game, so there are none to clear once it has gone.
  if (!_table._game) return;
  TabletopGame& game = *_table._game;
  // These functions captured the table or this object, and the game could call them after either
  // has gone if they stayed set.
  game.activity().nameOf = nullptr;
  game.activity().colourOf = nullptr;
  game.pins().onPlace = nullptr;
  game.pins().onMove = nullptr;
  game.pins().onOpen = nullptr;
  if (_pinOverlay) {
    _pinOverlay->dispose();
    delete _pinOverlay;
    _pinOverlay = nullptr;
  }
}

// The returned pointer points at the Journal's flag but shares ownership of the whole controller,
// so a view that holds the flag keeps the controller alive with it.
std::shared_ptr<const platform::ObservableValue<bool>> TableBook::journalAttention() const {
  return std::shared_ptr<const platform::ObservableValue<bool>>(_journal, &_journal->hasNew());
}

std::shared_ptr<const platform::ObservableValue<table_state::RevealedBook>> TableBook::revealedState() const {
  return _table._revealed;
}

std::shared_ptr<const platform::ObservableValue<table_state::ShownHandouts>> TableBook::shownHandoutsState() const {
  return _table._shownHandouts;
}

// The container is captured by reference, so the alive flag has to be read before it is touched.
std::function<void(const protocol::ChatMessage&)> TableBook::chatPoster() const {
  // A post that comes back with a reveal or a show joins the chat log, as the chat's own posts do.
  return [alive = _alive, &container = _table._container, id = _table._campaign.id()](const protocol::ChatMessage& message) {
    if (*alive) container.read(chatLogProvider(id).notifier()).add(protocol::ChatFeedEntry(message));
  };
}

std::function<void(const QString&, bool)> TableBook::shownMarker() const {
  // Outcomes may come after the table has gone: the marker holds no reference to it.
  return [alive = _alive, &container = _table._container, id = _table._campaign.id()](const QString& handoutId,
                                                                                      bool shown) {
    if (*alive) container.read(handoutsProvider(id).notifier()).markShown(handoutId, shown);
  };
}

// Made on first use and kept, so later calls give the same object. The two showers below work the
// same way.
BookRevealer& TableBook::revealer() {
  if (!_revealer) _revealer = std::make_unique<BookRevealer>(_table._session, chatPoster());
  return *_revealer;
}

TableShower& TableBook::tableShower() {
  if (!_tableShower) {
    // This shower's callback takes just a handout id, so it can mark a handout as shown but not as
    // taken back. The handout shower gets the full marker, with both outcomes.
    _tableShower = std::make_unique<TableShower>(
        _table._session, chatPoster(), [mark = shownMarker()](const QString& handoutId) { mark(handoutId, true); });
  }
  return *_tableShower;
}

HandoutShower& TableBook::handoutShower() {
  if (!_handoutShower) {
    _handoutShower = std::make_unique<HandoutShower>(_table._session, chatPoster(), shownMarker());
  }
  return *_handoutShower;
}

// The place refers to _bookTab and captures this object, which is why dispose() drops it.
BookPlace& TableBook::bookPlace() {
  if (!_bookPlace) {
    _bookPlace = std::make_unique<TabPlace>(
        *_bookTab, [this] { return loadedBook(); },
        [this](std::optional<QString> nodeId) {
          // Storing runs detached, so a page turn doesn't wait for it.
          platform::detach(
              _table._container.read(bookReaderPrefsProvider.notifier()).setPlace(_table._campaign.id(), std::move(nodeId)),
              "Keeping the reading place", {});
        });
  }
  return *_bookPlace;
}

// Null for a player, so callers have to check. For the GM it is made on the first call and kept.
RunGuideController* TableBook::runGuide() {
  if (!_runGuide && _table.isGm()) {
    _runGuide = std::make_unique<RunGuideController>(_table._campaign.id(), _table._container.read(runGuideStoreProvider));
  }
  return _runGuide.get();
}

RunGuideActions TableBook::runGuideActions() {
  // The actions hold a guarded pointer that turns null when the table widget is destroyed, so one
  // pressed late does nothing.
  const QPointer<SceneTableScreen> table = &_table;
  return {.write =
              [table] {
                if (table) platform::detach(table->book().editFromBook(std::nullopt), "Opening the book editor", {});
              },
          .pin =
              [table] {
                if (table) platform::detach(table->book().showMePin(), "Showing where a pin goes", {});
              },
          .reveal =
              [table] {
                if (table) table->book().showMeReveal();
              },
          .see =
              [table] {
                if (table) table->showTab(QStringLiteral("Scene"), true);
              }};
}

// The same actions serve the Book tab and the full book; closing tells them apart. Those that lead
// to the map or away from the page go through ready, while revealing a block and disarming a pin
// leave the full book open.
BookTabActions TableBook::bookActions(bool closing) {
  const QPointer<SceneTableScreen> table = &_table;
  // An action that leads to the map closes the full book first.
  const auto ready = [table, closing] {
    if (table && closing) table->book().closeBookFull();
    return !table.isNull();
  };
  // The showers and the armed pin are handed over as plain pointers into this object and the game,
  // so the actions must not be used after either has gone. The shared states carry their own
  // ownership.
  return {
      .tableShower = &tableShower(),
      .shownHandouts = _table._shownHandouts,
      .handoutShower = &handoutShower(),
      .revealed = _table._revealed,
      .reveal =
          [table](const Book& book, const auto& block, bool reveal) {
            if (table) platform::detach(table->book().revealer().block(table, book, block, reveal), "Revealing a block", {});
          },
      .armedPin = &_table._game->pins().armed,
      .sceneId = _pinsScene,
      .armPin =
          [table, ready](const BookNode& node) {
            if (ready()) table->game().armPin(node.id().toStdString(), areaKeyOf(node).toStdString());
          },
      .disarmPin =
          [table] {
            if (table) table->game().pins().disarm();
          },
      .lookAtPin =
          [table, ready](const AreaPin& pin) {
            if (ready()) table->game().lookAt(tabletop::WorldPoint(pin.x(), pin.y()));
          },
      .showStatBlock =
          [table, ready](const rules::ContentEntry& entry) {
            if (ready()) table->characters().showBookCreature(entry.id());
          },
      .placeCreature =
          [table, ready](const rules::ContentEntry& entry) {
            // A creature chosen in the book has no drop point of its own, so it is placed at the
            // centre of the camera's view.
            if (ready()) table->drops().monster(entry).place(table->game().tabletopCamera().viewCentre());
          },
      .openScene =
          [table, ready](const SceneInfo& scene) {
            if (ready()) platform::detach(table->switchTo(scene), "Switching the scene", {});
          },
  };
}

void TableBook::mountPinOverlay(QWidget& tableView) {
  // A player's pins have only their tooltip: the menu is the GM's.
  PinOverlay::OnAction action;
  if (_table.isGm()) {
    action = [this](const tabletop::MapPin& pin, PinAction chosen) {
      platform::detach(pinAction(pin, chosen), "Acting on a pin", {});
    };
  } else {
    action = [](const tabletop::MapPin&, PinAction) {};
  }
  _pinOverlay = new PinOverlay(_table._game->pins(), _table._game->tabletopCamera(), std::move(action), &tableView);
}

// The book and its views.

const Book* TableBook::loadedBook() const {
  // Null for a player and while no book has loaded. The pointer leads into the value the container
  // holds, so don't keep it across a co_await: copy what is needed first or ask again, as
  // showMePin() does.
  if (!_table.isGm()) return nullptr;
  const platform::AsyncValue<Book>& book = _table._container.read(bookProvider(_table._campaign.id()));
  return book.value() ? &*book.value() : nullptr;
}

BookController& TableBook::bookController() const {
  return _table._container.read(bookProvider(_table._campaign.id()).notifier());
}

void TableBook::bookChangedBy(const QString& userId) {
  // The GM's own edits are in the book already; another GM's bring the handouts, the roll tables and the
  // book again.
  if (!*_alive || (_table._userId && userId.toStdString() == *_table._userId)) return;
  // If the own user id isn't known, every change counts as another's and reloads: an extra reload
  // does less harm than a stale book.
  _table._container.invalidate(handoutsProvider(_table._campaign.id()));
  _table._container.invalidate(rollTablesProvider(_table._campaign.id()));
  // The controller is passed as an argument, not captured. A coroutine keeps its parameters in its
  // frame, but captures belong to the lambda object, which is destroyed at the end of this
  // statement, possibly while the reload is still waiting.
  platform::detach(
      [](BookController& controller) -> QCoro::Task<> {
        try {
          co_await controller.reload();
        } catch (...) {
          // A failed reload keeps the book as it was.
        }
      }(bookController()),
      "Reloading the book", {});
}

BookView TableBook::bookView() const {
  // Until the preferences have loaded, the side panel is the answer, and so readsFull() is false.
  const platform::AsyncValue<BookReaderPrefs>& prefs = _table._container.read(bookReaderPrefsProvider);
  return prefs.value() ? prefs.value()->view() : BookView::panel;
}

bool TableBook::readsFull() const { return _table.isGm() && bookView() == BookView::book; }

void TableBook::showBookAs(BookView view) {
  if (!*_alive) return;
  // The choice is stored detached and the view changes at once, without waiting to learn whether
  // storing worked.
  platform::detach(_table._container.read(bookReaderPrefsProvider.notifier()).setView(view), "Keeping the book's view", {});
  if (view == BookView::book) {
    openBookFull();
    return;
  }
  closeBookFull();
  _table.showTab(QStringLiteral("Book"), true);
}

void TableBook::openInBook(const QString& nodeId) {
  if (!*_alive) return;
  // The tab moves before either view opens. The full book reads its place from the same tab, so
  // both open at this section.
  _bookTab->show(nodeId);
  if (readsFull()) {
    openBookFull();
  } else {
    _table.showTab(QStringLiteral("Book"), true);
  }
}

QCoro::Task<> TableBook::editFromBook(std::optional<QString> nodeId) {
  // The function is copied, not referenced, so that it stays valid while its own coroutine is
  // awaited below.
  const auto open = _table._container.read(tableBookViewsProvider).editor;
  if (!open || !*_alive) co_return;
  // The editor can stay open longer than the table. The local copy of the flag is what may be read
  // after the await; members may be touched just when it is still true.
  const std::shared_ptr<bool> alive = _alive;
  const std::optional<QString> selected = co_await open(_table, nodeId.value_or(QString()));
  if (selected && *alive) _bookTab->show(*selected);
}

void TableBook::stepBook(int delta) {
  // Stepping works while the Book tab is the chosen one; otherwise the call does nothing.
  if (!*_alive || _table._tab != QStringLiteral("Book")) return;
  if (const Book* book = loadedBook()) _bookTab->step(*book, delta);
}

void TableBook::openBookFull() {
  if (!*_alive || !_table.isGm()) return;
  // The sidebar hides before the book opens, because the sidebar listener closes a full book
  // whenever it finds the sidebar open.
  _table.sidebarController().hide();
  setBookFull(true);
}

void TableBook::closeBookFull() {
  // Callers use this without knowing whether the book is open, so a closed one must not set off
  // another refresh of the table.
  if (_bookFull) setBookFull(false);
}

void TableBook::setBookFull(bool full) {
  // The flag is set first: placeFullBook() reads it to choose between building and removing the
  // reader.
  _bookFull = full;
  if (_table._sidebar) _table._sidebar->setOverBook(full ? std::optional<QString>(QStringLiteral("Book")) : std::nullopt);
  placeFullBook();
  _table.refreshBody();
}

void TableBook::pressedOverBook(const std::optional<QString>& label) {
  // The book closes whatever was pressed. Pressing "Book", or nothing with a label, ends there;
  // "Journal", say, goes on to open that tab.
  closeBookFull();
  if (label && *label != QStringLiteral("Book")) _table.showTab(*label, true);
}

void TableBook::placeFullBook() {
  // Safe to repeat, and resizeEvent() does so: an existing layer and reader are kept and just
  // placed again. Closing drops the reader but keeps the layer, with its key bindings, for the
  // next opening.
  if (!_bookFull) {
    if (_fullBook) {
      _fullBook->hide();
      // Deleted later, not at once, because an action pressed inside the reader may be what closes
      // it and is then still running.
      _fullBook->deleteLater();
      _fullBook = nullptr;
    }
    if (_bookLayer) _bookLayer->hide();
    return;
  }
  if (!_bookLayer) {
    _bookLayer = new QWidget(&_table);
    _bookLayer->setObjectName(QStringLiteral("table-full-book"));
    auto* layout = new QVBoxLayout(_bookLayer);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table's keys work inside the book as well.
    new TableKeyBindings(*_bookLayer, [&table = _table] { return tableCommands(table); }, &_table._game->pins());
  }
  // The factory may be unset or return null. Either way there is no reader, and the layer isn't
  // shown.
  const auto& make = _table._container.read(tableBookViewsProvider).fullBook;
  if (!_fullBook && make) {
    _fullBook = make(_table);
    if (_fullBook) _bookLayer->layout()->addWidget(_fullBook);
  }
  // Without a reader there is nothing to cover the table with.
  if (!_fullBook) return;
  // The layer starts at the left edge and leaves the sidebar's strip free at the right. If the
  // strip were 50 wide, a table 1000 wide would give a layer of 950, and one 40 wide would give 0,
  // not -10.
  _bookLayer->setGeometry(0, 0, std::max(0, _table.width() - TableSidebar::stripWidth), _table.height());
  _bookLayer->show();
  // The layer is a sibling of the table's other child widgets, so it has to be raised to cover
  // them.
  _bookLayer->raise();
}

// Pins.

void TableBook::showPins() {
  if (!*_alive) return;
  const std::optional<tabletop::SceneModel>& scene = _table._store->value();
  // Set before the pins and even when there is no scene, since the store listener compares against
  // it to decide whether to call here again.
  _pinsScene->set(scene ? std::optional<QString>(QString::fromStdString(scene->id())) : std::nullopt);
  TablePins& pins = _table._game->pins();
  // Four cases: no scene gives no pins; a player gets the revealed ones; the GM gets the book's,
  // hidden ones included; and the GM gets none until the book has loaded, when its listener calls
  // here again.
  if (!scene) {
    pins.pins.set({});
  } else if (!_table.isGm()) {
    pins.pins.set(revealedPinsOn(_table._revealed->value(), scene->id()));
  } else if (const Book* book = loadedBook()) {
    pins.pins.set(bookPinsOn(*book, _table._revealed->value(), QString::fromStdString(scene->id())));
  } else {
    pins.pins.set({});
  }
}

// The arguments are taken by value because the coroutine outlives the call that started it. A
// player never gets past the first check, as loadedBook() is null for them.
QCoro::Task<> TableBook::placePin(std::string sectionId, tabletop::WorldPoint point, bool announce) {
  const Book* book = loadedBook();
  if (!book) co_return;
  // Section and scene are copies, so they can still be used for the toast after the await, when
  // the book pointer may no longer be valid.
  const std::optional<BookNode> section = book->node(QString::fromStdString(sectionId));
  const std::optional<SceneInfo> scene = _table._sync->baseline();
  if (!section || !scene) co_return;
  // What the players see of the section's pin is judged before it moves.
  const std::optional<AreaPin> before = book->pinOf(section->id());
  const bool seen = before && _table._revealed->value().isRevealed(before->id().toStdString());
  const std::shared_ptr<bool> alive = _alive;
  try {
    co_await bookController().placePin(*section, scene->id(), point.x(), point.y());
  } catch (...) {
    // The pins are set again from the book, so that the map doesn't go on showing a place that
    // wasn't stored.
    if (*alive) {
      showPins();
      _table.showError(std::current_exception());
    }
    co_return;
  }
  // A move ends here without a word. Past this point a pin was newly placed and the table still
  // exists.
  if (!announce || !*alive) co_return;
  // For an area named "Cellar" on the scene "Mill" the hidden case reads "Pinned Cellar on Mill.
  // Your players can't see it until you reveal it."
  const QString pinned = QStringLiteral("Pinned ") + section->areaName() + QStringLiteral(" on ") + scene->name();
  const QString key = QStringLiteral("pin-placed");
  if (seen) {
    BrindleToast::show(&_table, pinned + QStringLiteral(". Your players see this pin."), std::nullopt, -1, key);
    co_return;
  }
  const QPointer<SceneTableScreen> table = &_table;
  const QString sectionKey = section->id();
  BrindleToast::show(&_table, pinned + QStringLiteral(". Your players can't see it until you reveal it."),
                     BrindleToastAction{QStringLiteral("Reveal now"),
                                        [table, sectionKey] {
                                          // The button may be pressed long after the pin was
                                          // placed. Table, book and pin are looked up afresh, so a
                                          // pin removed in the meantime is not revealed.
                                          if (!table) return;
                                          TableBook& book = table->book();
                                          const Book* now = book.loadedBook();
                                          const std::optional<AreaPin> pin = now ? now->pinOf(sectionKey) : std::nullopt;
                                          if (pin) platform::detach(book.revealer().pin(table, *now, *pin, true), "Revealing a pin", {});
                                        }},
                     -1, key);
}

QCoro::Task<> TableBook::pinAction(tabletop::MapPin pin, PinAction action) {
  // On the GM's map a pin's id is its section's id, as bookPinsOn() sets it.
  const QString sectionId = QString::fromStdString(pin.id());
  const Book* book = loadedBook();
  if (!book || !*_alive) co_return;
  switch (action) {
    case PinAction::reveal: {
      if (const std::optional<AreaPin> areaPin = book->pinOf(sectionId)) {
        // A toggle, going by the state the pin had when the action was chosen: a revealed pin is
        // hidden and a hidden one revealed.
        co_await revealer().pin(&_table, *book, *areaPin, !pin.revealed());
      }
      co_return;
    }
    case PinAction::open:
      openInBook(sectionId);
      co_return;
    case PinAction::remove: {
      const std::optional<BookNode> section = book->node(sectionId);
      // The section may have been deleted while its pin was still drawn; there is then nothing to
      // remove the pin from.
      if (!section) co_return;
      const std::shared_ptr<bool> alive = _alive;
      try {
        co_await bookController().removePin(*section);
      } catch (...) {
        if (*alive) _table.showError(std::current_exception());
      }
      co_return;
    }
  }
}

QCoro::Task<> TableBook::showMePin() {
  const std::shared_ptr<bool> alive = _alive;
  // Finds or makes an area section and arms its pin. Each await can outlast the table, so the flag
  // is read again after it and before members are used.
  if (!*alive || !_table.isGm()) co_return;
  try {
    BookController& controller = bookController();
    // No co_await inside a conditional expression: GCC mishandles its temporaries.
    std::optional<Book> book;
    if (const Book* loaded = loadedBook()) {
      // A copy, because the awaits below may replace the book the pointer leads to.
      book = *loaded;
    } else {
      book = co_await controller.reload();
    }
    if (!*alive) co_return;
    std::optional<BookNode> section;
    // The first area section in the book's order will do, even if it has a pin already.
    for (const BookNode& node : book->sections()) {
      if (node.sectionKind() == SectionKind::area) {
        section = node;
        break;
      }
    }
    if (!section) {
      // With no area in the book a new one goes into the first chapter, and a book without
      // chapters gets "Chapter 1" to hold it.
      const std::vector<BookNode> chapters = book->chapters();
      std::optional<BookNode> chapter;
      if (chapters.empty()) {
        chapter = co_await controller.addChapter(QStringLiteral("Chapter 1"));
      } else {
        chapter = chapters.front();
      }
      if (!*alive) co_return;
      const BookNode added = co_await controller.addSection(chapter->id(), SectionKind::area);
      if (!*alive) co_return;
      // The copy above predates the new section, so the current book is asked. If it doesn't hold
      // the section yet, the node that addSection() returned is used instead.
      const Book* reloaded = loadedBook();
      const std::optional<BookNode> found = reloaded ? reloaded->node(added.id()) : std::nullopt;
      section = found ? *found : added;
    }
    // The tab moves to the section as well, so the book is at the area whose pin is being placed.
    _bookTab->show(section->id());
    // The GM's next click on the map places the pin.
    _table._game->armPin(section->id().toStdString(), areaKeyOf(*section).toStdString());
  } catch (...) {
    if (*alive) _table.showError(std::current_exception());
  }
}

void TableBook::showMeReveal() {
  if (!*_alive) return;
  if (const Book* book = loadedBook()) {
    // The first read-aloud block, by section and then by block, is pulsed and the search ends.
    // Blocks of other types are passed over.
    for (const BookNode& node : book->nodes()) {
      for (const auto& block : book->blocksOf(node.id())) {
        if (block.type() != BlockType::readAloud) continue;
        _bookTab->pulse(*book, block.id());
        return;
      }
    }
  }
  // Nothing to read aloud yet: the write step's action.
  runGuideActions().write();
}

// The Journal.

void TableBook::revealsChanged() {
  if (!*_alive) return;
  const table_state::CampaignState& state = _table._session->state().value();
  // A state that hasn't loaded must not be copied: its emptiness would become the Journal's
  // baseline, and whatever was revealed earlier would then pass for new.
  if (!state.loaded()) return;
  // Both are mirrored before the Journal hears of either: a snapshot's shown handouts must not reach it after
  // its reveals and pass for new.
  _mirroring = true;
  // This runs the listeners at once. The pins are redrawn from the new reveals, while
  // journalChanged() turns back because of the flag.
  _table._revealed->set(state.book());
  _table._shownHandouts->set(state.handouts());
  _mirroring = false;
  // The Journal takes its baseline from the first state, even when it matched the empty one.
  _revealsSeen = true;
  // One call for both copies: with blocks b1 and b2 and handout h1 the Journal gets the three
  // together, not b1 and b2 first and h1 as a later arrival.
  journalChanged();
}

void TableBook::journalChanged() {
  // Three reasons to wait: the copies are half done, the table has gone, or the session has no
  // state to take a baseline from.
  if (_mirroring || !*_alive || !_table._session->state().value().loaded()) return;
  const table_state::RevealedBook& revealed = _table._revealed->value();
  // The whole list is built anew each time, not just the change, and update() gets it in one
  // piece.
  std::vector<QString> ids;
  if (_table.isGm()) {
    // The GM's entries come from the book: until it loads there is no list to take a baseline from.
    const Book* book = loadedBook();
    if (!book) return;
    // The GM's ids follow the book's order, and a revealed block that is no longer in the book
    // drops out.
    for (const BookNode& node : book->nodes()) {
      for (const auto& block : book->blocksOf(node.id())) {
        if (revealed.isRevealed(block.id().toStdString())) ids.push_back(block.id());
      }
    }
  } else {
    // A player has no book to go by, so the ids come straight from the revealed blocks.
    for (const auto& [id, block] : revealed.blocks()) ids.push_back(QString::fromStdString(id));
  }
  for (const protocol::ShownHandoutDto& handout : _table._shownHandouts->value().list()) {
    ids.push_back(QString::fromStdString(handout.id()));
  }
  _journal->update(ids);
}

void TableBook::tabShown(const std::optional<QString>& label) {
  // No label compares unequal to "Journal", so closing the tabs counts as not showing it.
  _journal->showing(label == QStringLiteral("Journal"));
}

void TableBook::openInJournal(const QString& id) {
  if (!*_alive) return;
  const table_state::RevealedBook& book = _table._revealed->value();
  const std::string key = id.toStdString();
  // The GM needs just the reveal mark, since the text is in the book. A player needs the block
  // itself among the revealed ones. An id that fails its test opens nothing.
  const bool shown = _table.isGm() ? book.isRevealed(key) : book.blocks().contains(key);
  if (!shown) return;
  _journal->focus(id);
  _table.showTab(QStringLiteral("Journal"), true);
}

void TableBook::openHandout(const QString& handoutId) {
  if (!*_alive) return;
  // Looked up among the handouts on show, so one that has been taken back since doesn't open.
  const protocol::ShownHandoutDto* handout = _table._shownHandouts->value().find(handoutId.toStdString());
  if (!handout) return;
  if (const auto& open = _table._container.read(tableBookViewsProvider).handoutDialog) {
    open(&_table, _table._container, _table._campaign.id(), *handout);
  }
}

bool TableBook::reveal() {
  // While the game has a captured component the sidebar is left alone, and false tells the caller
  // that nothing was done.
  if (!*_alive || _table._game->capturedComponent() != nullptr) return false;
  return _table.sidebarController().reveal();
}

// The table's own.

void SceneTableScreen::showPins() { _book->showPins(); }

void SceneTableScreen::stepBook(int delta) { _book->stepBook(delta); }

void SceneTableScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layer isn't in the table's own layout, so it has to be sized by hand here. Qt can send a
  // resize before _book exists, hence the null check.
  if (_book && _book->bookFull()) _book->placeFullBook();
}

// "Someone" stands in while the members haven't loaded, for a user who isn't among them and for a
// member with an empty display name.
std::string SceneTableScreen::nameOf(const std::string& userId) const {
  if (_members) {
    for (const CampaignMember& member : *_members) {
      if (member.userId().toStdString() == userId && !member.displayName().isEmpty()) {
        return member.displayName().toStdString();
      }
    }
  }
  return "Someone";
}

QColor SceneTableScreen::colorOf(const std::string& userId) const {
  if (_members) {
    for (const CampaignMember& member : *_members) {
      if (member.userId().toStdString() != userId) continue;
      // The member was found but has picked no colour: leaving the loop leads to the colour
      // derived from the user id alone, the same one an unknown user gets.
      if (!member.tableColor()) break;
      const std::string pick = member.tableColor()->toStdString();
      return ActivityColors::of(userId, pick);
    }
  }
  return ActivityColors::of(userId);
}

}  // namespace app
