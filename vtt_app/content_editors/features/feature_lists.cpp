/*
 * Builds the list-and-editor panes for features and for the counters of a class table. The panes
 * edit the caller's JSON in place and find each item again by its mark, because inserting and
 * erasing move the items. Tapping a row stores its mark as the selection, and refresh() then runs
 * buildList() and showEditor(). An edit comes back through the editor's onChanged, which updates
 * or rebuilds the rows and then tells the owner. The data is changed first, the widgets follow,
 * and the owner's callback comes last.
 */
#include "vtt_app/content_editors/features/feature_lists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdint>
#include <cmath>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/edited_json.h"

namespace app::content_editors {

using base::Json;

namespace {

constexpr int kTimelineLast = 20;
constexpr int kPickRowHeight = 36;
constexpr int kHighlightMs = 200;

// The list under `key`, stored first as an empty list when it is missing or not a list.
Json& listUnder(Json& data, const std::string& key) {
  if (!rules::editedList(data, key)) data[key] = Json::array();
  return data[key];
}

// Looks an item up by mark, since an index or a kept pointer goes stale once the list is inserted
// into or erased from. The result points into the list, so use it before the list next changes. A
// mark of 0 stands for no selection and gives null without a search.
Json* markedIn(Json& list, rules::JsonIdentity mark) {
  if (!list.is_array() || mark == 0) return nullptr;
  for (Json& item : list) {
    if (rules::jsonIdentity(item) == mark) return &item;
  }
  return nullptr;
}

void removeMarked(Json& list, rules::JsonIdentity mark) {
  if (!list.is_array()) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (rules::jsonIdentity(list[i]) == mark) {
      // Leaving right after the erase matters: later items have moved down by one, so going on
      // with the same index would skip the item that slid into this place.
      list.erase(i);
      return;
    }
  }
}

// The fallback keeps a row readable and tappable while its name is blank: a name of only spaces
// trims to nothing and shows as "Unnamed" plus the kind. The data itself keeps the blank name.
QString shownName(const Json& feature, rules::FeatureKind kind) {
  const QString name = QString::fromStdString(rules::editedText(feature, "name")).trimmed();
  return name.isEmpty() ? QStringLiteral("Unnamed %1").arg(QString::fromUtf8(rules::featureKindName(kind))) : name;
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

// Gives back two things: the box as the result and its layout through the reference, so callers
// declare a null layout pointer first and fill it afterwards. With a null parent the box has no
// owner until setListPart() or setEditorPart() puts it into a holder's layout.
QWidget* column(QWidget* parent, QVBoxLayout*& layout, int spacing = 4) {
  auto* box = new QWidget(parent);
  layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

}  // namespace

// ----- PickRow -----

PickRow::PickRow(QString name, QString note, bool selected, std::function<void()> onTap, QWidget* parent)
    : BrindlePress(parent),
      _name(std::move(name)),
      _note(std::move(note)),
      _selected(selected),
      _highlight(selected ? 1 : 0),
      _fade(new QVariantAnimation(this)) {
  // The animation moves _highlight between 0 and 1 and repaints at each step. The constructor sets
  // _highlight directly, so a row made as selected is filled at once; only a later setSelected()
  // fades.
  _fade->setDuration(kHighlightMs);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _highlight = value.toDouble();
    update();
  });
  setMinimumHeight(kPickRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setOnTap(std::move(onTap));
  announce();
}

// Text weight and the spoken state switch at once, as both follow _selected; only the fill fades.
// With reduced motion the fill jumps to its end value too.
void PickRow::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  announce();
  _fade->stop();
  if (BrindleMotion::reduced(this)) {
    _highlight = selected ? 1 : 0;
    update();
    return;
  }
  // Starts from the present highlight, not from 0 or 1, so a change in the middle of a fade turns
  // round smoothly. A row deselected at 0.6 fades from 0.6 to 0 over the same 200 ms.
  _fade->setStartValue(_highlight);
  _fade->setEndValue(selected ? 1.0 : 0.0);
  _fade->start();
}

void PickRow::setName(QString name) {
  // An unchanged name costs no repaint and no new announcement, which lets
  // FeaturesPanes::renameOrBuild() call this on all its rows after each edit.
  if (name == _name) return;
  _name = std::move(name);
  announce();
  update();
}

void PickRow::setNote(QString note) {
  if (note == _note) return;
  _note = std::move(note);
  announce();
  update();
}

// Has to run after each change of name, note or selection, because the semantics are a copy of
// them. A row named "Rage" with the note "again" is announced as "Rage, again".
void PickRow::announce() {
  setSemantics(BrindleSemantics{.label = _note.isEmpty() ? _name : _name + QStringLiteral(", ") + _note,
                                .selected = _selected});
}

QSize PickRow::sizeHint() const { return {200, kPickRowHeight}; }

