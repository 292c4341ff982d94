/*
 * Asks how a new monster should begin and returns its first data, either a fixed set of plain
 * values or a copy of a monster from the library. StartFromDialog::ask() shows a dialog with the
 * two choices and, for a copy, a second one around MonsterStartPicker. The picker listens to the
 * library of one content scope, rebuilds its rows on each notice and filters them by name while
 * the user types. A pick reaches ask() through a callback that stores the entry before closing the
 * dialog. A dismissed dialog, or a page that has gone or is hidden, gives no result.
 */
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {

namespace {

QString startText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The values agree with one another: 3d8 averages 13.5, rounded down to 13 hit points, abilities
// of 10 add nothing to the passive score of 10, and CR 1/4 is worth 50 XP. Someone who changes one
// of them should look at its partners too.
base::Json newMonsterData() {
  base::Json data = base::Json::object();
  data["sizes"] = base::Json::array({"MEDIUM"});
  data["type"] = "Humanoid";
  data["alignment"] = "Neutral";
  data["armorClass"] = 12;
  data["hitPoints"] = 13;
  data["hitDice"] = "3d8";
  data["initiative"] = 0;
  data["speeds"] = base::Json::object();
  data["speeds"]["WALK"] = 30;
  data["abilities"] = base::Json::object();
  // Sets a score for each ability in the rules' own table, so the keys follow that table.
  for (const auto& word : rules::kAbilityWords) data["abilities"][std::string(word.json)] = 10;
  data["passivePerception"] = 10;
  data["challengeRating"] = "1/4";
  data["experience"] = 50;
  data["actions"] = base::Json::array();
  return data;
}

MonsterStartPicker::MonsterStartPicker(platform::ProviderContainer& container, ContentScope scope,
                                       std::function<void(const rules::ContentEntry&)> onPicked, QWidget* parent)
    : QWidget(parent), _container(container), _scope(std::move(scope)), _onPicked(std::move(onPicked)) {
  setObjectName(QStringLiteral("start-from-picker"));
  setFixedSize(440, 420);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("start-from-search"));
  _search->setPlaceholderText(QStringLiteral("Search monsters"));
  _search->setAccessibleName(QStringLiteral("Search monsters"));
  _search->addAction(brindleIcon(icons::search, palette::secondary), QLineEdit::LeadingPosition);
  // Lets eventFilter() see Enter before the search field handles it.
  _search->installEventFilter(this);
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _query = text;
    refilter();
  });
  column->addWidget(_search);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list = new QWidget(scroll);
  _listColumn = new QVBoxLayout(_list);
  _listColumn->setContentsMargins(0, 0, 0, 0);
  _listColumn->setSpacing(0);
  _empty = styledLabel(QStringLiteral("Nothing matches."), appTheme().text.bodyMedium.withColor(palette::secondary), _list);
  _empty->setObjectName(QStringLiteral("start-from-empty"));
  _listColumn->addWidget(_empty);
  // The stretch has to stay the last item, because libraryChanged() inserts the rows just before
  // it.
  _listColumn->addStretch();
  scroll->setWidget(_list);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  column->addWidget(scroll, 1);
  // fireImmediately calls libraryChanged() from within this constructor, so _list, _listColumn and
  // _empty have to be in place before this line.
  _watch = _container.listen(scopeLibraryProvider(_scope), [this](const auto&) { libraryChanged(); },
                             {.fireImmediately = true});
}

MonsterStartPicker::~MonsterStartPicker() = default;

// Makes a row's second line, such as "NPC · CR 1/4 · Medium humanoid · Custom". An entry that does
// not parse as a monster gives an empty text.
QString MonsterStartPicker::summary(const rules::ContentEntry& entry) {
  const auto* monster = entry.parsedAs<rules::MonsterData>();
  if (!monster) return {};
  QString size = QString::fromUtf8(rules::label(monster->size())).toLower();
  // The check is needed because an empty string has no first letter to index.
  if (!size.isEmpty()) size[0] = size[0].toUpper();
  QString text = monster->npc() ? QStringLiteral("NPC · ") : QString();
  text += QStringLiteral("CR ") + startText(monster->challengeRating()) + QStringLiteral(" · ") + size +
          QLatin1Char(' ') + startText(monster->type()).toLower();
  if (entry.source() == rules::ContentSource::custom) text += QStringLiteral(" · Custom");
  return text;
}

// Rebuilds the sorted entries and their rows from the library's current state. While the library
// has no value the list is simply empty. The entries are copied, so the rows do not depend on how
// long the library object lives.
void MonsterStartPicker::libraryChanged() {
  const platform::AsyncValue<rules::ContentLibrary>& library = _container.read(scopeLibraryProvider(_scope));
  _entries.clear();
  if (library.hasValue()) {
    for (const rules::ContentEntry* entry : library.value()->inUse(rules::ContentKind::monster)) {
      _entries.push_back(*entry);
    }
  }
  // Compares by character code, so capitals sort before small letters. Entries with equal names
  // keep the library's order.
  std::stable_sort(_entries.begin(), _entries.end(), [](const rules::ContentEntry& a, const rules::ContentEntry& b) {
    return startText(a.name()) < startText(b.name());
  });
  for (QWidget* row : _rows) {
    // deleteLater() waits for the event loop, so the old rows are hidden first to leave the layout
    // at once.
    row->hide();
    row->deleteLater();
  }
  _rows.clear();
  for (const rules::ContentEntry& entry : _entries) {
    auto* row = new BrindleListRow(startText(entry.name()), _list);
    row->setObjectName(QStringLiteral("start-from-") + startText(entry.name()));
    row->setSubtitle(summary(entry));
    // Points into _entries, so it may be taken only after the sort, which moves entries about. It
    // holds until the next rebuild, which replaces the rows along with the entries.
    const rules::ContentEntry* picked = &entry;
    row->setOnTap([this, picked] { pick(*picked); });
    // count() - 1 is the place of the stretch, so rows pile up above it in sorted order.
    _listColumn->insertWidget(_listColumn->count() - 1, row);
    _rows.push_back(row);
  }
  refilter();
}

