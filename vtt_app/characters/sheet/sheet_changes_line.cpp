/*
 * Shows how many of a character's values were changed by hand, with a popover that lists them for
 * comparing, editing or resetting. The line keeps the input of its last update and hands a copy to
 * the list when the popover opens. The list shows either its rows or the editor of one value, and
 * rebuilds itself to switch between the two. Changes leave through the callbacks of the input and
 * of SheetValueEdits; the sheet is only read here. Until an update brings a sheet, the line stays
 * hidden.
 */
#include "vtt_app/characters/sheet/sheet_changes_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/adjustment_texts.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/value_edit_spec.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int kChangesWidth = 400;
constexpr int kChangesListHeight = 432;

class ChangesGlyph : public QWidget {
 public:
  explicit ChangesGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::changedByHand, rect(), palette::secondary);
  }
};

// A list that grows with its rows up to a height, then scrolls.
class ChangesScroll : public QScrollArea {
 public:
  explicit ChangesScroll(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // Rows 300 high give 300, rows 600 high give 432 and a scroll bar. Without a widget the height
  // is 0.
  QSize sizeHint() const override {
    const int rows = widget() ? widget()->sizeHint().height() : 0;
    return {kChangesWidth, std::min(rows, kChangesListHeight)};
  }
  // The same as the hint, so that a layout does not squeeze the list below the height of its rows.
  QSize minimumSizeHint() const override { return sizeHint(); }
};

BrindleButton* changesButton(const QString& label, const QString& key, bool muted, std::function<void()> run, QWidget* parent) {
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setObjectName(key);
  if (muted) button->setColor(palette::secondary);
  button->setOnPressed(std::move(run));
  return button;
}

// An empty `first` or `reset` leaves its button out, which is how rebuild withholds an action. The
// row id ends up in the object names, so it has to differ from row to row.
QWidget* changeRow(const QString& rowId, const QString& title, const QString& what, const std::optional<QString>& who,
                   const QString& firstLabel, std::function<void()> first, std::function<void()> reset, QWidget* parent) {
  const TextTheme& text = appTheme().text;
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("changes-row-") + rowId);
  row->setMinimumHeight(40);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 4, 8, 4);
  line->setSpacing(4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = styledLabel(title, text.bodyMedium, row);
  name->setObjectName(QStringLiteral("changes-title-") + rowId);
  texts->addWidget(name);
  QLabel* detail = styledLabel(who ? what + QStringLiteral(" · ") + *who : what, text.bodySmall.withColor(palette::secondary), row);
  detail->setObjectName(QStringLiteral("changes-what-") + rowId);
  detail->setWordWrap(true);
  // Room for two lines, rounded up so that a fraction is not cut off: a line height of 18.2 gives
  // 37. Longer text is clipped.
  detail->setMaximumHeight(static_cast<int>(std::ceil(text.bodySmall.lineHeight() * 2)));
  texts->addWidget(detail);
  line->addLayout(texts, 1);
  if (first) line->addWidget(changesButton(firstLabel, QStringLiteral("changes-edit-") + rowId, false, std::move(first), row));
  if (reset) line->addWidget(changesButton(QStringLiteral("Reset"), QStringLiteral("changes-reset-") + rowId, true, std::move(reset), row));
  return row;
}

}  // namespace

// `changes` is the full number, copies included; `copies` itself only decides the last sentence of
// the message.
ResetAllQuestion resetAllQuestion(int changes, const QString& name, const std::vector<rules::FeatureCopy>& copies) {
  const QString who = name.isEmpty() ? QStringLiteral("this character") : name;
  // One change reads "Reset the change to ...?", three read "Reset all 3 changes to ...?". The
  // name is filled in last, so a "%1" inside it is not taken for a placeholder.
  QString title = changes == 1 ? QStringLiteral("Reset the change to %1?").arg(who)
                               : QStringLiteral("Reset all %1 changes to %2?").arg(changes).arg(who);
  QString message = QStringLiteral("Each goes back to what the rules work out.");
  if (!copies.empty()) {
    // One copy without a shared entry, or with one that is not custom, is enough for the SRD
    // wording. The library is named only when every copy stems from a custom entry.
    const bool srd = std::any_of(copies.begin(), copies.end(), [](const rules::FeatureCopy& copy) {
      return !copy.shared() || copy.shared()->source() != rules::ContentSource::custom;
    });
    message += srd ? QStringLiteral(" Copies go back to the SRD's.") : QStringLiteral(" Copies go back to the library's.");
  }
  return {std::move(title), std::move(message)};
}

