#pragma once
// The live table's side of the adventure book: the book's actions for the Book tab and the full book, the
// GM's book shown full over the table, the revealer and the two showers it builds, the pins (drawing,
// placing, the pin menu), the run guide's "Show me" actions, the reading place the full book shares with
// the Book tab, the feed of revealed ids into the Journal, and the chat's book and handout cards. One per
// table screen, made and released with it.
//
//   table.book().openInBook(sectionId);   // the Book tab (or the full book) on that section
//   game.pins().pins.set(revealedPinsOn(state.book(), sceneId));
//
// Everything runs on the UI thread; work that waits checks afterwards that the table is still there.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "tabletop_core/map_pin.h"
#include "tabletop_core/world_point.h"

class QWidget;

namespace protocol {
class ChatMessage;
}

namespace app {

class Book;
class BookController;
class BookPlace;
class BookRevealer;
class HandoutShower;
class TableShower;
class BookTabController;
class JournalController;
class PinOverlay;
class RunGuideController;
class SceneTableScreen;
struct BookTabActions;
struct RunGuideActions;
enum class BookView;
enum class PinAction;

// What a player's table draws of the book: the revealed pin copies of one scene, each marked revealed, in
// id order, titled "Untitled section" when the copy's title is empty.
std::vector<tabletop::MapPin> revealedPinsOn(const table_state::RevealedBook& book, std::string_view sceneId);
// What the GM's table draws: the book's pins on the scene, in the book's order, each named after its
// section ("Untitled section" when the section is missing or its title empty) and marked revealed when the
// players see it; a pin's id on the table is its section's id.
std::vector<tabletop::MapPin> bookPinsOn(const Book& book, const table_state::RevealedBook& revealed,
                                         const QString& sceneId);

class TableBook {
 public:
  explicit TableBook(SceneTableScreen& table);
  TableBook(const TableBook&) = delete;
  TableBook& operator=(const TableBook&) = delete;
  ~TableBook();

  // Listens to the session, the sidebar, the scene store and, for the GM, the book and its pins; after the
  // table's adapters.
  void install();
  // Ends the listeners and the hooks; nothing runs afterwards.
  void dispose();

  // Made with the table: the Book tab's state (shared by the tab, the full book, the pins and the run
  // guide) and the Journal's new-entry tracking.
  BookTabController& bookTab() const { return *_bookTab; }
  JournalController& journal() const { return *_journal; }
  const std::shared_ptr<JournalController>& journalShared() const { return _journal; }
  // The players' revealed book and the shown handouts, as the Journal reads them.
  std::shared_ptr<const platform::ObservableValue<table_state::RevealedBook>> revealedState() const;
  std::shared_ptr<const platform::ObservableValue<table_state::ShownHandouts>> shownHandoutsState() const;
  // The Journal's unseen-entries flag, for its tab.
  std::shared_ptr<const platform::ObservableValue<bool>> journalAttention() const;
  // The scene whose pins are drawn; none without a scene.
  const std::shared_ptr<platform::ObservableValue<std::optional<QString>>>& pinsScene() const { return _pinsScene; }
  // The reveal state has been taken from the session at least once.
  bool revealsSeen() const { return _revealsSeen; }

  // Built on first use and shared by the Book tab, the full book, the editor and the show-to-table dialog.
  BookRevealer& revealer();
  TableShower& tableShower();
  HandoutShower& handoutShower();
  // The full book's reading place: the Book tab's section; built on first use.
  BookPlace& bookPlace();
  // The GM's run guide, built on first use; none for a player.
  RunGuideController* runGuide();
  RunGuideActions runGuideActions();
  // What the Book tab (closing false) and the full book (closing true: the actions that lead to the map
  // close the book first) do at the table.
  BookTabActions bookActions(bool closing = false);

