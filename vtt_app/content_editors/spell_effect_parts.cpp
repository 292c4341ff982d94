/*
 * Supplies the form widgets for a spell roll's save, its success outcome, a rider's scope and its
 * damage or healing dice. They keep no copy of the spell: a holder function looks up the JSON map
 * whenever they read or write, and it may return null. An edit goes into the map first and then to
 * the host's callback, while `refresh` carries values from the map back to the widgets. Damage
 * rows are tied to their JSON parts by marks stored in the parts, so a row stays with its part
 * when positions shift.
 */
#include "vtt_app/content_editors/spell_effect_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <set>

#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_part.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_effect_edit.h"

namespace app::content_editors {

using base::Json;

namespace {

// Limits only the add button, which shows at three parts and hides at four. Stored data with five
// parts still gets five rows.
constexpr std::size_t kMostDamageParts = 4;

// A string view need not end in a zero byte, so the length is passed along.
QString partsWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::vector<BrindleMenuItem> damageTypeItems() {
  std::vector<BrindleMenuItem> items;
  for (const auto& word : rules::kDamageTypeWords) items.push_back({.value = partsWord(word.json), .label = partsWord(word.label)});
  return items;
}

// Calls the callback last: the host may rebuild the page from it.
void callChanged(const std::function<void()>& onChanged) {
  // The callback is copied because the host may destroy the widget that owns `onChanged` during
  // the call, and the running function must outlive that.
  const auto call = onChanged;
  if (call) call();
}

}  // namespace

std::vector<BrindleMenuItem> abilityItems() {
  std::vector<BrindleMenuItem> items;
  for (const auto& word : rules::kAbilityWords) items.push_back({.value = partsWord(word.json), .label = partsWord(word.label)});
  return items;
}

// Gives each object in the list a mark of its own and returns the marks by position. The marks are
// written into the live data, so they have to be stripped before it is saved.
std::vector<rules::JsonIdentity> markEach(Json& list) {
  std::vector<rules::JsonIdentity> marks;
  if (!list.is_array()) return marks;
  std::set<rules::JsonIdentity> seen;
  for (Json& item : list) {
    if (!item.is_object()) {
      // Zero stands for an item that cannot carry a mark and keeps the result aligned with the
      // list.
      marks.push_back(0);
      continue;
    }
    // An object copied together with its mark would share a row with its source. The later one
    // loses the mark and gets a new one: marks 5, 5 become 5 and something else.
    if (seen.contains(rules::jsonIdentity(item))) item.erase(std::string(rules::kDraftMarkKey));
    const rules::JsonIdentity mark = rules::markJson(item);
    seen.insert(mark);
    marks.push_back(mark);
  }
  return marks;
}

// ---- on a success ----

OnSave::OnSave(OnSaveOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(styledLabel(QStringLiteral("On a success"), appTheme().text.bodySmall, this));
  const Json* holder = _options.holder();
  const QString stored = holder ? QString::fromStdString(rules::editedText(*holder, "onSave")) : QString();
  // Only these two words match a chip. Other text, such as "the target isn’t frightened", is
  // passed as stored with an empty preset.
  const bool preset = stored == QLatin1String("HALF") || stored == QLatin1String("NONE");
  _choice = new ChipsOrOther({.prefix = _options.prefix,
                              .presets = {QStringLiteral("HALF"), QStringLiteral("NONE")},
                              .labels = {{QStringLiteral("HALF"), QStringLiteral("Half damage")},
                                         {QStringLiteral("NONE"), QStringLiteral("No damage")}},
                              .hint = _options.hint,
                              .onChanged =
                                  [this](const QString& text) {
                                    Json* map = _options.holder();
                                    // With no map to write to, the edit is dropped and the host is
                                    // not told.
                                    if (!map || !map->is_object()) return;
                                    // Clearing the choice removes the key, so an empty string is
                                    // never stored here.
                                    if (text.isEmpty()) {
                                      map->erase("onSave");
                                    } else {
                                      (*map)["onSave"] = text.toStdString();
                                    }
                                    callChanged(_options.onChanged);
                                  }},
                             stored, preset ? stored : QString(), this);
  column->addWidget(_choice);
}

void OnSave::refresh() {
  const Json* holder = _options.holder();
  const QString stored = holder ? QString::fromStdString(rules::editedText(*holder, "onSave")) : QString();
  const bool preset = stored == QLatin1String("HALF") || stored == QLatin1String("NONE");
  _choice->refresh(stored, preset ? stored : QString());
}

void OnSave::setPrefix(const QString& prefix) {
  _options.prefix = prefix;
  _choice->setPrefix(prefix);
}

// ---- the save ----

SaveFields::SaveFields(JsonHolder roll, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), _roll(std::move(roll)), _onChanged(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(spellHeading(QStringLiteral("The save"), {}, this));
  _ability = new BrindleSelect(abilityItems(), this);
  _ability->setObjectName(QStringLiteral("save-ability"));
  _ability->setLook(BrindleSelectLook::filled);
  _ability->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Ability")});
  _ability->setFixedWidth(220);
  _ability->setOnChanged([this](const QVariant& value) {
    Json* roll = _roll();
    if (!roll) return;
    (*roll)["save"] = value.toString().toStdString();
    callChanged(_onChanged);
  });
  column->addWidget(_ability);
  // Gets a copy of the same holder function, so both controls write to one roll map, under `save`
  // and `onSave`.
  _onSave = new OnSave({.holder = _roll,
                        .prefix = QStringLiteral("on-save"),
                        .hint = QStringLiteral("the target isn’t frightened"),
                        .onChanged = _onChanged},
                       this);
  column->addWidget(_onSave);
  // Must come last, as it uses both the ability select and the success choice.
  refresh();
}

void SaveFields::refresh() {
  const Json* roll = _roll();
  _ability->setValue(roll ? QString::fromStdString(rules::editedText(*roll, "save")) : QString());
  _onSave->refresh();
}

// ---- what a rider adds to ----

RiderScope::RiderScope(JsonHolder roll, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), _roll(std::move(roll)), _onChanged(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(spellHeading(QStringLiteral("Adds to"), {}, this));
  _scope = new BrindleSegmented({{.value = QStringLiteral("ATTACKS"), .label = QStringLiteral("Every attack that hits")},
                                 {.value = QStringLiteral("WEAPON_ATTACKS"), .label = QStringLiteral("Weapon attacks only")}},
                                this);
  _scope->setObjectName(QStringLiteral("rider-applies-to"));
  _scope->setOnChanged([this](std::optional<QVariant> value) {
    Json* roll = _roll();
    // An empty selection leaves the stored scope alone.
    if (!value || !roll) return;
    (*roll)["appliesTo"] = value->toString().toStdString();
    callChanged(_onChanged);
  });
  column->addWidget(_scope, 0, Qt::AlignLeft);
  column->addWidget(spellNote(QStringLiteral("Every attack is weapon attacks and spell attacks, as Hex; weapon attacks "
                                             "only, as Divine Favor."),
                              this));
  refresh();
}

void RiderScope::refresh() {
  const Json* roll = _roll();
  const std::string stored = roll ? rules::editedText(*roll, "appliesTo") : std::string();
  // A missing or unknown scope is shown as every attack, but `refresh` does not write that to the
  // map; the key is set only from the selection callback.
  _scope->setSelected(rules::tryParseRiderScope(stored) ? QString::fromStdString(stored) : QStringLiteral("ATTACKS"));
}

// ---- the dice parts ----

DamageParts::DamageParts(DamagePartsOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  if (!_options.heading.isEmpty()) {
    column->addWidget(spellHeading(_options.heading, _options.optional ? QStringLiteral("Optional") : QString(), this));
  }
  // Rows have a layout of their own, so they can be taken out and put back without moving the
  // heading above or the controls below.
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(8);
  column->addLayout(_rowsColumn);
  // Stands in for the row chips when there is no row to carry one; `refresh` decides which is
  // visible.
  _loneModifier = modifierChip(this);
  column->addWidget(_loneModifier, 0, Qt::AlignLeft);
  _add = new BrindleButton(QStringLiteral("Add damage"), BrindleButtonKind::text, this);
  _add->setIcon(icons::add);
  _add->setOnPressed([this] {
    Json* holder = _options.holder();
    if (!holder || !holder->is_object()) return;
    Json* parts = rules::rollParts(*holder);
    // A roll without a damage list gets an empty one, and the pointer is then looked up again to
    // reach the stored array.
    if (!parts) {
      (*holder)["damage"] = Json::array();
      parts = rules::rollParts(*holder);
    }
    parts->push_back(rules::blankPart(true));
    // No row is built here. It appears when the host answers the callback with `refresh`, which
    // finds the new part.
    changed();
  });
  column->addWidget(_add, 0, Qt::AlignLeft);
  // Built in every mode; `refresh` shows it only in switch mode with at least one part.
  _switch = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Add the spellcasting modifier"), false,
                                 [this](bool on) { setModifier(on); }, this);
  _switch->setSubtitle(_options.healingWording ? QStringLiteral("“2d8 plus your spellcasting ability modifier”")
                                               : QStringLiteral("“1d8 plus your spellcasting ability modifier”"));
  column->addWidget(_switch);
  refresh();
}