// Paints from back to front: the selection fill, the press wash, then the text, so the wash tints
// a selected row without covering its words. The fill is inset by 2 pixels above and below, which
// leaves a gap of 4 between neighbouring rows that touch.
void PickRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
  if (_highlight > 0) {
    QColor fill = palette::selection;
    // Scales the palette colour's own alpha instead of replacing it, so a translucent selection
    // colour is at its intended strength when _highlight is 1 and at half of it when _highlight is
    // 0.5.
    fill.setAlphaF(fill.alphaF() * static_cast<float>(_highlight));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
  }
  if (const QColor wash = state.wash(); wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 6, 6);
  }
  const TextTheme& text = appTheme().text;
  QFont nameFont = text.bodyMedium.font();
  if (_selected) nameFont.setWeight(QFont::DemiBold);
  QFont noteFont = text.bodySmall.font();
  const int side = 10;
  int noteWidth = 0;
  // The note gets its full width and the name takes what is left. In a row 200 wide with a note 40
  // wide, noteWidth is 50, so the name runs from 10 to 140 and is elided there; the note starts at
  // 150, which keeps 10 pixels between them.
  if (!_note.isEmpty()) noteWidth = QFontMetrics(noteFont).horizontalAdvance(_note) + side;
  painter.setFont(nameFont);
  painter.setPen(palette::onSurface);
  // Uses nameFont's metrics below, so the elision allows for the wider semibold letters of a
  // selected row.
  const QRect nameBox = rect().adjusted(side, 0, -side - noteWidth, 0);
  painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(nameFont).elidedText(_name, Qt::ElideRight, nameBox.width()));
  if (!_note.isEmpty()) {
    painter.setFont(noteFont);
    painter.setPen(palette::secondary);
    painter.drawText(rect().adjusted(0, 0, -side, 0), Qt::AlignVCenter | Qt::AlignRight, _note);
  }
}

// ----- SubclassMark -----

SubclassMark::SubclassMark(QWidget* parent) : QWidget(parent) {
  setFixedSize(10, 10);
  setAccessibleName(QStringLiteral("subclass level"));
}

void SubclassMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre before the turn, so the square rotates about its own middle and
  // becomes a diamond. Its 6-pixel side gives a diagonal of about 8.5, which fits the fixed 10 by
  // 10 widget.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(45);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primary);
  painter.drawRect(QRectF(-3, -3, 6, 6));
}

// ----- addCounter -----

std::string addCounter(Json& data, const std::set<std::string>& reserved) {
  // Picks the first free name, counting both the table's own columns and the names in `reserved`.
  // With "Counter" and "Counter 2" taken, the loop tries n = 2, then n = 3, and the column becomes
  // "Counter 3". The numbering starts at 2 because the plain name stands for the first.
  std::set<std::string> taken = reserved;
  for (const Json& column : rules::table(data)) {
    if (column.is_object()) taken.insert(rules::editedText(column, "name"));
  }
  std::string name = "Counter";
  for (int n = 2; taken.contains(name); ++n) name = "Counter " + std::to_string(n);
  // Fills each level with "1", so the new counter has a value at all of them before anyone edits
  // it. The name is returned because callers need it to find the column again.
  rules::setColumn(data, name, std::vector<std::string>(rules::kClassTableLevels, "1"));
  return name;
}

// ----- CounterEditor -----

