/*
 * Builds two pages of controls that edit a JSON map owned by the host: one for name, level and
 * school, the other for casting time, range, components, duration and light. Both constructors lay
 * out their controls and end with `refresh`, which fills them from the map. A user's choice runs a
 * handler that writes the map and calls the change callback; the host answers with `refresh`,
 * which moves selections and shows or hides dependent fields. Range and material are single stored
 * texts, so their handlers take the text apart, change one part and write it whole. The data
 * pointer must be set before construction.
 */
#include "vtt_app/content_editors/spell_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/content_light_fields.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "base/ascii_space.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/school.h"
#include "vtt_rules/spell_edit.h"

namespace app::content_editors {

using base::Json;

namespace {

// Indexed by the school's enum value in the basics constructor, so the order here has to follow
// that enum. Necromancy, for one, must stay at index 6.
constexpr std::array<const char*, 8> kSchoolTooltips{
    "Abjuration: wards and protection",        "Conjuration: summoning and teleporting",
    "Divination: knowing and seeing",          "Enchantment: the mind and its will",
    "Evocation: energy and elements",          "Illusion: deceiving the senses",
    "Necromancy: life and death",              "Transmutation: changing what things are"};

// Reads a flag without ever failing: a map that is not an object, a missing key and a value of
// another type, such as the text "true", all count as off.
bool storedFlag(const Json& data, const char* key) {
  const auto it = data.is_object() ? data.find(key) : data.end();
  return it != data.end() && it->is_boolean() && it->get<bool>();
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// The size is passed along with the pointer because a string_view need not end in a null
// character.
std::vector<QString> presetList(const auto& presets) {
  std::vector<QString> list;
  for (const std::string_view preset : presets) list.push_back(QString::fromUtf8(preset.data(), static_cast<int>(preset.size())));
  return list;
}

QHBoxLayout* plainRow(int spacing = 8) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

// Ten segments in the page's width: "Cantrip" needs narrower side padding than the kit's.
const BrindleSegmentedStyle& levelSegmentStyle() {
  // Built on the first call and shared afterwards; it starts as a copy of the standard style, so
  // everything but the padding follows the kit.
  static const BrindleSegmentedStyle style = [] {
    BrindleSegmentedStyle narrow = BrindleSegmentedStyle::standard();
    narrow.padding = 6;
    return narrow;
  }();
  return style;
}

// No number becomes an empty text, so a field shows blank rather than 0.
QString numberText(const std::optional<std::int64_t>& number) {
  return number ? QString::number(*number) : QString();
}

}  // namespace

// The options are moved into `_options` before the body runs, so everything below, the handlers
// included, must read `_options` and not the emptied parameter.
SpellBasicsStep::SpellBasicsStep(SpellBasicsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  _name = new SpellField({.value = _options.name,
                          .onChanged = [this](const QString& typed) {
                            // The callback is copied to a local before the call, here and in the
                            // other handlers. The copy keeps the callable alive until it returns,
                            // even if the host deletes this step or replaces the options
                            // meanwhile.
                            const auto onName = _options.onName;
                            if (onName) onName(typed);
                          },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("spell-name"));
  column->addWidget(_name);
  column->addWidget(new characters::SectionHeading(QStringLiteral("Level"), nullptr, this));
  std::vector<BrindleSegment> levels;
  // Level 0 is the cantrip, so the segment's value is the stored level itself and no offset is
  // needed. The keys run from "spell-level-0" to "spell-level-9".
  for (int level = 0; level <= 9; ++level) {
    levels.push_back({.value = level,
                      .label = level == 0 ? QStringLiteral("Cantrip") : QString::number(level),
                      .key = QStringLiteral("spell-level-%1").arg(level)});
  }
  _level = new BrindleSegmented(std::move(levels), this, levelSegmentStyle());
  _level->setObjectName(QStringLiteral("spell-level"));
  // An empty selection is ignored, so the level is only ever replaced by another one and never
  // removed from here.
  _level->setOnChanged([this](std::optional<QVariant> value) {
    if (value) levelChosen(value->toInt());
  });
  column->addWidget(_level);
  _cantripNote =
      spellNote(QStringLiteral("A cantrip is cast at will, and grows with the caster’s level rather than a slot."), this);
  _cantripNote->setObjectName(QStringLiteral("cantrip-note"));
  column->addWidget(_cantripNote);
  column->addWidget(new characters::SectionHeading(QStringLiteral("School"), nullptr, this));
  auto* schoolRow = new QWidget(this);
  auto* schools = new WrapLayout(8, 8, schoolRow);
  for (const auto& word : rules::kSchoolWords) {
    // The word as it stands in the JSON serves both as the stored value and as the tail of the
    // chip's object name, which `refresh` reads back. The label alone goes through `enumLabel`:
    // "NECROMANCY" is shown as "Necromancy".
    const QString name = QString::fromUtf8(word.json.data(), static_cast<int>(word.json.size()));
    auto* chip = new BrindleChip(qText(rules::enumLabel(word.json)), schoolRow);
    chip->setObjectName(QStringLiteral("school-") + name);
    chip->setTooltip(QString::fromUtf8(kSchoolTooltips[static_cast<std::size_t>(word.value)]));
    // The chip's new state is ignored: pressing the chosen school stores it again instead of
    // clearing it. The handler does not unselect the other chips; that happens when the host calls
    // `refresh`.
    chip->setOnSelected([this, name](bool) {
      (*_options.data)["school"] = name.toStdString();
      const auto onChanged = _options.onChanged;
      if (onChanged) onChanged();
    });
    schools->addWidget(chip);
    _schools.push_back(chip);
  }
  column->addWidget(schoolRow);
  column->addStretch();
  // Has to come last, since it touches every control made above, and it is what gives them their
  // first level, note and school.
  refresh(_options.name);
}

// Compares with the level as `storedSpellLevel` reads it, not with the raw key. A map without a
// level reads as 1, so pressing 1 there stores nothing and calls no callback. The early return
// also protects the roll's scaling from a press on the level already chosen.
void SpellBasicsStep::levelChosen(int level) {
  Json& data = *_options.data;
  if (level == storedSpellLevel(data)) return;
  data["level"] = level;
  // The scaling steps belong to the old level: a level 3 spell may have a step at 4, which would
  // mean nothing for a cantrip. They go before the callback, so the host never sees the new level
  // with the old steps.
  if (Json* roll = rules::rollOf(data)) roll->erase("scaling");
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// The name comes as an argument because it is not in the data map, and `_options.name` keeps only
// the value the step was made with. A host that passes a stale name here would overwrite what was
// typed.
void SpellBasicsStep::refresh(const QString& name) {
  const Json& data = *_options.data;
  _name->setValue(name);
  const int level = storedSpellLevel(data);
  _level->setSelected(level);
  _cantripNote->setVisible(level == 0);
  const std::string school = rules::editedText(data, "school");
  // Position 7 is the length of "school-", so "school-ILLUSION" yields "ILLUSION"; a changed
  // prefix needs a changed number. A stored school outside the list, such as "CHRONOMANCY",
  // matches no chip and leaves all of them unselected, while the map keeps it until a chip is
  // pressed.
  for (BrindleChip* chip : _schools) chip->setSelected(chip->objectName().mid(7).toStdString() == school);
}

// Adds the controls in the order they appear on the page. Only the two chip groups with an "other"
// field get their stored value at construction; toggles, chips and plain fields start blank and
// rely on the closing `refresh`.
SpellCastingStep::SpellCastingStep(SpellCastingOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const Json& data = *_options.data;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto heading = [this, column](const char* text) {
    column->addWidget(new characters::SectionHeading(QString::fromUtf8(text), nullptr, this));
  };

  heading("Casting time");
  const std::string castingTime = rules::editedText(data, "castingTime");
  _castingTime = new ChipsOrOther({.prefix = QStringLiteral("castingTime"),
                                   .presets = presetList(rules::kCastingTimePresets),
                                   .labels = {{QStringLiteral("Bonus Action"), QStringLiteral("Bonus action")}},
                                   .hint = QStringLiteral("8 hours"),
                                   .onChanged =
                                       [this](const QString& text) {
                                         // The Reaction chip delivers only the bare word, so the
                                         // trigger is taken from the text still stored and put
                                         // back. With "Reaction, which you take when you see a
                                         // creature fall" in the map, pressing Reaction again
                                         // stores the same sentence; storing the bare word would
                                         // lose the trigger.
                                         const std::string chosen = text.toStdString();
                                         set("castingTime", Json(chosen == "Reaction"
                                                                     ? rules::reactionCastingTime(rules::reactionTrigger(
                                                                           rules::editedText(*_options.data, "castingTime")))
                                                                     : chosen));
                                       }},
                                  qText(castingTime), qText(rules::castingTimeChip(castingTime)), this);
  column->addWidget(_castingTime);
  // The field edits only the part after the fixed wording, and `reactionCastingTime` builds the
  // full text around it. An emptied field gives plain "Reaction".
  _trigger = new SpellField({.onChanged = [this](const QString& typed) {
                               set("castingTime", Json(rules::reactionCastingTime(typed.toStdString())));
                             },
                             .label = QStringLiteral("Which you take when…"),
                             .hint = QStringLiteral("you take damage")},
                            this);
  _trigger->setObjectName(QStringLiteral("reaction-trigger"));
  column->addWidget(_trigger);
  _ritual = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Ritual"), false,
                                 [this](bool on) { set("ritual", Json(on)); }, this);
  _ritual->setObjectName(QStringLiteral("spell-ritual"));
  _ritual->setSubtitle(QStringLiteral("It can also be cast as a ritual, with no slot"));
  column->addWidget(_ritual);

  heading("Range");
  auto* kinds = plainRow();
  // `refresh` selects a chip by comparing its position with the numeric value of the range kind,
  // so this order must equal the order of `RangeKind`. A kind inserted in one place only would
  // light the wrong chip.
  const std::array<std::pair<rules::RangeKind, const char*>, 4> kindNames{
      {{rules::RangeKind::self, "Self"}, {rules::RangeKind::touch, "Touch"}, {rules::RangeKind::feet, "Feet"},
       {rules::RangeKind::other, "Other"}}};
  for (const auto& [kind, label] : kindNames) {
    auto* chip = new BrindleChip(QString::fromUtf8(label), this);
    chip->setObjectName(QStringLiteral("range-") + QString::fromUtf8(label).toLower());
    // Only the kind is replaced, so an area already in the text survives: "60 feet (20-foot Cone)"
    // becomes "Touch (20-foot Cone)". `kind` is copied into the closure because the array it comes
    // from ends with the constructor.
    chip->setOnSelected([this, kind = kind](bool) {
      rules::ParsedRange range = rules::parseRange(rules::editedText(*_options.data, "range"));
      range.kind = kind;
      // A range without a distance gets 60, so going from "Self" to Feet stores "60 feet". A
      // distance already read from the text is kept.
      range.feet = range.feet.value_or(60);
      storeRange(range);
    });
    kinds->addWidget(chip);
    _rangeKinds.push_back(chip);
  }
  kinds->addStretch();
  column->addLayout(kinds);
  _feet = new SpellField({.onChanged =
                              [this](const QString& typed) {
                                // An emptied field gives no number, and it is passed on as none;
                                // `writeRange` then writes "30 feet". The area is left as it was
                                // read.
                                rules::ParsedRange range = rules::parseRange(rules::editedText(*_options.data, "range"));
                                range.kind = rules::RangeKind::feet;
                                range.feet = rules::digitsNumber(typed.toStdString());
                                // Free wording belongs to the other kind, so it is dropped here,
                                // just as the free text field drops the distance. The range then
                                // never carries both.
                                range.other.clear();
                                storeRange(range);
                              },
                          .label = QStringLiteral("Feet"),
                          .width = 140,
                          .digitsOnly = true},
                         this);
  _feet->setObjectName(QStringLiteral("range-distance"));
  column->addWidget(_feet);
  _rangeText = new SpellField({.onChanged =
                                   [this](const QString& typed) {
                                     // Re-reads the stored text on every key, so an area stays
                                     // while the wording changes. The kind is forced to other even
                                     // if the typed words could be read as something else.
                                     rules::ParsedRange range =
                                         rules::parseRange(rules::editedText(*_options.data, "range"));
                                     range.kind = rules::RangeKind::other;
                                     range.other = typed.toStdString();
                                     range.feet.reset();
                                     storeRange(range);
                                   },
                               .label = QStringLiteral("As written"),
                               .hint = QStringLiteral("Sight, 1 mile"),
                               .width = 260},
                              this);
  _rangeText->setObjectName(QStringLiteral("range-text"));
  column->addWidget(_rangeText);
  auto* area = plainRow(12);
  // The None item carries an empty value, the same as the shape of a range without an area. That
  // lets `refresh` hand the shape to the select directly, with no special case.
  std::vector<BrindleMenuItem> shapes{{.value = QString(), .label = QStringLiteral("None")}};
  for (const std::string_view shape : rules::kAreaShapes) {
    const QString name = QString::fromUtf8(shape.data(), static_cast<int>(shape.size()));
    shapes.push_back({.value = name, .label = name});
  }
  _shape = new BrindleSelect(std::move(shapes), this);
  _shape->setObjectName(QStringLiteral("area-shape"));
  _shape->setLook(BrindleSelectLook::filled);
  _shape->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Area")});
  _shape->setFixedWidth(200);
  _shape->setOnChanged([this](const QVariant& value) {
    rules::ParsedRange range = rules::parseRange(rules::editedText(*_options.data, "range"));
    range.shape = value.toString().toStdString();
    // Shape and size come and go together. A first shape gets 15, so "60 feet" with a cone becomes
    // "60 feet (15-foot Cone)"; a change from one shape to another keeps the size; None clears it,
    // so the next shape starts at 15 again.
    range.size = range.shape.empty() ? std::nullopt : std::optional<std::int64_t>(range.size.value_or(15));
    storeRange(range);
  });
  area->addWidget(_shape, 0, Qt::AlignBottom);
  _size = new SpellField({.onChanged =
                              [this](const QString& typed) {
                                rules::ParsedRange range = rules::parseRange(rules::editedText(*_options.data, "range"));
                                // Unlike the distance, an emptied size is not stored as none: the
                                // last number stays, so "20-foot Cone" survives while the field is
                                // being retyped. The change callback still runs.
                                if (const auto size = rules::digitsNumber(typed.toStdString())) range.size = size;
                                storeRange(range);
                              },
                          .label = QStringLiteral("Size (feet)"),
                          .width = 120,
                          .digitsOnly = true},
                         this);
  _size->setObjectName(QStringLiteral("area-size"));
  area->addWidget(_size, 0, Qt::AlignBottom);
  area->addStretch();
  column->addLayout(area);
  // Created without text; `refresh` writes the sentence once it knows whether there is an area.
  _areaNote = spellNote({}, this);
  _areaNote->setObjectName(QStringLiteral("area-note"));
  column->addWidget(_areaNote);

  heading("Components");
  auto* components = plainRow();
  // Makes a chip whose key ends in its letter, such as "component-V", and leaves the handler to
  // the caller, since V and S store flags while M stores a text.
  const auto component = [this, components](const char* label, const char* tooltip) {
    auto* chip = new BrindleChip(QString::fromUtf8(label), this);
    chip->setObjectName(QStringLiteral("component-") + QString::fromUtf8(label));
    chip->setTooltip(QString::fromUtf8(tooltip));
    components->addWidget(chip);
    return chip;
  };
  _verbal = component("V", "Verbal: spoken words");
  _verbal->setOnSelected([this](bool on) { set("verbal", Json(on)); });
  _somatic = component("S", "Somatic: gestures");
  _somatic->setOnSelected([this](bool on) { set("somatic", Json(on)); });
  _material = component("M", "Material: something held or used up");
  // The material has no flag of its own: the presence of its key says that the spell needs one. On
  // creates the key, off removes it.
  _material->setOnSelected([this](bool on) {
    // Dropped before `set`, whose callback can lead straight into `refresh` and `material`. Parts
    // from an earlier material must not come back after the chip was switched off and on.
    _keptMaterial.reset();
    set("material", on ? std::optional<Json>(Json("")) : std::nullopt);
  });
  components->addStretch();
  column->addLayout(components);
  _materialBox = new QWidget(this);
  auto* materialColumn = new QVBoxLayout(_materialBox);
  materialColumn->setContentsMargins(0, 0, 0, 0);
  materialColumn->setSpacing(8);
  _what = new SpellField({.onChanged =
                              [this](const QString& typed) {
                                // Starts from the parts held by `material` and not from a fresh
                                // parse, so a cost still being typed keeps its place when the
                                // description changes.
                                rules::ParsedMaterial changed = material();
                                changed.what = typed.toStdString();
                                storeMaterial(changed);
                              },
                          .label = QStringLiteral("Material"),
                          .hint = QStringLiteral("a pinch of sulfur")},
                         _materialBox);
  _what->setObjectName(QStringLiteral("material-what"));
  materialColumn->addWidget(_what);
  auto* cost = plainRow(12);
  _cost = new SpellField({.onChanged =
                              [this](const QString& typed) {
                                // Runs on every key, with values such as "3", "30" and "300" on
                                // the way to "300 GP". Each is stored as it stands, and the held
                                // parts remember which piece was the cost.
                                rules::ParsedMaterial changed = material();
                                changed.cost = typed.toStdString();
                                storeMaterial(changed);
                              },
                          .label = QStringLiteral("It costs"),
                          .hint = QStringLiteral("50+ GP"),
                          .width = 160},
                         _materialBox);
  _cost->setObjectName(QStringLiteral("material-cost"));
  cost->addWidget(_cost, 0, Qt::AlignBottom);
  // Starts with no handler, which leaves it unpressable. `refresh` gives it one as soon as the
  // material has a cost.
  _consumed = new BrindleToggle(BrindleToggleLook::checkbox, false, {}, _materialBox);
  _consumed->setObjectName(QStringLiteral("material-consumed"));
  cost->addWidget(_consumed, 0, Qt::AlignBottom);
  cost->addWidget(styledLabel(QStringLiteral("It’s used up"), appTheme().text.bodyMedium, _materialBox), 0,
                  Qt::AlignBottom);
  cost->addStretch();
  materialColumn->addLayout(cost);
  column->addWidget(_materialBox);

  heading("Duration");
  const std::string duration = rules::editedText(data, "duration");
  // A duration counts as a preset only when the whole text is equal. "7 days" is not in the list,
  // so the chip passed is empty and the text goes to the "other" field.
  const auto durationPreset = std::find(rules::kDurationPresets.begin(), rules::kDurationPresets.end(), duration);
  _duration = new ChipsOrOther({.prefix = QStringLiteral("duration"),
                                .presets = presetList(rules::kDurationPresets),
                                .hint = QStringLiteral("7 days"),
                                .onChanged = [this](const QString& text) { set("duration", Json(text.toStdString())); }},
                               qText(duration),
                               durationPreset != rules::kDurationPresets.end() ? qText(duration) : QString(), this);
  column->addWidget(_duration);
  _concentration = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Concentration"), false,
                                        [this](bool on) { set("concentration", Json(on)); }, this);
  _concentration->setObjectName(QStringLiteral("spell-concentration"));
  _concentration->setSubtitle(QStringLiteral("It lasts only while the caster concentrates"));
  column->addWidget(_concentration);
  // Works on the same map and on the host's kept light, and passes its changes to the same
  // callback, so the host needs no separate path for the light.
  _light = new ContentLightFields({.data = _options.data,
                                   .kept = _options.kept,
                                   .onChanged =
                                       [this] {
                                         const auto onChanged = _options.onChanged;
                                         if (onChanged) onChanged();
                                       },
                                   .caption = QStringLiteral("On its caster's token, lit from the token")},
                                  this);
  column->addWidget(_light);
  column->addStretch();
  refresh();
}

// The one place where this step's own handlers touch the map. The removal is asked only of an
// object, as there is no key to erase otherwise. The callback runs even when the value is
// unchanged or nothing was there to remove, so a host that counts calls is not counting
// differences. The write comes first, because the callback is expected to read the new state.
void SpellCastingStep::set(const char* key, std::optional<Json> value) {
  if (value) {
    (*_options.data)[key] = std::move(*value);
  } else if (_options.data->is_object()) {
    _options.data->erase(key);
  }
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Distance, wording and area share the one "range" text, so a handler must start from the parsed
// stored text and change its own part. Passing a range built from nothing would wipe the rest.
void SpellCastingStep::storeRange(const rules::ParsedRange& range) { set("range", Json(rules::writeRange(range))); }

rules::ParsedMaterial SpellCastingStep::material() {
  const std::string stored = rules::editedText(*_options.data, "material");
  // The held parts are good as long as writing them gives exactly the stored text. With "a
  // diamond" and "300" held and "a diamond worth 300" stored they match and are returned; if the
  // host has put in another text, they differ and it is parsed anew.
  if (!_keptMaterial || rules::writeMaterial(*_keptMaterial) != stored) _keptMaterial = rules::parseMaterial(stored);
  return *_keptMaterial;
}

void SpellCastingStep::storeMaterial(const rules::ParsedMaterial& material) {
  // Must precede `set`: its callback can reach `refresh`, which calls `material`. With the old
  // parts still held, the new text would not match and would be parsed, and a cost such as "300"
  // would slip into the description.
  _keptMaterial = material;
  // Without a cost nothing is used up, and a cost typed again starts unticked.
  if (base::trimAsciiSpace(material.cost).empty()) _keptMaterial->consumed = false;
  set("material", Json(rules::writeMaterial(material)));
}

// Takes the state from the map and sets the existing controls, creating none, so it may be called
// after every key. Host code that changes the map directly has to call it too, or the page goes on
// showing the old values.
void SpellCastingStep::refresh() {
  const Json& data = *_options.data;
  const std::string castingTime = rules::editedText(data, "castingTime");
  // The chip name stands for the kind of casting time and not for the full text, so a reaction
  // with a trigger still gives "Reaction" and shows the trigger field.
  const std::string chip = rules::castingTimeChip(castingTime);
  _castingTime->refresh(qText(castingTime), qText(chip));
  _trigger->setVisible(chip == "Reaction");
  _trigger->setValue(qText(rules::reactionTrigger(castingTime)));
  _ritual->setValue(storedFlag(data, "ritual"));

  const rules::ParsedRange range = rules::parseRange(rules::editedText(data, "range"));
  // The chip's position stands for the range kind here, which relies on the order of `kindNames`
  // in the constructor.
  for (std::size_t i = 0; i < _rangeKinds.size(); ++i) _rangeKinds[i]->setSelected(static_cast<std::size_t>(range.kind) == i);
  _feet->setVisible(range.kind == rules::RangeKind::feet);
  _feet->setValue(numberText(range.feet));
  _rangeText->setVisible(range.kind == rules::RangeKind::other);
  _rangeText->setValue(qText(range.other));
  _shape->setValue(qText(range.shape));
  const bool hasArea = !range.shape.empty();
  _size->setVisible(hasArea);
  _size->setValue(numberText(range.size));
  _areaNote->setVisible(hasArea);
  // Shows the parsed range written out again, which is the form the next range edit will store,
  // not necessarily the characters in the map.
  _areaNote->setText(QStringLiteral("Written as the SRD does: “%1”.").arg(qText(rules::writeRange(range))));

  _verbal->setSelected(storedFlag(data, "verbal"));
  _somatic->setSelected(storedFlag(data, "somatic"));
  // Looks for the key, not for text in it: a material just switched on has no description yet but
  // must show its fields.
  const bool hasMaterial = data.is_object() && data.contains("material");
  _material->setSelected(hasMaterial);
  _materialBox->setVisible(hasMaterial);
  if (hasMaterial) {
    const rules::ParsedMaterial parts = material();
    _what->setValue(qText(parts.what));
    _cost->setValue(qText(parts.cost));
    // A cost of blanks alone counts as no cost, the same test as in `storeMaterial`, so the box
    // and the held parts agree.
    const bool costed = !base::trimAsciiSpace(parts.cost).empty();
    _consumed->setValue(costed && parts.consumed);
    if (costed) {
      // Setting or clearing the handler is what enables or disables the box, as nothing can be
      // used up without a cost. The handler asks `material` again when pressed, so it does not
      // work on the parts of this refresh.
      _consumed->setOnChanged([this](bool on) {
        rules::ParsedMaterial changed = material();
        changed.consumed = on;
        storeMaterial(changed);
      });
    } else {
      _consumed->setOnChanged({});
    }
  } else {
    // Without the key there is nothing to hold, also when the host removed it and not the chip.
    _keptMaterial.reset();
  }

  const std::string duration = rules::editedText(data, "duration");
  // The same exact match as in the constructor; a duration that stops being a preset moves to the
  // "other" field with its text.
  const bool preset =
      std::find(rules::kDurationPresets.begin(), rules::kDurationPresets.end(), duration) != rules::kDurationPresets.end();
  _duration->refresh(qText(duration), preset ? qText(duration) : QString());
  _concentration->setValue(storedFlag(data, "concentration"));
  _light->refresh();
}

}  // namespace app::content_editors
