/*
 * Builds the Library tab: section chips, search and filters above a list of draggable rows made
 * from the library that the campaign link holds. A change of section, source, kind, search text,
 * recent ids or library ends in relist(), which filters the entries, turns them into keyed items
 * and hands them to LibraryList, where only those in view become widgets. Items and cached search
 * texts point into the library's entries, so libraryChanged() must drop both before it lists
 * again. Selection and scene changes take a shorter path and only refresh the mark buttons of
 * condition rows.
 */
#include "vtt_app/scenes/library_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/chat/chat_share.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/library_homebrew_offer.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_rules/monster_data.h"

namespace app {

namespace {

QString libraryText(const std::string& text) { return QString::fromStdString(text); }

// Potions share the icon of consumables. The return after the switch catches a value outside the
// enum, which gets the gear icon.
char32_t categoryIcon(rules::ItemCategory category) {
  switch (category) {
    case rules::ItemCategory::weapon:
      return icons::weapon;
    case rules::ItemCategory::ammunition:
      return icons::ammunition;
    case rules::ItemCategory::armor:
      return icons::armor;
    case rules::ItemCategory::shield:
      return icons::shield;
    case rules::ItemCategory::ring:
      return icons::ring;
    case rules::ItemCategory::wand:
      return icons::wand;
    case rules::ItemCategory::wondrous:
      return icons::wondrous;
    case rules::ItemCategory::potion:
    case rules::ItemCategory::consumable:
      return icons::consumable;
    case rules::ItemCategory::scroll:
      return icons::scroll;
    case rules::ItemCategory::gear:
      return icons::gear;
    case rules::ItemCategory::tool:
      return icons::tool;
  }
  return icons::gear;
}

// Only the conditions hint depends on the role, since a player may mark just the tokens they can
// move. Images need no hint: relist() hides the whole filter block there.
QString hintOf(LibrarySection section, bool gm) {
  switch (section) {
    case LibrarySection::monsters:
      return QStringLiteral("Drag one onto the map, or place it in the middle.");
    case LibrarySection::items:
      return QStringLiteral("Drag one onto a sheet or a token to give it, or onto the chat to show it.");
    case LibrarySection::spells:
    case LibrarySection::feats:
      return QStringLiteral("Drag one onto a sheet to give it, or onto the chat to show it.");
    case LibrarySection::conditions:
      return gm ? QStringLiteral("Drag one onto a token to mark it, or mark the selected token.")
                : QStringLiteral("Drag one onto your token to mark it, or mark the selected token.");
    case LibrarySection::images:
      return QString();
  }
  return QString();
}

const rules::MonsterData* monsterOf(const rules::ContentEntry& entry) { return entry.parsedAs<rules::MonsterData>(); }

// An entry that does not parse as a monster counts as no NPC, so this can be asked of entries of
// other kinds too, as relist() does for each section.
bool isNpc(const rules::ContentEntry& entry) {
  const rules::MonsterData* monster = monsterOf(entry);
  return monster != nullptr && monster->npc();
}

// One line of a row, cut with an ellipsis at the row's end.
class LibraryLineLabel final : public QLabel {
 public:
  LibraryLineLabel(QString text, const TextStyle& style, QWidget* parent) : QLabel(parent), _full(std::move(text)) {
    applyTextStyle(*this, style);
    // Left to guess the format, QLabel would render a name that contains tags as rich text.
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
    // With the width ignored, the layout may make the label narrower than its text. Otherwise a
    // long name would ask for its full width and push the row's buttons out of view, and nothing
    // would be cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(_full);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cuts from the full text and not from the text now shown, so a label that was narrowed and
    // then widened gets its lost letters back.
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
  }

 private:
  QString _full;
};

QWidget* rowTexts(const rules::ContentEntry& entry, QWidget* parent) {
  const TextTheme& text = appTheme().text;
  auto* box = new QWidget(parent);
  // Presses on the texts fall through to the row beneath, so a drag can start there too.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(4);
  titleLine->addWidget(new LibraryLineLabel(libraryText(entry.name()), text.bodyMedium.withWeight(600), box), 1);
  if (entry.aiGenerated()) titleLine->addWidget(new BrindleAiGlyph(false, std::nullopt, box));
  column->addLayout(titleLine);
  QString summary = entrySummary(entry);
  // The owner is tested first because an owned entry is homebrew whatever its source; a custom
  // entry without an owner belongs to the campaign, and the rest get no suffix. sourceAdmits()
  // sorts entries by the same tests, so change the two together.
  if (entry.ownerId()) {
    summary += QStringLiteral(" \u00b7 Homebrew");
  } else if (entry.source() == rules::ContentSource::custom) {
    summary += QStringLiteral(" \u00b7 Campaign");
  }
  column->addWidget(new LibraryLineLabel(summary, text.bodySmall.withColor(palette::secondary), box));
  return box;
}

}  // namespace

// The mark button of a condition row: live while exactly one token of the scene that the user may move,
// off the map and overhead layers, is selected.
class LibraryMark final : public QWidget {
 public:
  LibraryMark(TabletopGame& game, LibraryDrops& drops, rules::ContentEntry entry, QWidget* parent)
      : QWidget(parent), _game(game), _drops(drops), _entry(std::move(entry)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _button = new BrindleIconButton(icons::conditions, this);
    _button->setObjectName(QStringLiteral("library-mark-") + libraryText(_entry.id()));
    _button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_button);
    refresh();
  }

