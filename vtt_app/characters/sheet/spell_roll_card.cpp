/*
 * Shows the dialog for rolling a spell from a character's sheet. `showSpellRoll` works out the
 * title, marks a rider active on the character, and packs the dice rolls and the temp HP change
 * into callbacks, which the card receives in its spec. The card picks one of three layouts and
 * redraws itself whole from its fields whenever one of them changes. A press on a roll button
 * starts a coroutine that sets `_busy`, redraws, awaits the callback, and then either closes the
 * dialog or redraws with the outcome. After that wait the shared `_alive` flag has to be read
 * before any member, because the card may have gone in the meantime.
 */
#include "vtt_app/characters/sheet/spell_roll_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_roll_bar.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/dice_notation.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/damage_part.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/spell_roll.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The length is passed along, so the view needs no terminating zero; the bytes are read as UTF-8.
QString cardText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Temporary hit points count as healing in both overloads, so their rolls go out with the healing
// label instead of the damage one.
bool isHealing(rules::SpellRollKind kind) { return kind == rules::SpellRollKind::healing || kind == rules::SpellRollKind::tempHp; }
bool isHealing(rules::SpellEffectKind kind) { return kind == rules::SpellEffectKind::healing || kind == rules::SpellEffectKind::tempHp; }

// Spell names and texts come from data, so the label is set to plain text and anything in them
// that looks like markup is shown as written. An empty `key` leaves the label without an object
// name.
QLabel* cardLabel(const QString& text, const TextStyle& style, const QString& key, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

// Made without a parent: a button put in a row is adopted through that row's layout, and one for
// the dialog's foot is handed over in the `actions` list.
BrindleButton* cardButton(const QString& label, BrindleButtonKind kind, const QString& key) {
  auto* button = new BrindleButton(label, kind);
  button->setObjectName(key);
  return button;
}

// "Heal 2d8 + 3", "1d4 + 3 temp HP", "8d6 Fire".
QString mainAmount(const rules::SheetSpellRoll& roll) {
  // Attack and save rolls fall through to the bare dice; only the two healing kinds add words, one
  // before the dice and one after.
  const QString dice = cardText(rules::SpellRoll::damageLabel(roll.damage));
  if (roll.kind == rules::SpellRollKind::healing) return QStringLiteral("Heal ") + dice;
  if (roll.kind == rules::SpellRollKind::tempHp) return dice + QStringLiteral(" temp HP");
  return dice;
}

// One row of the effects layout: its number, name and summary, and "Roll".
QWidget* effectRow(int index, std::optional<int> number, const QString& name, const QString& summary, bool selected,
                   std::function<void()> onRoll, bool busy, QWidget* parent) {
  // `index` names the row's widgets and counts from 0, while `number` is what the effect die must
  // show to pick the row. The two differ by one: the main row has index 0 and number 1.
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("spell-effect-%1").arg(index));
  row->setMinimumHeight(44);
  row->setProperty("selected", selected);
  if (selected) {
    row->setAttribute(Qt::WA_StyledBackground);
    // The rule names the row's own id so that the background and border stay off the labels and
    // the button inside it.
    row->setStyleSheet(QStringLiteral("#spell-effect-%1 { background: rgba(201, 170, 113, 28); border-left: 3px solid #C9AA71; }").arg(index));
  }
  auto* line = new QHBoxLayout(row);
  // The 3 px of a selected row's left border are taken out of its margin: 5 + 3 = 8, the margin of
  // a row without the border.
  line->setContentsMargins(selected ? 5 : 8, 4, 4, 4);
  line->setSpacing(10);
  // The label is there even without a number, with its fixed width, so names start at the same
  // place in every row.
  QLabel* numberLabel = styledLabel(number ? QString::number(*number) : QString(), appTheme().text.labelLarge.withColor(palette::secondary), row);
  numberLabel->setFixedWidth(20);
  numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(numberLabel);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(cardLabel(name, appTheme().text.bodyMedium.withWeight(600).withColor(palette::onSurface), {}, row));
  if (!summary.isEmpty()) texts->addWidget(cardLabel(summary, appTheme().text.bodySmall.withColor(palette::secondary), {}, row));
  line->addLayout(texts, 1);
  if (onRoll) {
    BrindleButton* roll = cardButton(QStringLiteral("Roll"), BrindleButtonKind::outlined, QStringLiteral("spell-effect-roll-%1").arg(index));
    roll->setMinimumButtonHeight(28);
    // While a roll is under way the button keeps its place but gets no handler, so a second press
    // can't start another roll.
    if (!busy) roll->setOnPressed(std::move(onRoll));
    line->addWidget(roll, 0, Qt::AlignVCenter);
  }
  return row;
}

// A plain QWidget paints a style sheet background only with `WA_StyledBackground` set; without it
// the line would not show.
QWidget* cardDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30);"));
  return line;
}

}  // namespace

// `_mode` is read from `_spec`, as `spec` has been moved from by then; this needs `_spec` to be
// declared ahead of `_mode`. The first `rebuild` runs here, so the card has its content before
// anyone shows it.
SpellRollCard::SpellRollCard(SpellRollCardSpec spec, QWidget* parent)
    : QWidget(parent), _spec(std::move(spec)), _mode(_spec.mode), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("spell-roll-card"));
  _column->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// A level of 0 or less means that no slot is spent, which is worded as a cantrip.
