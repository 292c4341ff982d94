#pragma once
// The Journal's memory of what the players have been shown: which revealed blocks and shown handouts
// arrived while the Journal tab was hidden (its icon then carries a dot, and they are marked new through
// the next viewing), and which entry the table asked to bring into view (a book card in chat). The table screen
// owns one for the life of the table; what was revealed before it opened is never new.
//
//   JournalController journal;
//   journal.update(revealedBlockIds + shownHandoutIds);   // at every change; the first is the baseline
//   journal.showing(tab == "Journal");                    // at every change of sidebar tab
//   platform::Subscription dot = journal.hasNew().listen([&](bool on) { tabDot(on); });
//
// `JournalEntry` lists the revealed blocks as the Journal shows them, with the titles that head them.
#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"

namespace table_state {
class RevealedBook;
}

namespace app {

class JournalEntry {
 public:
  JournalEntry(BookBlock block, QString chapterTitle, QString sectionTitle)
      : _block(std::move(block)), _chapterTitle(std::move(chapterTitle)), _sectionTitle(std::move(sectionTitle)) {}

  const BookBlock& block() const { return _block; }
  const QString& chapterTitle() const { return _chapterTitle; }
  const QString& sectionTitle() const { return _sectionTitle; }

  // The GM's entries, from the GM's own book: the revealed blocks of every section in the book's order
  // (blocks directly in a chapter never show), each headed by the title of the section's top-most ancestor
  // and the section's heading.
  static std::vector<JournalEntry> ofGm(const Book& book, const table_state::RevealedBook& revealed);
  // A player's entries, from the revealed copies in book order, with the titles the copies carry (the area
  // key and " · " before the section title when there is a key; an empty section title reads "Untitled
  // section", as on the GM's side).
  static std::vector<JournalEntry> ofPlayer(const table_state::RevealedBook& revealed);

  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;

 private:
  BookBlock _block;
  QString _chapterTitle;
  QString _sectionTitle;
};

class JournalController {
 public:
  using Ids = std::set<QString>;

  JournalController() = default;
  JournalController(const JournalController&) = delete;
  JournalController& operator=(const JournalController&) = delete;
  ~JournalController() { dispose(); }

  // True while something arrived that the Journal has not shown yet.
  const platform::ObservableValue<bool>& hasNew() const { return _hasNew; }
  // The ids of the last update; none before the first.
  const std::optional<Ids>& knownIds() const { return _knownIds; }
  // Ids that arrived while the tab was hidden.
  const Ids& unseenIds() const { return _unseenIds; }
  // Ids marked new in the current viewing of the tab.
  const Ids& newIds() const { return _newIds; }
  bool tabVisible() const { return _tabVisible; }
  // The entry to bring into view, none when none is asked for.
  const std::optional<QString>& focusId() const { return _focusId; }

  // The revealed block ids followed by the shown handout ids. The first update is the baseline: nothing in
  // it is new and nobody hears of it.
  void update(const std::vector<QString>& ids);
  // Whether the Journal tab is now the one shown; showing it makes what arrived meanwhile the new items.
  void showing(bool visible);
  // Asks the list to bring the entry into view.
  void focus(const QString& id);
  // The list handled the request; tells nobody.
  void focusDone() { _focusId.reset(); }

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const {
    return _changes.add(std::move(onChange));
  }
  // Ends the controller's listeners; neither it nor `hasNew` tells anyone afterwards.
  void dispose();

 private:
  void changed();

  platform::ObservableValue<bool> _hasNew{false};
  std::optional<Ids> _knownIds;
  Ids _unseenIds;
  Ids _newIds;
  bool _tabVisible = false;
  std::optional<QString> _focusId;
  bool _disposed = false;
  mutable platform::ChangeNotice _changes;
};

}  // namespace app