  // Brings the tooltip and the press handler in line with the present target. Runs at creation and
  // again from markTargetsChanged() at each selection or scene change.
  void refresh() {
    const std::optional<tabletop::TokenModel> target = this->target();
    const std::optional<std::string> id = target ? std::optional(target->id()) : std::nullopt;
    const QString tip = target ? QStringLiteral("Mark ") + libraryText(target->name()) + QStringLiteral(" ") + libraryText(_entry.name())
                               : QStringLiteral("Select a token to mark it");
    // Many scene changes leave the target as it was, and then the button is not touched. The
    // tooltip is compared along with the id, so renaming the selected token still gets through.
    if (_shown && *_shown == std::make_pair(id, tip)) return;
    _shown = std::make_pair(id, tip);
    _button->setTooltip(tip);
    if (!target) {
      _button->setOnPressed(nullptr);
      return;
    }
    _button->setOnPressed([this] {
      // The target is looked up again at the press instead of being captured, so the mark goes to
      // the token in its present state, and nothing happens if it no longer qualifies.
      if (const std::optional<tabletop::TokenModel> now = this->target()) _drops.mark(*now, _entry);
    });
  }

  BrindleIconButton* button() const { return _button; }

 private:
  // Returns a copy of the token, so the result does not depend on the scene staying as it is. No
  // scene, no selection, two or more selected tokens, or an id the scene does not hold all give
  // none.
  std::optional<tabletop::TokenModel> target() const {
    const std::vector<std::string>& ids = _game.toolContext().selection.value().ids();
    if (ids.size() != 1) return std::nullopt;
    const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
    if (!scene) return std::nullopt;
    const tabletop::TokenModel* token = scene->tokens().find(ids.front());
    if (token == nullptr || token->layer() == tabletop::SceneLayer::map || token->layer() == tabletop::SceneLayer::overhead) {
      return std::nullopt;
    }
    if (!_game.tokenInteraction().canMove(*token)) return std::nullopt;
    return *token;
  }

  TabletopGame& _game;
  LibraryDrops& _drops;
  rules::ContentEntry _entry;
  BrindleIconButton* _button;
  // What the button was last set to. The outer optional is empty until the first refresh(), so
  // that one is never skipped; the inner one is empty when there was no target.
  std::optional<std::pair<std::optional<std::string>, QString>> _shown;
};

// The list of a section: its items stand one under another at fixed heights, and only those in the scroll
// area's view exist as widgets, made on first need and kept by key, so a keystroke over thousands of
// entries lays out a screenful.
class LibraryList final : public QWidget {
 public:
  using Item = LibraryPanel::ListItem;

  explicit LibraryList(QScrollArea& scroll) : _scroll(scroll) {
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  }

  // True when the keys differ from those shown.
  bool setItems(std::vector<Item> items) {
    // Only keys are compared. When they match, the old items stay along with their make functions,
    // so a key must change whenever its row should look different, unless forget() is called
    // first.
    const bool same = std::equal(items.begin(), items.end(), _items.begin(), _items.end(),
                                 [](const Item& a, const Item& b) { return a.key == b.key; });
    if (same) return false;
    _items = std::move(items);
    _tops.clear();
    int top = 0;
    // Each top is the sum of the heights before it: heights 32, 50 and 50 give tops 0, 32 and 82
    // and a total of 132, so the list asks for 144 with the space below the last row.
    for (const Item& item : _items) {
      _tops.push_back(top);
      top += item.height;
    }
    setMinimumHeight(top + 12);
    // Needed even though a resize places rows too: a new list of the same total height causes no
    // resize.
    place();
    return true;
  }

  // The old widgets go later: a drag from one of them may still be running. The items go at once: they
  // make their rows from entries of the library that is going away, and the next `setItems` must make and
  // place rows again even when its keys are the same.
  void forget() {
    for (auto& [key, widget] : _made) {
      widget->hide();
      widget->deleteLater();
    }
    _made.clear();
    // Emptied together with the map, because place() hides whatever is listed here and these
    // widgets are about to be deleted.
    _placed.clear();
    _items.clear();
    _tops.clear();
  }

  const std::vector<Item>& items() const { return _items; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    place();
  }