QString SpellRollCard::levelLine(int slotLevel) {
  return slotLevel > 0 ? QStringLiteral("Cast at %1 level").arg(cardText(rules::ordinal(slotLevel))) : QStringLiteral("Cantrip");
}

// The roll's own name wins over the target count. Otherwise a roll for 3 targets that isn't an
// attack is titled "Name (×3)". An attack keeps the bare name, because each of its targets gets a
// roll of its own.
QString SpellRollCard::rollTitle(const QString& spell, const rules::SheetSpellRoll& roll) {
  if (roll.name) return spell + QStringLiteral(" · ") + cardText(*roll.name);
  const bool attack = roll.kind == rules::SpellRollKind::meleeAttack || roll.kind == rules::SpellRollKind::rangedAttack;
  if (roll.targets && *roll.targets >= 2 && !attack) return QStringLiteral("%1 (×%2)").arg(spell).arg(*roll.targets);
  return spell;
}

// Collects the parts that apply and joins them with " · ". A save effect can give up to three: its
// dice, the save with its DC, and what a success does.
QString SpellRollCard::effectSummary(const rules::SheetSpellRoll& roll, const rules::SheetSpellEffect& effect) {
  const QString dice = cardText(rules::SpellRoll::damageLabel(effect.damage));
  QStringList parts;
  switch (effect.kind) {
    case rules::SpellEffectKind::save: {
      if (!effect.damage.empty()) parts << dice;
      // When the spell itself asks for the same save, the check line above the rows already names
      // it, so the row leaves it out.
      const bool sameSave = roll.kind == rules::SpellRollKind::save && roll.save == effect.save;
      if (!sameSave) {
        QStringList save;
        if (effect.saveDc) save << QStringLiteral("DC %1").arg(*effect.saveDc);
        if (effect.save) save << cardText(rules::label(*effect.save));
        save << QStringLiteral("save");
        parts << save.join(QLatin1Char(' '));
      }
      if (effect.onSave && !effect.onSave->empty()) parts << cardText(*effect.onSave);
      break;
    }
    case rules::SpellEffectKind::damage:
      parts << dice;
      break;
    case rules::SpellEffectKind::healing:
      parts << QStringLiteral("Heal ") + dice;
      break;
    case rules::SpellEffectKind::tempHp:
      parts << dice + QStringLiteral(" temp HP");
      break;
    case rules::SpellEffectKind::text:
      if (effect.text) parts << cardText(*effect.text);
      break;
  }
  // An effect without dice may have left an empty string, which would show as a stray separator.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" · "));
}

bool SpellRollCard::isAttack() const {
  return _spec.roll.kind == rules::SpellRollKind::meleeAttack || _spec.roll.kind == rules::SpellRollKind::rangedAttack;
}

// A roll that names no target count is for one target.
int SpellRollCard::targets() const { return _spec.roll.targets.value_or(1); }

// The order decides: a roll with effects gets the list of rows even when its main kind is temp HP.
SpellRollCard::Layout SpellRollCard::layout() const {
  if (!_spec.roll.effects.empty()) return Layout::effects;
  if (_spec.roll.kind == rules::SpellRollKind::tempHp) return Layout::tempHp;
  return Layout::plain;
}

// The picker shows `_mode` as it is now and changes it through its callback. The roll buttons read
// `_mode` when pressed, so a choice made here holds for the next attack.
QWidget* SpellRollCard::modePicker(QWidget* parent) {
  auto* picker = new SheetSegmented({{static_cast<int>(rules::RollMode::normal), QStringLiteral("Normal")},
                                     {static_cast<int>(rules::RollMode::advantage), QStringLiteral("Advantage")},
                                     {static_cast<int>(rules::RollMode::disadvantage), QStringLiteral("Disadvantage")}},
                                    static_cast<int>(_mode),
                                    [this](const QVariant& value) {
                                      _mode = static_cast<rules::RollMode>(value.toInt());
                                      // This replaces the picker while its own callback is still
                                      // running, which works because `rebuild` puts off deleting
                                      // the old widgets.
                                      rebuild();
                                    },
                                    parent);
  picker->setObjectName(QStringLiteral("spell-roll-mode"));
  return picker;
}

