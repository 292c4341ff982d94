/*
 * Builds the step's controls once and keeps them in line with the JSON map behind `_options.data`.
 * A control's callback writes to the map and ends in `changed`, which runs the host's callback;
 * `refresh` then reads the map back into the controls. The stored roll kind decides which controls
 * show and how the dice block is set up. `_partsKind` remembers that set-up, so `refresh` calls
 * `buildParts` only when the kind needs another one, and does so before it uses `_parts`.
 */
#include "vtt_app/content_editors/spell_effect_step.h"

#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "vtt_app/content_editors/higher_levels.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_effect_parts.h"
#include "vtt_app/content_editors/spell_other_effects.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_effect_edit.h"

namespace app::content_editors {

using base::Json;
using rules::SpellRollKind;

namespace {

// One pick card. The texts are UTF-8 literals (one has a curly apostrophe), so they are read with
// `fromUtf8`. The title also goes into the card's object name, which means that rewording it
// changes the name the tests press.
struct RollCard {
  const char* title;
  const char* subtitle;
  // None: "Nothing"; the attack card stands for both attacks.
  std::optional<SpellRollKind> kind;
};

// The order counts: `_cards` is filled in this order and `refresh` pairs the two by index. The
// seven cards cover "Nothing" and seven roll kinds, as both attacks share one card.
constexpr std::array<RollCard, 7> kRollCards{{
    {"Nothing", "Its text says what happens", std::nullopt},
    {"An attack", "A spell attack roll against AC", SpellRollKind::rangedAttack},
    {"A saving throw", "Each target saves against the caster’s DC", SpellRollKind::save},
    {"Damage with no roll to hit", "Like Magic Missile", SpellRollKind::damage},
    {"Healing", "Like Cure Wounds", SpellRollKind::healing},
    {"Temporary hit points", "Like False Life or Heroism", SpellRollKind::tempHp},
    {"A rider on your hits", "Extra dice while it lasts, like Hex", SpellRollKind::rider},
}};

// Takes the optional as it is stored: an empty one equals neither attack, so a missing or
// unreadable kind gives false.
bool isAttack(std::optional<SpellRollKind> kind) {
  return kind == SpellRollKind::meleeAttack || kind == SpellRollKind::rangedAttack;
}

// The stored roll's kind; none without a roll or with a kind that is none of the seven.
std::optional<SpellRollKind> storedRollKind(const Json& data) {
  const Json* roll = rules::rollOf(data);
  return roll ? rules::tryParseSpellRollKind(rules::editedText(*roll, "kind")) : std::nullopt;
}

// How the roll's dice are offered, by its kind.
DamagePartsOptions partsFor(SpellRollKind kind) {
  // `holder` and `onChanged` stay empty here, as they need the step; `buildParts` fills them in.
  DamagePartsOptions options;
  // The switch row is the starting choice; temporary hit points and riders replace it below.
  options.modifier = PartsModifier::switchRow;
  switch (kind) {
    case SpellRollKind::meleeAttack:
    case SpellRollKind::rangedAttack:
    case SpellRollKind::save:
      // With neither `needsOne` nor `single` set, even a lone part can be removed: an attack or a
      // save may deal no damage.
      options.heading = QStringLiteral("Damage");
      options.optional = true;
      break;
    case SpellRollKind::damage:
      options.heading = QStringLiteral("Damage");
      // Dice are the whole point of this kind, so its last part has to stay.
      options.needsOne = true;
      break;
    case SpellRollKind::healing:
      options.heading = QStringLiteral("Healing");
      options.typed = false;
      // One part without a damage type. `single` also keeps that part from being removed, so
      // `needsOne` isn't set as well.
      options.single = true;
      options.healingWording = true;
      break;
    case SpellRollKind::tempHp:
      options.heading = QStringLiteral("Temporary hit points");
      options.typed = false;
      options.single = true;
      options.modifier = PartsModifier::chip;
      break;
    case SpellRollKind::rider:
      options.heading = QStringLiteral("Extra damage");
      options.needsOne = true;
      options.modifier = PartsModifier::none;
      break;
  }
  return options;
}

}  // namespace

// The data pointer must be set from the start, since the closing `refresh` already reads through
// it. The callbacks capture `this` and look the map up when they run.
SpellEffectStep::SpellEffectStep(SpellEffectOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // This local hides the method of the same name, so the lambdas below have to spell out
  // `this->changed()`.
  const auto changed = [this] { this->changed(); };
  // Looks the roll up at each call instead of keeping a pointer: picking "Nothing" removes the
  // roll, and the map's objects move as it grows.
  const JsonHolder roll = [this] { return rules::rollOf(*_options.data); };

  _description = new SpellTextBox({.onChanged =
                                       [this](const QString& typed) {
                                         // Only an object can take the key. On other data the
                                         // typed text is dropped and the host isn't told of a
                                         // change.
                                         if (!_options.data->is_object()) return;
                                         (*_options.data)["description"] = typed.toStdString();
                                         this->changed();
                                       },
                                   .label = QStringLiteral("Description"),
                                   .help = QStringLiteral("The spell’s rules, as players read them (Markdown)"),
                                   .lines = 5},
                                  this);
  _description->setObjectName(QStringLiteral("spell-description"));
  column->addWidget(_description);

  column->addWidget(spellHeading(QStringLiteral("What the app rolls"), {}, this));
  auto* cards = new QWidget(this);
  auto* wrap = new WrapLayout(8, 8, cards);
  for (const RollCard& card : kRollCards) {
    auto* pick = new PickCard({.title = QString::fromUtf8(card.title),
                               .subtitle = QString::fromUtf8(card.subtitle),
                               .onTap = [this, kind = card.kind] { picked(kind); },
                               .width = 180},
                              cards);
    pick->setObjectName(QStringLiteral("roll-") + QString::fromUtf8(card.title));
    wrap->addWidget(pick);
    _cards.push_back(pick);
  }
  column->addWidget(cards);

  _rollSection = new QWidget(this);
  auto* section = new QVBoxLayout(_rollSection);
  section->setContentsMargins(0, 0, 0, 0);
  section->setSpacing(12);
  // The values are the stored codes, so the callback can parse a picked segment straight back into
  // a kind and `refresh` can select by the kind's own text.
  _attack = new BrindleSegmented({{.value = QStringLiteral("MELEE_ATTACK"), .label = QStringLiteral("Melee")},
                                  {.value = QStringLiteral("RANGED_ATTACK"), .label = QStringLiteral("Ranged")}},
                                 _rollSection);
  _attack->setObjectName(QStringLiteral("attack-kind"));
  _attack->setOnChanged([this](std::optional<QVariant> value) {
    const auto kind = value ? rules::tryParseSpellRollKind(value->toString().toStdString()) : std::nullopt;
    // A cleared or unreadable choice leaves the stored kind alone; passing none on would remove
    // the roll.
    if (!kind) return;
    rules::setRollKind(*_options.data, kind);
    this->changed();
  });
  section->addWidget(_attack, 0, Qt::AlignLeft);
  _save = new SaveFields(roll, changed, _rollSection);
  section->addWidget(_save);
  _rider = new RiderScope(roll, changed, _rollSection);
  section->addWidget(_rider);
  // Holds the dice block's place between the rider scope and the notes, so a block made anew lands
  // where the old one was.
  _partsBox = new QWidget(_rollSection);
  auto* partsColumn = new QVBoxLayout(_partsBox);
  partsColumn->setContentsMargins(0, 0, 0, 0);
  section->addWidget(_partsBox);
  _riderNote = spellNote(QStringLiteral("Shown on the sheet as an Active chip once cast, until it’s ended or a long "
                                        "rest. Each hit it adds to rolls these dice as their own damage."),
                         _rollSection);
  section->addWidget(_riderNote);
  _tempHpNote = spellNote(QStringLiteral("Temporary hit points don’t stack: the higher stays. With the modifier alone "
                                         "(Heroism), leave the dice empty."),
                          _rollSection);
  section->addWidget(_tempHpNote);
  _targetsBox = new QWidget(_rollSection);
  auto* targets = new QVBoxLayout(_targetsBox);
  targets->setContentsMargins(0, 0, 0, 0);
  targets->setSpacing(8);
  targets->addWidget(spellHeading(QStringLiteral("Targets"), QStringLiteral("Optional"), _targetsBox));
  _targets = new SpellField({.onChanged =
                                 [this](const QString& typed) {
                                   Json* at = rules::rollOf(*_options.data);
                                   // The field outlives the roll, so there may be nothing to write
                                   // to.
                                   if (!at) return;
                                   // The text is turned into a number there. As the tests have it,
                                   // "150" is stored as 99, while "0" or an emptied field removes
                                   // the key.
                                   rules::setTargetsText(*at, typed.toStdString());
                                   this->changed();
                                 },
                             .label = QStringLiteral("How many"),
                             .width = 140,
                             .digitsOnly = true},
                            _targetsBox);
  _targets->setObjectName(QStringLiteral("spell-targets"));
  targets->addWidget(_targets);
  targets->addWidget(spellNote(QStringLiteral("How many beams, darts or rays: each deals the damage above."), _targetsBox));
  section->addWidget(_targetsBox);
  // Takes the whole map, not the roll's holder as its neighbours do.
  _scaling = new HigherLevels({.data = _options.data, .onChanged = changed}, _rollSection);
  section->addWidget(_scaling);
  _effects = new OtherEffects({.roll = roll, .onChanged = changed}, _rollSection);
  section->addWidget(_effects);
  column->addWidget(_rollSection);

  // Two headings for one text box; `refresh` shows the one that fits the spell's level.
  _cantripHeading = spellHeading(QStringLiteral("Cantrip upgrade"), QStringLiteral("As written"), this);
  column->addWidget(_cantripHeading);
  _levelledHeading = spellHeading(QStringLiteral("Using a higher-level spell slot"), QStringLiteral("As written"), this);
  column->addWidget(_levelledHeading);
  _higherLevels = new SpellTextBox({.onChanged =
                                        [this](const QString& typed) {
                                          if (!_options.data->is_object()) return;
                                         (*_options.data)["higherLevels"] = typed.toStdString();
                                          this->changed();
                                        },
                                    .hint = QStringLiteral("The damage increases by 1d6 for each spell slot level above 3."),
                                    .lines = 2},
                                   this);
  _higherLevels->setObjectName(QStringLiteral("spell-higher-levels"));
  column->addWidget(_higherLevels);
  column->addStretch();
  // Must come last, as it touches all the controls made above. If the data already holds a
  // readable roll kind, this call also makes the first dice block.
  refresh();
}

void SpellEffectStep::changed() {
  // Runs a copy, so the function stays alive through its own call even if the host replaces or
  // destroys the step meanwhile. For the same reason nothing here uses a member afterwards.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

void SpellEffectStep::picked(std::optional<SpellRollKind> kind) {
  Json& data = *_options.data;
  // The attack card carries the ranged kind but stands for both. With MELEE_ATTACK stored, tapping
  // it keeps melee; with SAVE stored, or no roll at all, it gives RANGED_ATTACK.
  if (kind && isAttack(kind)) {
    const auto stored = storedRollKind(data);
    kind = isAttack(stored) ? stored : SpellRollKind::rangedAttack;
  }
  rules::setRollKind(data, kind);
  changed();
}

void SpellEffectStep::buildParts(SpellRollKind kind) {
  // `hide` takes the old block out of sight and out of the layout at once. `deleteLater` leaves
  // the object valid until the event loop runs again, in case its own code is still on the stack.
  if (_parts) {
    _parts->hide();
    _parts->deleteLater();
  }
  DamagePartsOptions options = partsFor(kind);
  options.holder = [this] { return rules::rollOf(*_options.data); };
  options.onChanged = [this] { changed(); };
  _parts = new DamageParts(std::move(options), _partsBox);
  _partsBox->layout()->addWidget(_parts);
  // Must name the group just as `refresh` does. If melee were kept as melee here, the comparison
  // there would fail on each refresh and rebuild the block, and a dice field being typed in would
  // lose its caret.
  _partsKind = isAttack(kind) ? SpellRollKind::rangedAttack : kind;
}

void SpellEffectStep::refresh() {
  const Json& data = *_options.data;
  _description->setValue(QString::fromStdString(rules::editedValueText(data, "description")));
  const Json* roll = rules::rollOf(data);
  const std::optional<SpellRollKind> kind = storedRollKind(data);
  for (std::size_t i = 0; i < kRollCards.size(); ++i) {
    const std::optional<SpellRollKind> own = kRollCards[i].kind;
    // "Nothing" goes by the roll, the other cards by its kind. A roll of kind "BOGUS" is present
    // but has no readable kind, so no card is selected. MELEE_ATTACK selects the card whose own
    // kind is ranged.
    const bool selected = own ? (kind && (own == kind || (isAttack(own) && isAttack(kind)))) : roll == nullptr;
    PickCardOptions options = _cards[i]->options();
    // Cards whose state stays the same are left alone: going from "Nothing" to "Healing" sets two
    // of the seven.
    if (options.selected != selected) {
      options.selected = selected;
      _cards[i]->setOptions(std::move(options));
    }
  }
  // Without a readable kind the whole section is hidden and its controls keep their old values
  // until a kind returns.
  _rollSection->setVisible(kind.has_value());
  if (kind) {
    const SpellRollKind group = isAttack(kind) ? SpellRollKind::rangedAttack : *kind;
    // `_partsKind` starts empty and so differs from any group, which makes the first pass build
    // `_parts` before it is refreshed below. It isn't reset when the roll goes, so returning to
    // the same kind reuses the block.
    if (_partsKind != group) buildParts(*kind);
    _attack->setVisible(isAttack(kind));
    // The length is passed along, so the text needn't end in a null. For kinds other than the
    // attacks the code matches neither segment, but the control is hidden then.
    _attack->setSelected(QString::fromUtf8(rules::jsonText(*kind).data(),
                                           static_cast<qsizetype>(rules::jsonText(*kind).size())));
    _save->setVisible(*kind == SpellRollKind::save);
    if (*kind == SpellRollKind::save) _save->refresh();
    _rider->setVisible(*kind == SpellRollKind::rider);
    if (*kind == SpellRollKind::rider) _rider->refresh();
    _parts->refresh();
    _riderNote->setVisible(*kind == SpellRollKind::rider);
    _tempHpNote->setVisible(*kind == SpellRollKind::tempHp);
    _targetsBox->setVisible(*kind != SpellRollKind::rider && *kind != SpellRollKind::tempHp);
    _targets->setValue(roll ? QString::fromStdString(rules::editedValueText(*roll, "targets")) : QString());
    _scaling->refresh();
    _effects->setVisible(*kind != SpellRollKind::rider);
    if (*kind != SpellRollKind::rider) _effects->refresh();
  }
  // Only a level of 0 makes a cantrip; a spell with no level stored gets the heading for levelled
  // spells.
  const bool cantrip = storedSpellLevel(data) == 0;
  _cantripHeading->setVisible(cantrip);
  _levelledHeading->setVisible(!cantrip);
  _higherLevels->setValue(QString::fromStdString(rules::editedValueText(data, "higherLevels")));
}

}  // namespace app::content_editors