// Applies the same name test as refilter(). The two have to stay alike, or Enter would pick a
// monster that is not the first one in view.
std::vector<const rules::ContentEntry*> MonsterStartPicker::offered() const {
  const QString query = _query.trimmed().toLower();
  std::vector<const rules::ContentEntry*> shown;
  for (const rules::ContentEntry& entry : _entries) {
    if (query.isEmpty() || startText(entry.name()).toLower().contains(query)) shown.push_back(&entry);
  }
  return shown;
}

// Row i belongs to entry i, so filtering only shows and hides rows and builds nothing. The
// "Nothing matches." label also appears when there are no entries at all.
void MonsterStartPicker::refilter() {
  const QString query = _query.trimmed().toLower();
  bool any = false;
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    const bool shown = query.isEmpty() || startText(_entries[i].name()).toLower().contains(query);
    _rows[i]->setVisible(shown);
    any = any || shown;
  }
  _empty->setVisible(!any);
}

void MonsterStartPicker::pick(const rules::ContentEntry& entry) {
  // Works on a copy of the callback, because the call may close the dialog and destroy this
  // picker, and the member with it, while it is still running.
  const auto onPicked = _onPicked;
  if (onPicked) onPicked(entry);
}

bool MonsterStartPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _search && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const std::vector<const rules::ContentEntry*> shown = offered();
      // Takes the top row of the filtered list. With no match the key is still consumed, so it
      // goes no further than this filter.
      if (!shown.empty()) pick(*shown.front());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Runs both dialogs in turn and hands back the data with the name of the monster it came from. The
// container is held by reference across the waits, so it has to outlive the task.
QCoro::Task<std::optional<StartFrom>> StartFromDialog::ask(QWidget* context, platform::ProviderContainer& container,
                                                           ContentScope scope) {
  // Turns null if the page is destroyed while a dialog is open; after the first wait the code uses
  // this and no longer the raw pointer.
  QPointer<QWidget> page = context;
  auto* options = new QWidget;
  auto* column = new QVBoxLayout(options);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* nothing = new BrindleDialogOption(QStringLiteral("Start from nothing"));
  nothing->setObjectName(QStringLiteral("start-from-nothing"));
  nothing->setOnTap([nothing] { closeBrindleDialog(nothing, QStringLiteral("nothing")); });
  column->addWidget(nothing);
  auto* monster = new BrindleDialogOption(QStringLiteral("Start from a monster…"));
  monster->setObjectName(QStringLiteral("start-from-monster"));
  monster->setOnTap([monster] { closeBrindleDialog(monster, QStringLiteral("monster")); });
  column->addWidget(monster);
  auto first = std::make_unique<BrindleDialog>(QStringLiteral("New monster"), options);
  first->setObjectName(QStringLiteral("start-from-dialog"));
  const std::optional<QString> answer = co_await showBrindleDialog<QString>(context, std::move(first));
  // The page is checked again because it may have been closed or left while the dialog was
  // waiting.
  if (!answer || !page || !page->isVisible()) co_return std::nullopt;
  if (*answer == QStringLiteral("nothing")) {
    // The name is empty here because there is no monster the data was taken from.
    StartFrom fresh{newMonsterData(), QString()};
    co_return fresh;
  }

  // The picker keeps the picked entry here, then closes its dialog.
  auto picked = std::make_shared<std::optional<rules::ContentEntry>>();
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("start-from-cancel"));
  // An invalid QVariant marks the cancel; the check after the second wait tells it from the `true`
  // of a pick.
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, QVariant()); });
  // The callback starts out empty and is set below, since it needs a guarded pointer to this very
  // picker.
  auto* picker = new MonsterStartPicker(container, std::move(scope), {});
  QPointer<MonsterStartPicker> inside = picker;
  picker->setOnPicked([picked, inside](const rules::ContentEntry& entry) {
    *picked = entry;
    if (inside) closeBrindleDialog(inside, true);
  });
  auto* second = new BrindleDialog(QStringLiteral("Start from a monster"), picker, {cancel});
  second->setObjectName(QStringLiteral("start-from-monster-dialog"));
  QPointer<Route> route = pushBrindleDialog(page, std::unique_ptr<QWidget>(second), true, picker->searchField());
  if (!route) co_return std::nullopt;
  const QVariant closed = co_await route->result();
  // Needs both a valid result and a stored entry: closing the dialog without a pick leaves at
  // least one of them out.
  if (!closed.isValid() || !*picked || !page || !page->isVisible()) co_return std::nullopt;
  // A copy of the JSON is a deep one; the new monster keeps no portrait of the other.
  base::Json data = (*picked)->data();
  data.erase("imageId");
  StartFrom copy{std::move(data), startText((*picked)->name())};
  co_return copy;
}

}  // namespace app::content_editors
