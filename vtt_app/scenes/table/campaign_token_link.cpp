/*
 * Turns the ids on tokens into what the table shows, by joining the characters, members and
 * library that were fed last. A character's numbers go through the id index and then
 * derivedSheet(), which keeps one sheet per character and works it out again when its inputs
 * differ; light source offers are cached on top of that sheet. Monster and companion numbers are
 * read from the library's stat blocks instead. Feeds store first and notify last, so a listener
 * that asks back at once gets the new data. Actions change no record here: they go out through the
 * option callbacks, and their effect shows once the records are fed again.
 */
#include "vtt_app/scenes/table/campaign_token_link.h"

#include <QString>
#include <algorithm>
#include <exception>

#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"

namespace app {

// The order of the tests decides the wording: level 0 wins over everything, and a free cast drops
// its level, so a free 2nd-level cast reads "Without a slot". The pact flag matters only for what
// is left.
std::string castSource(const rules::CastSlot& slot) {
  if (slot.level == 0) return "Cantrip";
  if (slot.free) return "Without a slot";
  return rules::ordinal(slot.level) + (slot.pact ? "-level pact slot" : "-level slot");
}

namespace {

// The width in cells for a token whose size is not known, shared by tokenCells() and
// companionCells().
constexpr double linkMediumCells = 1;

// Gives monster speeds the same map type as a character's sheet. If a movement kind is listed
// twice, emplace keeps the first figure.
std::map<rules::Movement, int> linkSpeedMap(const rules::KeyedNumbers<rules::Movement>& speeds) {
  std::map<rules::Movement, int> map;
  for (const auto& [kind, feet] : speeds) map.emplace(kind, feet);
  return map;
}

}  // namespace

CampaignTokenLink::CampaignTokenLink(CampaignTokenLinkOptions options) : _options(std::move(options)) {}

// Runs whether or not dispose() came first, so the icons may be released twice for one link.
CampaignTokenLink::~CampaignTokenLink() { ConditionBadges::releaseIcons(this); }

// The installed functions hold `this` and look the answer up at each call, so later feeds show
// without installing again.
void CampaignTokenLink::installTokenLookups(TokenHealth& health, TokenImages& images) {
  health.characterHp = [this](const std::string& id) { return tokenHp(id); };
  health.companionHp = [this](const std::string& id, const std::string& companionId) {
    return companionTokenHp(id, companionId);
  };
  images.characterImage = [this](const std::string& id) { return tokenImageOf(id); };
}

platform::Subscription CampaignTokenLink::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

// Replaces the whole list, so pointers handed out by character() before this call are dead. The
// sheet cache is left alone: each entry is tested against the new build, states and form at its
// next use, and an unchanged character is not derived again.
void CampaignTokenLink::showCharacters(std::vector<Character> characters) {
  _characters = std::move(characters);
  _index.clear();
  // emplace ignores an id it already holds, so for the ids a, b, a the index keeps a at 0 and b at
  // 1, and look-ups find the first of the two.
  for (std::size_t i = 0; i < _characters.size(); ++i) _index.emplace(_characters[i].id, i);
  // Set for an empty list too, which tells a campaign without characters from one whose characters
  // have not arrived.
  _loaded = true;
  changed();
}

void CampaignTokenLink::showMembers(std::vector<CampaignMember> members) {
  _members = std::move(members);
  changed();
}

void CampaignTokenLink::useLibrary(std::optional<rules::ContentLibrary> library) {
  _library = std::move(library);
  // None of the caches records which library it was made from, so an old sheet would still pass
  // the test in derivedSheet(). They must be emptied before anything below reads them.
  _sheets.clear();
  _lights.clear();
  _conditions.reset();
  // Needs the new library stored and _conditions reset, because conditionLibrary() builds the
  // catalogue again here. With no library it registers an empty set.
  ConditionBadges::useIcons(this, conditionLibrary());
  changed();
}

void CampaignTokenLink::showWaiting(std::set<std::string> waiting) {
  if (waiting == _waiting) return;
  _waiting = std::move(waiting);
  changed();
}

// The flag only silences changed(): later feeds are still stored and look-ups still answer.
void CampaignTokenLink::dispose() {
  ConditionBadges::releaseIcons(this);
  _disposed = true;
}

// The pointer leads into _characters and holds until the next showCharacters(). Drafts are found
// here, though all() and characters() leave them out.
const Character* CampaignTokenLink::character(const std::string& id) const {
  const auto found = _index.find(id);
  return found == _index.end() ? nullptr : &_characters[found->second];
}

std::vector<Character> CampaignTokenLink::all() const {
  std::vector<Character> shown;
  for (const Character& each : _characters) {
    if (!each.draft) shown.push_back(each);
  }
  return shown;
}

std::map<std::string, std::string> CampaignTokenLink::characters() const {
  std::map<std::string, std::string> names;
  for (const Character& each : _characters) {
    if (!each.draft) names.emplace(each.id, each.name);
  }
  return names;
}

// Members in any other role, such as the one running the game, are left out.
std::map<std::string, std::string> CampaignTokenLink::members() const {
  std::map<std::string, std::string> names;
  for (const CampaignMember& member : _members) {
    if (member.role() == CampaignRole::player) names.emplace(member.userId().toStdString(), member.displayName().toStdString());
  }
  return names;
}

std::optional<std::string> CampaignTokenLink::ownerOf(const std::string& id) const {
  const Character* found = character(id);
  if (found == nullptr) return std::nullopt;
  return found->ownerId;
}

// Without an own user id nothing is owned, and neither is an unknown character.
bool CampaignTokenLink::owns(const std::string& id) const {
  const Character* found = character(id);
  return _options.ownUserId && found != nullptr && found->ownerId == *_options.ownUserId;
}

// The game master's answer does not look at the id, so it is true even for an unknown character.
bool CampaignTokenLink::plays(const std::string& id) const { return _options.isGm || owns(id); }

// False for the game master whatever the token says; this is about tokens handed to a player.
bool CampaignTokenLink::givenTo(const tabletop::TokenModel& token) const {
  if (_options.isGm) return false;
  return token.isGivenTo(_options.ownUserId ? std::optional<std::string_view>(*_options.ownUserId) : std::nullopt);
}

// A token without a monster id has no stat block to run, so that test comes before the game
// master's. A player must be among the token's owners.
bool CampaignTokenLink::runsStatBlock(const tabletop::TokenModel& token) const {
  if (!token.monsterId()) return false;
  if (_options.isGm) return true;
  return _options.ownUserId && std::ranges::find(token.ownerIds(), *_options.ownUserId) != token.ownerIds().end();
}

std::optional<std::string> CampaignTokenLink::tokenImageOf(const std::string& id) const {
  const Character* found = character(id);
  return found == nullptr ? std::nullopt : found->tokenImageId;
}

// Returns a copy, so the caller's sheet outlives a new derivation or a change of library, unlike
// the pointer from derivedSheet().
std::optional<rules::CharacterSheet> CampaignTokenLink::sheetOf(const std::string& id) {
  const rules::CharacterSheet* sheet = derivedSheet(id);
  if (sheet == nullptr) return std::nullopt;
  return *sheet;
}

tabletop::TokenVision CampaignTokenLink::visionOf(const tabletop::TokenModel& token) {
  const rules::CharacterSheet* sheet = token.characterId() ? derivedSheet(*token.characterId()) : nullptr;
  if (sheet == nullptr) return token.vision();
  const std::map<rules::SenseKind, int>& senses = sheet->fields().senses;
  // A sense missing from the sheet counts as 0 and replaces the token's own figure: a token with
  // darkvision 60 sees with 0 if its character's sheet lists none.
  const auto feet = [&senses](rules::SenseKind kind) {
    const auto found = senses.find(kind);
    return found == senses.end() ? 0.0 : static_cast<double>(found->second);
  };
  return token.vision().copyWith(
      {.darkvision = feet(rules::SenseKind::darkvision), .blindsight = feet(rules::SenseKind::blindsight)});
}

// The cache test compares the build by address but states and form by value, so a change of uses
// that touches neither, such as a companion's hit points, keeps the sheet. The pointer leads into
// _sheets and holds until this character is derived again or useLibrary() empties the cache;
// entries added for other characters do not move it.
const rules::CharacterSheet* CampaignTokenLink::derivedSheet(const std::string& id) {
  const Character* found = character(id);
  if (!_library || found == nullptr) return nullptr;
  const auto cached = _sheets.find(id);
  // Characters are replaced whole on every change, so the same build object means the same build.
  if (cached != _sheets.end() && cached->second.build == found->build &&
      cached->second.states == found->uses->states() && cached->second.form == found->uses->form()) {
    // An entry without a sheet records a derivation that failed; it answers null and is not tried
    // again while its inputs stay the same.
    return cached->second.sheet ? &*cached->second.sheet : nullptr;
  }
  // Filled with the inputs before the attempt, so a failure is stored under them as well.
  SheetEntry entry{.build = found->build, .states = found->uses->states(), .form = found->uses->form(), .sheet = {}};
  // Counts attempts, so a derivation that throws is included.
  ++_derivations;
  try {
    const rules::ContentLibrary library = _library->forOwner(found->ownerId);
    rules::DeriveOptions derive{.states = {found->uses->states().begin(), found->uses->states().end()}};
    if (found->uses->form()) {
      // A form that the owner's library does not hold as a monster is skipped, and the sheet is
      // derived without it.
      if (const rules::ContentEntry* form = library.ofKindById(rules::ContentKind::monster, *found->uses->form())) {
        derive.form = *form;
      }
    }
    entry.sheet = rules::deriveSheet(*found->build, library, derive);
  } catch (const std::exception& error) {
    // Kept as none until the build, states or form change, so the failure is logged once and the frame goes on.
    AppLog::warn(QStringLiteral("table"), QStringLiteral("The sheet of character %1 could not be derived: %2")
                                              .arg(QString::fromStdString(id), QString::fromUtf8(error.what())));
  }
  // The result is taken from the map, not from `entry`, which has been moved from and ends with
  // this call.
  const std::optional<rules::CharacterSheet>& kept = _sheets.insert_or_assign(id, std::move(entry)).first->second.sheet;
  return kept ? &*kept : nullptr;
}

std::optional<int> CampaignTokenLink::armorClass(const std::string& id) {
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  return sheet->fields().armorClass;
}

std::optional<int> CampaignTokenLink::initiative(const std::string& id) {
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  return sheet->fields().initiative;
}

std::optional<std::map<rules::Movement, int>> CampaignTokenLink::speeds(const std::string& id) {
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  return sheet->fields().speeds;
}

double CampaignTokenLink::tokenCells(const std::string& id) {
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet || !sheet->fields().size) return linkMediumCells;
  return rules::MonsterData::cellsFor(*sheet->fields().size);
}

