/*
 * Builds the quick bars that let a user roll, cast and spend from a character's or a monster's
 * token. Each make function gathers the data, binds callbacks to it and turns the rules' quick
 * actions into display items; it gives null when there is nothing to show. The constructors then
 * create the widgets and rebuild the groups whenever the turn changes, without working out the
 * items again. Callbacks are bound before the widget exists, so they share a pointer that the
 * constructor fills and that is read at the press. Uses are saved as changed copies of the
 * immutable record the bar was made from.
 */
#include "vtt_app/scenes/table/character_quick_bar.h"

#include <QHBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/active_band.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/share_description.h"
#include "vtt_app/characters/sheet/sheet_attacks.h"
#include "vtt_app/characters/sheet/sheet_cast_dialog.h"
#include "vtt_app/characters/sheet/sheet_derivation.h"
#include "vtt_app/dice/monster_rolls.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/wild_shape_chip.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_protocol/dice_notation.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app {

namespace {

QString barText(const std::string& text) { return QString::fromStdString(text); }

// The two attack kinds are the melee and the ranged roll; callers treat the remaining kinds as
// saves with a DC.
bool spellRollIsAttack(const rules::SheetSpellRoll& roll) {
  return roll.kind == rules::SpellRollKind::meleeAttack || roll.kind == rules::SpellRollKind::rangedAttack;
}

// Without spell data the body is empty, and the entry id is set just for a spell that has a
// library entry, so both may be missing and the name and kind still show.
SheetDescription spellDescription(const rules::SheetSpell& spell, const QString& kind) {
  const rules::SpellData* data = spell.data();
  SheetDescription description = SheetDescription::text(barText(spell.name), kind, data ? barText(data->description()) : QString());
  if (spell.entry) description.entryId = spell.entry->id();
  return description;
}

// Runs a change of the character and words its failure.
void barRun(const CharacterBarActions& actions, QCoro::Task<> change, const char* what) {
  // The lambda has no captures and takes the task and the handler as parameters. Parameters live
  // in the coroutine frame, while captures would vanish with the temporary lambda as soon as the
  // coroutine first suspends.
  platform::detach(
      [](QCoro::Task<> change, std::function<void(const std::exception_ptr&)> failed) -> QCoro::Task<> {
        try {
          co_await std::move(change);
        } catch (...) {
          // The exception ends here in either case; with no failed handler set, the change fails
          // without a message.
          if (failed) failed(std::current_exception());
        }
      }(std::move(change), actions.failed),
      what, {});
}

// An empty function means that saving is not offered, and callers test for it before they attach a
// callback.
std::function<void(rules::CharacterUses)> barSaveUses(const CharacterBarActions& actions, const Character& character) {
  if (!actions.saveState) return {};
  // The character is captured by value, so a save writes the record as it was when the bar was
  // made, with the uses alone replaced.
  return [actions, character](rules::CharacterUses uses) {
    Character changed = character;
    changed.uses = std::make_shared<const rules::CharacterUses>(std::move(uses));
    barRun(actions, actions.saveState(changed), "Saving the uses");
  };
}

// The callbacks copy the attack, since the item outlives the sheet it was read from. Without the
// matching action the item is still listed, with no callback behind it.
QuickItem attackItem(const rules::QuickAttack& quick, const std::string& id, const std::vector<rules::ActiveRider>& riders,
                     const CharacterBarActions& actions) {
  const rules::SheetAttack& attack = quick.attack;
  QuickItem item{.id = barText(id),
                 .label = barText(attack.name),
                 .detail = barText(rules::signedText(attack.toHit)),
                 .hint = QStringLiteral("Roll a ") + barText(attack.name) + QStringLiteral(" attack"),
                 .closesOnUse = true};
  if (actions.attack) item.onUse = [roll = actions.attack, attack] { roll(attack); };
  for (std::size_t i = 0; i < attack.damage.size(); ++i) {
    const rules::SheetDamage& line = attack.damage[i];
    QuickDamage damage;
    // A lone damage line needs no label to tell it apart; from two lines on, each shows its own
    // label if it has one.
    if (attack.damage.size() >= 2 && line.label) damage.label = barText(*line.label);
    if (actions.damage) {
      // The position in attack.damage is what identifies the line to the roll, so the buttons have
      // to be made in the order of that list.
      damage.roll = [roll = actions.damage, attack, index = static_cast<int>(i)](bool critical) { roll(attack, index, critical); };
    }
    item.damages.push_back(std::move(damage));
  }
  item.description = characters::attackDescription(attack, riders);
  return item;
}

// A cantrip with a roll is cast directly from the bar, one without a roll opens the spell instead.
QuickItem cantripItem(const rules::QuickCantrip& quick, const std::string& id, const CharacterBarActions& actions) {
  const rules::SheetSpell& spell = quick.spell;
  QuickItem item{.id = barText(id),
                 .label = barText(spell.name),
                 .hint = QStringLiteral("Cast ") + barText(spell.name),
                 .description = spellDescription(spell, QStringLiteral("Cantrip")),
                 .closesOnUse = true};
  if (quick.roll) {
    const rules::SheetSpellRoll& roll = *quick.roll;
    item.detail = cantripDetail(roll);
    if (actions.castSpell) item.onUse = [cast = actions.castSpell, spell, roll] { cast(spell, roll); };
    // A separate damage button is made for attack cantrips alone, because their damage is rolled
    // after the hit is known. A save cantrip gets none even if it has damage.
    if (spellRollIsAttack(roll) && !roll.damage.empty()) {
      QuickDamage damage;
      if (actions.spellDamage) {
        damage.roll = [rollDamage = actions.spellDamage, spell, roll](bool critical) { rollDamage(spell, roll, critical); };
      }
      item.damages.push_back(std::move(damage));
    }
  } else if (actions.openSpellToCast) {
    item.onUse = [open = actions.openSpellToCast, spell] { open(spell); };
  }
  return item;
}

}  // namespace

