/*
 * Shows and edits what a character carries: starting packages, granted items, carried items, gold,
 * and armor or a shield from before items existed. The step never changes a build in place. A
 * control works out a new build from `_options.build`, often through the free functions here, and
 * hands it to onUpdate; the owner is expected to call rebuild with the new build and sheet, which
 * redraws the step. The constructor makes the lasting containers once, and refresh fills them
 * again each time. Callbacks read `_options` when they run, while the carried tiles hold a copy of
 * their item and depend on that redraw.
 */
#include "vtt_app/characters/wizard/equipment_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/option_cards.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/sheet/starting_equipment.h"

namespace app::characters {

namespace {

QString equipmentText(std::string_view text) { return contentText(text); }

// Gives null both when the item is no longer in the library and when its entry does not parse as
// an item. Callers treat the two alike.
const rules::ItemData* carriedData(const rules::ContentLibrary& library, const rules::CarriedItem& item) {
  const rules::ContentEntry* entry = library.ofKindById(rules::ContentKind::item, item.itemId());
  return entry ? entry->parsedAs<rules::ItemData>() : nullptr;
}

// Gives no category for anything that is not armor, including an item the library has lost. Such
// an item compares unequal to shield and is not taken for body armor either.
std::optional<rules::ArmorCategory> carriedArmor(const rules::ContentLibrary& library, const rules::CarriedItem& item) {
  const rules::ItemData* data = carriedData(library, item);
  if (!data || !data->armor()) return std::nullopt;
  return data->armor()->category();
}

// Accepts null, so the result of carriedData can be passed straight in.
bool needsAttunement(const rules::ItemData* data) { return data && data->attunement() && data->attunement()->required(); }

// Goes through QString because lowering single bytes would miss letters outside ASCII in UTF-8
// text.
std::string lowerTrimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLower().toStdString();
}

QLabel* equipmentMuted(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

// Items of one kind taken off, except the one at `index`.
std::vector<rules::CarriedItem> takenOff(std::vector<rules::CarriedItem> items, std::optional<std::size_t> index,
                                         const std::function<bool(const rules::CarriedItem&)>& ofKind) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An empty `index` equals no position, so then no item is spared. The equipped check comes
    // before ofKind, which saves a library lookup for items that are off anyway.
    if (i == index || !items[i].equipped() || !ofKind(items[i])) continue;
    items[i] = items[i].copyWith({.equipped = false});
  }
  return items;
}

// Sets just the item and whether it is on; quantity, bonus and the rest keep the defaults of
// CarriedItem.
rules::CarriedItem newCarried(const std::string& itemId, bool equipped) {
  return rules::CarriedItem({.itemId = itemId, .equipped = equipped});
}

// A note about old-style equipment, with a swap for the library's item when there is one, and removal.
class LegacyRow final : public QWidget {
 public:
  LegacyRow(const QString& text, std::optional<std::string> itemId, std::function<void(std::string)> onSwap,
            std::function<void()> onRemove, QWidget* parent)
      : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    auto* notice = new QLabel(this);
    notice->setPixmap(brindleIcon(icons::info, palette::warning).pixmap(20, 20));
    line->addWidget(notice, 0, Qt::AlignTop);
    QLabel* label = styledLabel(text, appTheme().text.bodyMedium, this);
    label->setObjectName(QStringLiteral("legacy-text"));
    label->setWordWrap(true);
    line->addWidget(label, 1);
    // Without a matching library item there is nothing to swap for, so the row offers removal
    // alone.
    if (itemId) {
      auto* swap = new BrindleButton(QStringLiteral("Swap for the item"), BrindleButtonKind::text, this);
      swap->setObjectName(QStringLiteral("legacy-swap"));
      // The id is copied into the callback, as the constructor's argument is gone by the time of a
      // press.
      swap->setOnPressed([onSwap, id = *itemId] { onSwap(id); });
      line->addWidget(swap);
    }
    auto* remove = new BrindleButton(QStringLiteral("Remove"), BrindleButtonKind::text, this);
    remove->setObjectName(QStringLiteral("legacy-remove"));
    remove->setOnPressed(std::move(onRemove));
    line->addWidget(remove);
  }
};

