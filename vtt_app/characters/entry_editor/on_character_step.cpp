/*
 * Builds the form for what a character keeps about one item, spell or feat, and keeps its controls
 * in step with `_spec`. An edit makes a changed copy of the fields and passes it to report(),
 * which stores it, refreshes the controls and calls onChanged. State from outside comes in through
 * follow(), which updates the controls without reporting back. Controls are built only for the
 * row's kind, so a null member pointer means the control isn't on this form, and the refreshing
 * methods check for that. A feat's pickers depend on the sheet as well and are handled by
 * refreshChoices().
 */
#include "vtt_app/characters/entry_editor/on_character_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ascii_space.h"
#include "vtt_app/characters/decision_picker.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/spell_data.h"

namespace app::characters {
namespace {

// The largest number the four-digit quantity field can hold; the two limits have to change
// together.
constexpr std::int64_t kMostCarried = 9999;
constexpr int kStepWidth = 480;

// Null when the row has no entry, and callers must also allow for an entry that doesn't give item
// data.
const rules::ItemData* itemDataOf(const EditedRow& row) {
  return row.entry ? row.entry->parsedAs<rules::ItemData>() : nullptr;
}

QLabel* stepHeading(const QString& text) {
  auto* heading = styledLabel(text, appTheme().text.titleSmall);
  heading->setContentsMargins(0, 12, 0, 4);
  return heading;
}

// Trims by way of UTF-8. The trimmed view points into `utf8`, which must stay alive until fromUtf8
// has copied the bytes.
QString trimmedText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view trimmed = base::trimAsciiSpace(std::string_view(utf8.constData(), utf8.size()));
  return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
}

// Empty text, "0" and anything that isn't a number give nullopt, so a field that is cleared
// halfway through typing reports nothing. Leading zeros are accepted: "007" is 7.
std::optional<std::int64_t> typedQuantity(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (!ok || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

// Items leave the switch for the shared return below, which also gives the function a result for a
// value outside the listed kinds.
QString OnCharacterStep::explainer(const EditedRow& row, const QString& who) {
  switch (row.kind) {
    case SheetRowKind::feat:
      return QStringLiteral("The choices this feat gives ") + who + QStringLiteral(".");
    case SheetRowKind::spell:
      return QStringLiteral("Whether ") + who + QStringLiteral(" has it ready.");
    case SheetRowKind::item:
      break;
  }
  return QStringLiteral("What's true of this one: its name on ") + who + QStringLiteral(", how many, whether it's worn.");
}

// The controls for the row's kind are built first, then the notes, which each kind has. refresh()
// has to come last, as it fills in what the builders leave open, such as the selected bonus and
// the actions of the quantity buttons.
OnCharacterStep::OnCharacterStep(OnCharacterStepSpec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // The dialog's panel shows through it, as on the rules pages.
  makeScrollClear(*scroll);
  outer->addWidget(scroll);
  auto* body = new QWidget;
  body->setMaximumWidth(kStepWidth);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->setAlignment(Qt::AlignTop | Qt::AlignLeading);
  setClearScrollWidget(*scroll, body);
  scroll->setAlignment(Qt::AlignTop | Qt::AlignLeading);

  switch (_spec.row.kind) {
    case SheetRowKind::item:
      buildItem(column);
      break;
    case SheetRowKind::spell:
      buildSpell(column);
      break;
    case SheetRowKind::feat: {
      // The choices get a layout of their own, so refreshChoices() can empty it without touching
      // the notes below.
      auto* holder = new QWidget;
      _choices = new QVBoxLayout(holder);
      _choices->setContentsMargins(0, 0, 0, 0);
      column->addWidget(holder);
      refreshChoices();
      break;
    }
  }

  column->addWidget(stepHeading(QStringLiteral("Notes")));
  _notes = new SheetFormField({.hint = QStringLiteral("Anything to remember about it"),
                               .maxLength = 2000,
                               .lines = 4,
                               .text = _spec.fields.notes(),
                               .key = QStringLiteral("on-character-notes"),
                               .onChanged = [this](const QString& text) {
                                 // Text put in by follow() must not go back out as an edit by the
                                 // user.
                                 if (!_following) report(_spec.fields.copyWith({.notes = text}));
                               }});
  column->addWidget(_notes);
  // The fields keep their own height when the step is given the dialog's whole page.
  column->addStretch(1);
  refresh();
}

// Works without item data too: the bonus is then offered, the toggle reads "Equipped" and there is
// no attunement row.
void OnCharacterStep::buildItem(QVBoxLayout* column) {
  const rules::ItemData* data = itemDataOf(_spec.row);
  // Shows the name that applies while the field is blank: the entry's own, or the row's title when
  // there is no entry.
  const QString hint = _spec.row.entry ? QString::fromStdString(_spec.row.entry->name()) : _spec.row.title;
  _name = new SheetFormField({.label = QStringLiteral("Name"),
                              .hint = hint,
                              .maxLength = 120,
                              .text = _spec.fields.name(),
                              .key = QStringLiteral("on-character-name"),
                              .onChanged = [this](const QString& text) {
                                if (!_following) report(_spec.fields.copyWith({.name = text}));
                              }});
  column->addWidget(_name);
  column->addWidget(styledLabel(QStringLiteral("Blank for its own name"),
                                appTheme().text.bodySmall.withColor(palette::onSurfaceVariant)));
  // Waits for the event loop, since the step is still being constructed here. With `_name` as the
  // context object, the call is dropped if the field is destroyed first.
  QTimer::singleShot(0, _name, [name = _name] { name->lineEdit()->setFocus(); });

  column->addWidget(stepHeading(QStringLiteral("Quantity")));
  auto* quantityRow = new QHBoxLayout;
  _fewer = new BrindleIconButton(icons::remove);
  _fewer->setTooltip(QStringLiteral("One fewer"));
  _fewer->setObjectName(QStringLiteral("on-character-fewer"));
  _quantity = new QLineEdit(QString::number(_spec.fields.quantity()));
  _quantity->setObjectName(QStringLiteral("on-character-quantity"));
  _quantity->setFixedWidth(80);
  _quantity->setAlignment(Qt::AlignCenter);
  _quantity->setMaxLength(4);
  // Zero digits are allowed so that the field can be emptied before a new number is typed.
  _quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), _quantity));
  _quantity->setAccessibleName(QStringLiteral("Quantity"));
  // textEdited fires for the user's typing but not for setText, so setQuantity() and follow() can
  // write to the field without causing a second report.
  connect(_quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (const std::optional<std::int64_t> typed = typedQuantity(text)) report(_spec.fields.copyWith({.quantity = *typed}));
  });
  _more = new BrindleIconButton(icons::add);
  _more->setTooltip(QStringLiteral("One more"));
  _more->setObjectName(QStringLiteral("on-character-more"));
  quantityRow->addWidget(_fewer);
  quantityRow->addWidget(_quantity);
  quantityRow->addWidget(_more);
  quantityRow->addStretch(1);
  column->addLayout(quantityRow);

  // An item whose data can't be had is given the bonus controls rather than denied them. For the
  // other categories `_bonus` and `_greaterBonus` stay null.
  const bool bonusApplies = data == nullptr || data->category() == rules::ItemCategory::weapon ||
                            data->category() == rules::ItemCategory::ammunition ||
                            data->category() == rules::ItemCategory::armor || data->category() == rules::ItemCategory::shield;
  if (bonusApplies) {
    column->addWidget(stepHeading(QStringLiteral("Bonus")));
    auto* bonusRow = new QHBoxLayout;
    std::vector<BrindleSegment> segments;
    // Bonuses 0 to 3 are segments and 4 to 10 are in the menu, but both write the same field.
    // refresh() uses the same split at 3, so a change here must be made there too.
    for (int value = 0; value <= 3; ++value) {
      segments.push_back({.value = value,
                          .label = QStringLiteral("+") + QString::number(value),
                          .key = QStringLiteral("on-character-bonus-") + QString::number(value)});
    }
    _bonus = new BrindleSegmented(std::move(segments));
    _bonus->setObjectName(QStringLiteral("on-character-bonus"));
    _bonus->setOnChanged([this](std::optional<QVariant> value) {
      // No selected segment is stored as a bonus of 0.
      report(_spec.fields.copyWith({.bonus = value ? value->toLongLong() : 0}));
    });
    std::vector<BrindleMenuEntry> greater;
    for (int value = 4; value <= 10; ++value) {
      greater.emplace_back(BrindleMenuItem{.value = value,
                                           .label = QStringLiteral("+") + QString::number(value),
                                           .key = QStringLiteral("on-character-bonus-") + QString::number(value)});
    }
    auto* menu = new BrindleMenuButton(icons::more, std::move(greater));
    menu->setObjectName(QStringLiteral("on-character-greater-bonus"));
    menu->setTooltip(QStringLiteral("A greater bonus"));
    menu->setOnSelected([this](const QVariant& value) { report(_spec.fields.copyWith({.bonus = value.toLongLong()})); });
    _greaterBonus = styledLabel(QString(), appTheme().text.bodyMedium);
    _greaterBonus->setObjectName(QStringLiteral("on-character-greater-bonus-value"));
    bonusRow->addWidget(_bonus);
    bonusRow->addWidget(menu);
    bonusRow->addWidget(_greaterBonus);
    bonusRow->addStretch(1);
    column->addLayout(bonusRow);
  }

  // Changes only the wording; the toggle sets `equipped` either way.
  const bool armor = data != nullptr && data->armor().has_value();
  _equipped = new BrindleToggleRow(BrindleToggleLook::switchTrack, armor ? QStringLiteral("Worn") : QStringLiteral("Equipped"),
                                   _spec.fields.equipped(),
                                   [this](bool on) { report(_spec.fields.copyWith({.equipped = on})); });
  _equipped->setObjectName(QStringLiteral("on-character-equipped"));
  column->addWidget(_equipped);
  if (data != nullptr && data->attunement()) {
    _attuned = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Attuned"), _spec.fields.attuned(),
                                    [this](bool on) { report(_spec.fields.copyWith({.attuned = on})); });
    _attuned->setSubtitle(QStringLiteral("A character attunes to at most three"));
    _attuned->setObjectName(QStringLiteral("on-character-attuned"));
    column->addWidget(_attuned);
  }
}