// Withheld hit points give none before any sheet is derived; tokenHp() is the way to their status.
// The current value may be unset and is passed on so, for HitPoints::stored to settle against the
// maximum.
std::optional<LinkedHitPoints> CampaignTokenLink::hitPoints(const std::string& id) {
  const Character* found = character(id);
  if (found == nullptr || found->hpWithheld) return std::nullopt;
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  const rules::HitPoints hp = rules::HitPoints::stored(found->currentHp, sheet->fields().maxHp, found->tempHp);
  return LinkedHitPoints{.current = hp.current(), .max = hp.max(), .temp = hp.temp()};
}

std::optional<LinkedHp> CampaignTokenLink::tokenHp(const std::string& id) {
  const Character* found = character(id);
  if (found == nullptr) return std::nullopt;
  // The status comes from the record itself, so this branch works without a library or a sheet. A
  // status text that does not parse gives none, not a guess.
  if (found->hpWithheld) {
    const std::optional<tabletop::HpStatus> status = tabletop::tryParseHpStatus(found->hpWithheld->status());
    if (!status) return std::nullopt;
    return LinkedStatus{*status};
  }
  const std::optional<LinkedHitPoints> hp = hitPoints(id);
  if (!hp) return std::nullopt;
  // Temporary hit points are left out here; hitPoints() gives them.
  return LinkedNumbers{.current = hp->current, .max = hp->max};
}