// An attack shows its signed bonus, or nothing if the bonus is unknown. A save with DC 13 shows
// "DC 13".
std::optional<QString> cantripDetail(const rules::SheetSpellRoll& roll) {
  if (spellRollIsAttack(roll)) {
    if (!roll.attackBonus) return std::nullopt;
    return barText(rules::signedText(*roll.attackBonus));
  }
  // "DC —" beside every other save detail, also without a DC.
  return QStringLiteral("DC ") + (roll.saveDc ? QString::number(*roll.saveDc) : QStringLiteral("\u2014"));
}

namespace {

QuickItem spellItem(const rules::QuickSpell& quick, const std::string& id, bool usable, const CharacterBarActions& actions) {
  const rules::SheetSpell& spell = quick.spell;
  // The level serves the wording of the reason alone: the slot level of the quick entry comes
  // first, then the spell's own level, then 1. A quick level of 3 gives "No 3rd-level slots left";
  // pact spells do not mention the level.
  const int level = quick.level.value_or(spell.level().value_or(1));
  QuickItem item{.id = barText(id),
                 .label = barText(spell.name),
                 .hint = QStringLiteral("Cast ") + barText(spell.name),
                 .usable = usable,
                 .unusableReason = quick.pact ? QStringLiteral("No pact slots left")
                                              : QStringLiteral("No ") + barText(rules::ordinal(level)) +
                                                    QStringLiteral("-level slots left"),
                 .description = spellDescription(spell, QStringLiteral("Spell")),
                 .closesOnUse = true};
  if (actions.openSpellToCast) item.onUse = [open = actions.openSpellToCast, spell] { open(spell); };
  return item;
}

// Both callbacks work from the count at the time the item was made. With a maximum of 3 and 1
// spent the item is usable, a press saves 2 and a right-click saves 0.
QuickItem resourceItem(const rules::QuickResource& quick, const std::string& id, const rules::CharacterSheet& sheet,
                       const Character& character, const std::function<void(rules::CharacterUses)>& saveUses) {
  const rules::SheetResource& resource = quick.resource;
  const QString name = barText(resource.name);
  QuickItem item{.id = barText(id),
                 .label = name,
                 .hint = QStringLiteral("Use ") + name + QStringLiteral(" (right-click to get one back)"),
                 .usable = quick.spent < resource.max,
                 .unusableReason = QStringLiteral("No ") + name + QStringLiteral(" left"),
                 .uses = QuickUses{.total = resource.max, .spent = quick.spent},
                 .description = SheetDescription::text(name, QStringLiteral("Resource"), barText(resource.description))};
  if (saveUses) {
    item.onUse = [saveUses, sheet, uses = character.uses, key = resource.key, spent = quick.spent] {
      saveUses(rules::withResourceSpent(sheet, *uses, key, spent + 1));
    };
    // With nothing spent there is no right-click action, which keeps the count from falling below
    // zero.
    if (quick.spent >= 1) {
      item.onSecondary = [saveUses, uses = character.uses, key = resource.key, spent = quick.spent] {
        saveUses(uses->withResource(key, spent - 1));
      };
    }
  }
  return item;
}

}  // namespace

