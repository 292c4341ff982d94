/*
 * Lists the sheet's attacks, then its cantrips, as rows with a to-hit or save chip, damage chips
 * and a description that opens. setInputs stores the inputs and build makes the rows; each row
 * comes with a value of what it shows, so that one whose value is unchanged can stay. Because rows
 * outlive the inputs they were made from, their callbacks hold a key and look the attack or
 * cantrip up again through attackOf or cantripOf. _keys, in list order, ties the two together, and
 * _expanded carries the open rows over a rebuild.
 */
#include "vtt_app/characters/sheet/sheet_attacks.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <tuple>

#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// Shared by header and rowLine, so that the column titles stand over the chips. kDamageColumn also
// decides when a damage label moves to a line of its own.
constexpr int kChipColumn = 64;
constexpr int kDamageColumn = 150;
constexpr int kChevronGap = 24;
constexpr int kRowMinHeight = 52;

// The length is passed along because a string_view need not end in a null character.
QString attackText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString attackSigned(int n) { return attackText(rules::signedText(n)); }

QString lowerWord(rules::DamageType type) { return attackText(rules::valueName(type)).toLower(); }

// The switch has no default, so a compiler that checks enum switches can point at a property added
// later. A value outside the enum falls through to an empty text.
QString propertyRule(rules::WeaponProperty property) {
  using enum rules::WeaponProperty;
  switch (property) {
    case ammunition:
      return QStringLiteral(
          "You can use a weapon that has the Ammunition property to make a ranged attack only if you have ammunition to "
          "fire from it. The type of ammunition required is specified with the weapon's range. Each attack expends one "
          "piece of ammunition. Drawing the ammunition is part of the attack (you need a free hand to load a one-handed "
          "weapon). After a fight, you can spend 1 minute to recover half the ammunition (round down) you used in the "
          "fight; the rest is lost.");
    case finesse:
      return QStringLiteral(
          "When making an attack with a Finesse weapon, use your choice of your Strength or Dexterity modifier for the "
          "attack and damage rolls. You must use the same modifier for both rolls.");
    case heavy:
      return QStringLiteral(
          "You have Disadvantage on attack rolls with a Heavy weapon if it's a Melee weapon and your Strength score "
          "isn't at least 13 or if it's a Ranged weapon and your Dexterity score isn't at least 13.");
    case light:
      return QStringLiteral(
          "When you take the Attack action on your turn and attack with a Light weapon, you can make one extra attack "
          "as a Bonus Action later on the same turn. That extra attack must be made with a different Light weapon, and "
          "you don't add your ability modifier to the extra attack's damage unless that modifier is negative.");
    case loading:
      return QStringLiteral(
          "You can fire only one piece of ammunition from a Loading weapon when you use an action, a Bonus Action, or a "
          "Reaction to fire it, regardless of the number of attacks you can normally make.");
    case reach:
      return QStringLiteral(
          "A Reach weapon adds 5 feet to your reach when you attack with it, as well as when determining your reach for "
          "Opportunity Attacks with it.");
    case thrown:
      return QStringLiteral(
          "If a weapon has the Thrown property, you can throw the weapon to make a ranged attack, and you can draw that "
          "weapon as part of the attack. If the weapon is a Melee weapon, use the same ability modifier for the attack "
          "and damage rolls that you use for a melee attack with that weapon.");
    case twoHanded:
      return QStringLiteral("A Two-Handed weapon requires two hands when you attack with it.");
    case versatile:
      return QStringLiteral(
          "A Versatile weapon can be used with one or two hands. A damage value in parentheses appears with the "
          "property. The weapon deals that damage when used with two hands to make a melee attack.");
  }
  return {};
}

// Built like propertyRule: one case for each mastery, no default, and an empty text for anything
// else.
QString masteryRule(rules::Mastery mastery) {
  using enum rules::Mastery;
  switch (mastery) {
    case cleave:
      return QStringLiteral(
          "If you hit a creature with a melee attack roll using this weapon, you can make a melee attack roll with the "
          "weapon against a second creature within 5 feet of the first that is also within your reach. On a hit, the "
          "second creature takes the weapon's damage, but don't add your ability modifier to that damage unless that "
          "modifier is negative. You can make this extra attack only once per turn.");
    case graze:
      return QStringLiteral(
          "If your attack roll with this weapon misses a creature, you can deal damage to that creature equal to the "
          "ability modifier you used to make the attack roll. This damage is the same type dealt by the weapon, and the "
          "damage can be increased only by increasing the ability modifier.");
    case nick:
      return QStringLiteral(
          "When you make the extra attack of the Light property, you can make it as part of the Attack action instead "
          "of as a Bonus Action. You can make this extra attack only once per turn.");
    case push:
      return QStringLiteral(
          "If you hit a creature with this weapon, you can push the creature up to 10 feet straight away from yourself "
          "if it is Large or smaller.");
    case sap:
      return QStringLiteral(
          "If you hit a creature with this weapon, that creature has Disadvantage on its next attack roll before the "
          "start of your next turn.");
    case slow:
      return QStringLiteral(
          "If you hit a creature with this weapon and deal damage to it, you can reduce its Speed by 10 feet until the "
          "start of your next turn. If the creature is hit more than once by weapons that have this property, the Speed "
          "reduction doesn't exceed 10 feet.");
    case topple:
      return QStringLiteral(
          "If you hit a creature with this weapon, you can force the creature to make a Constitution saving throw (DC 8 "
          "plus the ability modifier used to make the attack roll and your Proficiency Bonus). On a failed save, the "
          "creature has the Prone condition.");
    case vex:
      return QStringLiteral(
          "If you hit a creature with this weapon and deal damage to the creature, you have Advantage on your next "
          "attack roll against that creature before the end of your next turn.");
  }
  return {};
}

