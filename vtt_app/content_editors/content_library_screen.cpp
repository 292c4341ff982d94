/*
 * Shows the content of one scope, a campaign or the user's homebrew, as a list with a tab for each
 * kind, a search field and category chips for items. Subscriptions to the scope's providers fill
 * the page's state: the sorted index of summaries, the parsed items and the names of homebrew
 * owners. Each change of that state, of the tab, of the search or of the category ends in
 * `refilter`, which picks the loading, problem, empty or list page and hands the list a function
 * that describes a row by position. The list calls it only for the few pooled rows near the
 * viewport, so a long library costs no more widgets than a short one.
 */
#include "vtt_app/content_editors/content_library_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_tabs.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/homebrew_links_dialog.h"
#include "vtt_app/content_editors/source_chip.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/item_data.h"

namespace app {

namespace {

// The order must match the values of the enum: a tab's position is looked up in this table when it
// is tapped, but `showKind` selects the tab by the kind's own value. A kind out of place would
// highlight the wrong tab.
constexpr rules::ContentKind kLibraryKinds[] = {
    rules::ContentKind::characterClass, rules::ContentKind::subclass, rules::ContentKind::species,
    rules::ContentKind::background,     rules::ContentKind::feat,     rules::ContentKind::spell,
    rules::ContentKind::item,           rules::ContentKind::condition, rules::ContentKind::monster};

// The order of the chips after "All". `refreshChips` relies on it: chip i stands for entry i - 1.
constexpr rules::ItemCategory kLibraryCategories[] = {
    rules::ItemCategory::weapon, rules::ItemCategory::ammunition, rules::ItemCategory::armor,
    rules::ItemCategory::shield, rules::ItemCategory::ring,       rules::ItemCategory::wand,
    rules::ItemCategory::wondrous, rules::ItemCategory::potion,   rules::ItemCategory::scroll,
    rules::ItemCategory::consumable, rules::ItemCategory::gear,   rules::ItemCategory::tool};

// A `string_view` need not end in a zero, so its length is passed along.
QString libraryWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Indexed by the enum's value: the glyphs have to follow the enum's order, and a new category
// needs its glyph here, or the lookup reads past the end.
char32_t itemCategoryIcon(rules::ItemCategory category) {
  constexpr char32_t glyphs[] = {0xE07B, 0xE094, 0xE092, 0xE093, 0xE096, 0xE095,
                                 0xE097, 0xE04D, 0xE081, 0xE098, 0xE099, 0xE09A};
  return glyphs[static_cast<std::size_t>(category)];
}

// Prepares everything that a search or a tab change needs, so `libraryRows` can filter without
// lowering or sorting anything again. `names`, `parents` and `lowerParents` run parallel to
// `summaries`, and `byKind` holds positions in them, so none of the four may be reordered alone.
LibraryIndex LibraryIndex::of(std::vector<rules::ContentSummary> summaries) {
  LibraryIndex index;
  // Gathered in a pass of its own, since a subclass may come before its class in the list.
  std::unordered_map<std::string, QString> classNames;
  for (const rules::ContentSummary& summary : summaries) {
    if (summary.kind() == rules::ContentKind::characterClass) classNames.emplace(summary.id(), contentText(summary.name()));
  }
  const std::size_t count = summaries.size();
  index.names.reserve(count);
  index.parents.reserve(count);
  index.lowerParents.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const rules::ContentSummary& summary = summaries[i];
    index.names.push_back(contentText(summary.name()).toLower());
    QString parent;
    if (summary.parentId()) {
      // A parent that is not among the listed classes leaves the name empty, and the entry sorts
      // with those that have no parent.
      if (const auto found = classNames.find(*summary.parentId()); found != classNames.end()) parent = found->second;
    }
    // Has to come before the next line, which moves `parent` away.
    index.lowerParents.push_back(parent.toLower());
    index.parents.push_back(std::move(parent));
    index.byKind[summary.kind()].push_back(i);
  }
  for (auto& [kind, rows] : index.byKind) {
    (void)kind;
    // Only the positions are sorted, by parent name and then by lowered name. Parents compare
    // case-sensitively, so a class "artist" comes after "Wizard". Being stable, the sort keeps
    // entries with equal parent and name in their incoming order.
    std::stable_sort(rows.begin(), rows.end(), [&index](std::size_t a, std::size_t b) {
      const int parent = QString::compare(index.parents[a], index.parents[b], Qt::CaseSensitive);
      if (parent != 0) return parent < 0;
      return index.names[a] < index.names[b];
    });
  }
  // Moved last, because the loops above still read the list. The positions stay valid, as the move
  // does not change the order.
  index.summaries = std::move(summaries);
  return index;
}

// Maps entry ids to the parsed items. The pointers are not owned here, so the library they came
// from has to be kept for as long as the map is in use. An item whose data does not parse is left
// out: it still appears under "All", but under no category.
LibraryItemData libraryItemData(const rules::ContentLibrary& library) {
  LibraryItemData items;
  for (const rules::ContentEntry& entry : library.entries()) {
    if (entry.kind() != rules::ContentKind::item) continue;
    if (const auto* item = entry.parsedAs<rules::ItemData>()) items.emplace(entry.id(), item);
  }
  return items;
}

// Filters the rows that the index has already sorted, so the result keeps that order. The category
// counts only for items; for another kind it is ignored, and `items` may then be empty. A search
// matches anywhere in the name or the parent's name: " WIZ " becomes "wiz" and finds each subclass
// of the Wizard. An empty or blank search keeps everything.
std::vector<std::size_t> libraryRows(const LibraryIndex& index, rules::ContentKind kind, const QString& search,
                                     std::optional<rules::ItemCategory> category, const LibraryItemData& items) {
  std::vector<std::size_t> rows;
  const auto ofKind = index.byKind.find(kind);
  if (ofKind == index.byKind.end()) return rows;
  const QString needle = search.trimmed().toLower();
  const bool byCategory = kind == rules::ContentKind::item && category;
  for (const std::size_t i : ofKind->second) {
    if (byCategory) {
      const auto item = items.find(index.summaries[i].id());
      // An item that is missing from `items` can't be placed in a category and is dropped. While
      // the parsed items are not loaded, a chosen category therefore gives no rows.
      if (item == items.end() || item->second->category() != *category) continue;
    }
    if (!needle.isEmpty() && !index.names[i].contains(needle) && !index.lowerParents[i].contains(needle)) continue;
    rows.push_back(i);
  }
  return rows;
}

// A search comes first, since with one the list can be empty although the library is not. A
// category then ends in "here", because only that category is known to be empty, and a whole kind
// in "yet".
QString libraryEmptyText(rules::ContentKind kind, const QString& search, std::optional<rules::ItemCategory> category) {
  if (!search.trimmed().isEmpty()) return QStringLiteral("Nothing matches.");
  if (kind == rules::ContentKind::item && category) {
    return QStringLiteral("No ") + libraryWord(rules::pluralLabel(*category)).toLower() + QStringLiteral(" here.");
  }
  return QStringLiteral("No ") + libraryWord(rules::pluralLabel(kind)).toLower() + QStringLiteral(" yet.");
}

// One pooled row: the entry's name over its parent or item summary, its source chip and AI mark at the end.
class LibraryEntryRow final : public BrindleListRow {
 public:
  explicit LibraryEntryRow(QWidget* parent) : BrindleListRow(QString(), parent) {
    auto* end = new QWidget;
    auto* row = new QHBoxLayout(end);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Starts on an empty summary; `showRow` fills it before the row is first shown.
    _chip = new SourceChip(rules::ContentSummary({}), std::nullopt, end);
    row->addWidget(_chip);
    _ai = new BrindleAiGlyph(false, std::nullopt, end);
    _ai->setObjectName(QStringLiteral("ai-mark"));
    row->addWidget(_ai);
    setTrailingWidget(end);
    _end = end;
  }