// Returns copies of both the character and the companion, so the pair stays usable after the next
// feed.
std::optional<std::pair<Character, rules::Companion>> CampaignTokenLink::companion(
    const std::string& id, const std::string& companionId) const {
  const Character* found = character(id);
  if (found == nullptr) return std::nullopt;
  for (const rules::Companion& each : found->build->companions()) {
    if (each.id() == companionId) return std::pair{*found, each};
  }
  return std::nullopt;
}

std::optional<LinkedHitPoints> CampaignTokenLink::companionHitPoints(const Character& character,
                                                                     const rules::Companion& companion) const {
  if (character.hpWithheld) return std::nullopt;
  const rules::MonsterData* stats = monster(companion.monsterId());
  if (stats == nullptr) return std::nullopt;
  const int max = stats->hitPoints();
  const rules::CompanionUses* stored = character.uses->companions().find(companion.id());
  // A companion with nothing stored is at full health. A stored value is held within the stat
  // block: with a maximum of 11, a stored 15 reads 11 and a stored -3 reads 0.
  const int current = stored == nullptr ? max : std::clamp(stored->hp, 0, max);
  return LinkedHitPoints{.current = current, .max = max, .temp = stored == nullptr ? 0 : stored->tempHp};
}

std::optional<LinkedHp> CampaignTokenLink::companionTokenHp(const std::string& id,
                                                            const std::string& companionId) const {
  const auto found = companion(id, companionId);
  if (!found) return std::nullopt;
  const auto& [owner, pet] = *found;
  // Whether numbers are withheld is decided by the owning character's record, which also carries
  // the status of each companion by id.
  if (owner.hpWithheld) {
    const std::optional<tabletop::HpStatus> status = tabletop::tryParseHpStatus(owner.hpWithheld->companion(pet.id()));
    if (!status) return std::nullopt;
    return LinkedStatus{*status};
  }
  const std::optional<LinkedHitPoints> hp = companionHitPoints(owner, pet);
  if (!hp) return std::nullopt;
  return LinkedNumbers{.current = hp->current, .max = hp->max};
}