// One carried item: its name and summary, attunement, worn or equipped, quantity, magic bonus, naming and
// removal. It reports changes; the step stores them.
class CarriedItemTile final : public QWidget {
 public:
  // Builds the whole tile from one sheet item and keeps no link to it. The callbacks take copies,
  // and a change shows once the step builds a new tile.
  CarriedItemTile(const rules::SheetItem& item, std::function<void(rules::CarriedItem)> onChanged,
                  std::function<void()> onRemove, QWidget* parent)
      : QWidget(parent) {
    const rules::CarriedItem carried = item.carried;
    // Prefers the entry's own id, which can tell two stacks of one item apart, and falls back to
    // the item's id.
    const QString id = equipmentText(carried.entryId().value_or(carried.itemId()));
    setObjectName(QStringLiteral("carried-") + id);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the border and background on the tile; a bare rule would also reach
    // the labels and buttons inside it.
    setStyleSheet(QStringLiteral("#carried-%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                      .arg(id, palette::surfaceContainer.name(), palette::outlineVariant.name()));
    const TextTheme& text = appTheme().text;
    const rules::ItemData* data = item.entry ? item.entry->parsedAs<rules::ItemData>() : nullptr;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(4);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    QLabel* title = styledLabel(equipmentText(item.name), text.titleSmall, this);
    title->setObjectName(QStringLiteral("item-title"));
    titleLine->addWidget(title, 1);
    auto* name = new BrindleIconButton(icons::edit, this);
    name->setObjectName(QStringLiteral("name-item"));
    name->setTooltip(QStringLiteral("Name it"));
    const rules::SheetItem copy = item;
    // A QPointer turns null when the tile is deleted, which the press handler checks before it
    // starts the naming.
    QPointer<CarriedItemTile> self(this);
    name->setOnPressed([self, copy, onChanged] {
      if (!self) return;
      platform::detach(nameIt(self, copy, onChanged), "Naming an item", {});
    });
    titleLine->addWidget(name);
    auto* remove = new BrindleIconButton(icons::trash, this);
    remove->setObjectName(QStringLiteral("remove-item"));
    remove->setTooltip(QStringLiteral("Remove"));
    remove->setOnPressed(std::move(onRemove));
    titleLine->addWidget(remove);
    column->addLayout(titleLine);

    QStringList subtitle;
    // Also covers an entry that is there but cannot be read as an item. The title, naming and
    // removal above stay usable.
    if (!data) {
      subtitle << QStringLiteral("No longer in the campaign");
    } else {
      // A renamed item shows its library name here, so a shortsword called "Sting" can still be
      // recognized.
      if (carried.name() && item.entry) subtitle << equipmentText(item.entry->name());
      subtitle << itemSummary(*data, true);
    }
    QLabel* sub = equipmentMuted(subtitle.join(QStringLiteral(" · ")), this);
    sub->setObjectName(QStringLiteral("item-subtitle"));
    column->addWidget(sub);
    // The controls below read the item's data, so a lost item ends here without them.
    if (!data) return;

    auto* controls = new QWidget(this);
    auto* wrap = new WrapLayout(16, 4, controls);
    // Puts a label and its control into one group, so the wrapping layout moves both to the next
    // line together. The control arrives without a parent and gets the group as its own.
    const auto labelled = [&](const QString& label, QWidget* control) {
      auto* group = new QWidget(controls);
      auto* line = new QHBoxLayout(group);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(6);
      line->addWidget(styledLabel(label, text.bodyMedium, group));
      control->setParent(group);
      line->addWidget(control);
      wrap->addWidget(group);
    };
    if (needsAttunement(data)) {
      auto* attunedSwitch = new BrindleToggle(BrindleToggleLook::switchTrack, carried.attuned(), [carried, onChanged](bool on) {
        // Starts from the item as it was when this tile was built. Each later change needs a
        // rebuilt tile, or it would put back the values from before the previous one.
        onChanged(carried.copyWith({.attuned = on}));
      });
      attunedSwitch->setObjectName(QStringLiteral("attuned-") + equipmentText(carried.itemId()));
      attunedSwitch->setAccessibleName(QStringLiteral("Attuned"));
      labelled(QStringLiteral("Attuned"), attunedSwitch);
    }
    const bool armor = data->armor().has_value();
    // Armor gets the switch whether or not it needs attunement. Another item gets it when it has
    // effects and needs no attunement: a ring that must be attuned shows "Attuned" alone, while
    // armor that must be attuned shows both switches.
    if (armor || (!data->effects().empty() && !needsAttunement(data))) {
      const QString label = armor ? QStringLiteral("Worn") : QStringLiteral("Equipped");
      auto* worn = new BrindleToggle(BrindleToggleLook::switchTrack, carried.equipped(), [carried, onChanged](bool on) {
        onChanged(carried.copyWith({.equipped = on}));
      });
      worn->setObjectName(QStringLiteral("equipped-") + equipmentText(carried.itemId()));
      worn->setAccessibleName(label);
      labelled(label, worn);
    }
    // The lowest quantity is 1, so stepping down does not remove the item; that takes the remove
    // button.
    labelled(QStringLiteral("×"), new NumberStepper({.value = carried.quantity(),
                                                      .min = 1,
                                                      .max = rules::CharacterBuild::kMaxStack,
                                                      .label = QStringLiteral("how many"),
                                                      .onChanged = [carried, onChanged](int value) {
                                                        onChanged(carried.copyWith({.quantity = value}));
                                                      },
                                                      .compact = true}));
    labelled(QStringLiteral("Magic +"), new NumberStepper({.value = carried.bonus(),
                                                            .min = 0,
                                                            .max = 10,
                                                            .label = QStringLiteral("magic bonus"),
                                                            .onChanged = [carried, onChanged](int value) {
                                                              onChanged(carried.copyWith({.bonus = value}));
                                                            },
                                                            .compact = true}));
    column->addWidget(controls);
  }

 private:
  // A coroutine copies its by-value parameters into its frame, so `item` and `onChanged` last
  // while the dialog is open. The function is static, so it has no `this` that could be left over
  // from a deleted tile.
  static QCoro::Task<> nameIt(QPointer<CarriedItemTile> self, rules::SheetItem item,
                              std::function<void(rules::CarriedItem)> onChanged) {
    const QString shown = equipmentText(item.name);
    const std::optional<QString> name =
        co_await askForName(self, QStringLiteral("Name this item"), QStringLiteral("Save"), {}, shown);
    // No name means the dialog was left without an answer, and the item stays as it is.
    if (!name) co_return;
    if (const std::optional<rules::CarriedItem> renamed = renamedItem(item, *name)) onChanged(*renamed);
  }
};

}  // namespace

// Adds a new line at the end even when the same item is already carried. Whether it is worn at
// once is decided against the build as it was before the item joined.
rules::CharacterBuild withNewItem(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                  const rules::ContentEntry& entry) {
  std::vector<rules::CarriedItem> items = build.items();
  items.push_back(newCarried(entry.id(), rules::wearsOnPickup(build, library, entry)));
  return build.copyWith({.items = std::move(items)});
}

// Replaces one item and keeps the rule of one worn body armor and one worn shield. With leather
// and a shield worn, putting on chain mail takes off the leather and leaves the shield.
rules::CharacterBuild withItem(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                      std::size_t index, const rules::CarriedItem& changed) {
  std::vector<rules::CarriedItem> items = build.items();
  // An index from an outdated tile may lie past the end; the build is then returned unchanged.
  if (index >= items.size()) return build;
  // Must be worked out before the next line overwrites the old item. Only a switch from off to on
  // takes other things off, so changing the quantity of worn armor leaves the rest alone.
  const bool putOn = changed.equipped() && !items[index].equipped();
  items[index] = changed;
  if (putOn) {
    const std::optional<rules::ArmorCategory> category = carriedArmor(library, changed);
    // An item that is not armor has no category, fails both tests and displaces nothing.
    if (category == rules::ArmorCategory::shield) {
      items = takenOff(std::move(items), index, [&](const rules::CarriedItem& item) {
        return carriedArmor(library, item) == rules::ArmorCategory::shield;
      });
    } else if (category) {
      items = takenOff(std::move(items), index, [&](const rules::CarriedItem& item) {
        const auto other = carriedArmor(library, item);
        return other && *other != rules::ArmorCategory::shield;
      });
    }
  }
  return build.copyWith({.items = std::move(items)});
}

// Counts lines, not quantities: a stack of three attuned items counts once. An attuned mark on an
// item that no longer needs attunement, or is gone from the library, does not count.
int attuned(const rules::CharacterBuild& build, const rules::ContentLibrary& library) {
  return static_cast<int>(std::count_if(build.items().begin(), build.items().end(), [&](const rules::CarriedItem& item) {
    return item.attuned() && needsAttunement(carriedData(library, item));
  }));
}

// An armor without a name reads "unnamed", so the sentence stays whole.
QString typedArmorText(const rules::Armor& armor) {
  const QString name = armor.name().empty() ? QStringLiteral("unnamed") : equipmentText(armor.name());
  return QStringLiteral("Typed-in armor: %1 (%2, AC %3). It is worn while no armor item is.")
      .arg(name, equipmentText(rules::label(armor.category())))
      .arg(armor.base());
}

// Finds the first item whose name matches without regard to case, ignoring spaces around the typed
// name: " chain mail " finds "Chain Mail". The name alone decides; category and AC are not
// compared.
std::optional<std::string> typedArmorItem(const rules::ContentLibrary& library, const rules::Armor& armor) {
  const std::string wanted = lowerTrimmed(armor.name());
  for (const rules::ContentEntry* entry : library.ofKind(rules::ContentKind::item)) {
    if (QString::fromStdString(entry->name()).toLower().toStdString() == wanted) {
      return entry->id();
    }
  }
  return std::nullopt;
}

// The whole name has to be "shield" in any case, so an item called "Shield +1" is not offered in
// its place.
std::optional<std::string> shieldItem(const rules::ContentLibrary& library) {
  for (const rules::ContentEntry* entry : library.ofKind(rules::ContentKind::item)) {
    if (QString::fromStdString(entry->name()).toLower() == QStringLiteral("shield")) return entry->id();
  }
  return std::nullopt;
}

// Works on a copy, so the decision in the sheet keeps its own texts. Packages and options are
// matched by the package's label and the option's key, not by position.
rules::Decision withSummaries(const rules::Decision& decision, const rules::CharacterBuild& build,
                                     const rules::ContentLibrary& library, rules::StartingSource source) {
  rules::Decision out = decision;
  const std::vector<rules::StartingPackage> packages = rules::startingPackagesFor(build, library, source);
  for (rules::DecisionOption& option : out.options) {
    const auto package = std::find_if(packages.begin(), packages.end(),
                                      [&](const rules::StartingPackage& p) { return p.label() == option.key; });
    // An option without a matching package gets an empty description, and any text it had before
    // is dropped.
    option.description = package == packages.end() ? std::string() : rules::startingPackageSummary(*package, library);
  }
  out.description.clear();
  out.limit = 20;
  return out;
}

// Works out what a typed name does to the item, or gives nothing when there is no change to store.
std::optional<rules::CarriedItem> renamedItem(const rules::SheetItem& item, const QString& name) {
  const QString trimmed = name.trimmed();
  // `item.name` is the name the dialog started with, so saving it untouched ends here, as does a
  // blank name.
  if (trimmed.isEmpty() || trimmed == equipmentText(item.name)) return std::nullopt;
  // Typing the library's name removes the custom one instead of storing a copy. For a shortsword
  // called "Sting", entering "Shortsword" clears the name, and the item follows its entry again.
  if (item.entry && trimmed == equipmentText(item.entry->name())) {
    return item.carried.copyWith({.name = std::nullopt});
  }
  return item.carried.copyWith({.name = trimmed.toStdString()});
}

// Builds the parts that outlive a refresh, in the order they appear on the page. The package and
// carried containers start empty, and refresh fills them at the end.
EquipmentStep::EquipmentStep(EquipmentStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("equipment-step"));
  QWidget* body = nullptr;
  // Fills in `body`, which is the parent of everything below, so this has to come first.
  QVBoxLayout* column = stepBodyColumn(this, body);
  _packages = new QWidget(body);
  auto* packages = new QVBoxLayout(_packages);
  packages->setContentsMargins(0, 0, 0, 0);
  packages->setSpacing(8);
  column->addWidget(_packages);
  _grants = new StepPickers(body);
  column->addWidget(_grants);
  _carried = new QWidget(body);
  auto* carried = new QVBoxLayout(_carried);
  carried->setContentsMargins(0, 0, 0, 0);
  carried->setSpacing(8);
  column->addWidget(_carried);
  column->addSpacing(8);
  column->addWidget(new SectionHeading(QStringLiteral("Gold"), nullptr, body));
  _gold = new NumberField({.value = _options.build.gold(),
                           .max = 10000000,
                           .onChanged =
                               [this](std::optional<int> value) {
                                 // An emptied field counts as no gold: clearing it while the build
                                 // has 50 sends 0.
                                 const int gold = value.value_or(0);
                                 // An amount equal to the build's sends nothing. Without this
                                 // check, a callback raised by refresh writing the stored amount
                                 // into the field would go to the owner as a change.
                                 if (gold != _options.build.gold()) update(_options.build.copyWith({.gold = gold}));
                               },
                           .decoration = {.suffix = QStringLiteral("GP")}},
                          body);
  _gold->setObjectName(QStringLiteral("gold"));
  _gold->setFixedWidth(160);
  column->addWidget(_gold);
  column->addSpacing(8);
  column->addWidget(new SectionHeading(QStringLiteral("By hand"), nullptr, body));
  QLabel* hint = equipmentMuted(QStringLiteral("Set AC, max HP and speed by hand on the sheet: right-click them."), body);
  hint->setObjectName(QStringLiteral("by-hand-hint"));
  column->addWidget(hint);
  column->addStretch(1);
  layout()->addWidget(new StepPage({body}, this));
  // Has to come last, since refresh uses the containers, the pickers and the gold field.
  refresh();
}