  // The GM's book shown full over the table: opening it closes the sidebar's panel, and the strip then marks
  // "Book"; a strip press while it is full closes it and shows the pressed tab unless that is "Book" (none:
  // the panel button). A player's book never shows full.
  bool bookFull() const { return _bookFull; }
  void openBookFull();
  void closeBookFull();
  void pressedOverBook(const std::optional<QString>& label);
  // How the GM reads the book (the panel until the preferences are loaded), and whether that is full.
  BookView bookView() const;
  bool readsFull() const;
  // Keeps the view for every campaign and shows the book that way.
  void showBookAs(BookView view);
  // The section in the Book tab, or in the full book when the GM reads it full.
  void openInBook(const QString& nodeId);
  // The book editor at the node; the section it closed on shows in the Book tab.
  QCoro::Task<> editFromBook(std::optional<QString> nodeId);
  // The Book tab's next (+1) or previous (-1) section, only while that tab shows and the book is loaded.
  void stepBook(int delta);
  // The full book's view while the book is full, none otherwise or while there is no reader.
  QWidget* fullBook() const { return _fullBook; }
  // Puts the full book's layer over the table, left of the sidebar's strip.
  void placeFullBook();

  // The pins of the scene on show: for the GM the book's, for a player the revealed copies.
  void showPins();
  // The GM's pin placed (announce: a toast with what the players see of it) or dragged (no toast).
  QCoro::Task<> placePin(std::string sectionId, tabletop::WorldPoint point, bool announce);
  // The GM's pin menu: reveal or hide, open in the book, remove.
  QCoro::Task<> pinAction(tabletop::MapPin pin, PinAction action);
  // The run guide's "Show me" of the pin step (an area section, made when there is none, with its pin
  // armed) and of the reveal step (the first read-aloud block marked, else the editor).
  QCoro::Task<> showMePin();
  void showMeReveal();
  // The pins' tooltip and, for the GM, their menu, over the table view.
  void mountPinOverlay(QWidget& tableView);

  // Mirrors the session's revealed book and shown handouts once a snapshot came.
  void revealsChanged();
  // The sidebar's shown tab: the Journal hears whether it is on screen.
  void tabShown(const std::optional<QString>& label);
  // Hands the Journal the revealed block ids and the shown handouts' ids.
  void journalChanged();
  // A book card in chat: its entry in the Journal, when the block is revealed; a handout card: the handout's
  // dialog, while it is shown. Anything else does nothing.
  void openInJournal(const QString& id);
  void openHandout(const QString& handoutId);
  // Opens the sidebar on "Chat" when it was closed, unless a gesture holds the table; true when it opened.
  bool reveal();

 private:
  void setBookFull(bool full);
  // The GM's book while it is loaded; none for a player.
  const Book* loadedBook() const;
  BookController& bookController() const;
  std::function<void(const protocol::ChatMessage&)> chatPoster() const;
  // Marks a handout shown or not in the campaign's list while the table is there.
  std::function<void(const QString&, bool)> shownMarker() const;
  void bookChangedBy(const QString& userId);

  SceneTableScreen& _table;
  std::shared_ptr<bool> _alive;
  std::unique_ptr<BookTabController> _bookTab;
  std::shared_ptr<JournalController> _journal;
  std::unique_ptr<BookPlace> _bookPlace;
  std::unique_ptr<BookRevealer> _revealer;
  std::unique_ptr<TableShower> _tableShower;
  std::unique_ptr<HandoutShower> _handoutShower;
  std::unique_ptr<RunGuideController> _runGuide;
  std::shared_ptr<platform::ObservableValue<std::optional<QString>>> _pinsScene =
      std::make_shared<platform::ObservableValue<std::optional<QString>>>(std::nullopt);
  bool _revealsSeen = false;
  // The session's state is being mirrored: the Journal hears of it once, after.
  bool _mirroring = false;
  bool _bookFull = false;
  // The layer over the page, all but the sidebar's strip, that holds the full book while it is shown.
  QWidget* _bookLayer = nullptr;
  QWidget* _fullBook = nullptr;
  PinOverlay* _pinOverlay = nullptr;
  std::vector<platform::Subscription> _subscriptions;
  std::vector<QMetaObject::Connection> _connections;
};

}  // namespace app