CounterEditor::CounterEditor(CounterEditorOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // Reads the column once to fill the fields. A missing column leaves the name and values empty,
  // and later edits then do nothing, as both handlers look the column up again. refreshRemove()
  // comes last because it writes to _remove.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const Json* col = column();
  _name = new SpellField({.value = col ? QString::fromStdString(rules::editedText(*col, "name")) : QString(),
                          .onChanged = [this](const QString& typed) { rename(typed); },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("counter-name"));
  layout->addWidget(_name);
  _error = styledLabel({}, appTheme().text.bodySmall.withColor(palette::error), this);
  _error->setObjectName(QStringLiteral("counter-name-error"));
  _error->hide();
  layout->addWidget(_error);
  layout->addWidget(mutedLine(QStringLiteral("Such as Rages or Sneak Attack"), this));

  QStringList values;
  if (col) {
    for (const std::string& value : rules::columnValues(*col)) values << QString::fromStdString(value);
  }
  _strip = new LevelStrip({.label = QStringLiteral("Value at each level"),
                           .values = values,
                           .onChanged =
                               [this](const QStringList& next) {
                                 // Looked up at each edit instead of capturing `col`, because a
                                 // pointer into the table can go stale while this editor is open.
                                 Json* c = column();
                                 if (!c) return;
                                 Json stored = Json::array();
                                 for (const QString& value : next) stored.push_back(value.toStdString());
                                 (*c)["values"] = std::move(stored);
                                 LevelStripOptions again = _strip->options();
                                 again.values = next;
                                 _strip->setOptions(std::move(again));
                                 if (_options.onChanged) _options.onChanged();
                               }},
                          this);
  _strip->setObjectName(QStringLiteral("counter-values"));
  layout->addWidget(_strip);
  layout->addWidget(mutedLine(
      QStringLiteral("Numbers such as 2 or +2, or dice such as 1d6; \u201c\u2014\u201d before it starts."), this));
  _remove = new BrindleButton(QStringLiteral("Remove counter"), BrindleButtonKind::text, this);
  _remove->setObjectName(QStringLiteral("remove-counter"));
  _remove->setIcon(icons::trash);
  _remove->setColor(palette::secondary);
  layout->addWidget(_remove, 0, Qt::AlignLeft);
  refreshRemove();
}

// Goes by mark, not by name, so the editor still finds its column after rename() has changed the
// name.
Json* CounterEditor::column() const {
  return _options.data ? markedIn(rules::table(*_options.data), _options.column) : nullptr;
}

// Decides whether the counter may be removed. Uses are looked up by the column's name, so this
// runs again after a rename. While something uses the counter, the button has no press handler and
// its label says what the user is; otherwise it passes the press to onRemove.
void CounterEditor::refreshRemove() {
  const Json* col = column();
  const std::string name = col ? rules::editedText(*col, "name") : std::string();
  const auto uses = rules::columnsInUse(*_options.data);
  const auto use = uses.find(name);
  if (use != uses.end()) {
    const QString text = QStringLiteral("Used by %1").arg(QString::fromStdString(use->second));
    _remove->setLabel(text);
    _remove->setToolTip(text);
    _remove->setOnPressed(nullptr);
  } else {
    _remove->setLabel(QStringLiteral("Remove counter"));
    _remove->setToolTip({});
    _remove->setOnPressed([this] {
      if (_options.onRemove) _options.onRemove();
    });
  }
}

// Runs at each change of the name field and stores only names that pass, so the table keeps the
// last good name while an error shows. Typing is compared after trimming: "Rages " counts as
// "Rages", clears any old error and stores nothing.
void CounterEditor::rename(const QString& typed) {
  Json* col = column();
  if (!col) return;
  const std::string current = rules::editedText(*col, "name");
  const std::string name = typed.trimmed().toStdString();
  QString error;
  if (name != current) {
    // Names that isWizardColumn() accepts are refused even when the table has no such column now,
    // since CounterList leaves those columns out and the counter would vanish from the list. The
    // test on &other keeps the column from clashing with itself.
    bool clash = rules::isWizardColumn(name);
    for (const Json& other : rules::table(*_options.data)) {
      if (&other != col && other.is_object() && rules::editedText(other, "name") == name) clash = true;
    }
    // The order picks which message wins: an empty name first, then a clash in this table, then a
    // name held by the parent class.
    if (name.empty()) {
      error = QStringLiteral("A counter needs a name");
    } else if (clash) {
      error = QStringLiteral("The %1 already has a column named %2").arg(_options.noun, QString::fromStdString(name));
    } else if (_options.reserved.contains(name)) {
      error = QStringLiteral("Its class already has a counter named %1").arg(QString::fromStdString(name));
    }
  }
  _error->setText(error);
  _error->setVisible(!error.isEmpty());
  if (name == current || !error.isEmpty()) return;
  // Passes the old and new names, so `current` must be read before this call. The refresh follows
  // because uses are found by name, and the owner hears of the change only once the data is
  // settled.
  rules::renameColumn(*_options.data, current, name);
  refreshRemove();
  if (_options.onChanged) _options.onChanged();
}

// ----- ListEditorPanes -----

ListEditorPanes::ListEditorPanes(QWidget* parent) : QWidget(parent) {
  // Makes two holders, one for the list and one for the editor, and three scroll areas for them:
  // two side by side for a wide window and one column for a narrow one. The holders start without
  // a parent; arrange() puts them in place. Derived panes call refresh() from their own
  // constructors, since virtual calls made here would not reach them.
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const auto scroll = [this] {
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
  };
  _listHolder = new QWidget;
  _listHolder->setLayout(new QVBoxLayout);
  _listHolder->layout()->setContentsMargins(16, 16, 16, 16);
  _editorHolder = new QWidget;
  _editorHolder->setLayout(new QVBoxLayout);
  _editorHolder->layout()->setContentsMargins(16, 16, 16, 16);

  _wide = scroll();
  _wide->setFixedWidth(listWidth);
  _wideDivider = brindleDivider(this, Qt::Vertical);
  _wideEditor = scroll();
  _column = scroll();
  root->addWidget(_wide);
  root->addWidget(_wideDivider);
  root->addWidget(_wideEditor, 1);
  root->addWidget(_column, 1);
  arrange();
}

// The list comes first because buildList() also marks the items, and showEditor() finds the
// selected one by its mark.
void ListEditorPanes::refresh() {
  buildList();
  showEditor();
}

void ListEditorPanes::select(rules::JsonIdentity mark) {
  _selected = mark;
  refresh();
}

void ListEditorPanes::setListHeader(QWidget* header) {
  // Goes in at index 0 and is never replaced here, while setListPart() appends, so the header
  // stays on top however often the list is rebuilt.
  if (header) static_cast<QVBoxLayout*>(_listHolder->layout())->insertWidget(0, header);
}

// Swaps the whole list. The old one is hidden at once so the two never show together, but deleted
// later: a tap on one of its rows can be what led here, and that row's handler is still running.
void ListEditorPanes::setListPart(QWidget* list) {
  if (_list) {
    _list->hide();
    _list->deleteLater();
  }
  _list = list;
  static_cast<QVBoxLayout*>(_listHolder->layout())->addWidget(list, 0, Qt::AlignTop);
}

// Swaps the editor side with the same delayed delete, as a Remove button inside the old editor may
// have started the change. When `isEditor` is false, as for an explaining text, _editor is null,
// so callers asking for the current editor do not mistake the text for one.
void ListEditorPanes::setEditorPart(QWidget* editor, bool isEditor) {
  if (_editorPart) {
    _editorPart->hide();
    _editorPart->deleteLater();
  }
  _editorPart = editor;
  _editor = isEditor ? editor : nullptr;
  // At its own height: the holder fills the scroll area.
  static_cast<QVBoxLayout*>(_editorHolder->layout())->addWidget(editor, 0, Qt::AlignTop);
  // A new selection starts at the top.
  _wideEditor->verticalScrollBar()->setValue(0);
}

void ListEditorPanes::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizing does nothing more unless the width crosses narrowBelow, so dragging the window edge
  // does not take the layout apart at each step.
  if ((width() < narrowBelow) != _narrow) arrange();
}