// Builds a new dialog from the fields and drops the old one. What must survive a redraw has to be
// kept in a field such as `_mode`, `_rolled` or `_picked`; anything held by the widgets alone,
// like the scroll position, is lost.
void SpellRollCard::rebuild() {
  // The old dialog is hidden at once so that two never show together, but deleted later: `rebuild`
  // often runs inside a press of one of its own buttons, and deleting that button there would pull
  // it away from under its handler.
  if (_dialog) {
    _dialog->hide();
    _dialog->deleteLater();
  }
  std::vector<QWidget*> actions;
  QWidget* body = nullptr;
  int width = 400;
  switch (layout()) {
    case Layout::effects:
      body = effectsBody(actions);
      width = 460;
      break;
    case Layout::tempHp:
      body = tempHpBody(actions);
      break;
    case Layout::plain:
      body = plainBody(actions);
      break;
  }
  body->setFixedWidth(width);
  QWidget* content = body;
  // A list of effects can be longer than the screen allows, so this layout alone is put in a
  // scroll area.
  if (layout() == Layout::effects) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(width);
    // A short list gets its full height and a long one scrolls: a body 300 px high asks for at
    // least 300, one of 700 for at least 480.
    scroll->setMinimumHeight(std::min(480, body->sizeHint().height()));
    setClearScrollWidget(*scroll, body);
    content = scroll;
  }
  auto* dialog = new BrindleDialog(_spec.spell, content, std::move(actions), std::nullopt, this);
  _dialog = dialog;
  _column->addWidget(dialog);
  // At once, not on the next turn of the event loop, so that its buttons take the next press.
  dialog->show();
  // The new dialog may have another size, so the layout around the card is told to ask again.
  updateGeometry();
}