 private:
  // Lays out the items that overlap the view, making widgets for keys met for the first time, and
  // hides those that were placed before and no longer are. It runs on scroll, resize, show and new
  // items.
  void place() {
    const int viewHeight = _scroll.viewport()->height();
    const int first = _scroll.verticalScrollBar()->value();
    std::vector<QWidget*> placed;
    // A hidden list or one without height places nothing, and the loop at the end hides what was
    // there; showEvent() and resizeEvent() call again once there is something to see.
    if (isVisible() && viewHeight > 0 && !_items.empty()) {
      // Finds the last item that starts at or above the view's top edge, which may be partly
      // scrolled off. With tops 0, 32 and 82, a scroll of 40 and a view 30 high, the search stops
      // at 82 and one step back gives the item at 32; the loop then ends at 82, as that is not
      // below 70.
      const auto from = std::upper_bound(_tops.begin(), _tops.end(), first);
      std::size_t index = from == _tops.begin() ? 0 : static_cast<std::size_t>(from - _tops.begin() - 1);
      for (; index < _items.size() && _tops[index] < first + viewHeight; ++index) {
        const Item& item = _items[index];
        // The lookup adds a null entry for an unknown key, which the next test fills. Two items
        // with one key would fight over a single widget, so keys must be unique within a list.
        QWidget*& widget = _made[item.key];
        if (!widget) {
          widget = item.make();
          widget->setParent(this);
        }
        widget->setGeometry(0, _tops[index], width(), item.height);
        // setParent() leaves a widget hidden, and a reused one may have been hidden when it left
        // the view, so both need showing.
        widget->show();
        placed.push_back(widget);
      }
    }
    // Rows out of view are hidden but kept in the map, so scrolling back or undoing a search finds
    // them ready made.
    for (QWidget* old : _placed) {
      if (std::find(placed.begin(), placed.end(), old) == placed.end()) old->hide();
    }
    _placed = std::move(placed);
  }

  QScrollArea& _scroll;
  std::vector<Item> _items;
  // Runs parallel to _items, in ascending order, which the binary search in place() relies on.
  std::vector<int> _tops;
  // Holds the widgets by key, including those whose items the current filter leaves out; only
  // forget() empties it. The widgets are children of this list.
  std::map<QString, QWidget*> _made;
  std::vector<QWidget*> _placed;
};

QString labelOf(LibrarySection section) {
  switch (section) {
    case LibrarySection::monsters:
      return QStringLiteral("Monsters & NPCs");
    case LibrarySection::items:
      return QStringLiteral("Items");
    case LibrarySection::spells:
      return QStringLiteral("Spells");
    case LibrarySection::feats:
      return QStringLiteral("Feats");
    case LibrarySection::conditions:
      return QStringLiteral("Conditions");
    case LibrarySection::images:
      return QStringLiteral("Images");
  }
  return QString();
}

// The monsters label gets its own wording because lower-casing it would give "monsters & npcs".
// The result goes into the search placeholder, headings, the homebrew note and the object names of
// the chips.
QString nounOf(LibrarySection section) {
  if (section == LibrarySection::monsters) return QStringLiteral("monsters and NPCs");
  return labelOf(section).toLower();
}

// Images have no content kind: libraryEntries() then returns nothing and the homebrew offer hides
// itself.
std::optional<rules::ContentKind> kindOf(LibrarySection section) {
  switch (section) {
    case LibrarySection::monsters:
      return rules::ContentKind::monster;
    case LibrarySection::items:
      return rules::ContentKind::item;
    case LibrarySection::spells:
      return rules::ContentKind::spell;
    case LibrarySection::feats:
      return rules::ContentKind::feat;
    case LibrarySection::conditions:
      return rules::ContentKind::condition;
    case LibrarySection::images:
      return std::nullopt;
  }
  return std::nullopt;
}

QString labelOf(LibrarySource source) {
  switch (source) {
    case LibrarySource::all:
      return QStringLiteral("All");
    case LibrarySource::srd:
      return QStringLiteral("SRD");
    case LibrarySource::homebrew:
      return QStringLiteral("Homebrew");
    case LibrarySource::campaign:
      return QStringLiteral("Campaign");
  }
  return QString();
}

// An entry that is not custom passes for SRD, a custom one without an owner for the campaign, and
// one with an owner for homebrew, where the owner alone decides.
bool sourceAdmits(LibrarySource source, const rules::ContentEntry& entry) {
  const bool custom = entry.source() == rules::ContentSource::custom;
  switch (source) {
    case LibrarySource::all:
      return true;
    case LibrarySource::srd:
      return !custom;
    case LibrarySource::homebrew:
      return entry.ownerId().has_value();
    case LibrarySource::campaign:
      return custom && !entry.ownerId();
  }
  return true;
}

