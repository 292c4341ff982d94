#pragma once
// The "Library" tab of the live table: the campaign's content by section (monsters and NPCs, items, spells,
// feats, conditions, and for the GM token images), searched and filtered by source and item kind, with the
// entries used lately first. Every row drags (a monster onto the map, an item onto a token, a sheet or the
// chat, a spell or feat onto a sheet or the chat, a condition onto a token) and has one button: place in the
// middle of the view, show in the chat, or mark the selected token.
//
//   auto* panel = new LibraryPanel({.campaignId = id, .game = game, .request = request, .drops = drops,
//                                   .container = container});
//   request.show();   // the panel shows its monsters (a player's has none and stays as it is)
//
// Typing filters the whole section at once; rows are kept by entry id and reused, so a keystroke only
// re-lays the rows it keeps.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BrindleChip;
class BrindleSelect;
class LibraryHomebrewOffer;
class LibraryList;
class LibraryMark;
class TabletopGame;
struct LibraryDrops;

enum class LibrarySection { monsters, items, spells, feats, conditions, images };
enum class LibrarySource { all, srd, homebrew, campaign };

QString labelOf(LibrarySection section);
// "monsters and NPCs", else the label in lower case.
QString nounOf(LibrarySection section);
// None for the images.
std::optional<rules::ContentKind> kindOf(LibrarySection section);
QString labelOf(LibrarySource source);
bool sourceAdmits(LibrarySource source, const rules::ContentEntry& entry);

// The table screen's way to open the panel on a section.
class LibraryRequest {
 public:
  const std::optional<LibrarySection>& section() const { return _section; }
  // Asks for the monsters.
  void show() { ask(LibrarySection::monsters); }
  void ask(LibrarySection section) {
    _section = section;
    _changes.notify();
  }
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) { return _changes.add(std::move(onChange)); }

 private:
  std::optional<LibrarySection> _section;
  platform::ChangeNotice _changes;
};

struct LibraryFilter {
  LibrarySection section = LibrarySection::monsters;
  LibrarySource source = LibrarySource::all;
  std::optional<rules::ItemCategory> kind = std::nullopt;
  QString search = {};
};

// The lower-case name and one-line summary of entries searched before, by entry.
using LibrarySearchTexts = std::unordered_map<const rules::ContentEntry*, std::pair<QString, QString>>;

// The section's entries the filter keeps, by name: every word of the search (split at spaces) in the
// name or the one-line summary, case aside. `texts`, given, keeps what a search worked out for the next.
std::vector<const rules::ContentEntry*> libraryEntries(const rules::ContentLibrary& library, const LibraryFilter& filter,
                                                      LibrarySearchTexts* texts = nullptr);

struct LibraryPanelHost {
  QString campaignId;
  TabletopGame& game;
  LibraryRequest& request;
  LibraryDrops& drops;
  platform::ProviderContainer& container;
  // Shown at the top when given (the GM's preparation guide line); the panel takes it.
  QWidget* header = nullptr;
  // The GM's token images card; none: the section shows nothing.
  std::function<QWidget*()> images = {};
  std::function<void(std::exception_ptr)> showError = {};
  // Links the owner's homebrew into the campaign (the GM's); given, the tab offers it while the GM's own
  // homebrew has entries of a section that the campaign does not use.
  std::function<QCoro::Task<>(QString ownerId)> linkHomebrew = {};
};

class LibraryPanel final : public QWidget {
 public:
  // One line of the list: a heading, a note or a row, made when it first comes into view.
  struct ListItem {
    QString key;
    QString line;
    int height = 0;
    std::function<QWidget*()> make;
  };
  static constexpr int rowHeight = 48;

  explicit LibraryPanel(LibraryPanelHost host, QWidget* parent = nullptr);
  ~LibraryPanel() override;

  const std::vector<LibrarySection>& sections() const { return _sections; }
  LibrarySection section() const { return _filter.section; }
  void showSection(LibrarySection section);
  void setSource(LibrarySource source);
  void setKind(std::optional<rules::ItemCategory> kind);
  QLineEdit* searchField() const { return _search; }
  // The list's lines as shown, top to bottom: headings and notes by their text, rows as "row:<entry id>"
  // ("row:blank" for the blank token).
  std::vector<QString> lines() const;
  // How often the list was laid out again.
  int layouts() const { return _layouts; }

 private:
  void buildFrame();
  void libraryChanged();
  void relist();
  ListItem rowFor(const rules::ContentEntry& entry, bool recent);
  QWidget* makeRow(const rules::ContentEntry& entry);
  ListItem blankRow();
  QWidget* makeBlankRow();
  static ListItem heading(const QString& text);
  void share(const rules::ContentEntry& entry);
  void markTargetsChanged();
  bool sectionOffered(LibrarySection section) const;

  LibraryPanelHost _host;
  std::vector<LibrarySection> _sections;
  LibraryFilter _filter;
  std::vector<std::string> _recent;

  QVBoxLayout* _column = nullptr;
  std::vector<BrindleChip*> _chips;
  QWidget* _filters = nullptr;
  QLineEdit* _search = nullptr;
  BrindleSelect* _source = nullptr;
  BrindleSelect* _kind = nullptr;
  QLabel* _hint = nullptr;
  LibraryHomebrewOffer* _offer = nullptr;
  QScrollArea* _scroll = nullptr;
  LibraryList* _list = nullptr;
  QScrollArea* _imagesScroll = nullptr;
  QPointer<QWidget> _images;

  // What the library was when the rows were made; a new one makes them afresh.
  const void* _libraryMark = nullptr;
  std::size_t _librarySize = 0;
  bool _loaded = false;
  LibrarySearchTexts _summaries;
  std::vector<QPointer<LibraryMark>> _marks;
  int _layouts = 0;

  platform::Subscription _requested;
  platform::Subscription _following;
  platform::Subscription _recentWatch;
  platform::Subscription _selection;
  platform::Subscription _scene;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
