#pragma once
// The page of one scope's content entries, the user's homebrew or a campaign's content: nine tabs by kind,
// each with its own search text, a row of category chips on Items, one row per matching entry (its parent
// class or item summary under the name, the source chip and the AI mark at the end) that opens the entry's
// page, and "New <kind>" in the corner for the kinds that have an editor. A campaign's page also opens the
// homebrew the campaign uses. The list makes only the rows in view, and the names, parents and item data it
// filters on are worked out once per list or library value, not per keystroke.
//
//   ContentLibraryScreen::openHomebrew(this, container);            // "Your homebrew"
//   ContentLibraryScreen::open(this, container, campaign);          // "Content library"
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/content_summary.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;

namespace rules {
class ItemData;
}  // namespace rules

namespace app {

class BrindleButton;
class BrindleChip;
class BrindleListRow;
class LibraryEntryRow;
class PanelProblem;
class Route;

namespace characters {
class SheetTabs;
}  // namespace characters


// A scope's summaries as the lists filter them, made once per list value: lower-cased names, parent class
// names, and each kind's entries in the lists' order (parent name exactly, then name regardless of case).
struct LibraryIndex {
  std::vector<rules::ContentSummary> summaries;
  std::vector<QString> names;         // lower-cased
  std::vector<QString> parents;       // the parent class's name, empty without one
  std::vector<QString> lowerParents;
  std::map<rules::ContentKind, std::vector<std::size_t>> byKind;

  static LibraryIndex of(std::vector<rules::ContentSummary> summaries);
};

// The item data of a library's items by entry id, pointing into that library's entries.
using LibraryItemData = std::unordered_map<std::string, const rules::ItemData*>;
LibraryItemData libraryItemData(const rules::ContentLibrary& library);

// The summaries a tab shows, as indexes into the index, in order: of the kind; with a category, only items
// whose data is known and of it; matching the trimmed, lower-cased search in the name or the parent's name.
std::vector<std::size_t> libraryRows(const LibraryIndex& index, rules::ContentKind kind, const QString& search,
                                     std::optional<rules::ItemCategory> category, const LibraryItemData& items);
// What an empty tab says: "No spells yet.", "Nothing matches.", "No wands, rods & staffs here.".
QString libraryEmptyText(rules::ContentKind kind, const QString& search, std::optional<rules::ItemCategory> category);
// A category's glyph, for its chip and its items' rows.
char32_t itemCategoryIcon(rules::ItemCategory category);

// What one row of a list shows.
struct LibraryRowView {
  QString id;
  QString title;
  QString subtitle;
  std::optional<char32_t> icon;
  const rules::ContentSummary* summary = nullptr;
  std::optional<QString> ownerName;
};

// A tab's scrolling list, of which only the rows in view exist: a small pool of rows placed at the scroll
// position and given the entries they stand for. Rows are keyed "library-entry-<id>".
class LibraryEntryList : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 56;
  static constexpr int rowGap = 4;
  static constexpr int top = 8;
  static constexpr int side = 16;
  static constexpr int end = 88;  // free for the corner button

  LibraryEntryList(std::function<void(const rules::ContentSummary&)> onOpen, QWidget* parent = nullptr);

  // `count` rows, described by `describe` as they come into view.
  void setRows(int count, std::function<LibraryRowView(int position)> describe);
  int count() const { return _count; }
  // The rows that exist now (in view), in no order.
  std::vector<BrindleListRow*> rowsInView() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeRows();

  std::function<void(const rules::ContentSummary&)> _onOpen;
  std::function<LibraryRowView(int)> _describe;
  int _count = 0;
  QWidget* _rows;
  std::vector<LibraryEntryRow*> _pool;
};

class ContentLibraryScreen : public BrindleScreen {
  Q_OBJECT

 public:
  static inline const QString routeName = QStringLiteral("contentLibrary");

  ContentLibraryScreen(platform::ProviderContainer& container, ContentScope scope, QWidget* parent = nullptr);
  ~ContentLibraryScreen() override;

  static Route* open(QWidget* context, platform::ProviderContainer& container, Campaign campaign);
  static Route* openHomebrew(QWidget* context, platform::ProviderContainer& container);

  const ContentScope& scope() const { return _scope; }
  rules::ContentKind kind() const { return _kind; }
  void showKind(rules::ContentKind kind);
  std::optional<rules::ItemCategory> category() const { return _category; }
  void chooseCategory(std::optional<rules::ItemCategory> category);
  QLineEdit* searchField() const { return _search; }
  // The summaries the current tab shows, in order.
  std::vector<rules::ContentSummary> shownEntries() const;
  LibraryEntryList* list() const { return _list; }
  BrindleButton* newButton() const { return _newButton; }

 private:
  static QWidget* topBarOf(ContentLibraryScreen* page, const ContentScope& scope);
  void listChanged(const platform::AsyncValue<std::vector<rules::ContentSummary>>& list);
  void itemsChanged(const platform::AsyncValue<rules::ContentLibrary>& library);
  void watchItems();
  void refilter();
  void refreshChips();
  void refreshNewButton();
  void create();
  void openLinks();

  platform::ProviderContainer& _container;
  ContentScope _scope;
  rules::ContentKind _kind = rules::ContentKind::characterClass;
  std::map<rules::ContentKind, QString> _searches;
  std::optional<rules::ItemCategory> _category;

  std::optional<LibraryIndex> _index;
  std::optional<rules::ContentLibrary> _itemLibrary;  // the Items tab's, while it has a value
  LibraryItemData _itemData;
  std::exception_ptr _itemsError;
  std::unordered_map<std::string, QString> _ownerNames;

  characters::SheetTabs* _tabs = nullptr;
  QLineEdit* _search = nullptr;
  QWidget* _chips = nullptr;
  std::vector<BrindleChip*> _chipViews;
  QStackedWidget* _states = nullptr;
  QProgressBar* _spinner = nullptr;
  QWidget* _problem = nullptr;
  PanelProblem* _problemLine = nullptr;
  BrindleButton* _retry = nullptr;
  QLabel* _empty = nullptr;
  LibraryEntryList* _list = nullptr;
  BrindleButton* _newButton = nullptr;
  bool _listFailed = false;

  platform::Subscription _listSubscription;
  platform::Subscription _itemsSubscription;
  platform::Subscription _linksSubscription;
};

}  // namespace app