double CampaignTokenLink::companionCells(const rules::Companion& companion) const {
  const rules::MonsterData* stats = monster(companion.monsterId());
  // A stat block may list several sizes; the first one counts.
  if (stats == nullptr || stats->sizes().empty()) return linkMediumCells;
  return rules::MonsterData::cellsFor(stats->sizes().front());
}

// An id may belong to content of another kind, so an entry whose data does not read as monster
// data gives null. Callers can therefore use its monster data without testing again.
const rules::ContentEntry* CampaignTokenLink::monsterEntry(const std::string& entryId) const {
  if (!_library) return nullptr;
  const rules::ContentEntry* entry = _library->byId(entryId);
  return entry != nullptr && entry->parsedAs<rules::MonsterData>() != nullptr ? entry : nullptr;
}

const rules::MonsterData* CampaignTokenLink::monster(const std::string& entryId) const {
  const rules::ContentEntry* entry = monsterEntry(entryId);
  return entry == nullptr ? nullptr : entry->parsedAs<rules::MonsterData>();
}

std::optional<int> CampaignTokenLink::monsterInitiative(const std::string& entryId) const {
  const rules::MonsterData* stats = monster(entryId);
  if (stats == nullptr) return std::nullopt;
  return stats->initiative();
}

std::optional<std::map<rules::Movement, int>> CampaignTokenLink::monsterSpeeds(const std::string& entryId) const {
  const rules::MonsterData* stats = monster(entryId);
  if (stats == nullptr) return std::nullopt;
  return linkSpeedMap(stats->speeds());
}

std::optional<LinkedSenses> CampaignTokenLink::monsterSenses(const std::string& entryId) const {
  const rules::MonsterData* stats = monster(entryId);
  // An empty list gives none, so the caller can tell it from a result whose figures are filled in.
  // Kinds that are not listed keep the defaults of LinkedSenses.
  if (stats == nullptr || stats->senses().empty()) return std::nullopt;
  LinkedSenses senses;
  for (const auto& [kind, feet] : stats->senses()) {
    switch (kind) {
      case rules::SenseKind::blindsight:
        senses.blindsight = feet;
        break;
      case rules::SenseKind::darkvision:
        senses.darkvision = feet;
        break;
      case rules::SenseKind::tremorsense:
        senses.tremorsense = feet;
        break;
      case rules::SenseKind::truesight:
        senses.truesight = feet;
        break;
    }
  }
  return senses;
}