// Replaces the options as a whole, so the build, the sheet and the library have to belong
// together.
void EquipmentStep::rebuild(EquipmentStepOptions options) {
  _options = std::move(options);
  refresh();
}

void EquipmentStep::update(const rules::CharacterBuild& build) {
  // Copied before the call because the owner may call rebuild from inside it. That replaces
  // `_options`, and with it the function that would still be running.
  const auto onUpdate = _options.onUpdate;
  if (onUpdate) onUpdate(build);
}

// Clears the packages and carried items and builds them anew, while the pickers and the gold field
// stay the same widgets and just receive new values.
void EquipmentStep::refresh() {
  clearLayoutWidgets(_packages);
  addPackages(rules::StartingSource::characterClass);
  addPackages(rules::StartingSource::background);
  std::vector<rules::Decision> grants;
  for (const rules::Decision& decision : _options.sheet.fields().decisions) {
    // Only decisions about items belong on this page. The package choices are found by key in
    // addPackages instead.
    if (decision.topic == rules::DecisionTopic::items) grants.push_back(decision);
  }
  _grants->setDecisions({.decisions = grants,
                         .choose =
                             [this](const std::string& key, std::vector<std::string> picks) {
                               update(_options.build.choose(key, std::move(picks)));
                             }},
                        _options.sheet);
  // Without granted items the pickers are hidden, not deleted, so a later refresh can show them
  // again.
  _grants->setHidden(grants.empty());
  clearLayoutWidgets(_carried);
  // Goes before addLegacyRows, as both append to the same layout and the old equipment belongs
  // below the items.
  addCarried();
  addLegacyRows();
  _gold->setValue(_options.build.gold());
}