// Moves the same two holders between the layouts, so the list, the editor and anything typed there
// survive a change of width. The first call has to go through even when the width agrees with
// _narrow, which is what _arranged is for.
void ListEditorPanes::arrange() {
  const bool narrow = width() < narrowBelow;
  if (_arranged && narrow == _narrow) return;
  _arranged = true;
  _narrow = narrow;
  // Take the holders out of whichever scroll area has them.
  for (QScrollArea* area : {_wide, _wideEditor}) area->takeWidget();
  // In the narrow layout both holders are children of this wrapper, and deleting a widget deletes
  // its children. Taking their parent away first saves them; only the wrapper and its divider go.
  if (QWidget* old = _column->takeWidget()) {
    _listHolder->setParent(nullptr);
    _editorHolder->setParent(nullptr);
    delete old;
  }
  if (narrow) {
    auto* both = new QWidget;
    auto* layout = new QVBoxLayout(both);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_listHolder);
    layout->addWidget(brindleDivider(both));
    layout->addWidget(_editorHolder);
    layout->addStretch();
    _column->setWidget(both);
  } else {
    _wide->setWidget(_listHolder);
    _wideEditor->setWidget(_editorHolder);
  }
  _wide->setVisible(!narrow);
  _wideDivider->setVisible(!narrow);
  _wideEditor->setVisible(!narrow);
  _column->setVisible(narrow);
}

// ----- FeaturesPanes -----

FeaturesPanes::FeaturesPanes(FeaturesPanesOptions options, QWidget* parent)
    : ListEditorPanes(parent), _options(std::move(options)) {
  // Called for its effect: it stores an empty "features" list when there is none, before the first
  // build reads it. The refresh comes last, once the options and the header are in place.
  features();
  rules::table(*_options.data);
  setListHeader(_options.header);
  refresh();
}

Json& FeaturesPanes::features() { return listUnder(*_options.data, "features"); }

// Names a counter here may not take because it would share them with an inherited one. They go to
// addCounter() for new columns and to CounterEditor for renames.
std::set<std::string> FeaturesPanes::reserved() const {
  std::set<std::string> names;
  for (const auto& counter : _options.inheritedCounters) names.insert(counter.first.toStdString());
  return names;
}

void FeaturesPanes::changed() {
  if (_options.onChanged) _options.onChanged();
}


// Puts the feature after the last one whose first level is not higher. With first levels 1, 1, 3,
// 5 and a new feature at 3, `at` ends as 3: behind the existing 3 and before the 5. In an empty
// list, or when all others start later, it stays 0. front() needs featureLevels() to give at least
// one level.
void FeaturesPanes::insert(Json feature) {
  Json& list = features();
  const int first = rules::featureLevels(feature).front();
  std::size_t at = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (rules::featureLevels(list[i]).front() <= first) at = i + 1;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(feature));
  // Taken after the insert, because the feature has moved into the list and earlier references to
  // its items may no longer hold. The mark set on it becomes the selection, so refresh() opens its
  // editor.
  Json& placed = list[at];
  if (_options.added) _options.added->add(placed);
  _selected = rules::markJson(placed);
  refresh();
  changed();
}

void FeaturesPanes::addFeature(int level) {
  Json feature = rules::newFeature();
  feature["levels"] = Json::array({level});
  insert(std::move(feature));
}

// The new column is found by the name addCounter() chose, then marked and selected so its editor
// opens at once.
void FeaturesPanes::addCounterColumn() {
  const std::string name = addCounter(*_options.data, reserved());
  _selected = rules::markJson(*rules::column(*_options.data, name));
  refresh();
  changed();
}

void FeaturesPanes::setLevelMarks(std::set<int> marked, std::map<int, QString> levelLabels) {
  _options.marked = std::move(marked);
  _options.levelLabels = std::move(levelLabels);
  // Only the list shows these marks and labels, so the open editor stays as it is, with its cursor
  // and scroll position.
  buildList();
}

void FeaturesPanes::setContext(ModifierContext context) {
  _options.context = std::move(context);
  // Forces a new editor: the selection has not changed, so showEditor() would otherwise see the
  // same mark and keep the pane that was built with the old context.
  _shown = -1;
  showEditor();
}

FeaturePane* FeaturesPanes::featurePane() const { return qobject_cast<FeaturePane*>(editor()); }
CounterEditor* FeaturesPanes::counterEditor() const { return qobject_cast<CounterEditor*>(editor()); }