// The toggle can be changed only for a levelled spell that has a class id. A cantrip, or a spell
// without a class, shows as prepared whatever the stored field says, and the field itself is left
// as it was.
void OnCharacterStep::buildSpell(QVBoxLayout* column) {
  const auto* data = _spec.row.entry ? _spec.row.entry->parsedAs<rules::SpellData>() : nullptr;
  const bool cantrip = data != nullptr && data->level() == 0;
  const bool given = !_spec.row.spell || !_spec.row.spell->classId();
  _prepared = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Prepared"),
                                   cantrip || given || _spec.fields.prepared());
  _prepared->setObjectName(QStringLiteral("on-character-prepared"));
  if (cantrip || given) {
    _prepared->setSubtitle(cantrip ? QStringLiteral("A cantrip is always ready")
                                   : QStringLiteral("A given spell is always ready"));
    // Being disabled also tells refresh() to leave the toggle alone; otherwise a stored `prepared`
    // of false would switch it off.
    _prepared->setEnabled(false);
  } else {
    _prepared->setOnChanged([this](bool on) { report(_spec.fields.copyWith({.prepared = on})); });
  }
  column->addWidget(_prepared);
}

// The fields are stored before refresh(), which reads them from `_spec`, and the callback comes
// last, so it finds the form already up to date. The feat pickers are not rebuilt here: they
// change when follow() brings a new sheet.
void OnCharacterStep::report(RowFields fields) {
  _spec.fields = fields;
  refresh();
  if (_spec.onChanged) _spec.onChanged(std::move(fields));
}