// Adds the heading, the package cards and a select for each open item choice of one source. The
// choices are recognized by their keys, which start with the package decision's key.
void EquipmentStep::addPackages(rules::StartingSource source) {
  const std::string key = rules::startingPackageDecision(source);
  const std::vector<rules::Decision>& decisions = _options.sheet.fields().decisions;
  const auto found = std::find_if(decisions.begin(), decisions.end(), [&](const auto& d) { return d.key == key; });
  // A sheet without this decision has no package to choose from this source, so not even the
  // heading is added.
  if (found == decisions.end()) return;
  // The constructor gave this container a QVBoxLayout, which the cast relies on.
  auto* layout = static_cast<QVBoxLayout*>(_packages->layout());
  const QString heading = source == rules::StartingSource::characterClass ? QStringLiteral("From your class: ")
                                                                          : QStringLiteral("From your background: ");
  layout->addWidget(new SectionHeading(heading + equipmentText(found->source), nullptr, _packages));
  auto* cards = new OptionCards({.decision = withSummaries(*found, _options.build, _options.library, source),
                                 .onChanged =
                                     [this, source](std::vector<std::string> picks) {
                                       // When the picked card is switched off the list is empty,
                                       // and no label is passed on.
                                       const std::optional<std::string> label =
                                           picks.empty() ? std::nullopt : std::optional<std::string>(picks.front());
                                       update(rules::chooseStartingPackage(_options.build, _options.library, source, label));
                                     },
                                 .cardWidth = 340},
                                _packages);
  cards->setObjectName(QStringLiteral("packages-") + equipmentText(key));
  layout->addWidget(cards);
  const std::string prefix = key + "/";
  for (const rules::Decision& line : decisions) {
    if (!line.key.starts_with(prefix)) continue;
    // The number after the last slash says which item of the package the choice is for. With the
    // key "pack", a line "pack/A/2" gives 2, while "pack/A/x" is passed over.
    const std::string rest = line.key.substr(line.key.rfind('/') + 1);
    bool digits = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    // At least one and at most six digits are let through, so the largest index is 999999 and
    // std::stoul below can neither fail to parse nor overflow.
    if (!digits || rest.size() > 6) continue;
    const std::size_t index = static_cast<std::size_t>(std::stoul(rest));
    std::vector<BrindleMenuItem> items;
    for (const rules::DecisionOption& option : line.options) {
      items.push_back({.value = equipmentText(option.key), .label = equipmentText(option.name)});
    }
    auto* select = new BrindleSelect(std::move(items), _packages);
    select->setObjectName(equipmentText(line.key));
    select->setLook(BrindleSelectLook::filled);
    select->setDecoration(BrindleFieldDecoration{equipmentText(line.name)});
    select->setFixedWidth(340);
    // Set before the callback is attached, so restoring the stored pick is not reported as a new
    // choice.
    if (!line.picks.empty()) select->setValue(equipmentText(line.picks.front()));
    select->setOnChanged([this, source, index](const QVariant& value) {
      update(rules::chooseStartingItem(_options.build, _options.library, source, index, value.toString().toStdString()));
    });
    layout->addWidget(select);
  }
}