  // Replaces everything that the row showed before, as the same widget serves different entries
  // while the list scrolls. Something left unset here would stay from the previous entry.
  void showRow(const LibraryRowView& view) {
    setObjectName(QStringLiteral("library-entry-") + view.id);
    setTitle(view.title);
    setSubtitle(view.subtitle);
    setLeadingIcon(view.icon);
    _chip->showEntry(*view.summary, view.ownerName);
    _ai->setVisible(view.summary->aiGenerated());
    // The end's width follows the chip's text: placed again at the row's size.
    _end->layout()->invalidate();
    setTrailingWidget(_end);
    // A copy, because `view.summary` points into the page's index, which a reload replaces. A tap
    // later hands out this copy.
    _summary = *view.summary;
  }
  const rules::ContentSummary& summary() const { return _summary; }

 private:
  SourceChip* _chip;
  BrindleAiGlyph* _ai;
  QWidget* _end;
  rules::ContentSummary _summary{{}};
};

// Draws a long list with few widgets: `_rows` is as tall as all entries together, which gives the
// scroll bar its range, while `placeRows` moves a small pool of row widgets to the part in view.
LibraryEntryList::LibraryEntryList(std::function<void(const rules::ContentSummary&)> onOpen, QWidget* parent)
    : QScrollArea(parent), _onOpen(std::move(onOpen)), _rows(new QWidget) {
  setObjectName(QStringLiteral("library-list"));
  makeScrollClear(*this);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is set by `setRows` from the number of entries, and the scroll area must not size
  // the widget itself.
  setWidgetResizable(false);
  setWidget(_rows);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
}

// Count and description are stored before anything is resized or scrolled, because both steps can
// move the scroll bar and so call `placeRows` at once, which must not mix the old list with the
// new one. The last call is still needed: a scroll bar that already stands at 0 sends no signal. A
// count of 0 never calls `describe`, so that may be empty.
void LibraryEntryList::setRows(int count, std::function<LibraryRowView(int position)> describe) {
  _count = count;
  _describe = std::move(describe);
  _rows->setFixedSize(viewport()->width(), top + count * (rowHeight + rowGap) + end);
  verticalScrollBar()->setValue(0);
  placeRows();
}

std::vector<BrindleListRow*> LibraryEntryList::rowsInView() const {
  std::vector<BrindleListRow*> rows;
  for (LibraryEntryRow* row : _pool) {
    // `isHidden` asks whether the row itself was hidden, so the answer holds even while the page
    // around the list is not on screen. A row placed just past the edge counts as well.
    if (!row->isHidden()) rows.push_back(row);
  }
  return rows;
}

// The rows take their width from the viewport, and a taller viewport may need more of them.
void LibraryEntryList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  _rows->setFixedWidth(viewport()->width());
  placeRows();
}