// Takes an entry of any kind, where monsterEntry() takes monsters only.
std::optional<std::string> CampaignTokenLink::contentName(const std::string& entryId) const {
  if (!_library) return std::nullopt;
  const rules::ContentEntry* entry = _library->byId(entryId);
  if (entry == nullptr) return std::nullopt;
  return entry->name();
}

// Built at the first call and kept until useLibrary() resets it, which also ends the returned
// reference. Without a library the empty catalogue is kept in the same way.
const ConditionCatalogue& CampaignTokenLink::conditions() {
  if (_conditions) return *_conditions;
  _conditions.emplace();
  if (!_library) return *_conditions;
  // Entries that do not read as condition data must stay out, because LinkedCondition::data()
  // dereferences the parsed data without a test.
  for (const rules::ContentEntry* entry : _library->inUse(rules::ContentKind::condition)) {
    // A later entry of a key replaces an earlier one.
    if (entry->parsedAs<rules::ConditionData>() != nullptr)
      _conditions->insert_or_assign(entry->key(), LinkedCondition{*entry});
  }
  return *_conditions;
}

rules::ConditionLibrary CampaignTokenLink::conditionLibrary() {
  rules::ConditionLibrary library;
  for (const auto& [key, condition] : conditions())
    library.emplace(key, rules::ConditionSource{condition.data(), condition.name()});
  return library;
}

TokenHudLink CampaignTokenLink::hudLink() {
  // Each function holds `this` and no data, so the HUD reads the state of the moment it asks.
  return {.listen = [this](std::function<void()> heard) { return listen(std::move(heard)); },
          .plays = [this](const std::string& id) { return plays(id); },
          .characters = [this] { return characters(); },
          .members = [this] { return members(); },
          .conditions = [this] { return conditionLibrary(); },
          .hitPoints = [this](const std::string& id) { return hitPoints(id); },
          .setCurrentHp = [this](const std::string& id, int hp) { setCurrentHp(id, hp); },
          .armorClass = [this](const std::string& id) { return armorClass(id); },
          .speeds = [this](const std::string& id) { return speeds(id); },
          .initiative = [this](const std::string& id) { return initiative(id); },
          .openSheet = [this](const std::string& id) { openSheet(id); },
          .lightSources = [this](const std::string& id) { return lightSources(id); },
          .wildShape = [this](const std::string& id) { return wildShape(id); },
          // By value: the menu that starts them may be gone before they end.
          .shape = [this](std::string id, std::string monsterId) -> QCoro::Task<> { co_await shape(id, monsterId); },
          .revert = [this](std::string id) -> QCoro::Task<> { co_await revert(id); },
          .monsterSpeeds = [this](const std::string& id) { return monsterSpeeds(id); },
          .monsterInitiative = [this](const std::string& id) { return monsterInitiative(id); },
          .monsterSenses = [this](const std::string& id) { return monsterSenses(id); },
          .contentName = [this](const std::string& id) { return contentName(id); },
          .visionOf = [this](const tabletop::TokenModel& token) { return visionOf(token); },
          .waitsForInitiative = [this](const std::string& id) { return waitsForInitiative(id); },
          .rollInitiative = [this](const tabletop::TokenModel& token) -> QCoro::Task<> {
            // There is nothing to wait for: the call is finished before co_return, and the
            // coroutine only fits it to the task type the HUD expects.
            rollInitiative(token);
            co_return;
          },
          .lightFrom = [this](tabletop::TokenModel token, LightSourceOffer offer) -> QCoro::Task<> {
            // lightFrom() takes references, so the token and offer are parameters by value: the
            // coroutine keeps them alive until the awaited work ends.
            co_await lightFrom(token, offer);
          }};
}