// Gives the short tag beside the pips and the longer hint. The tag is left out when the pips have
// the section's own level, as the section already tells it. Pips of level 3 in a section of level
// 2, with 1 of 2 spent, give "3rd" and "1 of 2 3rd-level slots left".
std::pair<std::optional<QString>, QString> quickSlotTexts(const rules::QuickPips& pips, int sectionLevel) {
  // Spending more than the total counts as 0 left. The inner max keeps the upper bound from
  // dropping below 0, since std::clamp is undefined when its bounds are reversed.
  const int left = std::clamp(pips.total - pips.spent, 0, std::max(pips.total, 0));
  const QString counted = QStringLiteral("%1 of %2 ").arg(left).arg(pips.total);
  if (pips.pact) return {QStringLiteral("Pact"), counted + QStringLiteral("pact slots left")};
  if (pips.level != sectionLevel) {
    const QString ordinal = barText(rules::ordinal(pips.level));
    return {ordinal, counted + ordinal + QStringLiteral("-level slots left")};
  }
  return {std::nullopt, counted + QStringLiteral("slots left")};
}

// Keeps one sheet per build and returns a copy of it. ownersLibrary must be the view of library
// for this build's owner: the sheet is derived from it, but a change is noticed through library.
rules::CharacterSheet QuickBarSheets::sheetOf(const std::shared_ptr<const rules::CharacterBuild>& build,
                                              const rules::ContentLibrary& library,
                                              const rules::ContentLibrary& ownersLibrary,
                                              const std::set<std::string, std::less<>>& states,
                                              const std::optional<std::string>& form) {
  // Entries go with their build: an expired weak reference is never taken for a new build at the same place.
  std::erase_if(_entries, [](const Entry& entry) { return entry.build.expired(); });
  const auto found = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) {
    // Neither pointer ordering before the other means that both share one control block. This
    // compares the identity of the build, not its content, and works on the weak reference without
    // locking it.
    return !entry.build.owner_before(build) && !build.owner_before(entry.build);
  });
  if (found != _entries.end() && found->library.isSameAs(library) && found->states == states && found->form == form)
    return *found->sheet;
  // Counted before the work, so a derivation that throws is counted too. The older entry is then
  // still in place, because it is replaced only after the new sheet is ready.
  ++_derivations;
  rules::DeriveOptions options{.states = {states.begin(), states.end()}, .form = rules::wildShapeForm(form, ownersLibrary)};
  auto sheet = std::make_shared<const rules::CharacterSheet>(rules::deriveSheet(*build, ownersLibrary, options));
  Entry entry{.build = build, .library = library, .states = states, .form = form, .sheet = sheet};
  // A build already known has its entry overwritten, so changing states or forms does not make the
  // list grow. Nothing has touched the list since the search, so the iterator is still valid.
  if (found != _entries.end()) {
    *found = std::move(entry);
  } else {
    _entries.push_back(std::move(entry));
  }
  return *sheet;
}