// Puts pooled row i at position first + i and describes it afresh on every call. The pool only
// grows; rows beyond the end of the list or beyond what the viewport needs now are hidden.
void LibraryEntryList::placeRows() {
  const int slot = rowHeight + rowGap;
  // The two extra rows cover one cut off at the top and one at the bottom. With a slot of 60 and a
  // viewport of 590, nine slots fit whole, yet scrolled 55 into a slot the viewport touches
  // eleven.
  const int needed = viewport()->height() / slot + 2;
  while (static_cast<int>(_pool.size()) < needed) {
    auto* row = new LibraryEntryRow(_rows);
    row->hide();
    row->setOnTap([this, row] {
      // Asks the row for its entry at the time of the tap; the row will have shown others since it
      // was made.
      if (_onOpen) _onOpen(row->summary());
    });
    _pool.push_back(row);
  }
  // Within the top margin the difference is negative, so it is held at 0.
  const int first = std::max(0, (verticalScrollBar()->value() - top) / slot);
  const int width = std::max(0, _rows->width() - 2 * side);
  for (std::size_t i = 0; i < _pool.size(); ++i) {
    LibraryEntryRow* row = _pool[i];
    const int position = first + static_cast<int>(i);
    if (position >= _count || static_cast<int>(i) >= needed) {
      row->hide();
      continue;
    }
    row->showRow(_describe(position));
    row->setGeometry(side, top + position * slot, width, rowHeight);
    row->show();
  }
}