// Sums up what decides which rows exist and where: the selection, the order of the features and
// their levels. Names are left out on purpose, as a row can take a new name in place. With mark 7
// selected and features 7 at level 1 and 9 at levels 3 and 7, the text is [7,[7,[1]],[9,[3,7]]].
std::string FeaturesPanes::listShape() {
  Json shape = Json::array({static_cast<std::int64_t>(_selected)});
  for (const Json& feature : features()) {
    shape.push_back(Json::array({static_cast<std::int64_t>(rules::jsonIdentity(feature)), rules::featureLevels(feature)}));
  }
  return shape.dump();
}

// Runs after each edit in the feature pane. When the shape matches the one buildList() saved, the
// rows just take their new names, so typing a name does not recreate the list; a changed level
// alters the shape and rebuilds it.
void FeaturesPanes::renameOrBuild() {
  if (_rows.empty() || listShape() != _shape) {
    buildList();
    return;
  }
  Json& all = features();
  // Checks all the rows before renaming one, so the second loop can use each row and feature
  // without testing again. A feature gained at several levels has several rows under one mark.
  for (const auto& [mark, row] : _rows) {
    const Json* feature = markedIn(all, mark);
    if (!row || !feature) {
      buildList();
      return;
    }
  }
  for (const auto& [mark, row] : _rows) row->setName(shownName(*markedIn(all, mark), rules::FeatureKind::feature));
}

void FeaturesPanes::refreshCounters() {
  // Updates the counter rows in place when it can. A false result means that the rows no longer
  // match the columns, so the whole list is made anew.
  if (!_counters || !_counters->refresh()) buildList();
}

// ----- FeatureTimeline -----

FeatureTimeline::FeatureTimeline(FeatureTimelineOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // Lays out the whole timeline once; it has no update of its own, and a new shape needs a new
  // timeline. The features must be marked before this runs, because each row keeps its feature's
  // mark for selecting and renaming.
  setObjectName(QStringLiteral("feature-timeline"));
  const Json& all = *_options.features;
  // Bounds the first full level to 1 through 20. A value of 0 becomes 1 and folds nothing; 25
  // becomes 20 and folds levels 1 to 19.
  const int firstLevel = std::clamp(_options.firstLevel, 1, kTimelineLast);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  if (firstLevel > 1) {
    QVBoxLayout* foldColumn = nullptr;
    QWidget* fold = column(this, foldColumn);
    fold->setObjectName(QStringLiteral("levels-folded"));
    // One folded level needs the singular: a firstLevel of 2 gives "Level 1", while 4 gives
    // "Levels 1–3".
    const QString title = firstLevel == 2 ? QStringLiteral("Level 1: %1").arg(_options.foldedText)
                                          : QStringLiteral("Levels 1\u2013%1: %2").arg(firstLevel - 1).arg(_options.foldedText);
    QLabel* heading = styledLabel(title, appTheme().text.labelLarge, fold);
    heading->setObjectName(QStringLiteral("levels-folded-title"));
    foldColumn->addWidget(heading);
    for (const Json& feature : all) {
      const int first = rules::featureLevels(feature).front();
      // A feature is listed here once, under its first level. With firstLevel 3 and levels 1 and
      // 4, it appears in the fold as "Level 1" and below at level 4 as "again"; with levels 1 and
      // 2 it appears only in the fold.
      if (first < firstLevel) foldColumn->addWidget(row(feature, QStringLiteral("Level %1").arg(first), fold));
    }
    rows->addWidget(fold);
    rows->addWidget(brindleDivider(this));
  }
  const TextTheme& text = appTheme().text;
  for (int level = firstLevel; level <= kTimelineLast; ++level) {
    auto* levelRow = new QWidget(this);
    levelRow->setObjectName(QStringLiteral("level-%1").arg(level));
    auto* line = new QHBoxLayout(levelRow);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    // The slot has its fixed width even without a mark, which keeps the level numbers in one
    // straight column.
    auto* slot = new QWidget(levelRow);
    slot->setFixedWidth(12);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 13, 0, 0);
    if (_options.marked.contains(level)) slotLayout->addWidget(new SubclassMark(slot));
    slotLayout->addStretch();
    line->addWidget(slot);
    QLabel* number = styledLabel(QString::number(level), text.titleSmall, levelRow);
    number->setFixedWidth(20);
    line->addWidget(number, 0, Qt::AlignTop);
    // Proficiency bonus by whole-number division: levels 1 to 4 give 2 + 0 = 2, level 5 gives 2 +
    // 4 / 4 = 3, and levels 17 to 20 give 2 + 4 = 6.
    QLabel* bonus = styledLabel(QStringLiteral("+%1").arg(2 + (level - 1) / 4),
                                text.bodySmall.withColor(palette::secondary), levelRow);
    bonus->setObjectName(QStringLiteral("proficiency-%1").arg(level));
    bonus->setFixedWidth(22);
    line->addWidget(bonus, 0, Qt::AlignTop);
    QVBoxLayout* entries = nullptr;
    QWidget* entryBox = column(levelRow, entries, 0);
    bool any = false;
    // Entries come in a fixed order: inherited names, then own features, then the level's label.
    // The inherited names and the label are plain text without a mark, so they cannot be selected.
    if (const auto inherited = _options.inherited.find(level); inherited != _options.inherited.end()) {
      for (const QString& name : inherited->second) {
        QLabel* label = mutedLine(name, entryBox);
        label->setMinimumHeight(kPickRowHeight);
        entries->addWidget(label);
        any = true;
      }
    }
    for (const Json& feature : all) {
      const std::vector<int> levels = rules::featureLevels(feature);
      if (std::find(levels.begin(), levels.end(), level) == levels.end()) continue;
      entries->addWidget(row(feature, level == levels.front() ? QString() : QStringLiteral("again"), entryBox));
      any = true;
    }
    if (const auto label = _options.levelLabels.find(level); label != _options.levelLabels.end()) {
      entries->addWidget(mutedLine(label->second, entryBox));
      any = true;
    }
    // A level without entries still gets the height of one row, so empty and filled levels keep an
    // even rhythm.
    if (!any) entryBox->setMinimumHeight(kPickRowHeight);
    line->addWidget(entryBox, 1);
    auto* add = new BrindleIconButton(icons::add, levelRow);
    add->setObjectName(QStringLiteral("add-feature-%1").arg(level));
    add->setTooltip(QStringLiteral("Add a feature at level %1").arg(level));
    add->setOnPressed([this, level] {
      if (_options.onAdd) _options.onAdd(level);
    });
    line->addWidget(add, 0, Qt::AlignTop);
    rows->addWidget(levelRow);
    rows->addWidget(brindleDivider(this));
  }
  // Legend for the diamonds, shown whenever a note is given, even if no level is marked.
  if (!_options.markNote.isEmpty()) {
    auto* note = new QWidget(this);
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(0, 8, 0, 0);
    line->addWidget(new SubclassMark(note), 0, Qt::AlignVCenter);
    line->addWidget(mutedLine(_options.markNote, note), 1);
    rows->addWidget(note);
  }
}