// Returns pointers into the library, in the order the library gives them, so the result is good
// only while those entries stay where they are. The cheap source and kind tests come before the
// text search.
std::vector<const rules::ContentEntry*> libraryEntries(const rules::ContentLibrary& library, const LibraryFilter& filter,
                                                      LibrarySearchTexts* texts) {
  std::vector<const rules::ContentEntry*> kept;
  const std::optional<rules::ContentKind> kind = kindOf(filter.section);
  if (!kind) return kept;
  const std::vector<const rules::ContentEntry*> candidates =
      *kind == rules::ContentKind::condition ? library.inUse(*kind) : library.ofKind(*kind);
  // Lower-cases the search and splits it at spaces, skipping empty parts: "Crypt  Ogre" becomes
  // "crypt" and "ogre", and a search of spaces alone has no words and filters nothing.
  QStringList words = filter.search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  kept.reserve(candidates.size());
  for (const rules::ContentEntry* entry : candidates) {
    if (!sourceAdmits(filter.source, *entry)) continue;
    // The picked kind stays in the filter when the user leaves the items section, so it must be
    // ignored elsewhere. With a kind picked, an entry that does not parse as an item is left out.
    if (filter.section == LibrarySection::items && filter.kind) {
      const auto* item = entry->parsedAs<rules::ItemData>();
      if (item == nullptr || item->category() != *filter.kind) continue;
    }
    if (!words.isEmpty()) {
      std::pair<QString, QString> made;
      const std::pair<QString, QString>* searched = nullptr;
      // The lower-cased name and summary are made once per entry and then reused at every
      // keystroke. The cache is keyed by the entry's address, so the caller must clear it when the
      // library is replaced; without a cache they are made anew each time.
      if (texts) {
        auto found = texts->find(entry);
        if (found == texts->end()) {
          found = texts->emplace(entry, std::make_pair(libraryText(entry->name()).toLower(), entrySummary(*entry).toLower())).first;
        }
        searched = &found->second;
      } else {
        made = {libraryText(entry->name()).toLower(), entrySummary(*entry).toLower()};
        searched = &made;
      }
      // Each word must occur in the name or the summary, but not all in the same one: "crypt
      // undead" finds a Crypt Ogre whose summary mentions undead.
      const bool all = std::all_of(words.begin(), words.end(), [searched](const QString& word) {
        return searched->first.contains(word) || searched->second.contains(word);
      });
      if (!all) continue;
    }
    kept.push_back(entry);
  }
  return kept;
}

LibraryPanel::LibraryPanel(LibraryPanelHost host, QWidget* parent) : QWidget(parent), _host(std::move(host)) {
  setObjectName(QStringLiteral("library-panel"));
  // Players get neither monsters nor images. The order set here is the order of the chips, and the
  // first section is the one to fall back on.
  if (_host.game.gm()) {
    _sections = {LibrarySection::monsters, LibrarySection::items,      LibrarySection::spells,
                 LibrarySection::feats,    LibrarySection::conditions, LibrarySection::images};
  } else {
    _sections = {LibrarySection::items, LibrarySection::spells, LibrarySection::feats, LibrarySection::conditions};
  }
  const std::optional<LibrarySection>& asked = _host.request.section();
  // A requested section that this user is not offered gives way to the first one: a player asked
  // to see monsters starts on items.
  _filter.section = asked && sectionOffered(*asked) ? *asked : _sections.front();
  // Must come before the listeners below, whose callbacks use the list and the filter widgets it
  // creates.
  buildFrame();
  _requested = _host.request.listen([this] {
    const std::optional<LibrarySection>& section = _host.request.section();
    if (section && sectionOffered(*section)) showSection(*section);
  });
  _following = _host.drops.link.listen([this] { libraryChanged(); });
  _recentWatch = _host.container.listen(recentEntriesProvider(_host.campaignId),
                                        [this](const platform::AsyncValue<std::vector<std::string>>& recent) {
                                          std::vector<std::string> ids = recent.value() ? *recent.value() : std::vector<std::string>();
                                          // Relisting is skipped when the ids and their order are
                                          // unchanged. A missing value counts as no recent
                                          // entries.
                                          if (ids == _recent) return;
                                          _recent = std::move(ids);
                                          if (_list) relist();
                                        });
  _selection = _host.game.toolContext().selection.listen([this](const tabletop::Selection&) { markTargetsChanged(); });
  _scene = _host.game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { markTargetsChanged(); });
  // libraryChanged() returns early if nothing differs from the panel's starting state, for
  // instance while no library has arrived, so relist() follows to fill the first view in any case.
  // If it did list, the second pass finds equal keys and keeps the rows.
  libraryChanged();
  relist();
}

// Clearing the flag keeps a share still in flight from reporting its failure once the panel is
// gone.
LibraryPanel::~LibraryPanel() {
  *_alive = false;
  _requested = {};
}

bool LibraryPanel::sectionOffered(LibrarySection section) const {
  return std::find(_sections.begin(), _sections.end(), section) != _sections.end();
}