SheetChangesLine::SheetChangesLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("changes-line"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  line->addWidget(new ChangesGlyph(this));
  _text = styledLabel({}, appTheme().text.bodySmall, this);
  _text->setObjectName(QStringLiteral("changes-line-text"));
  line->addWidget(_text);
  _show = changesButton(QStringLiteral("Show"), QStringLiteral("changes-line-show"), false, [this] { togglePopover(); }, this);
  _show->setMinimumButtonHeight(24);
  _show->setPadding(QMargins(8, 0, 8, 0));
  line->addWidget(_show);
  line->addStretch(1);
  // Nothing is known to be changed yet; update shows the line once the count is above zero.
  hide();
}

// A copy counts once however many features it changes: two adjustments and one copy with three
// changed features make 3. Without a sheet the result is 0 even if there are copies.
int SheetChangesLine::count() const {
  if (!_input.sheet) return 0;
  return static_cast<int>(_input.sheet->fields().adjustments.size() + _input.copies.size());
}

void SheetChangesLine::update(SheetChangesInput input) {
  _input = std::move(input);
  const int n = count();
  _text->setText(QStringLiteral("%1 changed by hand").arg(n));
  setVisible(n > 0);
  // An open list has nothing left to show, so its popover goes along with the line.
  if (n == 0 && _popover) _popover->close();
}

BrindlePopover* SheetChangesLine::popover() const { return _popover.data(); }

void SheetChangesLine::togglePopover() {
  // A popover that is already closing does not count as open, so pressing the button then opens a
  // new one.
  if (_popover && _popover->isOpen() && !_popover->isClosing()) {
    _popover->close();
    return;
  }
  // Deleted at once, ahead of its deferred delete, to make way for the new popover. The QPointer
  // clears itself.
  if (_popover) delete _popover.data();
  // Also guards the list, which reads the sheet without a check: a count above zero means there is
  // one.
  if (count() == 0) return;
  QPointer<SheetChangesLine> self = this;
  SheetChangesInput listed = _input;
  // Wraps an action so that the popover closes before it runs. An empty action is returned as it
  // is, because a wrapper around it would count as set and rebuild would show a button that does
  // nothing.
  const auto closeFirst = [self](std::function<void(const rules::FeatureCopy&)> action) {
    if (!action) return action;
    return std::function<void(const rules::FeatureCopy&)>([self, action](const rules::FeatureCopy& copy) {
      if (self && self->_popover) self->_popover->close();
      action(copy);
    });
  };
  listed.compare = closeFirst(listed.compare);
  listed.resetCopy = closeFirst(listed.resetCopy);
  auto* list = new SheetChangesList(
      std::move(listed), QPointer<SheetValueEdits>(SheetValueEdits::of(this)),
      [self] {
        if (self && self->_popover) self->_popover->close();
      },
      [self](std::vector<std::string> keys) {
        if (self) self->resetAll(std::move(keys));
      });
  auto* popover = new BrindlePopover(_show, list);
  popover->setScrollable(true);
  // The delete is deferred because closing can start from a button inside the popover, whose
  // handler and captured copy must last until the call returns.
  connect(popover, &BrindlePopover::openChanged, popover, [popover](bool open) {
    if (!open) popover->deleteLater();
  });
  // Set after the list is built, which is early enough: the callbacks above look up _popover only
  // when they are pressed.
  _popover = popover;
  popover->open();
}