// Makes a row and records it with its mark, so FeaturesPanes can rename it later. The tap handler
// captures the mark and not the feature, which may have moved by the time of the tap.
PickRow* FeatureTimeline::row(const Json& feature, const QString& note, QWidget* parent) {
  const rules::JsonIdentity mark = rules::jsonIdentity(feature);
  auto* made = new PickRow(shownName(feature, rules::FeatureKind::feature), note, mark == _options.selected,
                           [this, mark] {
                             if (_options.onSelect) _options.onSelect(mark);
                           },
                           parent);
  _rows.emplace_back(mark, made);
  return made;
}

// ----- CounterList -----

namespace {

// The table's own counters, in order: the columns the list has a row for.
std::vector<base::Json*> ownCounters(base::Json& data) {
  // Wizard columns and entries that are not objects are left out. The constructor and refresh() of
  // CounterList both go through here, so position i means the same counter in each. The pointers
  // lead into the table and hold only until it changes.
  std::vector<base::Json*> own;
  for (Json& col : rules::table(data)) {
    if (col.is_object() && !rules::isWizardColumn(rules::editedText(col, "name"))) own.push_back(&col);
  }
  return own;
}

// Shared by the constructor and refresh(), so a renamed counter's row gets the same object name
// that a newly built one would have.
QString counterRowKey(const QString& name) { return QStringLiteral("counter-%1").arg(name); }

}  // namespace

// Shows inherited counters as plain text first, then a row for each of the table's own. Only the
// data pointer is kept for refresh(); the callbacks are copied into the handlers, because
// `options` is gone when the constructor ends. The table must therefore outlive this widget.
CounterList::CounterList(CounterListOptions options, QWidget* parent) : QWidget(parent), _data(options.data) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* addCounterButton = new BrindleButton(QStringLiteral("Add counter"), BrindleButtonKind::text);
  addCounterButton->setObjectName(QStringLiteral("add-counter"));
  addCounterButton->setIcon(icons::add);
  addCounterButton->setOnPressed([onAdd = options.onAdd] {
    if (onAdd) onAdd();
  });
  layout->addWidget(new characters::SectionHeading(QStringLiteral("Counters"), addCounterButton, this));
  for (const auto& counter : options.inheritedCounters) {
    auto* inherited = new QWidget(this);
    inherited->setObjectName(QStringLiteral("inherited-counter-%1").arg(counter.first));
    auto* line = new QHBoxLayout(inherited);
    line->setContentsMargins(10, 0, 10, 0);
    line->addWidget(mutedLine(QStringLiteral("From %1: %2").arg(options.parentName, counter.first), inherited), 1);
    line->addWidget(mutedLine(counter.second, inherited));
    inherited->setMinimumHeight(kPickRowHeight);
    layout->addWidget(inherited);
  }
  for (Json* col : ownCounters(*options.data)) {
    // Marks the column if needed before the row is made, as the row's tap handler and refresh()
    // both identify the counter by it.
    const rules::JsonIdentity mark = rules::markJson(*col);
    const QString name = QString::fromStdString(rules::editedText(*col, "name"));
    auto* pick = new PickRow(name, QString::fromStdString(rules::counterRange(*col)), mark == options.selected,
                             [onSelect = options.onSelect, mark] {
                               if (onSelect) onSelect(mark);
                             },
                             this);
    pick->setObjectName(counterRowKey(name));
    layout->addWidget(pick);
    _rows.emplace_back(mark, pick);
  }
  if (_rows.empty()) {
    layout->addWidget(mutedLine(QStringLiteral("Numbers that grow by level, such as Rages: 2 \u2192 6."), this));
  }
}