const QString kRangeRule = QStringLiteral(
    "A Range weapon has a range in parentheses after the Ammunition or Thrown property. The range lists two numbers. "
    "The first is the weapon's normal range in feet, and the second is the weapon's long range. When attacking a "
    "target beyond normal range, you have Disadvantage on the attack roll. You can't attack a target beyond the long "
    "range.");

// A rider rides on a row when it is on, fits the limit and rolls, and the row is a weapon attack or the rider
// goes with every attack.
bool ridesOn(const rules::ActiveRider& rider, bool weaponRow) {
  // Cantrip rows and custom attacks pass false for weaponRow, so they get just the riders whose
  // scope is `attacks`. The roll is tested before it is read, and callers that keep a rider after
  // this check may dereference its roll.
  return rider.on && rider.applies && rider.roll &&
         (weaponRow || rider.roll->appliesTo == rules::RiderScope::attacks);
}

// The expression and, when the part has one, its type in lower case: "1d6" with fire gives "1d6
// fire", without a type just "1d6".
QString partText(const rules::DamagePart& part) {
  QString text = attackText(part.expression());
  if (part.damageType()) text += QLatin1Char(' ') + lowerWord(*part.damageType());
  return text;
}

const TextStyle& smallStyle() { return appTheme().text.bodySmall; }