// Every modifier chip sets the same flag on the roll, not on its own row.
BrindleChip* DamageParts::modifierChip(QWidget* parent) {
  auto* chip = new BrindleChip(QStringLiteral("+ modifier"), parent);
  chip->setTooltip(QStringLiteral("Add the spellcasting ability modifier"));
  chip->setOnSelected([this](bool on) { setModifier(on); });
  return chip;
}

// The callbacks capture the part's mark, not its index or address: removing a part shifts the
// indexes, and growing the array can move its elements. With marks 7 and 9, removing the first
// part puts 9 at index 0, and its row still edits the right part.
DamageParts::Row DamageParts::makeRow(rules::JsonIdentity mark) {
  Row row;
  row.box = new QWidget(this);
  auto* line = new QHBoxLayout(row.box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  row.dice = new SpellField({.onChanged =
                                 [this, mark](const QString& typed) {
                                   // Looked up at the moment of typing. If the part has gone
                                   // meanwhile, the text is dropped. Dice are stored through
                                   // `compactDice` and shown through `spacedDice`.
                                   Json* part = partOf(mark);
                                   if (!part) return;
                                   (*part)["expression"] = rules::compactDice(typed.toStdString());
                                   changed();
                                 },
                             .label = QStringLiteral("Dice"),
                             .hint = _options.typed ? QStringLiteral("8d6") : QStringLiteral("2d4"),
                             .width = 140},
                            row.box);
  line->addWidget(row.dice, 0, Qt::AlignBottom);
  // Untyped rows have no type select, which is why `refresh` tests `row.type` before using it.
  if (_options.typed) {
    row.type = new BrindleSelect(damageTypeItems(), row.box);
    row.type->setLook(BrindleSelectLook::filled);
    row.type->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Type")});
    row.type->setFixedWidth(180);
    row.type->setOnChanged([this, mark](const QVariant& value) {
      Json* part = partOf(mark);
      if (!part) return;
      (*part)["damageType"] = value.toString().toStdString();
      changed();
    });
    line->addWidget(row.type, 0, Qt::AlignBottom);
  }
  // Each row gets a chip, though only the first row's is shown. When the first part is removed,
  // the next row can show its own without being rebuilt.
  if (_options.modifier == PartsModifier::chip) {
    row.modifier = modifierChip(row.box);
    line->addWidget(row.modifier, 0, Qt::AlignBottom);
  }
  auto* remove = new BrindleIconButton(icons::close, row.box);
  remove->setTooltip(QStringLiteral("Remove"));
  remove->setOnPressed([this, mark] {
    Json* holder = _options.holder();
    Json* parts = holder ? rules::rollParts(*holder) : nullptr;
    if (!parts) return;
    // `removeDamagePart` needs an index, so the mark is turned into the current position first.
    for (std::size_t i = 0; i < parts->size(); ++i) {
      if (rules::jsonIdentity((*parts)[i]) != mark) continue;
      rules::removeDamagePart(*holder, i);
      changed();
      // Stops at once, because the removal has changed the list and the host may have refreshed or
      // rebuilt the rows.
      return;
    }
  });
  row.remove = remove;
  line->addWidget(remove, 0, Qt::AlignBottom);
  line->addStretch();
  return row;
}

// The pointer holds only until the list next changes, so callers look it up for each use and do
// not keep it. Null means no holder, no list or no part with that mark.
Json* DamageParts::partOf(rules::JsonIdentity mark) const {
  Json* holder = _options.holder();
  Json* parts = holder ? rules::editedList(*holder, "damage") : nullptr;
  if (!parts) return nullptr;
  for (Json& part : *parts) {
    if (rules::jsonIdentity(part) == mark) return &part;
  }
  return nullptr;
}

void DamageParts::setModifier(bool on) {
  Json* holder = _options.holder();
  if (!holder || !holder->is_object()) return;
  if (on) {
    (*holder)["addModifier"] = true;
  } else {
    // Off is stored as a missing key, which `refresh` reads as false.
    holder->erase("addModifier");
  }
  changed();
}

void DamageParts::changed() { callChanged(_options.onChanged); }

void DamageParts::setPrefix(const QString& prefix) {
  if (prefix == _options.prefix) return;
  _options.prefix = prefix;
  // Object names are built from the prefix in `refresh`, so a new prefix takes effect there.
  refresh();
}

// Runs in two stages: first the set of rows is matched to the marked parts, then names, values and
// visibility are set on each row. The second stage always runs, as values can change while the
// parts stay the same.
void DamageParts::refresh() {
  Json* holder = _options.holder();
  Json* parts = holder ? rules::rollParts(*holder) : nullptr;
  std::vector<rules::JsonIdentity> marks;
  if (parts) {
    for (const rules::JsonIdentity mark : markEach(*parts)) {
      // Items that are not objects get no row, so row positions count only the marked parts.
      if (mark != 0) marks.push_back(mark);
    }
  }
  // Rows are touched only when parts were added, removed or reordered. Typing in a field leaves
  // the marks equal, so the field being edited is not replaced.
  if (marks != _order) {
    std::map<rules::JsonIdentity, Row> kept;
    for (const rules::JsonIdentity mark : marks) {
      const auto found = _rows.find(mark);
      if (found != _rows.end()) {
        kept.emplace(mark, found->second);
        // Moving reused rows out leaves only orphans in `_rows`. Going from marks 7, 9 to 9, 12
        // keeps the row of 9, makes one for 12 and leaves 7 to be deleted.
        _rows.erase(found);
      } else {
        kept.emplace(mark, makeRow(mark));
      }
    }
    // A row's own remove button may be what is running: its row goes once the press has returned.
    for (auto& [mark, row] : _rows) {
      // Hidden right away, since `deleteLater` would leave it on screen until control returns to
      // the event loop.
      row.box->hide();
      row.box->deleteLater();
    }
    _rows = std::move(kept);
    // `addWidget` appends, so all rows are taken out first and then added in list order. The loops
    // follow `marks` because the map is sorted by mark value, not by position.
    for (const rules::JsonIdentity mark : marks) _rowsColumn->removeWidget(_rows.at(mark).box);
    for (const rules::JsonIdentity mark : marks) _rowsColumn->addWidget(_rows.at(mark).box);
    _order = marks;
  }
  const std::size_t count = marks.size();
  // Only a JSON true counts as on; a missing key or a value of another type reads as off.
  const bool modifierOn = holder && holder->is_object() && holder->value("addModifier", Json(false)) == Json(true);
  const QString& p = _options.prefix;
  // With two or more parts any row can go. A lone row can go only if the roll may be left without
  // dice and is not limited to a single part.
  const bool removable = count > 1 || (!_options.needsOne && !_options.single);
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = _rows.at(marks[i]);
    const Json* part = partOf(marks[i]);
    // Names follow the position, from 0, so they are set again on every refresh: after row 0 is
    // removed, the former `damage-dice-1` becomes `damage-dice-0`.
    row.dice->setObjectName(p + QStringLiteral("damage-dice-%1").arg(i));
    row.dice->setValue(part ? QString::fromStdString(rules::spacedDice(rules::editedValueText(*part, "expression")))
                            : QString());
    if (row.type) {
      row.type->setObjectName(p + QStringLiteral("damage-type-%1").arg(i));
      row.type->setValue(part ? QString::fromStdString(rules::editedText(*part, "damageType")) : QString());
    }
    if (row.modifier) {
      row.modifier->setVisible(i == 0);
      // Chips on later rows lose their name, so a search for `add-modifier` finds the visible one.
      row.modifier->setObjectName(i == 0 ? p + QStringLiteral("add-modifier") : QString());
      row.modifier->setSelected(modifierOn);
    }
    row.remove->setObjectName(p + QStringLiteral("remove-damage-part-%1").arg(i));
    row.remove->setVisible(removable);
  }
  // True only without rows, so this chip and the first row's chip never bear the name together.
  const bool lone = _options.modifier == PartsModifier::chip && count == 0;
  _loneModifier->setVisible(lone);
  _loneModifier->setObjectName(lone ? p + QStringLiteral("add-modifier") : QString());
  _loneModifier->setSelected(modifierOn);
  _add->setObjectName(p + QStringLiteral("add-damage-part"));
  _add->setVisible(_options.typed && !_options.single && count < kMostDamageParts);
  _add->setLabel(count == 0 ? QStringLiteral("Add damage") : QStringLiteral("Another type"));
  _switch->setObjectName(p + QStringLiteral("spell-add-modifier"));
  // The switch needs dice to add to, so it hides at zero parts, unlike the chip, which then moves
  // to `_loneModifier`.
  _switch->setVisible(_options.modifier == PartsModifier::switchRow && count >= 1);
  _switch->setValue(modifierOn);
}

}  // namespace app::content_editors