// Adds the heading with its count and button, then one tile for each carried item. The tiles take
// their content from the sheet, but their changes go to the build.
void EquipmentStep::addCarried() {
  auto* layout = static_cast<QVBoxLayout*>(_carried->layout());
  auto* trailing = new QWidget;
  auto* line = new QHBoxLayout(trailing);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  const int attunedNow = attuned(_options.build, _options.library);
  // The count appears from one attuned item on. More than three are not prevented: four read
  // "Attuned to 4 of 3" in the error color.
  if (attunedNow > 0) {
    QLabel* count = styledLabel(QStringLiteral("Attuned to %1 of 3").arg(attunedNow),
                                appTheme().text.bodySmall.withColor(attunedNow > 3 ? palette::error : palette::secondary),
                                trailing);
    count->setObjectName(QStringLiteral("attuned-count"));
    line->addWidget(count);
  }
  auto* add = new BrindleButton(QStringLiteral("Add item"), BrindleButtonKind::text, trailing);
  add->setObjectName(QStringLiteral("add-item"));
  add->setIcon(icons::add);
  add->setOnPressed([this] {
    // Copied first for the same reason as in update: the owner may replace `_options` while the
    // function runs.
    const auto onAddItem = _options.onAddItem;
    if (onAddItem) onAddItem();
  });
  line->addWidget(add);
  layout->addWidget(new SectionHeading(QStringLiteral("Carried"), trailing, _carried));
  if (_options.build.items().empty()) {
    QLabel* none = equipmentMuted(QStringLiteral("Nothing carried yet. Every weapon carried is an attack on the sheet; "
                                                 "armor and a shield count when worn, and a magic item when equipped or "
                                                 "attuned."),
                                  _carried);
    none->setObjectName(QStringLiteral("nothing-carried"));
    layout->addWidget(none);
  }
  const std::vector<rules::SheetItem>& items = _options.sheet.fields().items;
  // Sheet and build are paired by position, so both must list the items in the same order.
  // Stopping at the shorter list keeps the index inside both.
  for (std::size_t i = 0; i < items.size() && i < _options.build.items().size(); ++i) {
    layout->addWidget(new CarriedItemTile(
        items[i],
        [this, i](rules::CarriedItem changed) { update(withItem(_options.build, _options.library, i, changed)); },
        [this, i] {
          // Works on the build's current items. Removing index 1 of three moves the last item to
          // index 1, so the tiles need the refresh that follows to get their new positions.
          std::vector<rules::CarriedItem> kept = _options.build.items();
          if (i < kept.size()) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
          update(_options.build.copyWith({.items = std::move(kept)}));
        },
        _carried));
  }
}