// Used by the two buttons. The text has to be set here because refresh() doesn't write the
// quantity field.
void OnCharacterStep::setQuantity(std::int64_t quantity) {
  const std::int64_t clamped = std::clamp<std::int64_t>(quantity, 1, kMostCarried);
  _quantity->setText(QString::number(clamped));
  report(_spec.fields.copyWith({.quantity = clamped}));
}

// Takes over fields and sheet from outside. `_spec` is replaced first, since everything after it
// reads from there, and nothing in this method calls report().
void OnCharacterStep::follow(RowFields fields, std::optional<rules::CharacterSheet> sheet) {
  _spec.fields = std::move(fields);
  _spec.sheet = std::move(sheet);
  // Covers just the text fields below, whose change handlers check the flag.
  _following = true;
  // Compares trimmed texts so that a space just typed survives: with "Big " in the field and "Big"
  // in the fields, the text is left alone and the user can go on to the next word.
  if (_name != nullptr && trimmedText(_name->text()) != trimmedText(_spec.fields.name())) _name->setText(_spec.fields.name());
  if (trimmedText(_notes->text()) != trimmedText(_spec.fields.notes())) _notes->setText(_spec.fields.notes());
  // Compares numbers, not text: "07" stays when the quantity is 7, while an emptied field matches
  // no quantity and is filled in again.
  if (_quantity != nullptr && typedQuantity(_quantity->text()) != _spec.fields.quantity()) {
    _quantity->setText(QString::number(_spec.fields.quantity()));
  }
  _following = false;
  refresh();
  refreshChoices();
}

