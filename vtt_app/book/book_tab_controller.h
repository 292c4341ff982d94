#pragma once
// What the GM's Book tab and the full book view share at the table: which list the tab shows, which chapter
// or section is shown, which block's eye pulses once, and how many creatures each stat-block block has
// placed. It lives as long as the table screen and keeps nothing on disk, so every opening of a table starts
// afresh. `BookTabActions` is the bundle through which both views reach the table screen.
//
//   BookTabController tab;
//   platform::Subscription s = tab.listen([&] { showNode(tab.current(book)); });
//   tab.step(book, +1);                 // Ctrl+]: the next section, chapters skipped
//   tab.pulse(book, readAloud.id());    // shows the block's section and pulses its eye
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "vtt_app/book/book.h"
#include "vtt_app/tabletop/pins/table_pins.h"

namespace rules {
class ContentEntry;
}

namespace app {

class HandoutShower;
class SceneInfo;
class TableShower;

enum class BookTabList { book, handouts, tables };

inline constexpr std::array<BookTabList, 3> bookTabLists{BookTabList::book, BookTabList::handouts,
                                                         BookTabList::tables};

// "Book", "Handouts", "Tables".
QString label(BookTabList list);

class BookTabController {
 public:
  BookTabController() = default;
  BookTabController(const BookTabController&) = delete;
  BookTabController& operator=(const BookTabController&) = delete;

  BookTabList list() const { return _list; }
  // The chosen chapter or section; none until one is chosen.
  const std::optional<QString>& shown() const { return _shown; }
  // The block whose reveal eye is to pulse once.
  const std::optional<QString>& highlight() const { return _highlight; }

  // Each tells the listeners only when it changes something.
  void show(const QString& nodeId);
  void showList(BookTabList list);

  // The shown node while the book has it, else the book's first section, else its first node.
  std::optional<BookNode> current(const Book& book) const;
  // Shows the nearest section before (delta -1) or after (+1) the current node in the book's stored order,
  // skipping chapters; nothing when there is none that way.
  void step(const Book& book, int delta);
  // Shows the section that holds the block and marks the block to pulse; nothing for an unknown block.
  void pulse(const Book& book, const QString& blockId);
  // The pulse has started: clears the mark without telling anyone, so the next rebuild does not pulse again.
  void pulsed() { _highlight.reset(); }

  // How many creatures were placed from the stat-block block while the table is open.
  int placed(const QString& blockId) const;
  void countPlaced(const QString& blockId);
  // The place button's label: "Place", "Place (2 of 3)" while a block of several has creatures left, then
  // "Place another".
  QString placeLabel(const BookBlock& block) const;

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const {
    return _changes.add(std::move(onChange));
  }

 private:
  BookTabList _list = BookTabList::book;
  std::optional<QString> _shown;
  std::optional<QString> _highlight;
  std::map<QString, int> _placed;
  mutable platform::ChangeNotice _changes;
};

// How the Book tab and the full book view reach the table screen, which builds the bundle and owns what it
// points to for the life of the table. For the full book view the host makes `armPin`, `lookAtPin`,
// `showStatBlock`, `placeCreature` and `openScene` close that view first, so the map shows; `reveal` and
// `disarmPin` never close it.
struct BookTabActions {
  // Puts a handout or book picture on the players' table.
  TableShower* tableShower = nullptr;
  // The handouts shown to players now.
  std::shared_ptr<const platform::ObservableValue<table_state::ShownHandouts>> shownHandouts;
  // Shows and hides handouts to players.
  HandoutShower* handoutShower = nullptr;
  // What players may see of the book.
  std::shared_ptr<const platform::ObservableValue<table_state::RevealedBook>> revealed;
  // Reveals (true) or hides (false) one block to players.
  std::function<void(const Book& book, const BookBlock& block, bool reveal)> reveal;
  // The pin placement armed on the table, none when none is.
  const platform::ObservableValue<std::optional<ArmedPin>>* armedPin = nullptr;
  // The scene loaded on the table, none when none is.
  std::shared_ptr<const platform::ObservableValue<std::optional<QString>>> sceneId;
  // Arms placing the node's area pin (with its area key, "" when it has none).
  std::function<void(const BookNode& node)> armPin;
  // Cancels an armed placement.
  std::function<void()> disarmPin;
  // Brings the pin's point into view.
  std::function<void(const AreaPin& pin)> lookAtPin;
  // Opens the creature's stat block at the table.
  std::function<void(const rules::ContentEntry& entry)> showStatBlock;
  // Places one token of the creature at the centre of the view, as a drop from the library there would.
  std::function<void(const rules::ContentEntry& entry)> placeCreature;
  // Switches the table to the scene.
  std::function<void(const SceneInfo& scene)> openScene;
};

}  // namespace app