// Lists the main roll first and then each effect, every row with its own "Roll" where it has dice.
// With an effect die the rows are also numbered from 1, and the row that matches the last roll of
// that die is highlighted.
QWidget* SpellRollCard::effectsBody(std::vector<QWidget*>& actions) {
  const rules::SheetSpellRoll& roll = _spec.roll;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(cardLabel(levelLine(roll.slotLevel), appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-level"), body));
  // A save roll shows its save line here; other kinds show whatever `check()` gives, which may be
  // nothing.
  const std::optional<std::string> check = roll.kind == rules::SpellRollKind::save ? std::optional(roll.saveLine()) : roll.check();
  if (check) column->addWidget(cardLabel(cardText(*check), appTheme().text.bodyLarge.withColor(palette::onSurface), QStringLiteral("spell-check"), body));
  if (isAttack()) column->addWidget(modePicker(body), 0, Qt::AlignLeft);
  const bool die = roll.effectDie.has_value();
  if (die) {
    column->addWidget(cardLabel(QStringLiteral("Which effect? Roll for each target."), appTheme().text.bodyMedium.withColor(palette::onSurface), {}, body));
    auto* dieRow = new QHBoxLayout;
    dieRow->setSpacing(8);
    // Present once the die has been rolled. Rolling again for the next target replaces the number.
    if (_picked) {
      QLabel* picked = cardLabel(QString::number(*_picked), appTheme().text.titleMedium.withColor(palette::onSurface), QStringLiteral("spell-effect-picked"), body);
      picked->setAttribute(Qt::WA_StyledBackground);
      picked->setStyleSheet(QStringLiteral("border: 1px solid #6A5E53; border-radius: 4px; padding: 2px 8px;"));
      dieRow->addWidget(picked);
    }
    BrindleButton* rollDie = cardButton(QStringLiteral("Roll ") + cardText(rules::spacedDice(*roll.effectDie)), BrindleButtonKind::outlined,
                                        QStringLiteral("spell-effect-die"));
    rollDie->setIcon(icons::dice);
    rollDie->setMinimumButtonHeight(28);
    if (!_busy) rollDie->setOnPressed([this] { platform::detach(rollEffectDie(), "Rolling an effect die", AppLog::shared().failureSink("characters")); });
    dieRow->addWidget(rollDie);
    dieRow->addStretch(1);
    column->addLayout(dieRow);
    // The main row is number 1 and the effects run from 2 to their count plus 1. With 4 effects
    // the numbers 1 to 5 match a row, and a 6 gets this line instead of a highlight.
    if (_picked && (*_picked < 1 || *_picked > static_cast<int>(roll.effects.size()) + 1)) {
      column->addWidget(cardLabel(QStringLiteral("Rolled %1: no effect has that number.").arg(*_picked),
                                  appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-effect-none"), body));
    }
  }
  column->addWidget(cardDivider(body));
  // The main row.
  QStringList summary;
  if (!roll.damage.empty()) summary << mainAmount(roll);
  if (targets() > 1) summary << QStringLiteral("%1 times").arg(targets());
  if (roll.onSave && !roll.onSave->empty()) summary << cardText(*roll.onSave);
  // The main row takes the roll's own name, else the check line, else the name of the spell, so it
  // is not left blank for want of a name.
  const QString mainName = roll.name ? cardText(*roll.name) : check ? cardText(*check) : _spec.spell;
  std::function<void()> onMain;
  // An attack rolls to hit from the main row, other kinds roll their damage or healing. With
  // neither, `onMain` stays empty and the row has no button.
  if (isAttack()) {
    onMain = [this] {
      const rules::RollMode mode = _mode;
      // The callback is copied into the lambda, so it no longer depends on `_spec` once started. A
      // coroutine lambda's captures live in the lambda object and not in the coroutine's frame;
      // `go` takes that object by value and so holds it until the roll is over.
      platform::detach(go([op = _spec.operations.attack, mode]() -> QCoro::Task<bool> { co_return op ? co_await op(mode) : false; }, true),
                       "Rolling a spell", AppLog::shared().failureSink("characters"));
    };
  } else if (!roll.damage.empty()) {
    onMain = [this] {
      platform::detach(go([op = _spec.operations.main]() -> QCoro::Task<bool> { co_return op && (co_await op()).has_value(); }, false),
                       "Rolling a spell", AppLog::shared().failureSink("characters"));
    };
  }
  // `_picked` is set by the effect die alone; while it is empty this comparison is false and the
  // main row stays plain.
  column->addWidget(effectRow(0, die ? std::optional(1) : std::nullopt, mainName, summary.join(QStringLiteral(" · ")),
                              _picked == 1, std::move(onMain), _busy, body));
  // The effect at position 0 has index 1 and, with a die, number 2, because the main row comes
  // before it.
  for (std::size_t i = 0; i < roll.effects.size(); ++i) {
    const rules::SheetSpellEffect& effect = roll.effects[i];
    const int index = static_cast<int>(i) + 1;
    const std::optional<int> number = die ? std::optional(index + 1) : std::nullopt;
    std::function<void()> onRoll;
    // A text effect, or one without dice, gives the row nothing to roll, so it gets no button.
    if (effect.kind != rules::SpellEffectKind::text && !effect.damage.empty()) {
      onRoll = [this, i] {
        platform::detach(go([op = _spec.operations.effect, i]() -> QCoro::Task<bool> { co_return op && (co_await op(i)).has_value(); }, false),
                         "Rolling a spell effect", AppLog::shared().failureSink("characters"));
      };
    }
    // The test of `number` comes first because two empty optionals compare equal: without an
    // effect die, `_picked == number` alone would highlight every effect.
    column->addWidget(effectRow(index, number, cardText(effect.name), effectSummary(roll, effect), number && _picked == number,
                                std::move(onRoll), _busy, body));
  }
  // This layout stays open after a roll, as each target may need another. The button turns from
  // "Close" to "Done" after the first roll that succeeds.
  BrindleButton* close = cardButton(_rolled > 0 ? QStringLiteral("Done") : QStringLiteral("Close"), BrindleButtonKind::text,
                                    _rolled > 0 ? QStringLiteral("spell-roll-done") : QStringLiteral("spell-roll-close"));
  close->setOnPressed([this] { finish(); });
  actions.push_back(close);
  return body;
}

// Has three stages: nothing to roll, not rolled yet, and rolled. The last compares the roll with
// what the character has now, since temp HP are replaced by a higher amount and not added up.
QWidget* SpellRollCard::tempHpBody(std::vector<QWidget*>& actions) {
  const rules::SheetSpellRoll& roll = _spec.roll;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(cardLabel(levelLine(roll.slotLevel), appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-level"), body));
  column->addWidget(cardLabel(QStringLiteral("Temporary hit points"), appTheme().text.bodyLarge.withColor(palette::onSurface), QStringLiteral("spell-check"), body));
  const bool nothing = roll.damage.empty();
  if (nothing) {
    column->addWidget(cardLabel(QStringLiteral("Nothing to roll: the spellcasting modifier adds none."),
                                appTheme().text.bodyMedium.withColor(palette::secondary), QStringLiteral("spell-temp-none"), body));
  } else {
    column->addWidget(cardLabel(cardText(rules::SpellRoll::damageLabel(roll.damage)) + QStringLiteral(", ") +
                                    (_spec.self ? QStringLiteral("for you") : QStringLiteral("for each target")),
                                appTheme().text.bodyMedium.withColor(palette::onSurface), QStringLiteral("spell-effect"), body));
  }
  // Asked for afresh at each redraw, so the notes and the choice of buttons follow the character
  // as it is at that time.
  const int current = _spec.operations.tempHpNow ? _spec.operations.tempHpNow() : 0;
  if (_rolledTemp) {
    const int n = *_rolledTemp;
    auto* result = new QWidget(body);
    result->setObjectName(QStringLiteral("spell-temp-result"));
    result->setAttribute(Qt::WA_StyledBackground);
    result->setStyleSheet(QStringLiteral("#spell-temp-result { border: 1px solid #3B342E; border-radius: 6px; }"));
    auto* boxed = new QVBoxLayout(result);
    boxed->setContentsMargins(12, 8, 12, 8);
    QLabel* number = cardLabel(QString::number(n), appTheme().text.headlineMedium.withColor(palette::onSurface), QStringLiteral("spell-temp-number"), result);
    number->setAlignment(Qt::AlignCenter);
    boxed->addWidget(number);
    QLabel* rolledLine = cardLabel(QStringLiteral("Rolled %1 temp HP").arg(n), appTheme().text.bodyMedium.withColor(palette::onSurface), QStringLiteral("spell-temp-rolled"), result);
    rolledLine->setAlignment(Qt::AlignCenter);
    boxed->addWidget(rolledLine);
    QString note;
    if (_spec.self) {
      // With 5 temp HP now, a roll of 8 is worth taking, a 5 changes nothing, and a 3 is less than
      // what is there. The shorter note is for a character who has none and rolled at least 1.
      if (n > current) {
        note = current == 0 ? QStringLiteral("Temp HP don’t stack: the higher stays.")
                            : QStringLiteral("You have %1 now. Temp HP don’t stack: the higher stays.").arg(current);
      } else if (n == current) {
        note = QStringLiteral("You have %1 now, the same: nothing changes.").arg(current);
      } else {
        note = QStringLiteral("You have %1 now, which is more: nothing changes.").arg(current);
      }
    } else {
      note = QStringLiteral("Sent to the chat. They take it on their own sheet.");
    }
    QLabel* noteLine = cardLabel(note, appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-temp-note"), result);
    noteLine->setAlignment(Qt::AlignCenter);
    boxed->addWidget(noteLine);
    column->addWidget(result);
  }
  // Both helpers hold `actions` by reference, so they may be used during this call only; the press
  // handlers they set capture just the card.
  const auto done = [this, &actions] {
    BrindleButton* button = cardButton(QStringLiteral("Done"), BrindleButtonKind::primary, QStringLiteral("spell-temp-done"));
    button->setOnPressed([this] { finish(); });
    actions.push_back(button);
  };
  const auto close = [this, &actions] {
    BrindleButton* button = cardButton(QStringLiteral("Close"), BrindleButtonKind::text, QStringLiteral("spell-roll-close"));
    button->setOnPressed([this] { finish(); });
    actions.push_back(button);
  };
  // "Take" is offered when the spell is for the character and the roll beats the current amount.
  // In the other cases after a roll there is nothing left to do here, so "Done" is the one button.
  if (nothing && !_rolledTemp) {
    done();
  } else if (!_rolledTemp) {
    close();
    BrindleButton* roll = cardButton(QStringLiteral("Roll temp HP"), BrindleButtonKind::primary, QStringLiteral("spell-roll-temp"));
    if (!_busy) roll->setOnPressed([this] { platform::detach(rollTemp(), "Rolling temp HP", AppLog::shared().failureSink("characters")); });
    actions.push_back(roll);
  } else if (_spec.self && *_rolledTemp > current) {
    close();
    BrindleButton* take = cardButton(QStringLiteral("Take %1 temp HP").arg(*_rolledTemp), BrindleButtonKind::primary, QStringLiteral("spell-take-temp"));
    if (!_busy) take->setOnPressed([this] { platform::detach(takeTemp(), "Taking temp HP", AppLog::shared().failureSink("characters")); });
    actions.push_back(take);
  } else {
    done();
  }
  return body;
}

// For a spell with one roll, or several attacks of the same kind. The buttons depend on whether it
// is an attack, has an effect to roll, or is a rider, whose dice wait for a later hit.
QWidget* SpellRollCard::plainBody(std::vector<QWidget*>& actions) {
  const rules::SheetSpellRoll& roll = _spec.roll;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(cardLabel(levelLine(roll.slotLevel), appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-level"), body));
  if (const std::optional<std::string> check = roll.check()) {
    column->addWidget(cardLabel(cardText(*check), appTheme().text.bodyLarge.withColor(palette::onSurface), QStringLiteral("spell-check"), body));
  }
  const std::optional<std::string> effect = roll.effect();
  if (effect) column->addWidget(cardLabel(cardText(*effect), appTheme().text.bodyMedium.withColor(palette::onSurface), QStringLiteral("spell-effect"), body));
  // Several targets mean several attack rolls, and `_rolled` counts those made so far.
  const bool several = isAttack() && targets() > 1;
  if (several) {
    column->addWidget(cardLabel(QStringLiteral("Each of the %1 is its own attack: %2 rolled.").arg(targets()).arg(_rolled),
                                appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-each"), body));
  }
  const bool rider = roll.kind == rules::SpellRollKind::rider;
  if (_spec.marked) {
    const QString scope = roll.appliesTo == rules::RiderScope::weaponAttacks ? QStringLiteral("weapon ") : QString();
    column->addWidget(cardLabel(QStringLiteral("Active on your sheet: its dice go on your %1attacks that hit, until you end it.").arg(scope),
                                appTheme().text.bodySmall.withColor(palette::secondary), QStringLiteral("spell-rider-active"), body));
  }
  if (isAttack()) column->addWidget(modePicker(body), 0, Qt::AlignLeft);
  // A rider has an effect to show, but its dice go on later attacks, so it counts as having
  // nothing to roll here. The closing button then says "Done" from the start.
  const bool nothingToRoll = !isAttack() && (!effect || rider);
  const bool done = _rolled > 0 || nothingToRoll;
  BrindleButton* close = cardButton(done ? QStringLiteral("Done") : QStringLiteral("Close"), BrindleButtonKind::text,
                                    done ? QStringLiteral("spell-roll-done") : QStringLiteral("spell-roll-close"));
  close->setOnPressed([this] { finish(); });
  actions.push_back(close);
  if (isAttack()) {
    // The number is that of the roll to come: with 3 targets and 1 rolled, the button reads "Roll
    // attack 2".
    BrindleButton* attack = cardButton(several ? QStringLiteral("Roll attack %1").arg(_rolled + 1) : QStringLiteral("Roll attack"),
                                       BrindleButtonKind::primary, QStringLiteral("roll-spell-attack"));
    if (!_busy) attack->setOnPressed([this] {
      const rules::RollMode mode = _mode;
      platform::detach(go([op = _spec.operations.attack, mode]() -> QCoro::Task<bool> { co_return op ? co_await op(mode) : false; }, true),
                       "Rolling a spell attack", AppLog::shared().failureSink("characters"));
    });
    actions.push_back(attack);
  } else if (effect && !rider) {
    BrindleButton* damage = cardButton(roll.kind == rules::SpellRollKind::healing ? QStringLiteral("Roll healing") : QStringLiteral("Roll damage"),
                                       BrindleButtonKind::primary, QStringLiteral("roll-spell-damage"));
    if (!_busy) damage->setOnPressed([this] {
      platform::detach(go([op = _spec.operations.main]() -> QCoro::Task<bool> { co_return op && (co_await op()).has_value(); }, false),
                       "Rolling spell damage", AppLog::shared().failureSink("characters"));
    });
    actions.push_back(damage);
  }
  return body;
}

// Runs one roll for the effects and plain layouts. `operation` answers whether a roll was made; on
// false the card comes back as it was, ready for another try. `attack` tells whether the advantage
// choice was used up by it.
QCoro::Task<> SpellRollCard::go(std::function<QCoro::Task<bool>()> operation, bool attack) {
  // A copy of the pointer keeps the flag readable after the card itself has been destroyed.
  const std::shared_ptr<bool> alive = _alive;
  _busy = true;
  // Drawn again before the wait so that the new buttons carry no handlers while the roll is under
  // way.
  rebuild();
  const bool ok = co_await operation();
  if (!*alive) co_return;
  _busy = false;
  if (ok) {
    ++_rolled;
    // Advantage or disadvantage is chosen for one attack at a time. After a failed roll the choice
    // is kept for the retry.
    if (attack) _mode = rules::RollMode::normal;
  }
  // A card without effects closes after its roll, except between the attacks of one spell: with 3
  // targets it stays open after rolls 1 and 2 and closes after the third. A card with effects
  // stays until the user closes it.
  if (ok && _spec.roll.effects.empty()) {
    if (!(isAttack() && targets() > 1 && _rolled < targets())) {
      finish();
      co_return;
    }
  }
  rebuild();
}

// Unlike `go`, this keeps the total and leaves the card open, so that the user can decide whether
// to take it. Without a total `_rolledTemp` stays empty and the roll button comes back.
QCoro::Task<> SpellRollCard::rollTemp() {
  const std::shared_ptr<bool> alive = _alive;
  _busy = true;
  rebuild();
  const std::optional<int> total = _spec.operations.main ? co_await _spec.operations.main() : std::nullopt;
  if (!*alive) co_return;
  _busy = false;
  if (total) {
    ++_rolled;
    _rolledTemp = *total;
  }
  rebuild();
}

// Needs `_rolledTemp` to be set, which holds because the "Take" button is made only once there is
// a roll. If the amount could not be saved, the card stays open with the button back.
QCoro::Task<> SpellRollCard::takeTemp() {
  const std::shared_ptr<bool> alive = _alive;
  _busy = true;
  rebuild();
  const bool ok = _spec.operations.takeTempHp && co_await _spec.operations.takeTempHp(*_rolledTemp);
  if (!*alive) co_return;
  _busy = false;
  if (ok) {
    finish();
    co_return;
  }
  rebuild();
}

// Only stores the number; the redraw highlights its row. A roll that fails leaves the earlier pick
// in place.
QCoro::Task<> SpellRollCard::rollEffectDie() {
  const std::shared_ptr<bool> alive = _alive;
  _busy = true;
  rebuild();
  const std::optional<int> total = _spec.operations.effectDie ? co_await _spec.operations.effectDie() : std::nullopt;
  if (!*alive) co_return;
  _busy = false;
  if (total) _picked = *total;
  rebuild();
}

void SpellRollCard::finish() { closeBrindleDialog(this); }

namespace {

// The character as the home's list shows it now, else the one given.
Character latestCharacter(platform::ProviderContainer& container, const std::optional<QString>& campaignId, const Character& given) {
  // `given` dates from when the dialog was opened. Writing back a copy of it could undo changes
  // made since, so callers start from the listed character where there is one.
  const std::optional<Character> listed = container.read(charactersProvider(campaignId).notifier()).listed(given.id());
  return listed ? *listed : given;
}

// The caller's wording is optional. The fallback begins in lower case because it is put after a
// colon.
QString describeWith(const SheetErrorWording& describe, std::exception_ptr error) {
  return describe ? describe(error) : QStringLiteral("something went wrong.");
}

// An empty string stands for no type; the roll label turns it back into an empty optional.
std::string upperType(const std::optional<rules::DamageType>& type) {
  return type ? std::string(rules::jsonText(*type)) : std::string();
}

}  // namespace

// A coroutine, so what it needs across waits comes by value, and `context` is a QPointer that
// turns null if the widget goes. `container` is a reference and has to outlive the dialog, because
// the callbacks keep a pointer to it.
QCoro::Task<> showSpellRoll(QPointer<QWidget> context, platform::ProviderContainer& container,
                            std::optional<QString> campaignId, Character character, rules::SheetSpellRoll roll,
                            std::optional<rules::CharacterSheet> sheet, rules::SheetSpell spell, SpellRollOptions options) {
  if (!context) co_return;
  platform::ProviderContainer* ref = &container;
  const QString spellName = cardText(spell.name);
  const QString title = SpellRollCard::rollTitle(spellName, roll);
  bool self = false;
  // Any range text that begins with "self", in any case, counts, so "Self (15-foot cone)" does
  // too. This decides whether the card offers to take temp HP. A spell without data counts as not
  // for the character.
  if (const rules::SpellData* data = spell.data()) self = QString::fromStdString(data->range()).trimmed().toLower().startsWith(QStringLiteral("self"));

  bool marked = false;
  // Casting a rider switches it on for the character before the card opens. If that fails, a toast
  // says so and the card still opens, without the line that says it is active.
  if (roll.kind == rules::SpellRollKind::rider && spell.entry) {
    const std::string key = spell.entry->id();
    const Character latest = latestCharacter(container, campaignId, character);
    const rules::CharacterUses uses = latest.uses().withRider(key);
    // `withRider` is checked by its outcome: if the key is not among the riders afterwards, there
    // was no room for it and nothing is saved.
    if (uses.riders().contains(key)) {
      try {
        // Built before the co_await: GCC 12 destroys the members of an aggregate built in its expression twice.
        const Character marking = latest.copyWith({.uses = uses});
        co_await container.read(charactersProvider(campaignId).notifier()).saveState(marking);
        marked = true;
      } catch (...) {
        if (context) BrindleToast::show(context, QStringLiteral("Couldn’t mark %1 active: %2").arg(spellName, describeWith(options.describeError, std::current_exception())));
      }
    } else {
      BrindleToast::show(context, QStringLiteral("At most 10 riders at once: end one first"));
    }
    // The widget may have gone during the save, and the card needs it as its context.
    if (!context) co_return;
  }

  const QString characterId = character.id();
  const std::string characterName = character.name().toStdString();
  // Makes the chat label for damage, healing and effect die rolls. `titled` replaces the dialog's
  // title where a row has its own name. Attacks build their label separately, as theirs carries
  // damage options.
  const auto label = [characterId, characterName, title](protocol::RollKind kind, std::optional<rules::DamageType> type,
                                                         std::optional<QString> titled) {
    const std::string text = (titled ? *titled : title).toStdString();
    const std::string typeText = upperType(type);
    return protocol::RollLabel(kind, text, characterId.toStdString(), characterName, {}, std::nullopt,
                               typeText.empty() ? std::nullopt : std::optional(typeText));
  };
  // Each part its own roll, in order; the sum of the totals, or none at the first part that gave no roll.
  const auto rollParts = [context, ref, campaignId, options, label](std::vector<rules::DamagePart> parts, bool healing,
                                                                   QString titled) -> QCoro::Task<std::optional<int>> {
    // No parts means that no roll was made, which is kept apart from a roll that totals 0.
    if (parts.empty()) co_return std::nullopt;
    int sum = 0;
    // Each part is sent by itself because a label carries one damage type. Two parts that come to
    // 7 and 5 return 12. If the second fails the result is none, though the first has already been
    // sent.
    for (const rules::DamagePart& part : parts) {
      std::string expression;
      try {
        expression = protocol::DiceNotation::canonical(part.expression());
      } catch (const protocol::DiceNotationException&) {
        co_return std::nullopt;
      }
      const std::optional<protocol::DiceRoll> made =
          co_await sendRoll(context, *ref, campaignId, std::move(expression),
                            label(healing ? protocol::RollKind::healing : protocol::RollKind::damage, part.damageType(), titled),
                            options.visibility, options.describeError);
      if (!made) co_return std::nullopt;
      sum += static_cast<int>(made->result().total());
    }
    co_return sum;
  };

  SpellRollOperations operations;
  operations.attack = [context, ref, options, roll, title, characterId, characterName, sheet, character,
                       campaign = campaignId](rules::RollMode mode) -> QCoro::Task<bool> {
    std::string expression;
    try {
      // The conditions' penalty comes off the bonus: 7 with a penalty of 2 rolls at +5. A missing
      // attack bonus counts as 0.
      expression = d20Roll(roll.attackBonus.value_or(0) - options.conditions.penalty(), options.conditions, mode);
    } catch (const protocol::DiceNotationException& error) {
      if (context) BrindleToast::show(context, QStringLiteral("A condition's bonus to d20 rolls: ") + QString::fromStdString(error.message()));
      co_return false;
    }
    // The tile offers the spell's damage with the riders that are on, to roll afterwards.
    std::vector<rules::AttackExtra> extras;
    // Riders are looked up at the time of the press, so one ended while the card was open no
    // longer adds its dice.
    if (sheet) {
      const Character latest = latestCharacter(*ref, campaign, character);
      extras = rules::riderExtras(rules::activeRiders(*sheet, latest.uses()), false);
    }
    // Bonuses come after the riders, so they are the first to be left out when the limit on extras
    // below is reached.
    extras.insert(extras.end(), options.damageBonuses.begin(), options.damageBonuses.end());
    std::vector<protocol::DamageOption> damage;
    if (!roll.damage.empty()) {
      std::vector<std::string> dice;
      // A set, so that two parts of the same type count once. The joined damage is given a type
      // only when exactly one was found; with two different types, or none, it goes without.
      std::set<std::string> types;
      for (const rules::DamagePart& part : roll.damage) {
        dice.push_back(part.expression());
        if (part.damageType()) types.insert(std::string(rules::jsonText(*part.damageType())));
      }
      std::vector<protocol::ExtraDamage> extra;
      for (const rules::AttackExtra& added : extras) {
        for (const rules::DamagePart& part : added.parts()) {
          // Leaves just the inner loop. With 5 extras collected, each further source stops at its
          // first part, so nothing more is added.
          if (extra.size() >= 5) break;
          extra.emplace_back(added.name(), part.expression(), upperType(part.damageType()));
        }
      }
      // If the dice can't be joined, the attack is still rolled, only without damage offered on
      // its tile.
      try {
        damage.emplace_back(std::nullopt, protocol::DiceNotation::join(dice),
                            types.size() == 1 ? std::optional(*types.begin()) : std::nullopt, std::move(extra));
      } catch (const protocol::DiceNotationException&) {
        damage.clear();
      }
    }
    protocol::RollLabel attackLabel(protocol::RollKind::attack, titleWithPenalty(title.toStdString(), options.conditions),
                                    characterId.toStdString(), characterName, std::move(damage));
    co_return (co_await sendRoll(context, *ref, campaign, std::move(expression), std::move(attackLabel), options.visibility,
                                 options.describeError))
        .has_value();
  };
  operations.main = [rollParts, roll, title]() -> QCoro::Task<std::optional<int>> {
    co_return co_await rollParts(roll.damage, isHealing(roll.kind), title);
  };
  // `i` counts the effects from 0, in the same order as the card's rows, because the card is given
  // a copy of this same `roll`.
  operations.effect = [rollParts, roll, spellName](std::size_t i) -> QCoro::Task<std::optional<int>> {
    if (i >= roll.effects.size()) co_return std::nullopt;
    const rules::SheetSpellEffect& effect = roll.effects[i];
    co_return co_await rollParts(effect.damage, isHealing(effect.kind), spellName + QStringLiteral(" · ") + cardText(effect.name));
  };
  // The total becomes the row number on the card. The roll is labelled as a skill roll, as it is
  // neither damage nor healing.
  operations.effectDie = [context, ref, campaignId, options, roll, label, spellName]() -> QCoro::Task<std::optional<int>> {
    if (!roll.effectDie) co_return std::nullopt;
    std::string expression;
    try {
      expression = protocol::DiceNotation::canonical(*roll.effectDie);
    } catch (const protocol::DiceNotationException&) {
      co_return std::nullopt;
    }
    const std::optional<protocol::DiceRoll> made =
        co_await sendRoll(context, *ref, campaignId, std::move(expression),
                          label(protocol::RollKind::skill, std::nullopt, spellName + QStringLiteral(" · which effect")),
                          options.visibility, options.describeError);
    if (!made) co_return std::nullopt;
    co_return static_cast<int>(made->result().total());
  };
  // A function and not a number, so that each redraw of the card gets the current amount.
  operations.tempHpNow = [ref, campaignId, character] { return latestCharacter(*ref, campaignId, character).tempHp(); };
  operations.takeTempHp = [context, ref, campaignId, character, options](int n) -> QCoro::Task<bool> {
    const Character latest = latestCharacter(*ref, campaignId, character);
    const QString name = latest.name().isEmpty() ? QStringLiteral("The character") : latest.name();
    // The amount may have risen since the card was drawn. Nothing is written then, so a higher
    // value is not lowered, and true is returned so that the card closes.
    if (latest.tempHp() >= n) {
      if (context) BrindleToast::show(context, QStringLiteral("%1 already has %2 temp HP").arg(name).arg(latest.tempHp()));
      co_return true;
    }
    try {
      const Character taking = latest.copyWith({.tempHp = n});  // before the co_await, as in the rider's mark
      co_await ref->read(charactersProvider(campaignId).notifier()).saveState(taking);
    } catch (...) {
      if (context) BrindleToast::show(context, QStringLiteral("Couldn’t set temp HP: ") + describeWith(options.describeError, std::current_exception()));
      // False keeps the card open, so that the rolled amount isn't lost and can be taken again.
      co_return false;
    }
    if (context) BrindleToast::show(context, QStringLiteral("%1 has %2 temp HP").arg(name).arg(n));
    co_return true;
  };

  // The mode picker starts from the caller's mode adjusted by the character's conditions; after a
  // successful attack the card goes back to normal.
  auto* card = new SpellRollCard({.spell = spellName,
                                  .roll = roll,
                                  .mode = conditionedMode(options.mode, options.conditions, false),
                                  .self = self,
                                  .marked = marked,
                                  .operations = std::move(operations)});
  // The card is handed over as a `unique_ptr`, so the dialog owns it from here. The dialog's
  // answer isn't used: whatever was rolled or saved has already gone through the callbacks.
  co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(card));
}

}  // namespace app::characters
