/*
 * Holds a character build as one immutable block of data, read from and written to JSON. The
 * reader fills a plain Fields value, the constructor moves it into a const Data block, and the
 * accessors hand out references into that block. An edit through copyWith makes a new block and
 * leaves the old one as it was. A new field has to be carried through Data, the constructor, the
 * reader, the writer, an accessor and copyWith, or it is lost on one of these paths.
 */
#include "vtt_rules/sheet/character_build.h"

#include "base/json_list.h"
#include "base/json_read.h"
#include "base/shared.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/content_read.h"
#include "vtt_rules/sheet/overrides.h"

namespace rules {

using base::Json;
using base::Shared;

// The fields with every list in shared storage, so that an edit copies only the lists it changes.
struct CharacterBuild::Data {
  std::optional<std::string> speciesId;
  std::optional<Size> size;
  std::optional<std::string> backgroundId;
  AbilityMethod abilityMethod = AbilityMethod::manual;
  // May lack an ability when the build was made from Fields directly; the writer then puts 10 for
  // it.
  Shared<std::map<Ability, int>> scores;
  Shared<std::vector<ClassLevel>> classes;
  HitPointMethod hitPoints = HitPointMethod::fixed;
  Shared<BuildChoices> choices;
  Shared<std::vector<CarriedItem>> items;
  std::optional<Armor> armor;
  bool shield = false;
  Shared<std::vector<KnownSpell>> spells;
  // Stored under the key "resources", not under the field's name.
  Shared<std::vector<CustomResource>> customResources;
  Shared<AdjustmentMap> adjustments;
  Shared<std::vector<CustomAttack>> customAttacks;
  Shared<std::vector<CustomFeature>> customFeatures;
  std::string notes;
  CharacterAbout about;
  Shared<std::vector<std::string>> languages;
  int gold = 0;
  Shared<std::vector<GrantedFeat>> grantedFeats;
  std::optional<TableRules> tableRules;
  Shared<std::vector<Companion>> companions;
  Shared<std::vector<std::string>> knownForms;
  std::optional<AbilityRolls> abilityRolls;
  Shared<std::vector<AbilityRolls>> pastAbilityRolls;
};

namespace {

// A copy-with argument for a list: left out keeps the shared list, given replaces it.
template <class T>
void replaceShared(Shared<T>& field, std::optional<T>& change) {
  if (change) field = Shared<T>(std::move(*change));
}

// The same rule for values kept outside shared storage. An empty change means no change, so fields
// that are optional themselves go through applyTo in copyWith instead.
template <class T>
void replaceValue(T& field, std::optional<T>& change) {
  if (change) field = std::move(*change);
}

// "abilityScores": each of the six abilities from "scores", 10 where it holds no number.
void readBuildScores(const Json& object, CharacterBuild::Fields& fields) {
  const Json* abilityScores = base::readOptionalObject(object, "abilityScores");
  const Json* scores = abilityScores ? base::readOptionalObject(*abilityScores, "scores") : nullptr;
  // The method is read even when "scores" is missing; without a "method" text it is manual.
  if (abilityScores) fields.abilityMethod = abilityMethodFromJson(readText(*abilityScores, "method", "MANUAL"));
  // Loops over the known abilities rather than the stored keys, so the map always ends up with
  // every ability, and unknown keys in "scores" are ignored. A score that is missing, null or a
  // text stays at 10.
  for (const auto& word : kAbilityWords) {
    int score = 10;
    if (scores) {
      const auto it = scores->find(word.json);
      if (it != scores->end() && it->is_number()) score = base::asTruncatedInt(*it, word.json);
    }
    fields.scores[word.value] = score;
  }
}

// Without a "choices" object the result is empty. Each value goes through requireArray and each
// pick through asString, unlike the lenient score reading above.
BuildChoices readBuildChoices(const Json& object) {
  std::vector<BuildChoices::Entry> entries;
  if (const Json* choices = base::readOptionalObject(object, "choices")) {
    entries.reserve(choices->size());
    for (const auto& [key, value] : choices->items()) {
      // The label given to the readers includes the key, as in "choices".skills, so a bad entry
      // can be told from the others.
      const std::string what = "\"choices\"." + key;
      std::vector<std::string> picks;
      for (const Json& pick : base::requireArray(value, what)) picks.push_back(base::asString(pick, what));
      entries.emplace_back(key, std::move(picks));
    }
  }
  return BuildChoices(std::move(entries));
}

// "adjustments" as stored, then the vitals of old "overrides" where no adjustment is stored yet.
AdjustmentMap readBuildAdjustments(const Json& object) {
  AdjustmentMap adjustments;
  if (const Json* stored = base::readOptionalObject(object, "adjustments")) {
    for (const auto& [key, value] : stored->items()) adjustments.set(key, Adjustment::fromJson(value));
  }
  // The old vitals must come after the stored adjustments, because the check below looks at what
  // is already there. With a stored armor class adjustment and old overrides of armor class 18 and
  // maximum hit points 40, the stored armor class stays and only the 40 is taken over. The writer
  // has no "overrides" key, so once saved the value lives on as an adjustment.
  const Overrides overrides = readOptionalRecord(object, "overrides", Overrides::fromJson).value_or(Overrides());
  const std::pair<Vital, std::optional<int>> vitals[] = {
      {Vital::maxHp, overrides.maxHp()},
      {Vital::armorClass, overrides.armorClass()},
      {Vital::speed, overrides.speed()},
  };
  for (const auto& [vital, value] : vitals) {
    if (!value) continue;
    // The key has to be spelled as it is in the stored adjustments; otherwise the check would miss
    // an existing one and a second entry would be added for the same vital.
    const std::string key = AdjustmentTarget::ofVital(vital).key();
    if (!adjustments.contains(key)) adjustments.set(key, Adjustment({.set = *value, .byName = "Before M8.36"}));
  }
  return adjustments;
}

// An object-valued key whose other values read as none.
template <class Read>
auto readObjectOrNone(const Json& object, std::string_view key, Read read)
    -> std::optional<decltype(read(std::declval<const Json&>()))> {
  const auto it = object.find(key);
  // A null, a text, a number or a list is treated like a missing key. An object is passed on, and
  // its reader decides about the contents.
  if (it == object.end() || !it->is_object()) return std::nullopt;
  return read(*it);
}

}  // namespace

// Goes through the other constructor so that an empty build has a data block too; the accessors
// follow the pointer without a check.
CharacterBuild::CharacterBuild() : CharacterBuild(Fields{}) {}

// Takes the fields by value and moves each text and list on, so a caller that moves its Fields in
// avoids copying them.
CharacterBuild::CharacterBuild(Fields f) {
  // The initializers have to follow the order in which Data declares its members, as C++ requires,
  // so a new member goes in the same place in both lists.
  _data = std::make_shared<const Data>(Data{
      .speciesId = std::move(f.speciesId),
      .size = f.size,
      .backgroundId = std::move(f.backgroundId),
      .abilityMethod = f.abilityMethod,
      .scores = Shared(std::move(f.scores)),
      .classes = Shared(std::move(f.classes)),
      .hitPoints = f.hitPoints,
      .choices = Shared(std::move(f.choices)),
      .items = Shared(std::move(f.items)),
      .armor = std::move(f.armor),
      .shield = f.shield,
      .spells = Shared(std::move(f.spells)),
      .customResources = Shared(std::move(f.customResources)),
      .adjustments = Shared(std::move(f.adjustments)),
      .customAttacks = Shared(std::move(f.customAttacks)),
      .customFeatures = Shared(std::move(f.customFeatures)),
      .notes = std::move(f.notes),
      .about = std::move(f.about),
      .languages = Shared(std::move(f.languages)),
      .gold = f.gold,
      .grantedFeats = Shared(std::move(f.grantedFeats)),
      .tableRules = std::move(f.tableRules),
      .companions = Shared(std::move(f.companions)),
      .knownForms = Shared(std::move(f.knownForms)),
      .abilityRolls = std::move(f.abilityRolls),
      .pastAbilityRolls = Shared(std::move(f.pastAbilityRolls)),
  });
}

CharacterBuild CharacterBuild::fromJson(const Json& object) {
  base::requireObject(object, "A character build");
  Fields f;
  readBuildScores(object, f);
  f.speciesId = base::readOptionalString(object, "speciesId");
  // A size that is not a text is skipped, leaving the build without a chosen size.
  if (const auto size = object.find("size"); size != object.end() && size->is_string()) {
    f.size = sizeFromJson(size->get_ref<const std::string&>());
  }
  f.backgroundId = base::readOptionalString(object, "backgroundId");
  f.classes = readObjectList(object, "classes", ClassLevel::fromJson);
  f.hitPoints = hitPointMethodFromJson(readText(object, "hitPoints", "FIXED"));
  f.choices = readBuildChoices(object);
  f.items = readObjectList(object, "items", CarriedItem::fromJson);
  f.armor = readObjectOrNone(object, "armor", Armor::fromJson);
  f.shield = readFlag(object, "shield");
  f.spells = readObjectList(object, "spells", KnownSpell::fromJson);
  f.customResources = readObjectList(object, "resources", CustomResource::fromJson);
  f.adjustments = readBuildAdjustments(object);
  f.customAttacks = readObjectList(object, "customAttacks", CustomAttack::fromJson);
  f.customFeatures = readObjectList(object, "customFeatures", CustomFeature::fromJson);
  f.notes = readText(object, "notes");
  f.about = readOptionalRecord(object, "about", CharacterAbout::fromJson).value_or(CharacterAbout());
  f.languages = base::readStrings(object, "languages");
  f.gold = readTruncatedInt(object, "gold");
  // Counts how many grants of each feat have been read so far.
  std::map<std::string, int, std::less<>> grantsOfFeat;
  f.grantedFeats = readObjectList(object, "grantedFeats", [&grantsOfFeat](const Json& element) {
    // The count is passed on before it is raised, so the grants of one feat are numbered from 0 in
    // list order. For the feats alert, tough, alert the numbers are 0, 0 and 1. Reordering the
    // list can therefore change the number a grant is read with.
    return GrantedFeat::fromJson(element, grantsOfFeat[base::readString(element, "featId")]++);
  });
  f.tableRules = readObjectOrNone(object, "tableRules", TableRules::fromJson);
  f.abilityRolls = readObjectOrNone(object, "abilityRolls", AbilityRolls::fromJson);
  f.pastAbilityRolls = readObjectList(object, "pastAbilityRolls", AbilityRolls::fromJson);
  f.companions = readObjectList(object, "companions", Companion::fromJson);
  f.knownForms = base::readStrings(object, "knownForms");
  return CharacterBuild(std::move(f));
}

// Most lists are written even when empty, as are the notes and the shield flag. Unset optionals,
// an empty about, no languages, gold of 0 and no past ability rolls are left out, and the reader
// gives the same values back for the missing keys.
Json CharacterBuild::toJson() const {
  const Data& d = *_data;
  Json json = Json::object();
  if (d.speciesId) json["speciesId"] = *d.speciesId;
  if (d.size) json["size"] = std::string(jsonText(*d.size));
  if (d.backgroundId) json["backgroundId"] = *d.backgroundId;
  Json scores = Json::object();
  for (const auto& word : kAbilityWords) {
    // Looked up with find because the map is const and may lack an ability. The 10 must match the
    // reader's default, or a build would change by being saved and loaded.
    const auto it = d.scores->find(word.value);
    scores[std::string(word.json)] = it == d.scores->end() ? 10 : it->second;
  }
  json["abilityScores"] = {{"method", std::string(jsonText(d.abilityMethod))}, {"scores", std::move(scores)}};
  json["classes"] = base::toJsonList(*d.classes);
  json["hitPoints"] = std::string(jsonText(d.hitPoints));
  Json choices = Json::object();
  for (const auto& [key, picks] : *d.choices) choices[key] = picks;
  json["choices"] = std::move(choices);
  json["items"] = base::toJsonList(*d.items);
  if (d.armor) json["armor"] = d.armor->toJson();
  json["shield"] = d.shield;
  json["spells"] = base::toJsonList(*d.spells);
  json["resources"] = base::toJsonList(*d.customResources);
  Json adjustments = Json::object();
  for (const auto& [key, adjustment] : *d.adjustments) adjustments[key] = adjustment.toJson();
  json["adjustments"] = std::move(adjustments);
  json["customAttacks"] = base::toJsonList(*d.customAttacks);
  json["customFeatures"] = base::toJsonList(*d.customFeatures);
  json["notes"] = d.notes;
  if (!d.about.isEmpty()) json["about"] = d.about.toJson();
  if (!d.languages->empty()) json["languages"] = *d.languages;
  if (d.gold != 0) json["gold"] = d.gold;
  json["grantedFeats"] = base::toJsonList(*d.grantedFeats);
  if (d.tableRules) json["tableRules"] = d.tableRules->toJson();
  if (d.abilityRolls) json["abilityRolls"] = d.abilityRolls->toJson();
  if (!d.pastAbilityRolls->empty()) json["pastAbilityRolls"] = base::toJsonList(*d.pastAbilityRolls);
  json["companions"] = base::toJsonList(*d.companions);
  json["knownForms"] = *d.knownForms;
  return json;
}

// The accessors below return references into the data block, not copies. Such a reference is good
// only while a build still holds that block, so don't keep one taken from a temporary build.
const std::optional<std::string>& CharacterBuild::speciesId() const { return _data->speciesId; }
const std::optional<Size>& CharacterBuild::size() const { return _data->size; }
const std::optional<std::string>& CharacterBuild::backgroundId() const { return _data->backgroundId; }
AbilityMethod CharacterBuild::abilityMethod() const { return _data->abilityMethod; }
// The double step, through the block and then the shared handle, reaches the list itself; callers
// never see the sharing.
const std::map<Ability, int>& CharacterBuild::scores() const { return *_data->scores; }
const std::vector<ClassLevel>& CharacterBuild::classes() const { return *_data->classes; }
HitPointMethod CharacterBuild::hitPoints() const { return _data->hitPoints; }
const BuildChoices& CharacterBuild::choices() const { return *_data->choices; }
const std::vector<CarriedItem>& CharacterBuild::items() const { return *_data->items; }
const std::optional<Armor>& CharacterBuild::armor() const { return _data->armor; }
bool CharacterBuild::shield() const { return _data->shield; }
const std::vector<KnownSpell>& CharacterBuild::spells() const { return *_data->spells; }
const std::vector<CustomResource>& CharacterBuild::customResources() const { return *_data->customResources; }
const AdjustmentMap& CharacterBuild::adjustments() const { return *_data->adjustments; }
const std::vector<CustomAttack>& CharacterBuild::customAttacks() const { return *_data->customAttacks; }
const std::vector<CustomFeature>& CharacterBuild::customFeatures() const { return *_data->customFeatures; }
const std::string& CharacterBuild::notes() const { return _data->notes; }
const CharacterAbout& CharacterBuild::about() const { return _data->about; }
const std::vector<std::string>& CharacterBuild::languages() const { return *_data->languages; }
int CharacterBuild::gold() const { return _data->gold; }
const std::vector<GrantedFeat>& CharacterBuild::grantedFeats() const { return *_data->grantedFeats; }
const std::optional<TableRules>& CharacterBuild::tableRules() const { return _data->tableRules; }
const std::vector<Companion>& CharacterBuild::companions() const { return *_data->companions; }
const std::vector<std::string>& CharacterBuild::knownForms() const { return *_data->knownForms; }
const std::optional<AbilityRolls>& CharacterBuild::abilityRolls() const { return _data->abilityRolls; }
const std::vector<AbilityRolls>& CharacterBuild::pastAbilityRolls() const { return *_data->pastAbilityRolls; }

// Copying the block copies only the handles of the shared lists, while notes, about and the other
// plain members are copied in full. Changing just the gold thus gives a new block whose lists are
// still the old ones. The changes come by value because the helpers move out of them.
CharacterBuild CharacterBuild::copyWith(Changes c) const {
  Data d = *_data;
  // Fields that may be none take their new value from applyTo, which is given the current one; the
  // result has to be assigned back.
  d.speciesId = c.speciesId.applyTo(d.speciesId);
  d.size = c.size.applyTo(d.size);
  d.backgroundId = c.backgroundId.applyTo(d.backgroundId);
  replaceValue(d.abilityMethod, c.abilityMethod);
  // A given map or list replaces the old one as a whole. To change a single score, pass a full map
  // with the other scores in it.
  replaceShared(d.scores, c.scores);
  replaceShared(d.classes, c.classes);
  replaceValue(d.hitPoints, c.hitPoints);
  replaceShared(d.choices, c.choices);
  replaceShared(d.items, c.items);
  d.armor = c.armor.applyTo(d.armor);
  replaceValue(d.shield, c.shield);
  replaceShared(d.spells, c.spells);
  replaceShared(d.customResources, c.customResources);
  replaceShared(d.adjustments, c.adjustments);
  replaceShared(d.customAttacks, c.customAttacks);
  replaceShared(d.customFeatures, c.customFeatures);
  replaceValue(d.notes, c.notes);
  replaceValue(d.about, c.about);
  replaceShared(d.languages, c.languages);
  replaceValue(d.gold, c.gold);
  replaceShared(d.grantedFeats, c.grantedFeats);
  d.tableRules = c.tableRules.applyTo(d.tableRules);
  replaceShared(d.companions, c.companions);
  replaceShared(d.knownForms, c.knownForms);
  d.abilityRolls = c.abilityRolls.applyTo(d.abilityRolls);
  replaceShared(d.pastAbilityRolls, c.pastAbilityRolls);
  // Wraps the finished block directly. Going through Fields would mean unpacking each shared list
  // and storing it anew, which would undo the sharing.
  return CharacterBuild(std::make_shared<const Data>(std::move(d)));
}

}  // namespace rules