// Compares count and marks first and changes nothing on a mismatch, so a false result leaves the
// rows as they were for the caller to replace. On a match it updates name, range note and object
// name, which covers a rename or new values without losing the rows.
bool CounterList::refresh() {
  const std::vector<Json*> own = ownCounters(*_data);
  if (own.size() != _rows.size()) return false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (rules::jsonIdentity(*own[i]) != _rows[i].first) return false;
  }
  for (std::size_t i = 0; i < own.size(); ++i) {
    const QString name = QString::fromStdString(rules::editedText(*own[i], "name"));
    PickRow* row = _rows[i].second;
    row->setName(name);
    row->setNote(QString::fromStdString(rules::counterRange(*own[i])));
    row->setObjectName(counterRowKey(name));
  }
  return true;
}

// ----- FeaturesPanes -----

void FeaturesPanes::buildList() {
  QVBoxLayout* layout = nullptr;
  QWidget* list = column(nullptr, layout, 8);
  Json& all = features();
  // Has to come before the timeline, which copies the marks into its rows, and before listShape(),
  // which writes them into the saved shape.
  for (Json& feature : all) {
    if (feature.is_object()) rules::markJson(feature);
  }
  auto* timeline = new FeatureTimeline({.features = &all,
                                        .selected = _selected,
                                        .onSelect = [this](rules::JsonIdentity mark) { select(mark); },
                                        .onAdd = [this](int level) { addFeature(level); },
                                        .firstLevel = _options.firstLevel,
                                        .foldedText = _options.foldedText,
                                        .marked = _options.marked,
                                        .markNote = _options.markNote,
                                        .levelLabels = _options.levelLabels,
                                        .inherited = _options.inherited},
                                       list);
  _rows = timeline->rows();
  layout->addWidget(timeline);
  layout->addWidget(brindleDivider(list));
  layout->addWidget(_counters = new CounterList({.data = _options.data,
                                     .selected = _selected,
                                     .onSelect = [this](rules::JsonIdentity mark) { select(mark); },
                                     .onAdd = [this] { addCounterColumn(); },
                                     .inheritedCounters = _options.inheritedCounters,
                                     .parentName = _options.parentName},
                                    list));
  layout->addStretch();
  // Saved together with the new rows, so renameOrBuild() compares later edits with exactly the
  // state these rows were built from.
  _shape = listShape();
  setListPart(list);
}

// Shows the editor that fits the selection: a feature pane, a counter editor or the explaining
// text. Features are searched first. A mark found in neither list counts as 0, so a selection
// whose item has gone falls back to the text.
void FeaturesPanes::showEditor() {
  Json& all = features();
  const bool isFeature = markedIn(all, _selected) != nullptr;
  const bool isColumn = !isFeature && markedIn(rules::table(*_options.data), _selected) != nullptr;
  const rules::JsonIdentity shown = isFeature || isColumn ? _selected : 0;
  // Keeps the present widget when the same item is still shown, so a refresh does not throw away
  // the cursor in a field. For a mark other than 0 an editor must also exist.
  if (shown == _shown && (shown == 0 || editor())) return;
  _shown = shown;
  const rules::JsonIdentity mark = _selected;
  if (isFeature) {
    // The pane gets a lookup in place of a pointer. It searches the list anew at each call, so it
    // follows its feature through inserts and gives null once the feature is removed.
    auto* pane = new FeaturePane({.feature = [this, mark] { return markedIn(features(), mark); },
                                  .kind = rules::FeatureKind::feature,
                                  .minLevel = _options.firstLevel,
                                  .added = _options.added,
                                  .context = _options.context,
                                  .onChanged =
                                      [this] {
                                        // Not refresh(), since only the rows can be out of date
                                        // after an edit in this pane; the pane itself is where the
                                        // edit came from.
                                        renameOrBuild();
                                        changed();
                                      },
                                  .onRemove =
                                      [this, mark] {
                                        // The data goes first and the selection is cleared before
                                        // refresh(), so the rebuilt list lacks the feature and the
                                        // explaining text takes the pane's place. The owner is
                                        // told last.
                                        removeMarked(features(), mark);
                                        _selected = 0;
                                        refresh();
                                        changed();
                                      }});
    setEditorPart(pane, true);
    return;
  }
  if (isColumn) {
    std::set<std::string> names = reserved();
    auto* counter = new CounterEditor({.data = _options.data,
                                       .column = mark,
                                       .onChanged =
                                           [this] {
                                             // The name or range shown in the counter's row may
                                             // have changed, while the editor is already up to
                                             // date.
                                             refreshCounters();
                                             changed();
                                           },
                                       .onRemove =
                                           [this, mark] {
                                             // removeColumn() takes a name, and the counter may
                                             // have been renamed since this editor opened, so the
                                             // present name is read through the mark. If the
                                             // column has gone already, only the selection and the
                                             // view are reset.
                                             if (const Json* col = markedIn(rules::table(*_options.data), mark)) {
                                               const std::string name = rules::editedText(*col, "name");
                                               rules::removeColumn(*_options.data, name);
                                             }
                                             _selected = 0;
                                             refresh();
                                             changed();
                                           },
                                       .reserved = std::move(names),
                                       .noun = _options.noun});
    setEditorPart(counter, true);
    return;
  }
  QVBoxLayout* layout = nullptr;
  QWidget* explainer = column(nullptr, layout, 8);
  QLabel* text = mutedLine(_options.explainer, explainer);
  text->setObjectName(QStringLiteral("features-explainer"));
  layout->addWidget(text);
  if (_options.action) {
    auto* button = new BrindleButton(_options.action->label, BrindleButtonKind::text, explainer);
    button->setObjectName(_options.action->key);
    button->setIcon(icons::add);
    button->setOnPressed([this] {
      // Runs through insert(), so a feature made by the action is placed by level, marked and
      // selected like one added from the timeline.
      if (_options.action && _options.action->make) insert(_options.action->make());
    });
    layout->addWidget(button, 0, Qt::AlignLeft);
  }
  setEditorPart(explainer, false);
}