// Turns the groups of the rules into display items in the same order. The character must have
// uses, as they are read without a check. Active riders are worked out once and handed to every
// attack for its description.
CharacterQuickItems characterQuickItems(const rules::CharacterSheet& sheet, const Character& character,
                                        const CharacterBarActions& actions) {
  const rules::CharacterUses& uses = *character.uses;
  const std::function<void(rules::CharacterUses)> saveUses = barSaveUses(actions, character);
  const std::vector<rules::ActiveRider> riders = rules::activeRiders(sheet, uses);
  CharacterQuickItems items;
  for (const rules::QuickGroup& group : rules::QuickActions::of(sheet, uses).groups) {
    std::vector<QuickItemSection> sections;
    for (const rules::QuickSection& section : group.sections) {
      QuickItemSection shown;
      if (section.title) shown.title = barText(*section.title);
      if (section.pips) {
        shown.pips = QuickUses{.total = section.pips->total, .spent = section.pips->spent};
        auto [tag, spoken] = quickSlotTexts(*section.pips, section.level);
        shown.pipLabel = tag;
        shown.pipHint = spoken;
      }
      for (const rules::QuickAction& action : section.actions) {
        const std::string id = action.id();
        // An action holds one of several kinds and the cast gives null for the others, so each
        // action adds at most one item here. A kind not asked for is left out of the bar.
        if (const auto* attack = action.as<rules::QuickAttack>()) shown.items.push_back(attackItem(*attack, id, riders, actions));
        if (const auto* cantrip = action.as<rules::QuickCantrip>()) shown.items.push_back(cantripItem(*cantrip, id, actions));
        if (const auto* spell = action.as<rules::QuickSpell>())
          shown.items.push_back(spellItem(*spell, id, action.usable(), actions));
        if (const auto* resource = action.as<rules::QuickResource>())
          shown.items.push_back(resourceItem(*resource, id, sheet, character, saveUses));
      }
      sections.push_back(std::move(shown));
    }
    items.emplace_back(group, std::move(sections));
  }
  return items;
}

// Carries what make has worked out over to the constructor. The self pointer is made empty here
// and copied into callbacks; because it is shared, filling it once in the constructor reaches
// every copy, and the QPointer turns null again when the widget is destroyed.
struct CharacterQuickBar::Built {
  std::shared_ptr<const CharacterQuickItems> items;
  std::optional<WildShapeChipOptions> chip;
  std::vector<characters::ActiveItem> active;
  characters::ActiveActions activeActions;
  std::optional<SheetShare> share;
  // The bar once made: the share scope of a cast dialog, and the rolls' view where none is given.
  std::shared_ptr<QPointer<QWidget>> self = std::make_shared<QPointer<QWidget>>();
};

namespace {

// The campaign's own record of the character, as the sheet holds it; none while the list lacks it.
std::optional<characters::Character> sheetRecordOf(platform::ProviderContainer& container, const QString& campaignId,
                                                   const std::string& id) {
  const auto& list = container.read(characters::charactersProvider(std::optional<QString>(campaignId)));
  // The list may still be loading or have failed, and then there is no value to search.
  if (!list.value()) return std::nullopt;
  const QString wanted = barText(id);
  for (const characters::Character& record : *list.value()) {
    if (record.id() == wanted) return record;
  }
  return std::nullopt;
}

// A view given by the caller wins, otherwise the bar itself serves. Call this at the press and not
// while the bar is being built, when the shared pointer is still null.
QPointer<QWidget> rollsContext(const QuickBarRolls& rolls, const std::shared_ptr<QPointer<QWidget>>& self) {
  return rolls.context ? rolls.context : *self;
}

// The items' rolls, casts and casting dialog through the character's rolls, made fresh at each press.
void bindCharacterRolls(CharacterBarActions& actions, const QuickBarRolls& rolls, characters::CharacterRolls made,
                        const std::shared_ptr<QPointer<QWidget>>& self,
                        const std::function<void(rules::CharacterUses)>& saveUses) {
  // Copies the prepared rolls at each call and sets the view anew, so a view that has gone in the
  // meantime is not used.
  const auto now = [rolls, made = std::move(made), self] {
    characters::CharacterRolls fresh = made;
    fresh.context = rollsContext(rolls, self);
    return fresh;
  };
  // From here on the five roll and cast actions handed in by the caller are replaced; saving,
  // reverting and the other actions stay as they were.
  actions.attack = [now](const rules::SheetAttack& attack) {
    platform::detach(now().attack(attack), "Rolling an attack", {});
  };
  actions.damage = [now](const rules::SheetAttack& attack, int index, bool critical) {
    platform::detach(now().damage(attack, static_cast<std::size_t>(index), critical), "Rolling damage", {});
  };
  actions.castSpell = [now](const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll) {
    platform::detach(now().castSpell(spell, roll), "Casting a spell", {});
  };
  actions.spellDamage = [now](const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll, bool critical) {
    platform::detach(now().spellDamage(spell, roll, critical), "Rolling spell damage", {});
  };
  actions.openSpellToCast = [now, self, saveUses](const rules::SheetSpell& spell) {
    // One set of rolls serves the dialog for its whole life, so posting and casting go through the
    // same view and sheet that opened it.
    const characters::CharacterRolls fresh = now();
    characters::SpellCastActions cast{
        .onPost = [fresh](const rules::SheetSpell& cast, const rules::CastSlot& slot) {
          platform::detach(fresh.postCast(cast, slot), "Posting a cast", {});
        },
        .onCast = [fresh](const rules::SheetSpell& cast, const rules::SheetSpellRoll& roll) {
          platform::detach(fresh.castSpell(cast, roll), "Casting a spell", {});
        },
        .share = *self ? SheetShareScope::of(*self) : nullptr};
    // Without a way to save, the dialog gets no onUses callback.
    if (saveUses) cast.onUses = [saveUses](const rules::CharacterUses& uses) { saveUses(uses); };
    platform::detach(characters::openSpellToCast(fresh.context, std::move(cast), fresh.sheet, spell, fresh.character.uses()),
                     "Opening a spell to cast", {});
  };
}

}  // namespace