// Shows armor and a shield kept in the build's own fields instead of among its items. Each row
// either swaps the field for a library item or clears it.
void EquipmentStep::addLegacyRows() {
  auto* layout = static_cast<QVBoxLayout*>(_carried->layout());
  if (const std::optional<rules::Armor>& armor = _options.build.armor()) {
    auto* row = new LegacyRow(
        typedArmorText(*armor), typedArmorItem(_options.library, *armor),
        [this](const std::string& itemId) {
          // No index is given, so every worn body armor comes off before the new one is added as
          // worn. A worn shield stays on.
          std::vector<rules::CarriedItem> items = takenOff(_options.build.items(), std::nullopt, [this](const auto& item) {
            const auto category = carriedArmor(_options.library, item);
            return category && *category != rules::ArmorCategory::shield;
          });
          items.push_back(newCarried(itemId, true));
          // The new item and the cleared field go out in one update, so no build in between has
          // both or neither.
          update(_options.build.copyWith({.items = std::move(items), .armor = std::nullopt}));
        },
        [this] { update(_options.build.copyWith({.armor = std::nullopt})); }, _carried);
    row->setObjectName(QStringLiteral("legacy-armor"));
    layout->addWidget(row);
  }
  if (_options.build.shield()) {
    auto* row = new LegacyRow(
        QStringLiteral("A shield was ticked (+2 AC) before items came."), shieldItem(_options.library),
        [this](const std::string& itemId) {
          // The same swap for the other slot: worn shields come off, and body armor is left as it
          // is.
          std::vector<rules::CarriedItem> items = takenOff(_options.build.items(), std::nullopt, [this](const auto& item) {
            return carriedArmor(_options.library, item) == rules::ArmorCategory::shield;
          });
          items.push_back(newCarried(itemId, true));
          update(_options.build.copyWith({.items = std::move(items), .shield = false}));
        },
        [this] { update(_options.build.copyWith({.shield = false})); }, _carried);
    row->setObjectName(QStringLiteral("legacy-shield"));
    layout->addWidget(row);
  }
}

}  // namespace app::characters
