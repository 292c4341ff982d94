/*
 * Builds the conditions dialog and the badge row that opens it. An edit reads the current list
 * through the inputs, changes a copy and passes the whole copy to onChanged; the widgets follow
 * when the listener calls rebuild, which replaces the content of _box. Text being typed lives in
 * the shared drafts until Enter commits it or show flushes what is left after closing. Because a
 * rebuild throws the old widgets away, what must survive it is kept in the drafts or carried over
 * by object name.
 */
#include "vtt_app/tabletop/tokens/conditions_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/tabletop/tokens/dead_banner.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::TokenCondition;
using Conditions = std::vector<TokenCondition>;

constexpr int conditionsWidth = 420;
constexpr int conditionNoteLength = 100;

// The result points into the list passed in, so it is good only while that list exists and is not
// changed. It is null when the key is absent.
const TokenCondition* firstOf(const Conditions& list, const std::string& key) {
  const auto found = std::find_if(list.begin(), list.end(), [&key](const TokenCondition& c) { return c.key() == key; });
  return found == list.end() ? nullptr : &*found;
}

Conditions withoutKey(const Conditions& list, const std::string& key) {
  Conditions rest;
  std::copy_if(list.begin(), list.end(), std::back_inserter(rest),
               [&key](const TokenCondition& c) { return c.key() != key; });
  return rest;
}

// Other users' words (names, notes, descriptions) as a tooltip that never reads as markup.
QString conditionTooltip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