// ----- FeatureListPanes -----

FeatureListPanes::FeatureListPanes(FeatureListPanesOptions options, QWidget* parent)
    : ListEditorPanes(parent), _options(std::move(options)) {
  // Makes sure the list exists under the configured property, then adds the leading widget above
  // it and builds both sides.
  features();
  setListHeader(_options.leading);
  refresh();
}

Json& FeatureListPanes::features() { return listUnder(*_options.data, _options.property); }


FeaturePane* FeatureListPanes::featurePane() const { return qobject_cast<FeaturePane*>(editor()); }

// New features go to the end, since this list has no level order to keep. As in FeaturesPanes, the
// new item is marked and selected before the refresh, so its editor opens.
void FeatureListPanes::addFeature() {
  Json& list = features();
  list.push_back(rules::newFeature());
  if (_options.added) _options.added->add(list.back());
  _selected = rules::markJson(list.back());
  refresh();
  if (_options.onChanged) _options.onChanged();
}

void FeatureListPanes::buildList() {
  QVBoxLayout* layout = nullptr;
  QWidget* list = column(nullptr, layout, 4);
  const QString kindName = QString::fromUtf8(rules::featureKindName(_options.kind));
  Json& all = features();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Json& feature = all[i];
    // Entries that are not objects get no row but still count in `i`, so object names follow the
    // position in the data: with such an entry at index 1, the rows end in -0 and -2.
    if (!feature.is_object()) continue;
    const rules::JsonIdentity mark = rules::markJson(feature);
    const int first = rules::featureLevels(feature).front();
    // Only a trait that starts later than level 1 says so; one that starts at 3 shows "From level
    // 3". Other kinds show no level here.
    const QString note = _options.kind == rules::FeatureKind::trait && first > 1
                             ? QStringLiteral("From level %1").arg(first)
                             : QString();
    auto* row = new PickRow(shownName(feature, _options.kind), note, mark == _selected,
                            [this, mark] { select(mark); }, list);
    row->setObjectName(QStringLiteral("%1-%2").arg(kindName).arg(i));
    layout->addWidget(row);
  }
  auto* add = new BrindleButton(QStringLiteral("Add %1").arg(kindName), BrindleButtonKind::text, list);
  add->setObjectName(QStringLiteral("add-%1").arg(kindName));
  add->setIcon(icons::add);
  add->setOnPressed([this] { addFeature(); });
  layout->addWidget(add, 0, Qt::AlignLeft);
  layout->addStretch();
  setListPart(list);
}

// Same rule as in FeaturesPanes, with one list to search: the present editor stays while its
// feature is still selected, and a missing feature gives the empty text.
void FeatureListPanes::showEditor() {
  const bool present = markedIn(features(), _selected) != nullptr;
  const rules::JsonIdentity shown = present ? _selected : 0;
  if (shown == _shown && (shown == 0 || editor())) return;
  _shown = shown;
  const rules::JsonIdentity mark = _selected;
  if (present) {
    auto* pane = new FeaturePane({.feature = [this, mark] { return markedIn(features(), mark); },
                                  .kind = _options.kind,
                                  .minLevel = 1,
                                  .added = _options.added,
                                  .context = _options.context,
                                  .onChanged =
                                      [this] {
                                        // The rows are rebuilt on each edit, which picks up a new
                                        // name or level note alike. The editor side is not
                                        // touched, so typing in the pane goes on undisturbed.
                                        buildList();
                                        if (_options.onChanged) _options.onChanged();
                                      },
                                  .onRemove =
                                      [this, mark] {
                                        removeMarked(features(), mark);
                                        _selected = 0;
                                        refresh();
                                        if (_options.onChanged) _options.onChanged();
                                      }});
    setEditorPart(pane, true);
    return;
  }
  QLabel* empty = mutedLine(_options.emptyText, nullptr);
  empty->setObjectName(QStringLiteral("features-explainer"));
  setEditorPart(empty, false);
}

}  // namespace app::content_editors