// Gives null if the link does not know the character, no library has come, the build cannot be
// derived or there is nothing to show, so callers must check. The steps depend on their order:
// sheet, then roll actions, then items.
CharacterQuickBar* CharacterQuickBar::make(CharacterQuickBarOptions options, QWidget* parent) {
  CampaignTokenLink& link = options.link;
  const Character* found = link.character(options.characterId);
  const std::optional<rules::ContentLibrary>& library = link.library();
  if (found == nullptr || !library) return nullptr;
  // Copied, so that the rest of the work does not depend on how long the link keeps its record.
  const Character character = *found;
  const rules::ContentLibrary owners = library->forOwner(character.ownerId);
  const rules::CharacterUses& uses = *character.uses;
  std::optional<rules::CharacterSheet> derived;
  try {
    // With a sheet cache the campaign's library goes along to notice changes, while the derivation
    // itself uses the owner's view of it. Without a cache the sheet is derived anew.
    derived = options.sheets ? options.sheets->sheetOf(character.build, *library, owners, uses.states(), uses.form())
                             : characters::deriveCharacterSheet(*character.build, uses, owners);
  } catch (const std::exception&) {
    return nullptr;  // the link logs a build that cannot be derived
  }
  const rules::CharacterSheet& sheet = *derived;
  // A local copy, since the roll actions may be replaced below while the options keep what the
  // caller gave.
  CharacterBarActions actions = options.actions;
  const std::function<void(rules::CharacterUses)> saveUses = barSaveUses(actions, character);
  const rules::ConditionEffects effects = conditionEffectsFrom(options.conditions, owners.entries());

  Built built;
  // Rolls and shares go through the sheet's parts, with the campaign's record of the character.
  if (options.rolls && options.rolls->container) {
    const QuickBarRolls& rolls = *options.rolls;
    // If the campaign's list has no such record, the caller's own roll actions remain in force.
    // Sharing is set up all the same, because it needs the name and the sheet but not the record.
    if (std::optional<characters::Character> record = sheetRecordOf(*rolls.container, rolls.campaignId, character.id)) {
      bindCharacterRolls(actions, rolls,
                         characters::CharacterRolls{.context = {},
                                                    .container = rolls.container,
                                                    .campaignId = rolls.campaignId,
                                                    .character = *record,
                                                    .sheet = sheet,
                                                    .effects = effects,
                                                    .describeError = rolls.describeError},
                         built.self, saveUses);
    }
    built.share = SheetShare{.share = [rolls, self = built.self, name = barText(character.name),
                                       sheet](const SheetDescription& description) {
      platform::detach(characters::shareDescription(rollsContext(rolls, self), *rolls.container, rolls.campaignId,
                                                    description, name, sheet),
                       "Sharing in the chat", {});
    }};
  }

  // Must come after the rolls are bound: the items copy their callbacks out of actions, so a later
  // replacement would not reach them.
  auto items = std::make_shared<const CharacterQuickItems>(characterQuickItems(sheet, character, actions));
  built.items = items;

  // What is active: the riders, the form, the states and the marked conditions.
  const std::optional<rules::ContentEntry> form = rules::wildShapeForm(uses.form(), owners);
  built.active = characters::activeItems(effects, form ? std::optional<QString>(barText(form->name())) : std::nullopt,
                                         rules::activeRiders(sheet, uses), rules::activeStates(sheet, uses));
  characters::ActiveActions& ends = built.activeActions;
  if (actions.revert) ends.endForm = [actions, id = character.id] { barRun(actions, actions.revert(id), "Reverting"); };
  if (saveUses) {
    // The uses are immutable and shared. Each callback makes a changed copy from this state and
    // saves that one.
    const std::shared_ptr<const rules::CharacterUses> held = character.uses;
    ends.switchRider = [saveUses, held](const QString& key, bool on) { saveUses(held->withRiderOn(key.toStdString(), on)); };
    ends.endRider = [saveUses, held](const QString& key) { saveUses(held->withoutRider(key.toStdString())); };
    ends.endState = [saveUses, held](const QString& key) { saveUses(held->withoutState(key.toStdString())); };
  }
  // Clearing is offered only if the character has a token at the time the bar is made, since the
  // marked conditions are cleared there.
  if (actions.clearCondition && actions.tokenOf && actions.tokenOf(character.id)) {
    ends.clearCondition = [clear = actions.clearCondition, id = character.id](const QString& key) {
      clear(id, key.toStdString());
    };
  }

  // The wild shape chip.
  const std::optional<rules::FormRules>& formRules = sheet.fields().formRules;
  // A character in a form gets the chip even without form rules or known forms, so that there is a
  // way back. Otherwise it takes rules that allow shaping and at least one known form.
  if (form || (formRules && formRules->canShape() && !character.build->knownForms().empty())) {
    WildShapeChipOptions chip{.usesLeft = rules::wildShapeUsesLeft(sheet, uses)};
    for (const std::string& known : character.build->knownForms()) {
      const rules::ContentEntry* entry = owners.byId(known);
      std::optional<rules::ContentEntry> monster;
      // An id that is unknown or belongs to something other than a monster is still listed, with
      // its id and no stat block, so the chip can tell that a form is missing.
      if (entry != nullptr && entry->parsedAs<rules::MonsterData>() != nullptr) monster = *entry;
      chip.forms.push_back({std::move(monster), known});
    }
    if (form) chip.form = form->name();
    if (actions.wildShape) {
      chip.onChoose = [actions, id = character.id](const std::string& monsterId) {
        barRun(actions, actions.wildShape(id, monsterId), "Taking a form");
      };
    }
    if (actions.revert) chip.onRevert = [actions, id = character.id] { barRun(actions, actions.revert(id), "Reverting"); };
    built.chip = std::move(chip);
  }

  // An empty bar is not made, but an active effect or the chip alone is reason enough for one,
  // even without any quick items.
  if (items->empty() && built.active.empty() && !built.chip) return nullptr;
  return new CharacterQuickBar(std::move(options), std::move(built), parent);
}