BrindleIconButton* levelButton(char32_t icon, const QString& tooltip, bool enabled, std::function<void()> press) {
  auto* button = new BrindleIconButton(icon);
  button->setTooltip(tooltip);
  button->setBoxSize(32);
  button->setIconSize(18);
  // An empty handler is what makes the button unpressable, so the disabled state needs no separate
  // call.
  button->setOnPressed(enabled ? std::move(press) : std::function<void()>());
  // Without focus of its own, a level button leaves the cursor in the note field being typed, and
  // rebuild can then put it back.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

ConditionsDialog::ConditionsDialog(ConditionsDialogInputs inputs, std::shared_ptr<Drafts> drafts, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _drafts(std::move(drafts)) {
  setObjectName(QStringLiteral("conditions-dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _box = toolPanelBox();
  column->addWidget(_box);
  // Without a listen function the dialog is built once and does not follow later changes, its own
  // included.
  if (_inputs.listen) _listening = _inputs.listen([this] { rebuild(); });
  rebuild();
}

ConditionsDialog::~ConditionsDialog() = default;

QCoro::Task<> ConditionsDialog::show(QWidget* context, ConditionsDialogInputs inputs) {
  auto drafts = std::make_shared<Drafts>();
  // The content gets a copy of the inputs and a share of the drafts. The coroutine keeps its own,
  // so both are still there for flushNotes after the dialog and its widgets are closed.
  auto* content = new ConditionsDialog(inputs, drafts);
  auto* done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text);
  done->setObjectName(QStringLiteral("conditions-done"));
  done->setOnPressed([done] { closeBrindleDialog(done, true); });
  auto dialog = std::make_unique<BrindleDialog>(QStringLiteral("Conditions"), content, std::vector<QWidget*>{done});
  co_await showBrindleDialog<bool>(context, std::move(dialog));
  // However it was closed, a note typed without Enter is kept.
  flushNotes(inputs, *drafts);
}

std::optional<Conditions> ConditionsDialog::noted(const Conditions& list, const std::string& key, const QString& text) {
  const TokenCondition* first = firstOf(list, key);
  if (!first) return std::nullopt;
  const QString trimmed = text.trimmed();
  // Blank text and a missing note are the same thing: "   " trims to nothing and becomes nullopt,
  // while "  until dawn " becomes "until dawn". The comparison below therefore ignores outer
  // spaces in what was typed.
  const std::optional<std::string> note =
      trimmed.isEmpty() ? std::nullopt : std::optional(trimmed.toStdString());
  if (note == first->note()) return std::nullopt;
  Conditions changed;
  for (const TokenCondition& each : list)
    changed.push_back(each.key() == key ? TokenCondition(each.key(), each.level(), note) : each);
  return changed;
}

void ConditionsDialog::flushNotes(const ConditionsDialogInputs& inputs, Drafts& drafts) {
  // The drafts are emptied before anything is handed on, so a second call finds none and reports
  // nothing. They are dropped even when there is no current function to apply them to.
  const Drafts pending = std::exchange(drafts, {});
  if (!inputs.current) return;
  const Conditions start = inputs.current();
  // Each draft is applied to the result of the one before, so two typed notes lead to one
  // onChanged call. A draft whose condition has since been removed gets nullopt from noted and is
  // skipped.
  Conditions running = start;
  for (const auto& [key, text] : pending)
    if (auto next = noted(running, key, text)) running = std::move(*next);
  if (running != start && inputs.onChanged) inputs.onChanged(running);
}

void ConditionsDialog::rebuild() {
  const Conditions current = _inputs.current ? _inputs.current() : Conditions();
  // A note being typed keeps its focus and place across the rebuild.
  QString focusedKey;
  int cursor = 0;
  // The focused field must be noted before the content is replaced, since it belongs to the old
  // content. isAncestorOf leaves out line edits elsewhere in the application.
  if (auto* typing = qobject_cast<QLineEdit*>(QApplication::focusWidget()); typing && isAncestorOf(typing)) {
    focusedKey = typing->objectName();
    cursor = typing->cursorPosition();
  }

  Conditions others;
  for (const TokenCondition& each : current)
    if (!_inputs.catalogue.contains(each.key())) others.push_back(each);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Marked conditions outside the catalogue are enough to go on: with an empty catalogue and one
  // such mark, its row is still built so it can be removed.
  if (_inputs.catalogue.empty() && others.empty()) {
    column->addWidget(toolPanelText(QStringLiteral("The conditions are still loading."), appTheme().text.bodyMedium));
    replaceBoxContent(_box, content);
    return;
  }
  content->setFixedWidth(conditionsWidth);
  if (_inputs.dead && _inputs.dead()) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(16, 0, 16, 8);
    line->addWidget(new DeadBanner);
    line->addStretch(1);
    column->addWidget(holder);
  }
  const rules::ConditionEffects effects = conditionEffectsOf(current, _inputs.catalogue);
  if (!effects.reminders().empty()) {
    column->addWidget(new ConditionReminders(effects, QMargins(16, 0, 16, 8)));
    column->addWidget(toolPanelDivider());
  }
  for (const auto& [key, entry] : _inputs.catalogue) column->addWidget(catalogueRow(key, entry, current));
  // The loop variable must stay a reference. The test below compares addresses within others, and
  // a copy would never match, leaving no rows at all.
  for (const TokenCondition& other : others) {
    // Once per key: unticking removes every condition with it.
    if (firstOf(others, other.key()) != &other) continue;
    // The row starts ticked and reacts only to being unticked. The list is read again at that
    // moment, so changes made since the build are kept.
    auto* row = new BrindleToggleRow(BrindleToggleLook::checkbox, QString::fromStdString(other.key()), true,
                                     [this, key = other.key()](bool ticked) {
                                       if (!ticked && _inputs.current && _inputs.onChanged)
                                         _inputs.onChanged(withoutKey(_inputs.current(), key));
                                     });
    row->setObjectName(QStringLiteral("condition-") + QString::fromStdString(other.key()));
    row->setSubtitle(QStringLiteral("Not one of the campaign's"));
    column->addWidget(row);
  }
  replaceBoxContent(_box, content);
  if (!focusedKey.isEmpty()) {
    // The new field has the same object name, "condition-note-" and the key, so it can be found
    // again. There is none when the condition was unticked meanwhile. The saved cursor is cut to
    // the new length: position 8 in a text of 4 characters becomes 4.
    if (auto* field = content->findChild<QLineEdit*>(focusedKey)) {
      field->setFocus(Qt::OtherFocusReason);
      field->setCursorPosition(std::min(cursor, static_cast<int>(field->text().size())));
    }
  }
}

QWidget* ConditionsDialog::catalogueRow(const std::string& key, const rules::ConditionSource& entry,
                                        const Conditions& current) {
  const TokenCondition* marked = firstOf(current, key);
  // This limit, not the entry's own number, bounds the level buttons; exhaustion stops at 6 even
  // if its entry names 10. Without a limit the row has no level controls.
  const std::optional<int> limit = rules::conditionLevelLimit(key, entry.data.levels());
  const QString name = QString::fromStdString(entry.name);
  const QString qKey = QString::fromStdString(key);

  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(16, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(ConditionBadges::icon(TokenCondition(key)));
  auto* row = new BrindleToggleRow(BrindleToggleLook::checkbox, name, marked != nullptr,
                                   [this, key, entry](bool ticked) { toggle(key, entry, ticked); });
  row->setObjectName(QStringLiteral("condition-") + qKey);
  if (!entry.data.description().empty())
    row->setToolTip(conditionTooltip(QString::fromStdString(entry.data.description())));
  top->addWidget(row, 1);
  column->addLayout(top);
  if (!marked) return holder;

  auto* second = new QHBoxLayout;
  second->setContentsMargins(56, 0, 16, 8);
  second->setSpacing(0);
  if (limit) {
    // A mark without a level counts as level 1: "Down a level" is disabled and "Up a level" leads
    // to 2.
    const std::int64_t level = marked->level().value_or(1);
    second->addWidget(toolPanelText(QStringLiteral("Level"), appTheme().text.bodyMedium));
    // Both targets are fixed when the row is built, with the saved note so that a level change
    // keeps it. At level 3 with a limit of 3, down holds 2 and up holds 4, but up gets no handler.
    // The next rebuild makes new targets.
    TokenCondition down(key, level - 1, marked->note());
    TokenCondition up(key, level + 1, marked->note());
    second->addWidget(levelButton(icons::downLevel, QStringLiteral("Down a level"), level >= 2,
                                  [this, down] { replace(down); }));
    QLabel* number = toolPanelText(QString::number(level), appTheme().text.bodyMedium);
    number->setObjectName(QStringLiteral("condition-level-") + qKey);
    second->addWidget(number);
    second->addWidget(levelButton(icons::upLevel, QStringLiteral("Up a level"), level < *limit,
                                  [this, up] { replace(up); }));
    second->addSpacing(8);
  }
  auto* noteField = new QLineEdit;
  noteField->setObjectName(QStringLiteral("condition-note-") + qKey);
  noteField->setPlaceholderText(QStringLiteral("How long (a note)"));
  // Set before the text, so that the field also cuts a longer saved note to the limit when it is
  // filled.
  noteField->setMaxLength(conditionNoteLength);
  // A draft wins over the saved note, otherwise a rebuild caused by another change would wipe out
  // what is being typed.
  const auto draftOf = std::find_if(_drafts->begin(), _drafts->end(), [&key](const auto& d) { return d.first == key; });
  noteField->setText(draftOf != _drafts->end() ? draftOf->second
                                               : QString::fromStdString(marked->note().value_or(std::string())));
  // textEdited is sent for the user's edits but not for setText, so filling the field above
  // creates no draft.
  connect(noteField, &QLineEdit::textEdited, this, [this, key](const QString& text) { draft(key, text); });
  connect(noteField, &QLineEdit::returnPressed, this,
          [this, key, noteField = QPointer<QLineEdit>(noteField)] {
            if (noteField) note(key, noteField->text());
          });
  second->addWidget(noteField, 1);
  column->addLayout(second);
  return holder;
}

// Ticking appends to the end of the list, at level 1 when the entry has levels and with no level
// otherwise. Unticking removes each condition with the key, together with its level and note.
void ConditionsDialog::toggle(const std::string& key, const rules::ConditionSource& entry, bool ticked) {
  if (!_inputs.current || !_inputs.onChanged) return;
  Conditions list = _inputs.current();
  if (ticked) {
    list.emplace_back(key, entry.data.levels() ? std::optional<std::int64_t>(1) : std::nullopt);
  } else {
    list = withoutKey(list, key);
  }
  _inputs.onChanged(list);
}

// Overwrites each condition that has the same key and leaves the order alone. If the key has gone
// from the list since the row was built, nothing is added back, but the list is still handed on.
void ConditionsDialog::replace(const TokenCondition& condition) {
  if (!_inputs.current || !_inputs.onChanged) return;
  Conditions list = _inputs.current();
  for (TokenCondition& each : list)
    if (each.key() == condition.key()) each = condition;
  _inputs.onChanged(list);
}

void ConditionsDialog::note(const std::string& key, const QString& text) {
  // The draft has to go before onChanged runs. That call can rebuild the dialog, and a draft left
  // behind would be shown in place of the saved note and applied again on closing.
  std::erase_if(*_drafts, [&key](const auto& d) { return d.first == key; });
  if (!_inputs.current || !_inputs.onChanged) return;
  if (auto changed = noted(_inputs.current(), key, text)) _inputs.onChanged(*changed);
}

void ConditionsDialog::draft(const std::string& key, const QString& text) {
  // An existing draft is overwritten where it stands, so a key has one draft at most and the order
  // of first typing holds.
  const auto found = std::find_if(_drafts->begin(), _drafts->end(), [&key](const auto& d) { return d.first == key; });
  if (found != _drafts->end())
    found->second = text;
  else
    _drafts->emplace_back(key, text);
}

// The badges come from the conditions given here and are not updated afterwards, while the dialog
// reads its own list through the inputs.
ConditionsButton::ConditionsButton(ConditionsDialogInputs inputs, const Conditions& conditions, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const TokenCondition& condition : conditions) {
    const auto entry = _inputs.catalogue.find(condition.key());
    QWidget* badge = ConditionBadges::icon(condition);
    // A condition outside the catalogue passes null, and describe then falls back to its key.
    badge->setToolTip(conditionTooltip(describe(condition, entry == _inputs.catalogue.end() ? nullptr : &entry->second)));
    row->addSpacing(2);
    row->addWidget(badge);
    row->addSpacing(2);
  }
  auto* open = new BrindleIconButton(icons::conditions);
  open->setObjectName(QStringLiteral("token-conditions"));
  open->setTooltip(QStringLiteral("Conditions"));
  // show takes the inputs by value, so an open dialog works on its own copy and not on this
  // button's member.
  open->setOnPressed([this] { runGuarded(ConditionsDialog::show(this, _inputs)); });
  open->setFocusPolicy(Qt::NoFocus);
  row->addWidget(open);
}

QString ConditionsButton::describe(const TokenCondition& condition, const rules::ConditionSource* entry) {
  QString text = QString::fromStdString(entry ? entry->name : condition.key());
  // The level and the note are added only when present: level 3 and the note "1 hour" on
  // Exhaustion give "Exhaustion 3: 1 hour", and a bare mark gives just the name.
  if (condition.level()) text += QLatin1Char(' ') + QString::number(*condition.level());
  if (condition.note()) text += QStringLiteral(": ") + QString::fromStdString(*condition.note());
  return text;
}

}  // namespace app