// Builds all widgets first and subscribes last: a subscription that fires immediately runs
// `refilter`, which uses the pages, the labels and the list. The base is initialized before the
// members, so `topBarOf` reads `scope` before it is moved into `_scope`.
ContentLibraryScreen::ContentLibraryScreen(platform::ProviderContainer& container, ContentScope scope, QWidget* parent)
    : BrindleScreen(new QWidget,
                    {.handlesEscape = true,
                     .topBar = topBarOf(this, scope),
                     .corner = new BrindleButton(QString(), BrindleButtonKind::tonal),
                     .background = palette::surface},
                    parent),
      _container(container),
      _scope(std::move(scope)) {
  setObjectName(QStringLiteral("content-library"));
  // The cast holds because the corner passed to the base above is a `BrindleButton`.
  _newButton = static_cast<BrindleButton*>(corner());
  _newButton->setObjectName(QStringLiteral("new-content"));
  _newButton->setIcon(icons::add);
  _newButton->setOnPressed([this] { create(); });

  // `topBarOf` returns only the bar, so the tabs are found again inside it.
  _tabs = topBar()->findChild<characters::SheetTabs*>();

  auto* column = new QVBoxLayout(body());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* controls = new QWidget(body());
  auto* controlColumn = new QVBoxLayout(controls);
  controlColumn->setContentsMargins(16, 12, 16, 4);
  controlColumn->setSpacing(8);
  _search = new QLineEdit(controls);
  _search->setObjectName(QStringLiteral("library-search"));
  _search->setPlaceholderText(QStringLiteral("Search"));
  _search->setClearButtonEnabled(true);
  _search->addAction(brindleIcon(icons::search, palette::secondary), QLineEdit::LeadingPosition);
  applyTextStyle(*_search, appTheme().text.bodyMedium);
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Each kind keeps its own search text, which `showKind` puts back.
    _searches[_kind] = text;
    refilter();
  });
  controlColumn->addWidget(_search);

  _chips = new QWidget(controls);
  auto* chipRow = new WrapLayout(6, 6, _chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  // Chips are appended in the order of the calls, and `refreshChips` depends on it: "All" has to
  // be the first.
  const auto addChip = [&](const QString& label, const QString& key, std::optional<rules::ItemCategory> category) {
    auto* chip = new BrindleChip(label, _chips);
    chip->setObjectName(QStringLiteral("library-kind-") + key);
    if (category) chip->setLeadingIcon(itemCategoryIcon(*category));
    chip->setSelected(false);
    chip->setOnSelected([this, category](bool) { chooseCategory(category); });
    chipRow->addWidget(chip);
    _chipViews.push_back(chip);
  };
  addChip(QStringLiteral("All"), QStringLiteral("ALL"), std::nullopt);
  for (rules::ItemCategory category : kLibraryCategories) {
    addChip(libraryWord(rules::pluralLabel(category)), libraryWord(rules::jsonText(category)), category);
  }
  controlColumn->addWidget(_chips);
  column->addWidget(controls);

  _states = new QStackedWidget(body());
  _spinner = new QProgressBar;
  _spinner->setObjectName(QStringLiteral("library-loading"));
  // A range from 0 to 0 makes Qt show a busy bar without a percentage.
  _spinner->setRange(0, 0);
  _spinner->setTextVisible(false);
  _spinner->setFixedSize(160, 4);
  auto* spinnerPage = new QWidget;
  auto* spinnerColumn = new QVBoxLayout(spinnerPage);
  spinnerColumn->addWidget(_spinner, 0, Qt::AlignCenter);
  // Has to be the first page added: `refilter` selects the loading page as index 0.
  _states->addWidget(spinnerPage);

  _problem = new QWidget;
  auto* problemColumn = new QVBoxLayout(_problem);
  problemColumn->addStretch(1);
  _problemLine = new PanelProblem(QString(), true, _problem);
  _problemLine->setObjectName(QStringLiteral("library-problem"));
  problemColumn->addWidget(_problemLine, 0, Qt::AlignHCenter);
  _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _problem);
  _retry->setObjectName(QStringLiteral("library-retry"));
  // Two loads can lead to the problem page, the list of summaries and the full library behind the
  // item categories. Only the one that failed is started again.
  _retry->setOnPressed([this] {
    if (_listFailed) {
      _container.invalidate(contentProvider(_scope));
    } else {
      _container.invalidate(scopeLibraryProvider(_scope));
    }
  });
  problemColumn->addWidget(_retry, 0, Qt::AlignHCenter);
  problemColumn->addStretch(2);
  _states->addWidget(_problem);

  _empty = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::secondary));
  _empty->setObjectName(QStringLiteral("library-empty"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setTextFormat(Qt::PlainText);
  _states->addWidget(_empty);

  _list = new LibraryEntryList([this](const rules::ContentSummary& summary) {
    ContentDetailScreen::open(this, _container, _scope, summary);
  });
  _states->addWidget(_list);
  column->addWidget(_states, 1);

  // Homebrew of other owners reaches the list through a campaign's links, so only a campaign needs
  // the names. While the links have no value the names are empty and the rows go without them.
  if (const std::optional<QString> campaignId = _scope.campaignId()) {
    _linksSubscription = _container.listen(
        homebrewLinksProvider(*campaignId),
        [this](const platform::AsyncValue<std::vector<HomebrewLink>>& links) {
          _ownerNames.clear();
          if (links.hasValue()) {
            for (const HomebrewLink& link : *links.value()) _ownerNames[link.ownerId.toStdString()] = link.ownerName;
          }
          refilter();
        },
        {.fireImmediately = true});
  }
  _listSubscription = _container.listen(
      contentProvider(_scope),
      [this](const platform::AsyncValue<std::vector<rules::ContentSummary>>& list) { listChanged(list); },
      {.fireImmediately = true});
  // Chips and button follow no subscription, so their first state is set here.
  refreshChips();
  refreshNewButton();
  refilter();
}

ContentLibraryScreen::~ContentLibraryScreen() = default;

// Runs while the page is still being constructed, so it may store `page` in callbacks but must not
// use it. It takes the scope as a parameter for the same reason: the page's own is not set yet.
QWidget* ContentLibraryScreen::topBarOf(ContentLibraryScreen* page, const ContentScope& scope) {
  std::vector<QString> labels;
  for (rules::ContentKind kind : kLibraryKinds) labels.push_back(libraryWord(rules::pluralLabel(kind)));
  // The callbacks run only once the page is built.
  auto* tabs = new characters::SheetTabs(
      std::move(labels), 0, [page](int i) { page->showKind(kLibraryKinds[static_cast<std::size_t>(i)]); },
      QStringLiteral("library-tab"));
  std::vector<QWidget*> actions;
  if (!scope.isHomebrew()) {
    auto* links = new BrindleIconButton(icons::homebrewLinks);
    links->setObjectName(QStringLiteral("library-homebrew-links"));
    links->setTooltip(QStringLiteral("Homebrew in this campaign"));
    links->setOnPressed([page] { page->openLinks(); });
    actions.push_back(links);
  }
  return new BrindleTopBar(scope.isHomebrew() ? QStringLiteral("Your homebrew") : QStringLiteral("Content library"),
                           std::move(actions), tabs);
}

// Without a page stack around the context it returns null, and no page is built.
Route* ContentLibraryScreen::open(QWidget* context, platform::ProviderContainer& container, Campaign campaign) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(
      std::make_unique<ContentLibraryScreen>(container, ContentScope::ofCampaign(std::move(campaign))),
      RouteSettings{routeName, {}}));
}