void LibraryPanel::buildFrame() {
  const TextTheme& text = appTheme().text;
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(16, 12, 16, 0);
  _column->setSpacing(8);
  if (_host.header) {
    _host.header->setParent(this);
    _column->addWidget(_host.header);
  }
  auto* chips = new QWidget(this);
  chips->setObjectName(QStringLiteral("library-sections"));
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  // Chips are added in the order of _sections, and showSection() pairs the two by index, so they
  // must stay equally long and in step.
  for (LibrarySection section : _sections) {
    auto* chip = new BrindleChip(labelOf(section), chips);
    // Only the noun's first word goes into the name: "monsters and NPCs" gives
    // "library-section-monsters".
    chip->setObjectName(QStringLiteral("library-section-") + nounOf(section).section(QLatin1Char(' '), 0, 0));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setSelected(section == _filter.section);
    // The chip's own on or off state is ignored: showSection() sets every chip, so pressing the
    // selected one leaves it selected.
    chip->setOnSelected([this, section](bool) { showSection(section); });
    wrap->addWidget(chip);
    _chips.push_back(chip);
  }
  _column->addWidget(chips);

  _filters = new QWidget(this);
  auto* filters = new QVBoxLayout(_filters);
  filters->setContentsMargins(0, 0, 0, 0);
  filters->setSpacing(6);
  _search = new QLineEdit(_filters);
  _search->setObjectName(QStringLiteral("library-search"));
  _search->addAction(brindleIcon(icons::search, palette::secondary), QLineEdit::LeadingPosition);
  _search->setClearButtonEnabled(true);
  applyTextStyle(*_search, text.bodyMedium);
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& value) {
    _filter.search = value;
    relist();
  });
  filters->addWidget(_search);
  auto* selects = new QHBoxLayout;
  selects->setSpacing(8);
  std::vector<BrindleMenuItem> sources;
  for (LibrarySource source : {LibrarySource::all, LibrarySource::srd, LibrarySource::homebrew, LibrarySource::campaign}) {
    sources.push_back({.value = static_cast<int>(source),
                       .label = source == LibrarySource::all ? QStringLiteral("All sources") : labelOf(source)});
  }
  _source = new BrindleSelect(std::move(sources), _filters);
  _source->setObjectName(QStringLiteral("library-source"));
  _source->setLook(BrindleSelectLook::bare);
  _source->setToolTip(QStringLiteral("Where they come from"));
  _source->setFocusPolicy(Qt::NoFocus);
  _source->setValue(static_cast<int>(LibrarySource::all));
  _source->setOnChanged([this](const QVariant& value) { setSource(static_cast<LibrarySource>(value.toInt())); });
  selects->addWidget(_source);
  // Kinds travel through the select as the numbers of their enum values, and -1 stands for no
  // restriction; the change handler turns any negative number back into none.
  std::vector<BrindleMenuItem> kinds{{.value = -1, .label = QStringLiteral("All kinds")}};
  for (const auto& word : rules::kItemCategoryWords) {
    const std::string_view plural = rules::pluralLabel(word.value);
    // The length is passed along because a string view need not end in a null character.
    kinds.push_back({.value = static_cast<int>(word.value),
                     .label = QString::fromUtf8(plural.data(), static_cast<qsizetype>(plural.size())),
                     .icon = categoryIcon(word.value)});
  }
  _kind = new BrindleSelect(std::move(kinds), _filters);
  _kind->setObjectName(QStringLiteral("library-kind"));
  _kind->setLook(BrindleSelectLook::bare);
  _kind->setToolTip(QStringLiteral("What kind of item"));
  _kind->setFocusPolicy(Qt::NoFocus);
  _kind->setValue(-1);
  _kind->setOnChanged([this](const QVariant& value) {
    const int picked = value.toInt();
    setKind(picked < 0 ? std::nullopt : std::optional(static_cast<rules::ItemCategory>(picked)));
  });
  selects->addWidget(_kind);
  selects->addStretch(1);
  filters->addLayout(selects);
  _hint = styledLabel(QString(), text.bodySmall.withColor(palette::secondary), _filters);
  _hint->setObjectName(QStringLiteral("library-hint"));
  _hint->setWordWrap(true);
  filters->addWidget(_hint);
  // Without a link callback there is no offer at all and _offer stays null, which relist() tests.
  // As a child of the filter block it disappears with it in the images section.
  if (_host.linkHomebrew) {
    _offer = new LibraryHomebrewOffer(_host.container, _host.campaignId, _host.linkHomebrew, _host.showError, _filters);
    filters->addWidget(_offer);
  }
  _column->addWidget(_filters);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("library-list"));
  _scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the width of the view while its minimum height, set from the items, makes
  // it scroll.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setFocusPolicy(Qt::NoFocus);
  makeScrollClear(*_scroll);
  _list = new LibraryList(*_scroll);
  setClearScrollWidget(*_scroll, _list);
  _column->addWidget(_scroll, 1);
  // Images get a scroll area of their own, empty and hidden until relist() first shows that
  // section. relist() swaps the two areas, which share the same place in the column.
  _imagesScroll = new QScrollArea(this);
  _imagesScroll->setObjectName(QStringLiteral("library-images"));
  _imagesScroll->setFrameShape(QFrame::NoFrame);
  _imagesScroll->setWidgetResizable(true);
  _imagesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _imagesScroll->setFocusPolicy(Qt::NoFocus);
  makeScrollClear(*_imagesScroll);
  _imagesScroll->hide();
  _column->addWidget(_imagesScroll, 1);
}