std::optional<std::vector<LightSourceOffer>> CampaignTokenLink::lightSources(const std::string& id) {
  const Character* found = character(id);
  if (found == nullptr || !_library) return std::nullopt;
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  const auto cached = _lights.find(id);
  // Compares addresses, so it can match only while copies of a sheet share one fields object. The
  // entry keeps its own sheet, so that object stays alive and a newer sheet cannot turn up at the
  // same address. Uses are part of the test because the slot found for a spell depends on them.
  if (cached != _lights.end() && &cached->second.sheet.fields() == &sheet->fields() &&
      cached->second.uses == found->uses) {
    return cached->second.offers;
  }
  std::vector<LightSourceOffer> offers;
  for (const rules::LightSourceOption& option :
       rules::lightSources(*sheet, *found->build, _library->forOwner(found->ownerId))) {
    // Items need no slot and are usable at once. Their detail is the bright and dim reach: 20 and
    // 40 read "20/40 ft".
    if (option.kind() == rules::SheetLightKind::item) {
      offers.push_back(
          {.detail = std::to_string(option.light().bright()) + "/" + std::to_string(option.light().dim()) + " ft",
           .option = option,
           .usable = true});
      continue;
    }
    const std::optional<rules::SheetSpell> spell = rules::sheetSpellOf(*sheet, option);
    const std::optional<rules::CastSlot> slot =
        spell ? rules::lowestSlotFor(*sheet, *found->uses, *spell) : std::nullopt;
    // A spell with no slot to cast it is still offered, with an empty detail and marked as not
    // usable.
    offers.push_back({.detail = slot ? castSource(*slot) : "", .option = option, .usable = slot.has_value()});
  }
  _lights.insert_or_assign(id, LightEntry{.sheet = *sheet, .uses = found->uses, .offers = offers});
  return offers;
}

std::optional<WildShapeOffer> CampaignTokenLink::wildShape(const std::string& id) {
  const Character* found = character(id);
  if (found == nullptr || !_library) return std::nullopt;
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return std::nullopt;
  const std::optional<std::string>& form = found->uses->form();
  // These conditions apply only when no form is taken. A character already in a form gets an offer
  // even if it could not shape now, so the current form can be shown.
  if (!form) {
    const std::optional<rules::FormRules>& formRules = sheet->fields().formRules;
    if (!formRules || !formRules->canShape() || found->build->knownForms().empty()) return std::nullopt;
  }
  const rules::ContentLibrary library = _library->forOwner(found->ownerId);
  WildShapeOffer offer;
  for (const std::string& known : found->build->knownForms()) {
    const rules::ContentEntry* entry = library.byId(known);
    // Known forms that the library lacks, or that are not monsters, are dropped, so the list may
    // be shorter than the build's or empty.
    if (entry != nullptr && entry->parsedAs<rules::MonsterData>() != nullptr)
      offer.forms.emplace_back(known, entry->name());
  }
  if (form) {
    const rules::ContentEntry* entry = library.byId(*form);
    if (entry != nullptr) offer.current = entry->name();
  }
  // The number left is only reported; this method does not hold the offer back when it is 0.
  offer.usesLeft = rules::wildShapeUsesLeft(*sheet, *found->uses);
  return offer;
}

// A callback left unset makes the action do nothing; the same holds for the four actions below.
void CampaignTokenLink::openSheet(const std::string& id) const {
  if (_options.openSheet) _options.openSheet(id);
}

// The references must stay valid until the returned task ends, which is the caller's duty.
QCoro::Task<> CampaignTokenLink::lightFrom(const tabletop::TokenModel& token, const LightSourceOffer& offer) const {
  if (_options.lightFromHud) co_await _options.lightFromHud(token, offer);
}

void CampaignTokenLink::rollInitiative(const tabletop::TokenModel& token) const {
  if (_options.rollInitiativeFromHud) _options.rollInitiativeFromHud(token);
}

QCoro::Task<> CampaignTokenLink::revert(const std::string& id) const {
  if (_options.revert) co_await _options.revert(id);
}

QCoro::Task<> CampaignTokenLink::shape(const std::string& id, const std::string& monsterId) const {
  if (_options.shape) co_await _options.shape(id, monsterId);
}

// Works on a copy and leaves _characters as it is, so look-ups give the old hit points until the
// saved character is fed back. Without a sheet there is no maximum to clamp to, and nothing is
// saved.
void CampaignTokenLink::setCurrentHp(const std::string& id, int hp) {
  const Character* found = character(id);
  if (found == nullptr) return;
  const std::optional<rules::CharacterSheet> sheet = sheetOf(id);
  if (!sheet) return;
  Character changed = *found;
  // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
  // its bounds are reversed. With a maximum of 24, 30 becomes 24 and -5 becomes 0.
  changed.currentHp = std::clamp(hp, 0, std::max(0, sheet->fields().maxHp));
  if (_options.save) _options.save(changed);
}

}  // namespace app