Route* ContentLibraryScreen::openHomebrew(QWidget* context, platform::ProviderContainer& container) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  return stack->push(std::make_unique<BrindleRoute>(
      std::make_unique<ContentLibraryScreen>(container, ContentScope::homebrew()), RouteSettings{routeName, {}}));
}

// Sets `_kind` before anything else, as all the steps below read it; a call for the same kind
// returns at once.
void ContentLibraryScreen::showKind(rules::ContentKind kind) {
  if (kind == _kind) return;
  _kind = kind;
  _tabs->setSelected(static_cast<int>(kind));
  const QString stored = _searches.contains(kind) ? _searches.at(kind) : QString();
  if (_search->text() != stored) {
    // With the signal on, the restored text would run `refilter` too early, before `watchItems`
    // has matched the item data to the new kind.
    const QSignalBlocker quiet(_search);
    _search->setText(stored);
  }
  watchItems();
  refreshChips();
  refreshNewButton();
  refilter();
}

// The choice outlives a change of tab: `showKind` does not reset it, so coming back to the items
// shows the same category.
void ContentLibraryScreen::chooseCategory(std::optional<rules::ItemCategory> category) {
  _category = category;
  refreshChips();
  refilter();
}

// The full library is listened to only while the items tab is open, since the other kinds need
// nothing but the summaries. Leaving the tab ends the subscription and drops the library together
// with the pointers into it.
void ContentLibraryScreen::watchItems() {
  if (_kind != rules::ContentKind::item) {
    _itemsSubscription = {};
    _itemLibrary.reset();
    _itemData.clear();
    _itemsError = nullptr;
    return;
  }
  // A second subscription would only repeat the same updates.
  if (_itemsSubscription.isActive()) return;
  _itemsSubscription = _container.listen(
      scopeLibraryProvider(_scope),
      [this](const platform::AsyncValue<rules::ContentLibrary>& library) { itemsChanged(library); },
      {.fireImmediately = true});
}