QLabel* smallLabel(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, smallStyle(), parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A text on one line, cut with an ellipsis at whatever width the row gives it.
class ElidedText : public QLabel {
 public:
  // The parameter is moved into _text in the initialiser list, so the body must read _text and not
  // `text`.
  ElidedText(QString text, const TextStyle& style, const QString& key, QWidget* parent)
      : QLabel(parent), _text(std::move(text)) {
    setObjectName(key);
    applyTextStyle(*this, style);
    setTextFormat(Qt::PlainText);
    // With Ignored the width of the text puts no demand on the row; the label takes what is left
    // over and cuts itself in resizeEvent.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(_text);
    setText(_text);
  }
  // Measures the whole text and not the cut one on show. Otherwise a label once shortened would
  // ask for the shorter width from then on and not grow back.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(_text) + 1, QLabel::sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cuts from _text each time, so widening the row brings the hidden end back.
    setText(fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
};

// One damage option: an optional label, the value (a chip, or the plain value) and the type word.
struct DamageLine {
  std::optional<QString> label = std::nullopt;
  QString value = {};
  std::optional<QString> type = std::nullopt;
  // When set, the chip is drawn in place of `value`. It may come without a parent; damageColumn
  // gives it one.
  QWidget* chip = nullptr;
};

// Stacks the damage options, right-aligned, and below them one "+ ..." line for each damage part
// of each rider. The riders must have passed ridesOn, since their roll is read here without a
// check.
QWidget* damageColumn(std::vector<DamageLine> lines, const std::vector<const rules::ActiveRider*>& riders,
                      QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName(QStringLiteral("attack-damage"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  for (DamageLine& line : lines) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch takes up the spare width, which pushes label, value and type to the right edge.
    row->addStretch(1);
    // A label that does not fit beside its value stands whole on a line of its own above it.
    if (line.label) {
      const QFontMetrics small(smallStyle().font());
      const int value = line.chip ? line.chip->sizeHint().width()
                                  : QFontMetrics(appTheme().text.bodyMedium.font()).horizontalAdvance(line.value);
      const int type = line.type ? small.horizontalAdvance(QLatin1Char(' ') + *line.type) : 0;
      // The 4 is the gap added after the label below. A label of 60 px, a value of 70 and a type
      // of 30 come to 164, which is over 150, so the label moves above; with a label of 40 the sum
      // is 144 and all stay on one line.
      if (small.horizontalAdvance(*line.label) + 4 + value + type > kDamageColumn) {
        QLabel* above = smallLabel(*line.label, column);
        above->setObjectName(QStringLiteral("damage-label"));
        above->setToolTip(*line.label);
        above->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(above);
        // Clearing the label keeps the block below from drawing it a second time beside the value.
        line.label.reset();
      }
    }
    if (line.label) {
      // It gives way first when the column is short.
      auto* label = new ElidedText(*line.label, smallStyle(), QStringLiteral("damage-label"), column);
      // Replaces the Ignored policy set in the constructor, so the label asks for its full width
      // here. The minimum of 1 px lets it shrink and show an ellipsis when the column is tighter
      // than expected.
      label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      label->setMinimumWidth(1);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row->addWidget(label, 0);
      row->addSpacing(4);
    }
    if (line.chip) {
      line.chip->setParent(column);
      row->addWidget(line.chip, 0, Qt::AlignVCenter);
    } else {
      QLabel* value = styledLabel(line.value, appTheme().text.bodyMedium, column);
      value->setTextFormat(Qt::PlainText);
      row->addWidget(value, 0, Qt::AlignVCenter);
    }
    if (line.type) row->addWidget(smallLabel(QLatin1Char(' ') + *line.type, column), 0, Qt::AlignVCenter);
    layout->addLayout(row);
  }
  for (const rules::ActiveRider* rider : riders) {
    for (std::size_t j = 0; j < rider->roll->damage.size(); ++j) {
      QLabel* line = smallLabel(QStringLiteral("+ ") + partText(rider->roll->damage[j]), column);
      line->setObjectName(QStringLiteral("rider-line-%1-%2").arg(attackText(rider->key)).arg(j));
      line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      layout->addWidget(line);
    }
  }
  return column;
}

// Makes the chip of the first column, without a parent; rowLine adopts it. An empty onPressed is
// passed on as it is, and the highlight is asked for after that, since a chip that cannot be
// pressed must not be highlighted.
RollChip* rowChip(const QString& label, const QString& key, const QString& tooltip, std::function<void()> onPressed,
                  bool highlighted) {
  auto* chip = new RollChip(label);
  chip->setObjectName(key);
  chip->setMinWidth(44);
  chip->setTooltip(tooltip);
  chip->setOnPressed(std::move(onPressed));
  chip->setHighlighted(highlighted && chip->isPressable());
  return chip;
}

// The 1 px line above a row, and its least height.
class AttackRowFrame : public QWidget {
 public:
  explicit AttackRowFrame(QWidget* parent = nullptr) : QWidget(parent) { setMinimumHeight(kRowMinHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), palette::outlineVariant);
  }
};

// A rider as far as a row shows it.
struct RidingRider {
  rules::ActiveRider rider;
  // Compares just the parts of a rider that a row draws or that ridesOn reads. A change in any
  // other part leaves the row as it is, so a part newly drawn in a row has to be added here on
  // both sides.
  friend bool operator==(const RidingRider& a, const RidingRider& b) {
    return std::tie(a.rider.key, a.rider.name, a.rider.on, a.rider.roll, a.rider.applies) ==
           std::tie(b.rider.key, b.rider.name, b.rider.on, b.rider.roll, b.rider.applies);
  }
};

// What an attack row shows; one that stays is kept across rebuilds.
struct AttackRowShows {
  // The value that decides whether a row can stay. Anything attackRow draws must show up in one of
  // these fields, or a kept row would go on showing the old state.
  rules::SheetAttack attack;
  std::vector<RidingRider> riders = {};  // those that ride on it
  // The text of the adjustment mark. It is worked out from the sheet and not from the attack, so a
  // change there would go unnoticed if it were not held here.
  QString mark = {};
  bool narrow = false;
  bool highlighted = false;
  // Whether a roll callback is set at all. Functions cannot be compared, and they need not be: the
  // chips call whatever callback the current inputs hold, so just its presence changes the row.
  bool attacks = false;
  bool damages = false;
  friend bool operator==(const AttackRowShows&, const AttackRowShows&) = default;
};

// The same for a cantrip. There is no mark, because cantrip rows are built without adjustment
// targets.
struct CantripRowShows {
  rules::SheetSpellRoll roll;
  rules::SheetSpell spell;
  std::vector<RidingRider> riders = {};
  bool narrow = false;
  bool highlighted = false;
  bool casts = false;
  bool damages = false;
  friend bool operator==(const CantripRowShows&, const CantripRowShows&) = default;
};

// The order matters: to hit comes first and damage second, and attackRow labels them by position.
// An attack without an id cannot be adjusted and gives an empty list; one without damage gives a
// single target.
std::vector<rules::AdjustmentTarget> attackTargets(const rules::SheetAttack& attack) {
  std::vector<rules::AdjustmentTarget> targets;
  if (!attack.id.empty()) {
    targets.push_back(rules::AdjustmentTarget::attackToHit(attack.id));
    if (!attack.damage.empty()) targets.push_back(rules::AdjustmentTarget::attackDamage(attack.id));
  }
  return targets;
}

// The pointers lead into `riders`, so that vector must stay alive and unchanged while they are in
// use. build calls this on the riders of the row value it is working on.
std::vector<const rules::ActiveRider*> ridersPointed(const std::vector<RidingRider>& riders) {
  std::vector<const rules::ActiveRider*> pointed;
  for (const RidingRider& riding : riders) pointed.push_back(&riding.rider);
  return pointed;
}

}  // namespace

// Strips a leading "reach" in any case, so "Reach 10 ft." becomes "10 ft.". Without a range text a
// melee attack counts as "5 ft." and a ranged one gives nothing. A range of spaces alone comes
// back as an empty string, which attackDetails leaves out.
std::optional<QString> attackRangeText(const rules::SheetAttack& attack) {
  if (attack.range && !attack.range->empty()) {
    QString range = attackText(*attack.range).trimmed();
    static const QRegularExpression reach(QStringLiteral("^reach\\s+"), QRegularExpression::CaseInsensitiveOption);
    range.remove(reach);
    return range;
  }
  if (!attack.ranged) return QStringLiteral("5 ft.");
  return std::nullopt;
}

// Joins the small print under the name. A melee weapon without a range text, with "Finesse",
// "Light" and "Versatile (1d10)", no mastery and no proficiency, gives "5 ft. · Finesse · Light ·
// not proficient".
QString attackDetails(const rules::SheetAttack& attack) {
  QStringList parts;
  if (attack.kind == rules::AttackKind::custom) parts << QStringLiteral("Custom");
  if (const std::optional<QString> range = attackRangeText(attack); range && !range->isEmpty()) parts << *range;
  for (const std::string& property : attack.properties) {
    const QString text = attackText(property);
    // Matched by its beginning, as the property text can carry a damage value in parentheses after
    // the word.
    if (!text.startsWith(QStringLiteral("Versatile"))) parts << text;
  }
  if (attack.mastery) parts << QStringLiteral("Mastery: ") + attackText(rules::label(*attack.mastery));
  if (!attack.proficient) parts << QStringLiteral("not proficient");
  return parts.join(QStringLiteral(" · "));
}

// Collects the rules behind a row in reading order: properties, range, mastery, riders, then the
// attack's own text. It is given all riders and sorts them out itself.
SheetDescription attackDescription(const rules::SheetAttack& attack, const std::vector<rules::ActiveRider>& riders) {
  SheetDescription description{.title = attackText(attack.name), .kind = QStringLiteral("Attack")};
  bool thrown = false;
  for (rules::WeaponProperty property : attack.weaponProperties) {
    thrown = thrown || property == rules::WeaponProperty::thrown;
    description.parts.push_back({.name = attackText(rules::label(property)), .text = propertyRule(property)});
  }
  const bool weapon = attack.kind == rules::AttackKind::weapon;
  // A thrown melee weapon needs the range rule as well, which is why the loop above remembers
  // `thrown`. Custom attacks do not get it.
  if (weapon && (attack.ranged || thrown)) description.parts.push_back({.name = QStringLiteral("Range"), .text = kRangeRule});
  if (attack.mastery) {
    description.parts.push_back({.name = QStringLiteral("Mastery: ") + attackText(rules::label(*attack.mastery)),
                                 .text = masteryRule(*attack.mastery)});
  }
  for (const rules::ActiveRider& rider : riders) {
    // The same test that build uses for the row, so the text names exactly the riders whose dice
    // stand in the damage column.
    if (!ridesOn(rider, weapon)) continue;
    QStringList dice;
    // Several parts are joined into one phrase, for example "1d6 fire and 1d4 cold".
    for (const rules::DamagePart& part : rider.roll->damage) dice << partText(part);
    description.parts.push_back({.name = attackText(rider.name),
                                 .text = QStringLiteral("Adds %1 to each hit while it is on the target.")
                                             .arg(dice.join(QStringLiteral(" and ")))});
  }
  description.parts.push_back({.text = attackText(attack.description)});
  return description;
}

// One note for each bonus of the spell, keyed by spell and position so that two bonuses of one
// spell stay apart.
std::vector<SheetDescriptionNote> spellBonusNotes(const rules::SheetSpell& spell) {
  const std::optional<int> level = spell.level();
  // A spell of level 3 passes slot 3. A cantrip has level 0 and uses no slot, so it passes none,
  // as does a spell whose level is unknown.
  const std::optional<int> slot = level && *level > 0 ? level : std::nullopt;
  std::vector<SheetDescriptionNote> notes;
  for (std::size_t i = 0; i < spell.bonuses.size(); ++i) {
    notes.push_back({.key = QStringLiteral("spell-bonus-%1-%2").arg(attackText(spell.key)).arg(i),
                     .text = attackText(spell.bonuses[i].line(slot))});
  }
  return notes;
}

// Wraps a roll chip and tells its callback whether the roll is critical. With withMenu it adds a
// menu of both rolls; an item of that menu calls onRoll directly, so a chip with a menu has to be
// given one.
DamageChip::DamageChip(QString expression, QString subject, std::function<void(bool)> onRoll, bool withMenu,
                       QWidget* parent)
    : QWidget(parent), _chip(new RollChip(expression, this)), _onRoll(std::move(onRoll)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_chip);
  _chip->setMinWidth(36);
  const QString tooltip = QStringLiteral("Roll %1 damage").arg(subject);
  _chip->setTooltip(withMenu ? tooltip + QStringLiteral(" (Shift for a critical hit)") : tooltip);
  if (_onRoll) _chip->setOnPressed([this] { _onRoll(false); });
  // Menu, semantics and event filter all hang on the chip's press area, so without one they are
  // left out.
  if (BrindlePress* press = _chip->press()) {
    press->setSemantics(BrindleSemantics{.label = tooltip, .tooltip = _chip->tooltip()});
    if (withMenu) {
      _menu = new BrindleMenuAnchor(press, {BrindleMenuItem{.value = false, .label = QStringLiteral("Roll damage"),
                                                            .key = QStringLiteral("damage-roll")},
                                            BrindleMenuItem{.value = true, .label = QStringLiteral("Roll a critical hit"),
                                                            .key = QStringLiteral("damage-critical")}});
      _menu->setItemHeight(32);
      _menu->setOnSelected([this](const QVariant& critical) { _onRoll(critical.toBool()); });
      // The filter sits on the press area because that is the widget that receives the clicks and
      // keys; eventFilter opens the menu from there.
      press->installEventFilter(this);
    }
  }
}