// Takes the keys of the adjustments from the list; the copies come from the line's own input.
void SheetChangesLine::resetAll(std::vector<std::string> keys) {
  if (_popover) _popover->close();
  const int n = static_cast<int>(keys.size() + _input.copies.size());
  ResetAllQuestion question = resetAllQuestion(n, _input.name, _input.copies);
  QPointer<SheetChangesLine> self = this;
  QPointer<SheetValueEdits> edits = SheetValueEdits::of(this);
  // The lambda captures nothing and gets everything as parameters. Parameters live in the
  // coroutine frame, while captures would die with `ask` when this method returns, long before the
  // question is answered.
  auto ask = [](QPointer<SheetChangesLine> line, QPointer<SheetValueEdits> scope, std::vector<std::string> keys,
                ResetAllQuestion question) -> QCoro::Task<> {
    const bool yes = co_await confirm(line.data(), question.message, question.title, QStringLiteral("Reset all"),
                                      QStringLiteral("Cancel"));
    // The line may have been destroyed while the question was open.
    if (!yes || !line) co_return;
    // The handler of the input comes first and that of the edit scope is the fallback. The input
    // is read after the answer, so an update made in the meantime counts.
    if (line->_input.resetAll) {
      line->_input.resetAll(keys, line->_input.copies);
    } else if (scope && scope->editing().resetAll) {
      scope->editing().resetAll(keys);
    }
  };
  // Nobody awaits the question, so a failure in it is passed to the sink.
  platform::detach(ask(self, edits, std::move(keys), std::move(question)), "Resetting hand changes",
                   platform::defaultFailureSink());
}