// Without a value, whether loading or failed, the parsed items are dropped; a library that is the
// same as the kept one is not parsed again.
void ContentLibraryScreen::itemsChanged(const platform::AsyncValue<rules::ContentLibrary>& library) {
  _itemsError = library.hasValue() ? nullptr : library.exception();
  if (library.hasValue() && !(_itemLibrary && _itemLibrary->isSameAs(*library.value()))) {
    // The library is kept first, and the map is then built from the kept copy, because its
    // pointers are only good for as long as `_itemLibrary` holds that library.
    _itemLibrary = *library.value();
    _itemData = libraryItemData(*_itemLibrary);
  } else if (!library.hasValue()) {
    _itemLibrary.reset();
    _itemData.clear();
  }
  refilter();
}

// A value wins over an error, so a reload that still carries the old list does not count as
// failed. With neither value nor error the old index stays and the page keeps its rows while it
// loads. A new index makes the positions held by the list stale, so `refilter` follows at once.
void ContentLibraryScreen::listChanged(const platform::AsyncValue<std::vector<rules::ContentSummary>>& list) {
  _listFailed = !list.hasValue() && list.hasError();
  if (list.hasValue()) {
    _index = LibraryIndex::of(*list.value());
  } else if (list.hasError()) {
    _index.reset();
  }
  refilter();
}

void ContentLibraryScreen::refreshChips() {
  _chips->setVisible(_kind == rules::ContentKind::item);
  for (std::size_t i = 0; i < _chipViews.size(); ++i) {
    // Chip 0 is "All" and chosen when there is no category; chip 1 stands for the first entry of
    // `kLibraryCategories`, and so on.
    const bool chosen = i == 0 ? !_category : _category && *_category == kLibraryCategories[i - 1];
    _chipViews[i]->setSelected(chosen);
  }
}

// A kind without an editor offers no button, as `create` would complete with nothing.
void ContentLibraryScreen::refreshNewButton() {
  const bool offered = ContentEditorScreen::hasEditor(_container, _kind);
  _newButton->setLabel(QStringLiteral("New ") + libraryWord(rules::label(_kind)).toLower());
  _newButton->setVisible(offered);
}