// Brings the controls in line with `_spec.fields`, apart from the text fields and the feat
// pickers.
void OnCharacterStep::refresh() {
  if (_fewer != nullptr) {
    const std::int64_t quantity = _spec.fields.quantity();
    // At 1 the button gets an empty function, and so no action; `_more` gets the same at 9999. The
    // handlers read the quantity when pressed, so they don't depend on the value seen here.
    // `_more` needs no null check, being created together with `_fewer`.
    _fewer->setOnPressed(quantity > 1 ? std::function<void()>([this] { setQuantity(_spec.fields.quantity() - 1); })
                                      : std::function<void()>());
    _more->setOnPressed(quantity < kMostCarried
                            ? std::function<void()>([this] { setQuantity(_spec.fields.quantity() + 1); })
                            : std::function<void()>());
  }
  if (_bonus != nullptr) {
    const std::int64_t bonus = _spec.fields.bonus();
    // A bonus of 2 selects its segment and hides the label; a bonus of 5 clears the selection and
    // shows "+5" beside the menu. The cast matches the int values the segments were built with.
    _bonus->setSelected(bonus <= 3 ? QVariant(static_cast<int>(bonus)) : QVariant());
    _greaterBonus->setText(bonus > 3 ? QStringLiteral("+") + QString::number(bonus) : QString());
    _greaterBonus->setVisible(bonus > 3);
  }
  if (_equipped != nullptr) _equipped->setValue(_spec.fields.equipped());
  if (_attuned != nullptr) _attuned->setValue(_spec.fields.attuned());
  if (_prepared != nullptr && _prepared->isEnabled()) _prepared->setValue(_spec.fields.prepared());
}

// Has three outcomes: the same decisions update the pickers in place, a feat that still has none
// keeps its message, and anything else empties the layout and builds it anew. Without a sheet
// there are no decisions.
void OnCharacterStep::refreshChoices() {
  if (_choices == nullptr) return;
  std::vector<rules::Decision> own;
  if (_spec.sheet) {
    // The closing slash keeps one row from taking another's decisions: a prefix "x/1/" doesn't
    // match "x/10/a", where "x/1" would.
    const std::string prefix = _spec.row.choicePrefix() + "/";
    for (const rules::Decision& decision : _spec.sheet->fields().decisions) {
      if (decision.key.starts_with(prefix)) own.push_back(decision);
    }
  }
  std::vector<std::string> keys;
  for (const rules::Decision& decision : own) keys.push_back(decision.key);
  // The same decisions: the pickers take the new picks and keep their typing and open rows.
  if (!keys.empty() && keys == _pickerKeys) {
    for (std::size_t i = 0; i < own.size(); ++i) {
      DecisionPickerOptions options = _pickers[i]->options();
      options.decision = own[i];
      // Looked up among the whole sheet's decisions, not just this row's.
      options.followUps = followUps(own[i], _spec.sheet->fields().decisions);
      options.scores = _spec.sheet->fields().scores;
      _pickers[i]->rebuild(std::move(options));
    }
    return;
  }
  // False only when there were no decisions before, there are none now and the layout already
  // holds the message. The count check lets the first call through, when both key lists are empty.
  if (!_pickerKeys.empty() || _choices->count() == 0 || !keys.empty()) {
    while (QLayoutItem* item = _choices->takeAt(0)) {
      // takeAt hands over the layout item but not its widget, so each is disposed of separately.
      // The widget goes later, from the event loop, because a pick reported by a picker can lead
      // back here through follow() while that picker is still running.
      if (QWidget* widget = item->widget()) widget->deleteLater();
      delete item;
    }
  } else {
    return;
  }
  _pickers.clear();
  // Set before the empty case returns, so that the next call compares with what is now on the
  // form.
  _pickerKeys = keys;
  if (own.empty()) {
    auto* none = styledLabel(QStringLiteral("This feat has no choices to make."),
                             appTheme().text.bodyMedium.withColor(palette::onSurfaceVariant));
    none->setObjectName(QStringLiteral("on-character-no-choices"));
    _choices->addWidget(none);
    return;
  }
  // withChoice changes the pick under one key, and the result goes out through report() like the
  // other edits.
  const auto choose = [this](const std::string& key, std::vector<std::string> picks) {
    report(_spec.fields.withChoice(key, std::move(picks)));
  };
  // The sheet is certain to be there: `own` is filled only from it and isn't empty at this point.
  for (DecisionPicker* picker : decisionPickers(own, *_spec.sheet, choose)) {
    picker->setObjectName(QStringLiteral("on-character-choice-") + picker->objectName());
    _choices->addWidget(picker);
    _pickers.push_back(picker);
  }
}

}  // namespace app::characters
