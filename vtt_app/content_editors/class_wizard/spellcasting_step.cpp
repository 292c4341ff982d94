/*
 * Builds the page that edits a class's or subclass's spellcasting directly in the JSON that
 * _options.data points to. Widgets hold no state of their own that counts: building reads the
 * JSON, and a control's callback writes to it and ends in changed(), which tells the owner.
 * Nothing here redraws after an edit, so the owner has to call refresh() for the page to follow
 * the data. refresh() compares a text of the data's shape with the last one built, then either
 * rebuilds the page or just refills the level strips. Turning spellcasting on or off is left to
 * the owner through onCasting.
 */
#include "vtt_app/content_editors/class_wizard/spellcasting_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/spell_lists.h"

namespace app::content_editors {

using base::Json;
using rules::Ability;
using rules::CasterProgression;

namespace {

// Both pointers refer to string literals, which lets the tables below be constexpr; the text
// becomes a QString through fromUtf8 where a card is made.
struct CastingChoice {
  const char* title;
  const char* subtitle;
};

// These three get a card each. The other three abilities are offered in the select in casting(),
// so an ability moved into this table must also leave that list.
constexpr std::array<std::pair<Ability, CastingChoice>, 3> kCardAbilities{{
    {Ability::intelligence, {"Intelligence", "Studied, like a Wizard"}},
    {Ability::wisdom, {"Wisdom", "Attuned, like a Cleric"}},
    {Ability::charisma, {"Charisma", "Innate or pledged, like a Sorcerer"}},
}};

// Rows are found by the enum's numeric value, so their order must match CasterProgression. Adding
// or reordering an enumerator means changing this table too.
constexpr std::array<CastingChoice, 4> kProgressionChoices{{
    {"Full caster", "Like a Wizard: spells from level 1, up to 9th level."},
    {"Half caster", "Like a Paladin: up to 5th level."},
    {"Third caster", "A third of its level: up to 4th level."},
    {"Pact Magic", "Like a Warlock: a few slots, all of one level, back on a short rest."},
}};

// There is no range check: the enum's value must be a valid row index, 0 to 3.
const CastingChoice& progressionChoice(CasterProgression progression) {
  return kProgressionChoices[static_cast<std::size_t>(progression)];
}

// A string_view need not end in a zero byte, so the length is passed along rather than searched
// for.
QString castingText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Works for 1 to 20, which covers spell levels up to 9th. From 21 on the "th" default would no
// longer hold.
QString ordinalText(int n) {
  switch (n) {
    case 1:
      return QStringLiteral("1st");
    case 2:
      return QStringLiteral("2nd");
    case 3:
      return QStringLiteral("3rd");
    default:
      return QString::number(n) + QStringLiteral("th");
  }
}

QStringList stripTexts(const LevelTexts& values) {
  QStringList texts;
  for (const std::string& value : values) texts << QString::fromStdString(value);
  return texts;
}

// The stored ability, when it is one of the six codes.
std::optional<Ability> storedAbility(const Json& block) {
  const auto found = block.find("ability");
  if (found == block.end() || !found->is_string()) return std::nullopt;
  return rules::tryParseAbility(found->get<std::string>());
}

std::vector<std::string> storedLists(const Json& block) { return strings(block, "spellLists"); }

// Compared as JSON values, so a missing key, read as null, counts as off, and so does anything
// else that isn't a JSON true.
bool allListsOn(const Json& block) { return block.value("allSpellLists", Json()) == Json(true); }

// Cantrips and prepared spells as JSON text, a missing cantrips list as null.
std::string countsText(const SpellCounts& counts) {
  // Slots and slot level are left out, so setProgression() judges whether counts were edited by
  // cantrips and prepared spells alone.
  Json pair = Json::array({counts.cantrips ? Json(*counts.cantrips) : Json(), Json(counts.prepared)});
  return pair.dump();
}

PickCard* castingCard(const QString& key, const QString& title, const QString& subtitle, bool selected, double width,
                      std::function<void()> onTap, QWidget* parent) {
  auto* card = new PickCard({.title = title, .subtitle = subtitle, .selected = selected, .onTap = std::move(onTap), .width = width},
                            parent);
  card->setObjectName(key);
  return card;
}

// Gives back two things: the row to place in a column, and through wrap the layout its cards are
// added to. casting() reuses one pointer for two rows, so a row's cards must be added before the
// next call overwrites it.
QWidget* cardRow(QWidget* parent, WrapLayout** wrap) {
  auto* row = new QWidget(parent);
  *wrap = new WrapLayout(8, 8, row);
  return row;
}

}  // namespace

// For each previewed class level, names the last key of its slot map, which is the highest spell
// level. A map with keys 1, 2 and 3 at level 5 gives "Level 5: 3rd"; an empty map gives "none".
QString slotsText(CasterProgression progression) {
  QStringList parts;
  for (const auto& [level, byLevel] : slotPreview(progression)) {
    parts << (byLevel.empty() ? QStringLiteral("Level %1: none").arg(level)
                            : QStringLiteral("Level %1: ").arg(level) + ordinalText(byLevel.rbegin()->first));
  }
  return parts.join(QStringLiteral(" · "));
}

SpellcastingStep::SpellcastingStep(SpellcastingStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // The entries are kept as plain pointers and used by later builds and callbacks, so the
  // library's entries must outlive the page.
  for (const rules::ContentEntry* entry : rules::castingClasses(_options.library)) {
    // The class being edited is no source for itself: it gets no list chip and no place in the
    // copy menu.
    if (_options.classKey && entry->key() == *_options.classKey) continue;
    _casters.push_back(entry);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Needs the layout made just above, because build() adds the page through layout().
  refresh();
}

// Tells three cases apart. No block or no progression key gives an empty result with unknown
// false; a readable value gives that progression; a key that is there but can't be read gives
// unknown true.
SpellcastingStep::Current SpellcastingStep::current() const {
  const Json* block = spellcasting(*_options.data);
  if (!block || !block->contains("progression")) return {};
  const std::optional<CasterProgression> stored = progressionOf(*_options.data);
  return {.progression = stored, .unknown = !stored};
}

// The fallback stands in for a missing progression and for an unreadable one alike. Code that must
// tell them apart also asks current().unknown.
CasterProgression SpellcastingStep::shownProgression() const {
  const CasterProgression fallback = _options.subclassLevel ? CasterProgression::third : CasterProgression::full;
  return current().progression.value_or(fallback);
}

// For a subclass the table goes through countsFrom() with the subclass level, the same level at
// which strip() starts, so values and level boxes line up.
SpellCounts SpellcastingStep::preset(CasterProgression progression) const {
  const SpellCounts counts = spellCountPreset(progression);
  return _options.subclassLevel ? countsFrom(counts, *_options.subclassLevel) : counts;
}

// Shows the preset while no counts are stored, without writing it. The preset reaches the data
// when something else stores it, such as the reset button.
SpellCounts SpellcastingStep::counts() const {
  return readSpellCounts(*_options.data).value_or(preset(shownProgression()));
}

// Decides when refresh() must rebuild. The block's dump covers ability, progression and lists; the
// suffix marks whether there are cantrips, since that adds or drops a whole strip. The numbers in
// the counts aren't added, so that typing in a strip need not cost a rebuild. Without a block the
// text is empty.
std::string SpellcastingStep::shape() const {
  const Json* block = spellcasting(*_options.data);
  if (!block) return {};
  return block->dump() + (counts().cantrips ? "+cantrips" : "");
}

void SpellcastingStep::changed() {
  // The local copy keeps the function alive even if the call replaces the options or destroys the
  // page. For the same reason callers here make changed() their last step and touch no member
  // after it.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

void SpellcastingStep::refresh() {
  const std::string now = shape();
  // The _body test matters on the first call: without spellcasting the shape is empty, just like a
  // fresh _shape, and the page would not be built. With an unchanged shape the widgets stay, so a
  // strip being typed in isn't replaced under the user.
  if (_body && now == _shape) {
    refreshStrips();
    return;
  }
  _shape = now;
  build();
}

void SpellcastingStep::build() {
  // A card's own tap may be what is running: the old page goes once it has returned.
  if (_body) {
    // deleteLater() waits for the event loop, and until then the old page is still in the layout.
    // Hiding it keeps it from showing beside the new one.
    _body->hide();
    _body->deleteLater();
  }
  // These pointers belong to the old page and would dangle once it is deleted. They must go before
  // casting() adds the new strips.
  _strips.clear();
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const bool subclass = _options.subclassLevel.has_value();
  const bool casts = spellcasting(*_options.data) != nullptr;
  WrapLayout* wrap = nullptr;
  QWidget* cards = cardRow(_body, &wrap);
  wrap->addWidget(castingCard(QStringLiteral("casting-none"), QStringLiteral("No spells"),
                              subclass ? QStringLiteral("Its features are what it adds to its class.")
                                       : QStringLiteral("It fights, sneaks or heals without spell slots."),
                              !casts, 300,
                              [this] {
                                // The block is looked up again at tap time, so tapping the card
                                // that already applies does nothing. Unlike the other controls,
                                // this one writes no data and doesn't call changed(): the owner
                                // does the switch. The copy of onCasting guards the call as in
                                // changed().
                                const auto onCasting = _options.onCasting;
                                if (spellcasting(*_options.data) && onCasting) onCasting(false);
                              },
                              cards));
  wrap->addWidget(castingCard(
      QStringLiteral("casting-yes"), subclass ? QStringLiteral("Adds spells") : QStringLiteral("Casts spells"),
      subclass ? QStringLiteral("Like an Eldritch Knight or Arcane Trickster: a few slots and spells from a class's list.")
               : QStringLiteral("It prepares spells from its lists and casts them with spell slots."),
      casts, 300,
      [this] {
        const auto onCasting = _options.onCasting;
        if (!spellcasting(*_options.data) && onCasting) onCasting(true);
      },
      cards));
  column->addWidget(cards);
  // casting() dereferences the block without a check, so it may run only when there is one.
  if (casts) column->addWidget(casting());
  column->addStretch();
  layout()->addWidget(_body);
}

// Needs a spellcasting block and a _body already made for this build. The values read up front
// serve to lay out the widgets; the callbacks read the data anew, because it may have changed by
// the time they run.
QWidget* SpellcastingStep::casting() {
  auto* part = new QWidget(_body);
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const Json& block = *spellcasting(*_options.data);
  const std::optional<Ability> ability = storedAbility(block);
  const Current now = current();
  const CasterProgression progression = shownProgression();
  const std::vector<std::string> lists = storedLists(block);
  const bool allLists = allListsOn(block);
  const SpellCounts shown = counts();

  column->addWidget(new characters::SectionHeading(QStringLiteral("Spellcasting ability"), nullptr, part));
  auto* abilityPart = new QWidget(part);
  auto* abilityColumn = new QVBoxLayout(abilityPart);
  abilityColumn->setContentsMargins(0, 0, 0, 0);
  abilityColumn->setSpacing(8);
  WrapLayout* wrap = nullptr;
  QWidget* abilities = cardRow(abilityPart, &wrap);
  for (const auto& [each, choice] : kCardAbilities) {
    const Ability picked = each;
    // An empty optional equals no ability, so a missing or unreadable one leaves all three cards
    // unselected.
    wrap->addWidget(castingCard(QStringLiteral("ability-") + castingText(rules::jsonText(picked)),
                                QString::fromUtf8(choice.title), QString::fromUtf8(choice.subtitle), ability == picked, 220,
                                [this, picked] { setAbility(picked); }, abilities));
  }
  abilityColumn->addWidget(abilities);
  // The dash is what the select shows when the ability is already on one of the cards.
  std::vector<BrindleMenuItem> others{{.value = QString(), .label = QStringLiteral("—")}};
  for (Ability other : {Ability::strength, Ability::dexterity, Ability::constitution}) {
    others.push_back({.value = castingText(rules::jsonText(other)), .label = castingText(rules::label(other))});
  }
  auto* another = new BrindleSelect(std::move(others), abilityPart);
  another->setObjectName(QStringLiteral("casting-other-ability"));
  another->setLook(BrindleSelectLook::filled);
  another->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Another ability")});
  another->setFixedWidth(220);
  // Three cases: with no readable ability the select gets no value, with Wisdom stored it shows
  // the dash because a card has it, and with Strength stored it shows Strength.
  const bool onCard = ability && std::any_of(kCardAbilities.begin(), kCardAbilities.end(),
                                             [&](const auto& card) { return card.first == *ability; });
  another->setValue(!ability ? QVariant() : onCard ? QVariant(QString()) : QVariant(castingText(rules::jsonText(*ability))));
  // Text that doesn't parse as an ability is dropped and leaves the data as it was.
  another->setOnChanged([this](const QVariant& value) {
    if (const auto picked = rules::tryParseAbility(value.toString().toStdString())) setAbility(*picked);
  });
  abilityColumn->addWidget(another);
  column->addWidget(abilityPart);

  column->addWidget(new characters::SectionHeading(QStringLiteral("Progression"), nullptr, part));
  QWidget* progressions = cardRow(part, &wrap);
  for (const auto& word : rules::kCasterProgressionWords) {
    const CasterProgression each = word.value;
    if (_options.subclassLevel && each == CasterProgression::full) continue;
    const CastingChoice& choice = progressionChoice(each);
    // With an unreadable progression no card is selected, although progression holds the fallback.
    // With a missing one the fallback's card is: Third caster for a subclass, Full caster for a
    // class.
    wrap->addWidget(castingCard(QStringLiteral("progression-") + castingText(word.name), QString::fromUtf8(choice.title),
                                QString::fromUtf8(choice.subtitle) + QLatin1Char('\n') + slotsText(each),
                                !now.unknown && each == progression, 260, [this, each] { setProgression(each); },
                                progressions));
  }
  column->addWidget(progressions);
  if (_options.subclassLevel) column->addWidget(spellNote(QStringLiteral("A subclass can't make its class a full caster."), part));

  column->addWidget(new characters::SectionHeading(QStringLiteral("Spell lists"), nullptr, part));
  auto* chips = new QWidget(part);
  auto* chipWrap = new WrapLayout(6, 4, chips);
  for (const rules::ContentEntry* caster : _casters) {
    const std::string key = caster->key();
    auto* chip = new BrindleChip(QString::fromStdString(caster->name()), chips);
    chip->setObjectName(QStringLiteral("list-") + QString::fromStdString(key));
    // While all lists are on, each class chip looks selected and is locked, but the stored list is
    // left alone. Turning "All lists" off brings the earlier choice back.
    chip->setSelected(allLists || std::find(lists.begin(), lists.end(), key) != lists.end());
    chip->setEnabledChip(!allLists);
    // Builds the list afresh in the order of _casters instead of appending. With casters A, B, C
    // and C, X stored, turning A on stores A, C, X.
    chip->setOnSelected([this, key](bool on) {
      const std::vector<std::string> stored = storedLists(*spellcasting(*_options.data));
      std::vector<std::string> next;
      for (const rules::ContentEntry* each : _casters) {
        const bool was = std::find(stored.begin(), stored.end(), each->key()) != stored.end();
        if (each->key() == key ? on : was) next.push_back(each->key());
      }
      // Names that match no caster in the library are carried over, so that toggling a chip
      // doesn't silently lose them.
      for (const std::string& name : stored) {
        const bool isCaster = std::any_of(_casters.begin(), _casters.end(), [&](const auto* each) { return each->key() == name; });
        if (!isCaster) next.push_back(name);
      }
      storeLists(next);
    });
    chipWrap->addWidget(chip);
  }
  // Stored names without a matching caster still get a chip, showing the raw name. It can be
  // removed but not toggled, and removal drops every copy of the name.
  for (const std::string& name : lists) {
    if (std::any_of(_casters.begin(), _casters.end(), [&](const auto* each) { return each->key() == name; })) continue;
    auto* chip = new BrindleChip(QString::fromStdString(name), chips);
    chip->setObjectName(QStringLiteral("list-") + QString::fromStdString(name));
    chip->setDeleteTooltip(QStringLiteral("Remove ") + QString::fromStdString(name));
    chip->setOnDeleted([this, name] {
      std::vector<std::string> next = storedLists(*spellcasting(*_options.data));
      std::erase(next, name);
      storeLists(next);
    });
    chipWrap->addWidget(chip);
  }
  auto* all = new BrindleChip(QStringLiteral("All lists"), chips);
  all->setObjectName(QStringLiteral("list-all"));
  all->setSelected(allLists);
  all->setOnSelected([this](bool on) {
    Json& stored = *spellcasting(*_options.data);
    if (on) {
      stored["allSpellLists"] = true;
    } else {
      // Off removes the key instead of storing false; allListsOn() reads both the same way.
      stored.erase("allSpellLists");
    }
    changed();
  });
  chipWrap->addWidget(all);
  column->addWidget(chips);
  QLabel* listNote = spellNote(allLists        ? QStringLiteral("It can learn any spell.")
                               : !lists.empty() ? QStringLiteral("Spells made for this class are always on its list too.")
                                                : QStringLiteral("Only spells made for this class, which name it in their class lists."),
                               part);
  listNote->setObjectName(QStringLiteral("list-note"));
  column->addWidget(listNote);

  auto* actions = new QWidget(part);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  // The name in the label is fixed when the page is built, while the press works out the
  // progression again. They agree after a refresh because a changed progression changes the shape
  // and so rebuilds the button.
  auto* reset = new BrindleButton(QStringLiteral("Reset to the ") + QString::fromUtf8(progressionChoice(progression).title).toLower() +
                                      QStringLiteral(" numbers"),
                                  BrindleButtonKind::text, actions);
  reset->setObjectName(QStringLiteral("spell-counts-reset"));
  reset->setOnPressed([this] {
    writeSpellCounts(*_options.data, preset(shownProgression()));
    changed();
  });
  actionRow->addWidget(reset);
  if (!_casters.empty()) {
    std::vector<BrindleMenuEntry> entries;
    for (const rules::ContentEntry* caster : _casters) {
      entries.push_back(BrindleMenuItem{.value = QString::fromStdString(caster->key()),
                                        .label = QString::fromStdString(caster->name())});
    }
    auto* copy = new BrindleMenuButton(QStringLiteral("Copy from…"), std::move(entries), actions);
    copy->setObjectName(QStringLiteral("spell-counts-copy"));
    copy->setTooltip(QStringLiteral("Copy another class's numbers"));
    copy->setOnSelected([this](const QVariant& value) { copyFrom(value.toString().toStdString()); });
    actionRow->addWidget(copy);
  }
  column->addWidget(new characters::SectionHeading(QStringLiteral("Spells by level"), actions, part));

  auto* cantrips = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Knows cantrips"),
                                        shown.cantrips.has_value(), {}, part);
  cantrips->setObjectName(QStringLiteral("knows-cantrips"));
  cantrips->setOnChanged([this](bool on) {
    if (on) {
      const CasterProgression progression = shownProgression();
      std::optional<LevelTexts> values = preset(progression).cantrips;
      // A progression's preset may have no cantrips. The full caster's column then fills in, still
      // fitted to the subclass level by preset().
      if (!values) values = preset(CasterProgression::full).cantrips;
      rules::setColumn(*_options.data, "Cantrips", *values);
    } else {
      rules::removeColumn(*_options.data, "Cantrips");
    }
    changed();
  });
  column->addWidget(cantrips);
  if (shown.cantrips) column->addWidget(strip(QStringLiteral("Cantrips"), QStringLiteral("Cantrips"), *shown.cantrips));
  column->addWidget(strip(QStringLiteral("Prepared spells"), QStringLiteral("Prepared Spells"), shown.prepared));
  if (progression == CasterProgression::pact && !now.unknown) {
    const SpellCounts pact = preset(CasterProgression::pact);
    // value_or() evaluates its argument even when a stored column exists, so the pact preset must
    // have both slots and slot level.
    column->addWidget(strip(QStringLiteral("Pact slots"), QStringLiteral("Spell Slots"), shown.spellSlots.value_or(*pact.spellSlots)));
    column->addWidget(strip(QStringLiteral("Slot level"), QStringLiteral("Slot Level"), shown.slotLevel.value_or(*pact.slotLevel), false));
  }
  return part;
}

// The column name does double duty: it is the table column that edits are written to and, after
// "strip-", the object name from which refreshStrips() finds the values. The label is just for
// show. For a subclass gained at level 3 the first box is level 3; for a class it is level 1.
LevelStrip* SpellcastingStep::strip(const QString& label, const QString& column, const LevelTexts& values, bool numbers) {
  auto* strip = new LevelStrip({.firstLevel = _options.subclassLevel.value_or(1),
                                .label = label,
                                .values = stripTexts(values),
                                .onChanged =
                                    [this, column](const QStringList& typed) {
                                      // An edit replaces the whole column with the texts as typed;
                                      // nothing is checked or turned into numbers here.
                                      LevelTexts texts;
                                      for (const QString& text : typed) texts.push_back(text.toStdString());
                                      rules::setColumn(*_options.data, column.toStdString(), texts);
                                      changed();
                                    },
                                .numbers = numbers},
                               _body);
  strip->setObjectName(QStringLiteral("strip-") + column);
  strip->setContentsMargins(0, 12, 0, 0);
  _strips.push_back(strip);
  return strip;
}

// Puts current values into the strips that already exist. It can't add or remove one, which is why
// refresh() takes this path only when the shape is the same.
void SpellcastingStep::refreshStrips() {
  const SpellCounts shown = counts();
  const SpellCounts pact = preset(CasterProgression::pact);
  for (LevelStrip* each : _strips) {
    // Skips the six characters of "strip-", so "strip-Slot Level" gives "Slot Level". The prefix
    // set in strip() and this number must change together.
    const QString name = each->objectName().mid(6);
    std::optional<LevelTexts> values;
    if (name == QLatin1String("Cantrips")) values = shown.cantrips;
    if (name == QLatin1String("Prepared Spells")) values = shown.prepared;
    if (name == QLatin1String("Spell Slots")) values = shown.spellSlots.value_or(*pact.spellSlots);
    if (name == QLatin1String("Slot Level")) values = shown.slotLevel.value_or(*pact.slotLevel);
    // A strip with nothing to show, such as Cantrips when the counts have none, keeps what it has.
    if (!values) continue;
    // Starting from the strip's own options keeps its label, first level and callback; just the
    // values are swapped.
    LevelStripOptions next = each->options();
    next.values = stripTexts(*values);
    each->setOptions(std::move(next));
  }
}

// Needs a spellcasting block. An empty list removes the key, so no empty array is stored.
void SpellcastingStep::storeLists(const std::vector<std::string>& lists) {
  Json& block = *spellcasting(*_options.data);
  if (lists.empty()) {
    block.erase("spellLists");
  } else {
    block["spellLists"] = lists;
  }
  changed();
}

void SpellcastingStep::setAbility(Ability ability) {
  Json* block = spellcasting(*_options.data);
  if (!block) return;
  (*block)["ability"] = std::string(rules::jsonText(ability));
  changed();
}

// Switches the progression and decides what becomes of the counts: ones still equal to the old
// preset give way to the new preset, edited ones stay.
void SpellcastingStep::setProgression(CasterProgression next) {
  Json& data = *_options.data;
  Json* block = spellcasting(data);
  if (!block) return;
  // Both must be read before the new progression is written below, or the old preset could no
  // longer be worked out.
  const Current now = current();
  const CasterProgression was = shownProgression();
  // With an unreadable progression every card counts as a change, even the one that equals the
  // fallback.
  if (!now.unknown && next == was) return;
  // Going from half to third with the half preset stored, the texts match and the third preset
  // replaces it. With a single prepared number changed they differ, and the stored counts are
  // kept. With nothing stored, the new preset is written.
  const std::optional<SpellCounts> stored = readSpellCounts(data);
  // Counts stored beside a progression the page can't read are the user's.
  const bool untouched = !stored || (!now.unknown && countsText(*stored) == countsText(preset(was)));
  (*block)["progression"] = std::string(rules::jsonText(next));
  const SpellCounts fresh = preset(next);
  SpellCounts counts = fresh;
  if (!untouched) {
    counts = *stored;
    // Edited counts gain just the slot columns they lack, which Pact Magic needs for its strips.
    // Missing cantrips aren't filled in, so cantrips the user switched off stay off.
    if (!counts.spellSlots) counts.spellSlots = fresh.spellSlots;
    if (!counts.slotLevel) counts.slotLevel = fresh.slotLevel;
  }
  writeSpellCounts(data, counts);
  changed();
}

// Takes over another class's counts while ability, progression and lists stay as they are. A key
// not among _casters, an entry that gives no class data, or a class without counts ends it with
// the data untouched and no call to changed().
void SpellcastingStep::copyFrom(const std::string& classKey) {
  const auto found = std::find_if(_casters.begin(), _casters.end(), [&](const auto* each) { return each->key() == classKey; });
  if (found == _casters.end()) return;
  const auto* classData = (*found)->parsedAs<rules::ClassData>();
  const std::optional<SpellCounts> theirs = classData ? spellCountsOf(*classData) : std::nullopt;
  if (!theirs) return;
  // A class's table is fitted to the subclass level here just as preset() does, so that it lines
  // up with the strips.
  writeSpellCounts(*_options.data, _options.subclassLevel ? countsFrom(*theirs, *_options.subclassLevel) : *theirs);
  changed();
}

}  // namespace app::content_editors