// Changes the section and nothing else: search text, source and item kind carry over to the new
// one. A section this user is not offered is ignored.
void LibraryPanel::showSection(LibrarySection section) {
  if (!sectionOffered(section)) return;
  _filter.section = section;
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setSelected(_sections[i] == section);
  relist();
}

void LibraryPanel::setSource(LibrarySource source) {
  _filter.source = source;
  // Sets the select as well, because the source can also be changed by a caller and not only
  // through the select itself.
  _source->setValue(static_cast<int>(source));
  relist();
}

void LibraryPanel::setKind(std::optional<rules::ItemCategory> kind) {
  _filter.kind = kind;
  _kind->setValue(kind ? static_cast<int>(*kind) : -1);
  relist();
}

void LibraryPanel::libraryChanged() {
  const std::optional<rules::ContentLibrary>& library = _host.drops.link.library();
  // The library counts as the same while its entries lie at the same address and their number is
  // unchanged; a notification that alters neither keeps the rows and the scrolled view.
  const void* mark = library ? static_cast<const void*>(library->entries().data()) : nullptr;
  const std::size_t size = library ? library->entries().size() : 0;
  if (library.has_value() == _loaded && mark == _libraryMark && size == _librarySize) return;
  _loaded = library.has_value();
  _libraryMark = mark;
  _librarySize = size;
  // Has to come before relist(): a new library often yields the same keys, and setItems() would
  // then keep rows made from the old entries.
  _list->forget();
  // The search texts are keyed by entry addresses, which a new library could use again for other
  // entries.
  _summaries.clear();
  relist();
}

LibraryPanel::ListItem LibraryPanel::heading(const QString& text) {
  // Text that ends like a sentence is a note and gets the taller line: "Loading…" and "Nothing
  // matches." take 44, "NPCs" takes 32.
  const bool note = !text.endsWith(QLatin1Char(':')) && (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)));
  return ListItem{.key = QStringLiteral("h:") + text, .line = text, .height = note ? 44 : 32, .make = [text] {
                    QLabel* label = styledLabel(text, appTheme().text.labelSmall.withColor(palette::secondary));
                    label->setObjectName(QStringLiteral("library-heading"));
                    label->setContentsMargins(4, 10, 0, 4);
                    label->setWordWrap(true);
                    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                    return static_cast<QWidget*>(label);
                  }};
}