// Opens the menu on a context-menu event or on Shift+F10, the usual keyboard way to it. Returning
// true ends the event, so the press area does not handle it too; everything else is passed on.
bool DamageChip::eventFilter(QObject* watched, QEvent* event) {
  if (_menu && watched == _chip->press()) {
    if (event->type() == QEvent::ContextMenu) {
      _menu->open();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The modifiers must be Shift exactly: with Ctrl held as well the key goes through
      // untouched.
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
        _menu->open();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// _rows is built on the layout, and members are initialised in the order they are declared, so
// _column has to stay declared ahead of _rows.
SheetAttacks::SheetAttacks(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)), _rows(*_column) {
  setObjectName(QStringLiteral("sheet-attacks"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

// Safe to call with inputs that changed little, as build compares row by row. Pointers from
// attackOf and cantripOf end here, since they lead into the inputs being replaced.
void SheetAttacks::setInputs(SheetAttacksInputs inputs) {
  _inputs = std::move(inputs);
  build();
}

// _keys lists the attacks first and the cantrips after them, so a key's position is the attack's
// index as long as it is below the number of attacks. A cantrip's key, an unknown key or missing
// inputs give null. The first match counts, so the keys must be distinct.
const rules::SheetAttack* SheetAttacks::attackOf(const QString& key) const {
  if (!_inputs) return nullptr;
  const auto at = std::ranges::find(_keys, key);
  const auto index = static_cast<std::size_t>(at - _keys.begin());
  const std::vector<rules::SheetAttack>& attacks = _inputs->sheet.fields().attacks;
  return at != _keys.end() && index < attacks.size() ? &attacks[index] : nullptr;
}

// The other half of _keys. With 2 attacks and 3 cantrips, position 3 is cantrip 1, while position
// 1 belongs to an attack and gives null.
const std::pair<rules::SheetSpellRoll, rules::SheetSpell>* SheetAttacks::cantripOf(const QString& key) const {
  if (!_inputs) return nullptr;
  const auto at = std::ranges::find(_keys, key);
  const auto index = static_cast<std::size_t>(at - _keys.begin());
  const std::size_t attacks = _inputs->sheet.fields().attacks.size();
  return at != _keys.end() && index >= attacks && index - attacks < _inputs->cantrips.size()
             ? &_inputs->cantrips[index - attacks]
             : nullptr;
}

// Gives menus a way to ask for the sheet when they need it, not a copy from the time the row was
// made. The QPointer turns the answer into null once this widget is gone.
std::function<const rules::CharacterSheet*()> SheetAttacks::currentSheet() const {
  return [self = QPointer<const SheetAttacks>(this)]() -> const rules::CharacterSheet* {
    return self && self->_inputs ? &self->_inputs->sheet : nullptr;
  };
}

// Takes the object name of a row, such as "attack-row-" and its key. Cantrip rows are not entered
// in _targets, so they give an empty list like an unknown name.
std::vector<rules::AdjustmentTarget> SheetAttacks::targetsOf(const QString& rowKey) const {
  for (const auto& [key, targets] : _targets) {
    if (key == rowKey) return targets;
  }
  return {};
}

void SheetAttacks::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < kNarrowBelow;
  // Rebuilds only when the width crosses kNarrowBelow. Resizing on one side of it leaves the work
  // to the layouts.
  if (narrow == _narrow) return;
  _narrow = narrow;
  build();
}

// Makes the list agree with _inputs and _narrow. Every path pairs _rows.begin() with _rows.end(),
// the early returns included; the rows are added between them in the order they are shown.
void SheetAttacks::build() {
  // What is open stays open.
  for (const DescribedRow* row : findChildren<DescribedRow*>()) {
    // The open state lives in the row widgets, where the user toggles it, so it is read back
    // before any row is replaced. Ids without a row at the moment are not touched, so a row that
    // comes back can open again.
    const QString id = row->property("rowId").toString();
    if (row->isExpanded()) {
      _expanded.insert(id);
    } else {
      _expanded.erase(id);
    }
  }
  // Both lists are filled anew below and must match the rows of this pass; a leftover key would
  // lead attackOf to the wrong index.
  _targets.clear();
  _keys.clear();
  // Rows that go are deleted later: a chip's own press may be what rebuilt the list.
  _rows.begin();
  if (!_inputs) {
    _rows.end();
    return;
  }
  const SheetAttacksInputs& in = *_inputs;
  const std::vector<rules::SheetAttack>& attacks = in.sheet.fields().attacks;
  if (attacks.empty() && in.cantrips.empty()) {
    // The constant 0 stands for a row that has nothing to compare, as its text is fixed.
    _rows.add(QStringLiteral("attacks-none"), 0, [this] {
      QLabel* none = styledLabel(QStringLiteral("No attacks. Weapons carried show here."),
                                 appTheme().text.bodyMedium.withColor(palette::secondary), this);
      none->setObjectName(QStringLiteral("attacks-none"));
      return none;
    });
    _rows.end();
    return;
  }
  std::vector<QString> ids;
  // Attacks go by name and cantrips by spell key, and all go through sheetRowKeys in one call. The
  // attacks must be added first: attackOf, cantripOf and the loops below count on that order.
  for (const rules::SheetAttack& attack : attacks) ids.push_back(attackText(attack.name));
  for (const auto& cantrip : in.cantrips) ids.push_back(attackText(cantrip.second.key));
  _keys = sheetRowKeys(ids);
  // Narrow or wide is all the header depends on, so that alone is its value.
  _rows.add(QStringLiteral("attacks-header"), _narrow, [this] { return header(); });
  for (std::size_t i = 0; i < attacks.size(); ++i) {
    const rules::SheetAttack& attack = attacks[i];
    const QString& key = _keys[i];
    const bool weapon = attack.kind == rules::AttackKind::weapon;
    AttackRowShows shows{.attack = attack,
                         .narrow = _narrow,
                         .highlighted = in.onTurnNow,
                         .attacks = static_cast<bool>(in.rolls.onAttack),
                         .damages = static_cast<bool>(in.rolls.onDamage)};
    for (const rules::ActiveRider& rider : in.riders) {
      // Copies the riders that ride, so a rider switched on or off changes the value and the row
      // is made again.
      if (ridesOn(rider, weapon)) shows.riders.push_back({rider});
    }
    std::vector<rules::AdjustmentTarget> targets = attackTargets(attack);
    shows.mark = SheetAdjustedMark::shownText(in.sheet, targets);
    _rows.add(QStringLiteral("attack-") + key, shows,
              [&] { return attackRow(attack, key, targets, ridersPointed(shows.riders)); });
    // The targets are moved away here, after add, because the function above still reads them.
    _targets.emplace_back(QStringLiteral("attack-row-") + key, std::move(targets));
  }
  for (std::size_t i = 0; i < in.cantrips.size(); ++i) {
    const auto& [roll, spell] = in.cantrips[i];
    // Cantrip keys follow those of the attacks, so the index is shifted by their number: with 2
    // attacks, cantrip 0 has key 2.
    const QString& key = _keys[attacks.size() + i];
    CantripRowShows shows{.roll = roll,
                          .spell = spell,
                          .narrow = _narrow,
                          .highlighted = in.onTurnNow,
                          .casts = static_cast<bool>(in.rolls.onCast),
                          .damages = static_cast<bool>(in.rolls.onSpellDamage)};
    // A cantrip with a saving throw makes no attack roll, so no rider can go with it.
    if (roll.kind != rules::SpellRollKind::save) {
      for (const rules::ActiveRider& rider : in.riders) {
        if (ridesOn(rider, false)) shows.riders.push_back({rider});
      }
    }
    _rows.add(QStringLiteral("cantrip-") + key, shows,
              [&] { return cantripRow(roll, spell, key, ridersPointed(shows.riders)); });
  }
  _rows.end();
}

// Sets the column titles over the rows, with the same widths and the same 8 px gap as rowLine. The
// right margin of kChevronGap answers the end space that the rows ask of DescribedRow.
QWidget* SheetAttacks::header() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("attacks-header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, kChevronGap, 6);
  row->setSpacing(0);
  QLabel* toHit = smallLabel(QStringLiteral("To hit"), header);
  toHit->setFixedWidth(kChipColumn);
  QLabel* damage = smallLabel(QStringLiteral("Damage"), header);
  damage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (_narrow) {
    row->addWidget(toHit);
    row->addSpacing(8);
    row->addWidget(damage, 1);
  } else {
    row->addStretch(1);
    row->addSpacing(8);
    row->addWidget(toHit);
    damage->setFixedWidth(kDamageColumn);
    row->addWidget(damage);
  }
  return header;
}

// Lays out the visible line of a row for attacks and cantrips alike. It takes over `chip` and
// `damage`, which arrive without a parent, and returns a frame that has none either; DescribedRow
// receives it from the caller.
QWidget* SheetAttacks::rowLine(const QString& name, const std::vector<rules::AdjustmentTarget>& targets,
                               QWidget* chip, QWidget* damage, const QString& details) {
  auto* frame = new AttackRowFrame;
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 9, 0, 8);
  column->setSpacing(0);

  auto* nameLine = new QHBoxLayout;
  nameLine->setContentsMargins(0, 0, 0, 0);
  nameLine->setSpacing(4);
  auto* title = new ElidedText(name, appTheme().text.bodyMedium.withWeight(600).withColor(palette::onSurface),
                                QStringLiteral("attack-name"), frame);
  // The stretch gives the name all the spare width, and ElidedText cuts it when that is not
  // enough, so the chips keep their place.
  nameLine->addWidget(title, 1);
  if (!targets.empty()) nameLine->addWidget(new SheetAdjustedMark(_inputs->sheet, targets, frame), 0, Qt::AlignVCenter);

  chip->setParent(frame);
  auto* chipBox = new QWidget(frame);
  // The fixed box keeps the damage column in line from row to row, whatever the width of the chip
  // inside.
  chipBox->setFixedWidth(kChipColumn);
  auto* chipLine = new QHBoxLayout(chipBox);
  chipLine->setContentsMargins(0, 0, 0, 0);
  chipLine->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignTop);
  damage->setParent(frame);

  // Narrow puts the name on its own line with the chips below, and the damage takes the remaining
  // width. Wide puts all on one line, with the damage at the width the header uses.
  if (_narrow) {
    column->addLayout(nameLine);
    column->addSpacing(4);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(0);
    chips->addWidget(chipBox, 0, Qt::AlignTop);
    chips->addWidget(damage, 1, Qt::AlignTop);
    column->addLayout(chips);
  } else {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addLayout(nameLine, 1);
    line->addSpacing(8);
    line->addWidget(chipBox, 0, Qt::AlignTop);
    damage->setFixedWidth(kDamageColumn);
    line->addWidget(damage, 0, Qt::AlignTop);
    column->addLayout(line);
  }
  if (!details.isEmpty()) {
    column->addSpacing(2);
    QLabel* detailLine = smallLabel(details, frame);
    detailLine->setObjectName(QStringLiteral("attack-details"));
    detailLine->setWordWrap(true);
    // Room for two lines and 2 px to spare; with a line height of 16 that is 34 px. Details that
    // wrap further are cut off here.
    detailLine->setMaximumHeight(static_cast<int>(2 * smallStyle().lineHeight()) + 2);
    column->addWidget(detailLine);
  }
  return frame;
}

// Builds the widget for one attack. What it draws comes from the arguments, while what its chips
// do is looked up by `key` when they are pressed. `riders` holds just those that ride on this row.
QWidget* SheetAttacks::attackRow(const rules::SheetAttack& attack, const QString& key,
                                 const std::vector<rules::AdjustmentTarget>& targets,
                                 const std::vector<const rules::ActiveRider*>& riders) {
  const SheetAttacksInputs& in = *_inputs;
  const QString name = attackText(attack.name);
  const SheetAttackRolls& rolls = in.rolls;
  // The chips roll the row's attack as the current inputs have it, through their callbacks: a kept row
  // outlives the inputs it was made from. Both are copied first, as a roll may rebuild the list.
  std::function<void()> onAttack;
  if (rolls.onAttack) onAttack = [this, key] {
    const rules::SheetAttack* now = attackOf(key);
    // The attack may have left the list or the callback may have been taken away since the row was
    // made; the press then does nothing.
    if (!now || !_inputs->rolls.onAttack) return;
    const auto run = _inputs->rolls.onAttack;
    const rules::SheetAttack rolled = *now;
    run(rolled);
  };
  RollChip* chip = rowChip(attackSigned(attack.toHit), QStringLiteral("attack-") + key,
                           QStringLiteral("Roll a %1 attack").arg(name), std::move(onAttack), in.onTurnNow);

  std::vector<DamageLine> lines;
  for (std::size_t i = 0; i < attack.damage.size(); ++i) {
    const rules::SheetDamage& option = attack.damage[i];
    DamageLine line{.label = option.label ? std::optional<QString>(attackText(*option.label)) : std::nullopt,
                    .value = attackText(option.expression()),
                    .type = lowerWord(option.damageType)};
    if (rolls.onDamage) {
      // The label is part of the subject so that the tooltips of two options differ: "Longsword"
      // with the label "Two-handed" reads "Roll Longsword Two-handed damage".
      const QString subject = line.label ? name + QLatin1Char(' ') + *line.label : name;
      auto* damage = new DamageChip(line.value, subject,
                                    [this, key, i](bool critical) {
                                      const rules::SheetAttack* now = attackOf(key);
                                      if (!now || !_inputs->rolls.onDamage) return;
                                      const auto run = _inputs->rolls.onDamage;
                                      const rules::SheetAttack rolled = *now;
                                      run(rolled, i, critical);
                                    },
                                    true);
      // The first option goes without a number: "sheet-damage-" and the key, then the same with
      // "-1", "-2" and so on.
      damage->chip()->setObjectName(i == 0 ? QStringLiteral("sheet-damage-") + key
                                           : QStringLiteral("sheet-damage-%1-%2").arg(key).arg(i));
      line.chip = damage;
    }
    lines.push_back(std::move(line));
  }
  std::optional<SheetRowRef> ref;
  // Only a custom attack with an id gets a reference to edit it by; for the others `ref` stays
  // empty, and so does the wrapper below.
  if (attack.kind == rules::AttackKind::custom && !attack.id.empty()) {
    ref = SheetRowRef{.editKind = SheetEditKind::attack, .rowId = attackText(attack.id), .name = name};
  }
  QWidget* line = rowLine(name, targets, chip, damageColumn(std::move(lines), riders, nullptr), attackDetails(attack));
  const QString rowId = QStringLiteral("attack-") + key;
  // All riders go in, as attackDescription picks out those that ride.
  auto* row = new DescribedRow(
      {.id = rowId, .description = attackDescription(attack, in.riders), .row = line, .ref = ref, .endSpace = true});
  // build reads this property back to remember which rows are open, so it must hold the same id
  // that is looked up in _expanded.
  row->setProperty("rowId", rowId);
  if (_expanded.contains(rowId)) row->setExpanded(true);
  QWidget* shown = row;
  // The flash wraps the row, so the outer widget is the one that takes the object name, the menu
  // and the place in the list. The name has to match the one build enters in _targets.
  if (ref) shown = new SheetRowFlash(ref->id(), row);
  shown->setObjectName(QStringLiteral("attack-row-") + key);
  if (!targets.empty()) {
    // Relies on the order from attackTargets: to hit first, damage second if there is one. Without
    // targets no menu is attached.
    std::vector<SheetValueTarget> values{{.target = targets.front(), .label = QStringLiteral("to hit")}};
    if (targets.size() > 1) values.push_back({.target = targets[1], .label = QStringLiteral("damage")});
    SheetValueMenu::attach(*shown, currentSheet(), std::move(values));
  }
  return shown;
}

// The counterpart of attackRow for a cantrip. It passes no adjustment targets, so there is no mark
// and no value menu, and it has no reference for editing.
QWidget* SheetAttacks::cantripRow(const rules::SheetSpellRoll& roll, const rules::SheetSpell& spell, const QString& key,
                                  const std::vector<const rules::ActiveRider*>& riders) {
  const SheetAttacksInputs& in = *_inputs;
  const QString name = attackText(spell.name);
  const bool save = roll.kind == rules::SpellRollKind::save;
  // A save DC of 15 reads "DC 15", an attack bonus is shown with its sign, and a number the sheet
  // does not give becomes a dash.
  const QString label = save ? QStringLiteral("DC ") + (roll.saveDc ? QString::number(*roll.saveDc) : QStringLiteral("—"))
                             : (roll.attackBonus ? attackSigned(*roll.attackBonus) : QStringLiteral("—"));
  std::function<void()> onCast;
  if (in.rolls.onCast) onCast = [this, key] {
    const auto* now = cantripOf(key);
    if (!now || !_inputs->rolls.onCast) return;
    const auto run = _inputs->rolls.onCast;
    // Without a reference in the binding this copies the pair. The copy is needed because the
    // callback may replace the inputs that `now` leads into.
    const auto [castRoll, castSpell] = *now;
    run(castSpell, castRoll);
  };
  // Named after the spell key and not the row key, unlike the chips of an attack; the same holds
  // for the damage chip below.
  RollChip* chip = rowChip(label, QStringLiteral("cast-attack-") + attackText(spell.key), QStringLiteral("Cast ") + name,
                           std::move(onCast), in.onTurnNow);

  std::vector<DamageLine> lines;
  for (std::size_t j = 0; j < roll.damage.size(); ++j) {
    const rules::DamagePart& part = roll.damage[j];
    DamageLine line{.value = attackText(part.expression()),
                    .type = part.damageType() ? std::optional<QString>(lowerWord(*part.damageType())) : std::nullopt};
    // Only the first part becomes a chip, and the others are plain text beside it. The callback is
    // given the whole spell roll and no index, so a chip on each part would start the same roll.
    if (j == 0 && in.rolls.onSpellDamage) {
      auto* damage = new DamageChip(
          line.value, name,
          [this, key](bool critical) {
            const auto* now = cantripOf(key);
            if (!now || !_inputs->rolls.onSpellDamage) return;
            const auto run = _inputs->rolls.onSpellDamage;
            const auto [damageRoll, damageSpell] = *now;
            run(damageSpell, damageRoll, critical);
          },
          !save);
      damage->chip()->setObjectName(QStringLiteral("sheet-damage-") + attackText(spell.key));
      line.chip = damage;
    }
    lines.push_back(std::move(line));
  }
  QStringList details{QStringLiteral("Cantrip")};
  if (const std::optional<std::string> range = spell.range(); range && !range->empty()) details << attackText(*range);
  if (save) {
    // Names the ability when the roll has one, and says just "save" when it does not.
    details << (roll.save ? attackText(rules::label(*roll.save)) + QStringLiteral(" save") : QStringLiteral("save"));
    if (roll.onSave && !roll.onSave->empty()) details << attackText(*roll.onSave);
  }
  QWidget* line = rowLine(name, {}, chip, damageColumn(std::move(lines), riders, nullptr), details.join(QStringLiteral(" · ")));
  const rules::SpellData* data = spell.data();
  // The entry's id travels with the description, because shareDescription needs it to send the
  // library card instead of the text. A spell without data gets an empty text but still its name
  // and bonus notes.
  SheetDescription description =
      SheetDescription::text(name, QStringLiteral("Cantrip"), data ? attackText(data->description()) : QString(),
                             spell.entry ? std::optional<std::string>(spell.entry->id()) : std::nullopt,
                             spellBonusNotes(spell));
  // Row ids start with "attack-" here too. They cannot clash with those of attacks as long as the
  // keys from sheetRowKeys are distinct, since both kinds share one key list and one _expanded
  // set.
  const QString rowId = QStringLiteral("attack-") + key;
  auto* row = new DescribedRow({.id = rowId, .description = std::move(description), .row = line, .endSpace = true});
  row->setProperty("rowId", rowId);
  if (_expanded.contains(rowId)) row->setExpanded(true);
  row->setObjectName(QStringLiteral("attack-row-") + key);
  return row;
}

}  // namespace app::characters