// Fills the shared self pointer before anything can be pressed; from then on the callbacks bound
// in make find this widget.
CharacterQuickBar::CharacterQuickBar(CharacterQuickBarOptions options, Built built, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _items(std::move(built.items)) {
  setObjectName(QStringLiteral("quick-bar-") + barText(_options.characterId));
  *built.self = this;
  if (built.share) SheetShareScope::provide(*this, std::move(built.share));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The chip and the active row are created without a parent and handed to QuickBar, which places
  // them beside the groups.
  std::vector<QWidget*> extras;
  if (built.chip) {
    _chip = new WildShapeChip(std::move(*built.chip));
    _chip->setObjectName(QStringLiteral("wild-shape-") + barText(_options.characterId));
    extras.push_back(_chip);
  }
  if (!built.active.empty()) _activeRow = new characters::ActiveRow(std::move(built.active), std::move(built.activeActions));
  // Reads the items and the options, so both have to be in place; the initialiser list has moved
  // them in already.
  _groups = groupsNow();
  _bar = new QuickBar(_groups, std::move(extras), _options.standalone, _activeRow, this);
  layout->addWidget(_bar);
  if (_options.turnCharacter) {
    // The value passed in is ignored, as groupsNow reads the current turn itself. The callback
    // holds a bare this pointer, so the subscription must not outlast the bar.
    _turn = _options.turnCharacter->listen([this](const std::optional<std::string>&) {
      _groups = groupsNow();
      _bar->setGroups(_groups);
    });
  }
}

// Cancelled in the destructor's body, while the members that the callback uses still exist.
CharacterQuickBar::~CharacterQuickBar() { _turn.cancel(); }

std::vector<QuickItemGroup> CharacterQuickBar::groupsNow() {
  ++_groupBuilds;
  // Without a turn source, or while no character has the turn, this is false and no group is
  // highlighted.
  const bool turn = _options.turnCharacter && _options.turnCharacter->value() == _options.characterId;
  std::vector<QuickItemGroup> groups;
  // The items are taken over as they are; what changes with the turn is the flag, which is set for
  // primary groups while the turn is this character's.
  for (const auto& [group, sections] : *_items) groups.emplace_back(barText(group.title), sections, group.primary && turn);
  return groups;
}

// Damage that cannot be read as dice gives an empty list, so the attack can still be rolled and
// merely lacks damage buttons. Other exceptions pass through to the caller.
std::vector<protocol::DamageOption> readableMonsterDamage(const rules::MonsterAttack& attack) {
  try {
    return monsterDamageOptions(attack);
  } catch (const protocol::DiceNotationException&) {
    return {};
  }
}

// Gives null for an entry that is no monster or has no quick actions. Unlike the character bar it
// needs no link and no derived sheet, since the stat block holds the numbers.
MonsterQuickBar* MonsterQuickBar::make(MonsterQuickBarOptions options, QWidget* parent) {
  const rules::MonsterData* monster = options.entry.parsedAs<rules::MonsterData>();
  if (monster == nullptr) return nullptr;
  const rules::QuickActions actions = rules::QuickActions::ofStatBlock(*monster);
  if (actions.groups.empty()) return nullptr;
  auto self = std::make_shared<QPointer<QWidget>>();
  MonsterBarActions rolls = options.actions;
  if (options.rolls && options.rolls->container) {
    const QuickBarRolls& to = *options.rolls;
    const QString tokenId = barText(options.token.id());
    // A token's own name goes before the stat block's, so a renamed monster rolls under the name
    // seen on the table.
    const QString name = barText(options.token.name().empty() ? options.entry.name() : options.token.name());
    // Made at each press, for its view and the settings of that moment.
    const auto now = [to, self, key = options.rollsKey.value_or(tokenId), name, effects = options.effects] {
      return MonsterRolls(rollsContext(to, self), *to.container, to.campaignId, key, name, effects, to.describeError);
    };
    rolls.attack = [now](const rules::StatBlockEntry& entry) { platform::detach(now().attack(entry), "Rolling an attack", {}); };
    rolls.damage = [now](const rules::StatBlockEntry& entry, int index, bool critical) {
      platform::detach(now().damage(entry, static_cast<std::size_t>(index), critical), "Rolling damage", {});
    };
  }
  std::vector<std::pair<rules::QuickGroup, std::vector<QuickItem>>> items;
  for (const rules::QuickGroup& group : actions.groups) {
    std::vector<QuickItem> listed;
    for (const rules::QuickSection& section : group.sections) {
      for (const rules::QuickAction& action : section.actions) {
        const auto* quick = action.as<rules::QuickMonsterAction>();
        // Only stat block actions have an entry to show, so any other kind is passed over.
        if (quick == nullptr) continue;
        const rules::StatBlockEntry& entry = quick->entry;
        QString kind = barText(std::string(rules::sectionWords(quick->section).noun));
        // The check guards the access to the first character, which an empty text does not have.
        if (!kind.isEmpty()) kind[0] = kind[0].toUpper();
        const QString name = barText(entry.name());
        QuickItem item{.id = barText(action.id()),
                       .label = name,
                       .description = SheetDescription::text(name, kind, barText(entry.description()))};
        // An entry without an attack has nothing to roll, so it opens its description as a card
        // and stays without damage buttons.
        if (!entry.attack()) {
          item.hint = QStringLiteral("Read ") + name;
          item.opensCard = true;
        } else {
          item.detail = barText(rules::signedText(entry.attack()->bonus()));
          item.hint = QStringLiteral("Roll a ") + name + QStringLiteral(" attack");
          item.closesOnUse = true;
          if (rolls.attack) item.onUse = [roll = rolls.attack, entry] { roll(entry); };
          const std::vector<protocol::DamageOption> damage = readableMonsterDamage(*entry.attack());
          // The index refers to the list of readable damage options, the same order in which the
          // buttons stand. As with a character's attacks, names appear from two options on.
          for (std::size_t i = 0; i < damage.size(); ++i) {
            QuickDamage option;
            if (damage.size() >= 2 && damage[i].name()) option.label = barText(*damage[i].name());
            if (rolls.damage) {
              option.roll = [roll = rolls.damage, entry, index = static_cast<int>(i)](bool critical) {
                roll(entry, index, critical);
              };
            }
            item.damages.push_back(std::move(option));
          }
        }
        listed.push_back(std::move(item));
      }
    }
    // The sections of a group are merged into one list here; their kind survives in each item's
    // description.
    items.emplace_back(group, std::move(listed));
  }
  return new MonsterQuickBar(std::move(options), std::move(items), std::move(self), parent);
}

MonsterQuickBar::MonsterQuickBar(MonsterQuickBarOptions options,
                                 std::vector<std::pair<rules::QuickGroup, std::vector<QuickItem>>> items,
                                 std::shared_ptr<QPointer<QWidget>> self, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _items(std::move(items)) {
  setObjectName(QStringLiteral("quick-bar-") + barText(_options.token.id()));
  *self = this;
  // Sharing needs a container to reach the chat; without one no share scope is provided. No sheet
  // goes along, since a monster has none, and the name follows the same choice as for the rolls.
  if (_options.rolls && _options.rolls->container) {
    const QString name = barText(_options.token.name().empty() ? _options.entry.name() : _options.token.name());
    SheetShareScope::provide(
        *this, SheetShare{.share = [to = *_options.rolls, self, name](const SheetDescription& description) {
          platform::detach(characters::shareDescription(rollsContext(to, self), *to.container, to.campaignId, description,
                                                        name, std::nullopt),
                           "Sharing in the chat", {});
        }});
  }
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _groups = groupsNow();
  _bar = new QuickBar(_groups, {}, false, nullptr, this);
  layout->addWidget(_bar);
  if (_options.turnToken) {
    // Works like the character bar's subscription, but follows the token whose turn it is, so two
    // tokens of the same monster are highlighted separately.
    _turn = _options.turnToken->listen([this](const std::optional<std::string>&) {
      _groups = groupsNow();
      _bar->setGroups(_groups);
    });
  }
}

// The callback holds a bare this pointer, so it is cancelled before the members go.
MonsterQuickBar::~MonsterQuickBar() { _turn.cancel(); }

std::vector<QuickItemGroup> MonsterQuickBar::groupsNow() const {
  const bool turn = _options.turnToken && _options.turnToken->value() == _options.token.id();
  std::vector<QuickItemGroup> groups;
  for (const auto& [group, items] : _items) {
    // Makes a group without sections from the flat list. The flag is set for primary groups while
    // this token has the turn.
    groups.push_back(QuickItemGroup::flat(barText(group.title), items, group.primary && turn));
  }
  return groups;
}

}  // namespace app