// Brings the whole panel in line with the filter, the library and the recent ids. It can be called
// at any time after buildFrame(), as often as wanted: with nothing changed, the list sees the same
// keys and keeps its rows.
void LibraryPanel::relist() {
  const bool images = _filter.section == LibrarySection::images;
  _filters->setVisible(!images);
  _scroll->setVisible(!images);
  _imagesScroll->setVisible(images);
  // The images widget is asked for on the first visit and kept from then on. If the host returns
  // null, the next pass through the images section asks again.
  if (images && !_images && _host.images) {
    _images = _host.images();
    if (_images) setClearScrollWidget(*_imagesScroll, _images);
  }
  _hint->setText(hintOf(_filter.section, _host.game.gm()));
  const QString noun = nounOf(_filter.section);
  _search->setPlaceholderText(QStringLiteral("Search ") + noun);
  _search->setAccessibleName(QStringLiteral("Search ") + noun);
  _kind->setVisible(_filter.section == LibrarySection::items);
  if (_offer) _offer->showFor(kindOf(_filter.section), noun);

  std::vector<ListItem> shown;
  const std::optional<rules::ContentLibrary>& library = _host.drops.link.library();
  const bool searching = !_filter.search.trimmed().isEmpty();
  // Nothing is added for images, so the hidden list is emptied; its ready-made rows stay in its
  // map for the return.
  if (images) {
    // The card scrolls on its own.
  } else if (!library) {
    shown.push_back(heading(QStringLiteral("Loading\u2026")));
  } else {
    const std::vector<const rules::ContentEntry*> entries = libraryEntries(*library, _filter, &_summaries);
    // The blank token is no library entry and could match no search, so it shows only when none is
    // typed. It stands above the entries even if there are none.
    if (_filter.section == LibrarySection::monsters && !searching) shown.push_back(blankRow());
    if (entries.empty()) {
      // Tells an empty result from an empty library: with any filter set it says "Nothing
      // matches.", otherwise for example "No items yet."
      const bool filtered = searching || _filter.source != LibrarySource::all ||
                            (_filter.section == LibrarySection::items && _filter.kind.has_value());
      shown.push_back(heading(filtered ? QStringLiteral("Nothing matches.") : QStringLiteral("No ") + noun + QStringLiteral(" yet.")));
    } else {
      std::vector<const rules::ContentEntry*> recent;
      if (!searching) {
        // Takes the first four recent ids that also passed the filters, in the order of the recent
        // list. With ids a to e and b filtered out, the rows are a, c, d and e; ids of other
        // sections or deleted entries are simply not found.
        for (const std::string& id : _recent) {
          auto found = std::find_if(entries.begin(), entries.end(), [&id](const rules::ContentEntry* entry) { return entry->id() == id; });
          if (found != entries.end()) recent.push_back(*found);
          if (recent.size() == 4) break;
        }
      }
      if (!recent.empty()) {
        shown.push_back(heading(QStringLiteral("Recently used")));
        // These entries appear again in the full list below, as separate rows with keys of their
        // own.
        for (const rules::ContentEntry* entry : recent) shown.push_back(rowFor(*entry, true));
      }
      const bool npcs = std::any_of(entries.begin(), entries.end(), [](const rules::ContentEntry* entry) { return isNpc(*entry); });
      if (!npcs) {
        // The heading is there to part the full list from the recent rows; without those the list
        // starts straight away.
        if (!recent.empty()) shown.push_back(heading(QStringLiteral("All ") + noun));
        for (const rules::ContentEntry* entry : entries) shown.push_back(rowFor(*entry, false));
      } else {
        shown.push_back(heading(QStringLiteral("NPCs")));
        // Two passes over the same entries split them into groups while each group keeps the
        // library's order.
        for (const rules::ContentEntry* entry : entries) {
          if (isNpc(*entry)) shown.push_back(rowFor(*entry, false));
        }
        shown.push_back(heading(QStringLiteral("Monsters")));
        for (const rules::ContentEntry* entry : entries) {
          if (!isNpc(*entry)) shown.push_back(rowFor(*entry, false));
        }
      }
    }
  }
  // Counts only the passes that really changed the list.
  if (_list->setItems(std::move(shown))) ++_layouts;
  // Marks from forgotten rows turn null once their widgets are deleted; they are dropped here so
  // that the vector does not grow with every library change.
  _marks.erase(std::remove_if(_marks.begin(), _marks.end(), [](const QPointer<LibraryMark>& mark) { return mark.isNull(); }),
               _marks.end());
}

LibraryPanel::ListItem LibraryPanel::rowFor(const rules::ContentEntry& entry, bool recent) {
  const QString id = libraryText(entry.id());
  // The entry is copied when its row is made: the library may be replaced before it is scrolled into view.
  const rules::ContentEntry* shown = &entry;
  // The prefix tells a recent row from the same entry's row in the full list: an ogre shown in
  // both has the keys "r:ogre" and "a:ogre", and so two widgets. The line is the same for both.
  return ListItem{.key = (recent ? QStringLiteral("r:") : QStringLiteral("a:")) + id,
                  .line = QStringLiteral("row:") + id,
                  .height = rowHeight,
                  .make = [this, shown] { return makeRow(*shown); }};
}

// Builds the row with the button that suits its kind and returns the drag wrapper around it, which
// is what the list places. The handlers hold copies of the entry, since a row may outlive the
// library it came from while its deletion is pending.
QWidget* LibraryPanel::makeRow(const rules::ContentEntry& entry) {
  const QString id = libraryText(entry.id());
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("library-row-") + id);
  row->setProperty("libraryLine", QStringLiteral("row:") + id);
  row->setMinimumHeight(44);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(4, 4, 0, 4);
  line->setSpacing(8);
  if (const rules::MonsterData* monster = monsterOf(entry); monster && monster->imageId()) {
    auto* portrait = new Portrait({.campaignId = _host.campaignId,
                                   .imageAssetId = libraryText(*monster->imageId()),
                                   .size = 32,
                                   .name = libraryText(entry.name()),
                                   .fallbackIcon = icons::addToken},
                                  row);
    portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    portrait->setSource(&_host.container);
    line->addWidget(portrait);
  }
  line->addWidget(rowTexts(entry, row), 1);
  const std::weak_ptr<bool> alive = _alive;
  LibraryDrops& drops = _host.drops;
  TabletopGame& game = _host.game;
  const rules::ContentKind kind = entry.kind();
  if (kind == rules::ContentKind::monster) {
    auto* place = new BrindleIconButton(icons::placeInView, row);
    place->setObjectName(QStringLiteral("library-place-") + id);
    place->setTooltip(QStringLiteral("Place in the middle of the view"));
    place->setFocusPolicy(Qt::NoFocus);
    // Uses the same drop that a drag onto the table would, at the view's centre as it is at the
    // moment of the press.
    place->setOnPressed([&drops, &game, entry] { drops.monster(entry).place(game.tabletopCamera().viewCentre()); });
    line->addWidget(place);
  } else if (kind == rules::ContentKind::item || kind == rules::ContentKind::spell || kind == rules::ContentKind::feat) {
    auto* show = new BrindleIconButton(icons::share, row);
    show->setObjectName(QStringLiteral("library-share-") + id);
    show->setTooltip(QStringLiteral("Show it in the chat"));
    show->setFocusPolicy(Qt::NoFocus);
    show->setOnPressed([this, alive, entry] {
      if (!alive.expired()) share(entry);
    });
    line->addWidget(show);
  } else if (kind == rules::ContentKind::condition) {
    auto* mark = new LibraryMark(game, drops, entry, row);
    // Kept as a guarded pointer because the list owns the row and deletes it without telling the
    // panel.
    _marks.emplace_back(mark);
    line->addWidget(mark);
  }
  // Items and conditions are the kinds whose drop depends on the token under the point: one has to
  // be found that can take them.
  const bool tested = kind == rules::ContentKind::item || kind == rules::ContentKind::condition;
  // The mime data comes from a function with its own copy of the entry, so none is made along with
  // the row, only when the function is called.
  auto* drag = new PlaceDrag(row, {.spawns = &game.spawns(), .label = libraryText(entry.name()), .drop = {},
                                   .mime = [&drops, entry] { return drops.mime(entry); }});
  drag->setObjectName(QStringLiteral("library-drag-") + id);
  drag->setProperty("libraryLine", QStringLiteral("row:") + id);
  drag->setProperty("libraryTested", tested);
  return drag;
}