SheetChangesList::SheetChangesList(SheetChangesInput input, QPointer<SheetValueEdits> edits, std::function<void()> close,
                                   std::function<void(std::vector<std::string>)> resetAll, QWidget* parent)
    : QWidget(parent),
      _input(std::move(input)),
      _edits(std::move(edits)),
      _close(std::move(close)),
      _resetAll(std::move(resetAll)) {
  setObjectName(QStringLiteral("changes-popover"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 8, 0, 8);
  _column->setSpacing(0);
  rebuild();
}

// rebuild looks at _editing to choose between the rows and an editor, so the target is set before
// the call.
void SheetChangesList::openEditor(const rules::AdjustmentTarget& target) {
  _editing = target;
  rebuild();
}

void SheetChangesList::showList() {
  _editing.reset();
  rebuild();
}

void SheetChangesList::rebuild() {
  // The rebuild is often started by a button inside the old content, so that content may only be
  // deleted after the button's handler has returned.
  if (_shown) _shown->deleteLater();
  _shown = nullptr;
  // The input must hold a sheet.
  const rules::CharacterSheet& sheet = *_input.sheet;
  QPointer<SheetChangesList> self = this;
  // If the edit scope has gone, the rows are shown even with a target set.
  if (_edits && _editing) {
    // A copy, because showList clears _editing while the editor's callbacks can still be running.
    const rules::AdjustmentTarget target = *_editing;
    QPointer<SheetValueEdits> edits = _edits;
    _shown = valueEditorFor(
        *_edits,
        [self] {
          if (self) self->showList();
        },
        [self, edits](const rules::AdjustmentTarget& reset) {
          if (!self) return;
          // The name is worked out first, then the rows come back, and the reset goes out last.
          // The handler is therefore called when the list has already left the editor.
          const QString label = adjustmentName(*self->_input.sheet, reset.key());
          self->showList();
          if (edits && edits->editing().reset) edits->editing().reset(reset.key(), label);
        },
        sheet, target);
    _shown->setParent(this);
    _column->addWidget(_shown);
    // In Qt a child added to a parent that is already visible stays invisible until it is shown.
    _shown->show();
    adjustSize();
    return;
  }
  _shown = new QWidget(this);
  _shown->setFixedWidth(kChangesWidth);
  auto* panel = new QVBoxLayout(_shown);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  auto* rows = new QWidget;
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  // Copies come before the adjustments, in the order of the input.
  for (const rules::FeatureCopy& copy : _input.copies) {
    const QString id = QStringLiteral("copy-") + QString::fromStdString(copy.entry().id());
    const QString entryName = QString::fromStdString(copy.entry().name());
    const QString title = _input.name.isEmpty() ? QStringLiteral("Their own ") + entryName
                                                : _input.name + QStringLiteral("'s own ") + entryName;
    QStringList names;
    bool resettable = false;
    const rules::ContentEntry* shared = copy.shared() ? &*copy.shared() : nullptr;
    for (const std::string& key : copy.keys()) {
      const base::Json* feature = rules::featureJson(copy.entry(), key);
      const auto name = feature && feature->is_object() ? feature->find("name") : base::Json::const_iterator();
      // A feature is listed by its name if it has one that is a string, otherwise by its key. The
      // object check comes first because the iterator is only a blank default for anything else.
      names << (feature && feature->is_object() && name != feature->end() && name->is_string()
                    ? QString::fromStdString(name->get<std::string>())
                    : QString::fromStdString(key));
      // One feature that can be reset is enough to give the whole copy a Reset button.
      resettable = resettable || rules::featureResettable(copy.entry(), shared, key);
    }
    const int k = static_cast<int>(copy.keys().size());
    // Reads "1 feature changed: " or "2 features changed: ", followed by the names.
    const QString what = QStringLiteral("%1 %2 changed: ").arg(k).arg(k == 1 ? QStringLiteral("feature") : QStringLiteral("features")) +
                         names.join(QStringLiteral(", "));
    std::function<void()> compare;
    // The handler and the copy are captured by value, so the button does not depend on this loop.
    // Without a handler the function stays empty and the row has no Compare.
    if (_input.compare) compare = [compareCopy = _input.compare, copy] { compareCopy(copy); };
    std::function<void()> reset;
    if (_input.resetCopy && resettable) reset = [resetCopy = _input.resetCopy, copy] { resetCopy(copy); };
    rowColumn->addWidget(changeRow(id, title, what, std::nullopt, QStringLiteral("Compare"), compare, reset, rows));
  }
  struct Record {
    std::string key;
    rules::Adjustment adjustment;
    QString name;
  };
  std::vector<Record> records;
  for (const auto& [key, adjustment] : sheet.fields().adjustments) records.push_back({key, adjustment, adjustmentName(sheet, key)});
  // Sorted by the name shown, not by key; equal names keep the order of the sheet's adjustments.
  // The comparison goes by character code, so capitals come before small letters.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.name < b.name; });
  std::vector<std::string> keys;
  for (const Record& record : records) {
    keys.push_back(record.key);
    const QString id = QString::fromStdString(record.key);
    // Who made the change is told relative to the current user, whose id comes from the edit
    // scope; without the scope that part is left out.
    const std::optional<QString> who =
        _edits ? std::optional<QString>(whoText(record.adjustment, _edits->editing().userId, false, base::Timestamp::now(),
                                                LocalZone::system()))
               : std::nullopt;
    std::function<void()> edit;
    const std::optional<rules::AdjustmentTarget> target = rules::AdjustmentTarget::parse(record.key);
    // Edit needs a key that parses, a target this sheet can describe and a spec for editing it. A
    // record that fails one of these is still listed and can still be reset.
    if (_edits && target && target->describe(sheet) && ValueEditSpec::of(sheet, *target)) {
      edit = [self, target = *target] {
        if (self) self->openEditor(target);
      };
    }
    std::function<void()> reset;
    if (_edits) {
      reset = [edits = _edits, key = record.key, name = record.name] {
        if (edits && edits->editing().reset) edits->editing().reset(key, name);
      };
    }
    rowColumn->addWidget(changeRow(id, record.name, changeText(sheet, record.key, record.adjustment), who,
                                   QStringLiteral("Edit"), edit, reset, rows));
  }
  // Takes up spare height, so that a few rows stay at the top instead of spreading out.
  rowColumn->addStretch(1);
  auto* scroll = new ChangesScroll(_shown);
  scroll->setWidget(rows);
  panel->addWidget(scroll);
  if (_edits) {
    panel->addWidget(brindleDivider(_shown));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(8, 4, 8, 0);
    // The keys are those of the adjustments alone, in the order shown; SheetChangesLine::resetAll
    // adds the copies to the number it asks about.
    foot->addWidget(changesButton(QStringLiteral("Reset all"), QStringLiteral("changes-reset-all"), true,
                                  [self, keys] {
                                    if (self && self->_resetAll) self->_resetAll(keys);
                                  },
                                  _shown));
    foot->addStretch(1);
    panel->addLayout(foot);
  }
  _column->addWidget(_shown);
  _shown->show();
  // Fits the list to its new content, as the rows and an editor can differ in size.
  adjustSize();
}

}  // namespace app::characters