// Chooses the page in a fixed order: first the list itself has to be there, then, for a chosen
// item category, the parsed items, and only then are rows counted. Testing for empty rows earlier
// would say "No weapons here." while the items are still loading.
void ContentLibraryScreen::refilter() {
  if (!_index) {
    if (_listFailed) {
      const auto& list = _container.read(contentProvider(_scope));
      _problemLine->setText(describeError(list.exception()));
      _states->setCurrentWidget(_problem);
    } else {
      _states->setCurrentIndex(0);
    }
    return;
  }
  // "All" does not wait for the parsed items: the rows come up with the summaries, and icons and
  // item texts follow when `itemsChanged` calls this again.
  const bool byCategory = _kind == rules::ContentKind::item && _category;
  if (byCategory && !_itemLibrary) {
    if (_itemsError) {
      _problemLine->setText(describeError(_itemsError));
      _states->setCurrentWidget(_problem);
    } else {
      _states->setCurrentIndex(0);
    }
    return;
  }
  const QString search = _searches.contains(_kind) ? _searches.at(_kind) : QString();
  // Shared with the function below, which the list keeps and calls on every scroll, long after
  // this method has returned.
  auto rows = std::make_shared<std::vector<std::size_t>>(
      libraryRows(*_index, _kind, search, _kind == rules::ContentKind::item ? _category : std::nullopt, _itemData));
  if (rows->empty()) {
    _empty->setText(libraryEmptyText(_kind, search, _kind == rules::ContentKind::item ? _category : std::nullopt));
    _states->setCurrentWidget(_empty);
    // Also lets go of the previous description and its positions.
    _list->setRows(0, {});
    return;
  }
  _states->setCurrentWidget(_list);
  // Turns a position in the filtered rows into a position in the index, and that into the texts of
  // a row. The view points at the summary inside the index, so it is for immediate use only.
  _list->setRows(static_cast<int>(rows->size()), [this, rows](int position) {
    const std::size_t i = (*rows)[static_cast<std::size_t>(position)];
    const rules::ContentSummary& summary = _index->summaries[i];
    LibraryRowView view{.id = contentText(summary.id()),
                        .title = contentText(summary.name()),
                        .subtitle = _index->parents[i],
                        .icon = std::nullopt,
                        .summary = &summary,
                        .ownerName = std::nullopt};
    if (summary.kind() == rules::ContentKind::item) {
      if (const auto item = _itemData.find(summary.id()); item != _itemData.end()) {
        view.icon = itemCategoryIcon(item->second->category());
        // The parent's name has the first claim on the second line; an item without one shows its
        // own summary there.
        if (view.subtitle.isEmpty()) view.subtitle = itemSummary(*item->second);
      }
    }
    if (summary.ownerId()) {
      // An owner who is not among the links leaves the name empty, and the chip gets none.
      if (const auto owner = _ownerNames.find(*summary.ownerId()); owner != _ownerNames.end()) view.ownerName = owner->second;
    }
    return view;
  });
}

// Applies the same filter as `refilter` and returns copies, so the result stays valid after a
// reload. Before the list has loaded it is empty.
std::vector<rules::ContentSummary> ContentLibraryScreen::shownEntries() const {
  std::vector<rules::ContentSummary> shown;
  if (!_index) return shown;
  const QString search = _searches.contains(_kind) ? _searches.at(_kind) : QString();
  for (std::size_t i :
       libraryRows(*_index, _kind, search, _kind == rules::ContentKind::item ? _category : std::nullopt, _itemData)) {
    shown.push_back(_index->summaries[i]);
  }
  return shown;
}

// Opens the editor for the kind of the current tab and, if something was stored, the page of the
// new entry. The kind is taken when the button is pressed, as the tab may change before the editor
// closes.
void ContentLibraryScreen::create() {
  const rules::ContentKind kind = _kind;
  QPointer<ContentLibraryScreen> self = this;
  platform::detach(
      [](QPointer<ContentLibraryScreen> self, rules::ContentKind kind) -> QCoro::Task<> {
        platform::ProviderContainer& container = self->_container;
        // A copy, because the page and its `_scope` may be destroyed while the editor is open.
        const ContentScope scope = self->_scope;
        std::optional<rules::ContentEntry> made = co_await ContentEditorScreen::open(self, container, scope, kind);
        // The guarded pointer turns null if the page was closed in the meantime; then there is
        // nothing to open the entry from.
        if (!made || !self) co_return;
        const rules::ContentSummary summary = *made;
        ContentDetailScreen::open(self, container, scope, summary);
      }(self, kind),
      "Creating content", AppLog::shared().failureSink("content"));
}

// Does nothing for homebrew, which has no campaign.
void ContentLibraryScreen::openLinks() {
  if (const auto& campaign = _scope.campaign()) HomebrewLinksDialog::open(this, _container, *campaign);
}

}  // namespace app