LibraryPanel::ListItem LibraryPanel::blankRow() {
  return ListItem{.key = QStringLiteral("blank"), .line = QStringLiteral("row:blank"), .height = rowHeight, .make = [this] { return makeBlankRow(); }};
}

QWidget* LibraryPanel::makeBlankRow() {
  const TextTheme& text = appTheme().text;
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("library-row-blank"));
  row->setMinimumHeight(44);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(4, 4, 0, 4);
  line->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(styledLabel(QStringLiteral("Blank token"), text.bodyMedium.withWeight(600), row));
  texts->addWidget(styledLabel(QStringLiteral("A token with no stat block"), text.bodySmall.withColor(palette::secondary), row));
  line->addLayout(texts, 1);
  TabletopGame& game = _host.game;
  auto* place = new BrindleIconButton(icons::placeInView, row);
  place->setObjectName(QStringLiteral("library-place-blank"));
  place->setTooltip(QStringLiteral("Place in the middle of the view"));
  place->setFocusPolicy(Qt::NoFocus);
  place->setOnPressed([&game] { game.addToken(); });
  line->addWidget(place);
  // Offers the table a drop and nothing else: there is no entry here that a sheet or the chat
  // could take.
  auto* drag = new PlaceDrag(row, {.spawns = &game.spawns(), .label = QStringLiteral("Token"), .drop = [&game] {
                                     return TokenDrop{.allowedAt = {}, .place = [&game](tabletop::WorldPoint point) { game.addToken(point); }};
                                   }});
  drag->setObjectName(QStringLiteral("library-drag-blank"));
  return drag;
}

// Posts the entry to the chat in a detached task and records it as used once that succeeded. The
// task gets copies of what it needs, apart from the container, which is passed by reference and
// must outlive it.
void LibraryPanel::share(const rules::ContentEntry& entry) {
  const std::weak_ptr<bool> alive = _alive;
  platform::ProviderContainer& container = _host.container;
  const QString campaignId = _host.campaignId;
  const auto used = _host.drops.used;
  const auto showError = _host.showError;
  platform::detach(
      [](platform::ProviderContainer& container, QString campaignId, rules::ContentEntry entry,
         std::function<void(const std::string&)> used, std::function<void(std::exception_ptr)> showError,
         std::weak_ptr<bool> alive) -> QCoro::Task<> {
        try {
          co_await shareInChat(container, campaignId, entry);
        } catch (...) {
          // A failure is reported only while the panel is there, and the early return keeps an
          // entry that was not shared from counting as used.
          if (const std::shared_ptr<bool> live = alive.lock(); live && *live && showError) showError(std::current_exception());
          co_return;
        }
        // Not tied to the panel: the entry has been shared, so it counts as used even if the tab
        // was closed meanwhile.
        if (used) used(entry.id());
      }(container, campaignId, entry, used, showError, alive),
      "Showing an entry in the chat", {});
}

void LibraryPanel::markTargetsChanged() {
  for (const QPointer<LibraryMark>& mark : _marks) {
    if (mark) mark->refresh();
  }
}

// Gives the lines of the whole list from top to bottom, including those scrolled out of view that
// have no widget yet. An entry that is also among the recent ones appears twice.
std::vector<QString> LibraryPanel::lines() const {
  std::vector<QString> lines;
  for (const LibraryList::Item& item : _list->items()) lines.push_back(item.line);
  return lines;
}

}  // namespace app
