/*
 * Keeps an editable monster as raw JSON and recomputes the numbers that depend on others when a
 * score, rating or proficiency changes. The constructor compares each stored number with its
 * worked-out value and remembers the ones that differ as typed, so that workOut() leaves those
 * alone. Attacks and damage parts carry a numeric mark inside the JSON, and the state about them
 * is kept in maps under that mark. Most setters change one value and its flag; the numbers that
 * depend on it follow when workOut() runs. That call also updates the attack sentences in
 * descriptions, guided by a fingerprint of what each attack last looked like. writtenData() gives
 * the JSON without the marks.
 */
#include "vtt_rules/monster_draft.h"

#include <algorithm>
#include <cstdint>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "base/saturated_int.h"
#include "vtt_rules/entry_uses.h"

namespace rules {

using base::Json;

namespace {

// The typographic minus sign. It takes several bytes in UTF-8, so code that skips or replaces it
// must use its size and not 1.
constexpr std::string_view kDraftMinus = "\u2212";

// A number truncated toward zero (saturating); none for anything else.
std::optional<int> draftNumber(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return base::asTruncatedInt(*it, key);
}

// Missing, null and non-string values all read as empty text, so a half-filled draft does not
// throw.
std::string draftString(const Json& object, std::string_view key) {
  if (!object.is_object()) return "";
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Zero gets a plus ("+0"); a negative number brings its own hyphen from to_string.
std::string signedDraft(int value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

// The entry's name trimmed and without its uses note.
std::string plainEntryName(const Json& entry) {
  const std::string name = EntryUses::parse(base::trimAsciiSpace(draftString(entry, "name"))).name();
  // Starts with a capital because the gap messages use it as the start of a sentence.
  return name.empty() ? "An unnamed attack" : name;
}

// A template so that const and mutable entries share one lookup. The result points into the entry,
// and adding members to that entry may invalidate it.
template <class JsonValue>
JsonValue* attackOf(JsonValue& entry) {
  const auto it = entry.find("attack");
  return it != entry.end() && it->is_object() ? &*it : nullptr;
}

// The part objects of every damage group, in order.
template <class JsonValue>
std::vector<JsonValue*> partsOf(JsonValue& attack) {
  // Group borders are lost on purpose: the position in this flat list is also the position of the
  // part's expression in the fingerprint.
  std::vector<JsonValue*> parts;
  const auto damage = attack.find("damage");
  if (damage == attack.end() || !damage->is_array()) return parts;
  for (JsonValue& group : *damage) {
    // Malformed groups and parts are passed over, since a draft may hold data that MonsterAttack
    // would refuse.
    if (!group.is_object()) continue;
    const auto list = group.find("parts");
    if (list == group.end() || !list->is_array()) continue;
    for (JsonValue& part : *list) {
      if (part.is_object()) parts.push_back(&part);
    }
  }
  return parts;
}

// A value as a fingerprint shows it; "null" when absent.
std::string fingerprintText(const Json* value) {
  if (!value || value->is_null()) return "null";
  if (value->is_string()) return value->get<std::string>();
  // Invalid UTF-8 is replaced, because the default handler would throw while the text is only
  // needed for comparing.
  return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* memberOf(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The attack's text fingerprint: kind, bonus, reach, range and every part's expression, joined with "|".
std::string attackFingerprint(const Json& attack) {
  // A missing range still fills its two fields with "null", so the expressions start at index 5 in
  // every fingerprint. A melee attack with bonus 4, reach 5 and "2d4+2" gives
  // "MELEE|4|5|null|null|2d4+2".
  const Json* range = memberOf(attack, "range");
  std::vector<std::string> fields{fingerprintText(memberOf(attack, "kind")), fingerprintText(memberOf(attack, "bonus")),
                                  fingerprintText(memberOf(attack, "reach")),
                                  fingerprintText(range ? memberOf(*range, "normal") : nullptr),
                                  fingerprintText(range ? memberOf(*range, "long") : nullptr)};
  for (const Json* part : partsOf(attack)) fields.push_back(fingerprintText(memberOf(*part, "expression")));
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
  return text;
}

// Undoes the joining above. Empty fields are kept ("a||b" gives three), since dropping one would
// shift the expressions after it.
std::vector<std::string> splitFingerprint(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Lets "2d4 + 2" in a description match "2d4+2" in the data. Only the space character is removed.
std::string withoutSpaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

bool isDraftDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the index after the run of digits at pos, or pos itself when there is none; callers
// compare the two to detect a missing number.
std::size_t draftDigits(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && isDraftDigit(text[end])) ++end;
  return end;
}

// The length of the attack header at the start of `text` ("Melee Attack Roll: +5"); 0 when it does not start
// with one.
std::size_t attackHeaderLength(std::string_view text) {
  for (const std::string_view kind : {"Melee or Ranged", "Melee", "Ranged"}) {
    const std::string head = std::string(kind) + " Attack Roll: ";
    if (!text.starts_with(head)) continue;
    std::size_t pos = head.size();
    // The sign is optional and may be a plus, a hyphen or the typographic minus.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      ++pos;
    } else if (text.substr(pos).starts_with(kDraftMinus)) {
      pos += kDraftMinus.size();
    }
    const std::size_t end = draftDigits(text, pos);
    // Without digits this is no header. "Melee Attack Roll: +5" gives 21, the length including the
    // number.
    if (end > pos) return end;
  }
  return 0;
}

// "range <n>/<n> ft." at `pos`: its end, or none.
std::optional<std::size_t> rangeAt(std::string_view text, std::size_t pos) {
  // The position must not lie beyond the end of the text, as substr would throw; both callers
  // ensure this.
  if (!text.substr(pos).starts_with("range ")) return std::nullopt;
  pos += 6;
  std::size_t end = draftDigits(text, pos);
  // The end is checked before the slash is read, so a text that stops after the first number is
  // refused without reading past it.
  if (end == pos || end >= text.size() || text[end] != '/') return std::nullopt;
  pos = end + 1;
  end = draftDigits(text, pos);
  if (end == pos || !text.substr(end).starts_with(" ft.")) return std::nullopt;
  return end + 4;
}

// The first "reach <n> ft." (with " or range <n>/<n> ft." when it follows) or "range <n>/<n> ft.".
std::optional<std::pair<std::size_t, std::size_t>> findReachText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("reach ")) {
      const std::size_t pos = i + 6;
      const std::size_t end = draftDigits(text, pos);
      if (end > pos && text.substr(end).starts_with(" ft.")) {
        // The 4 is the length of " ft.", which belongs to the part to be replaced.
        std::size_t stop = end + 4;
        if (text.substr(stop).starts_with(" or ")) {
          // The range is taken into the same match; otherwise replacing the reach would leave the
          // old range behind it. If what follows " or " is no range, the match ends after the
          // reach.
          if (const auto range = rangeAt(text, stop + 4)) stop = *range;
        }
        return std::pair{i, stop};
      }
    }
    if (const auto range = rangeAt(text, i)) return std::pair{i, *range};
  }
  return std::nullopt;
}

// Values not stored fall back to a reach of 5 and a range of 20/60, so the sentence is complete
// for a half-filled attack too.
std::string reachText(const MonsterAttack& attack) {
  const std::string reach = "reach " + std::to_string(attack.reach().value_or(5)) + " ft.";
  const std::string range = attack.range() ? "range " + std::to_string(attack.range()->normal()) + "/" +
                                                 std::to_string(attack.range()->longRange()) + " ft."
                                           : std::string("range 20/60 ft.");
  switch (attack.kind()) {
    case MonsterAttackKind::melee:
      return reach;
    case MonsterAttackKind::ranged:
      return range;
    case MonsterAttackKind::meleeOrRanged:
      // This kind needs both texts, which are joined after the switch.
      break;
  }
  return reach + " or " + range;
}

// An expression without an average is written with 0. The type is left out when the part has none.
std::string damagePartText(const DamagePart& part) {
  std::string text =
      std::to_string(averageOf(part.expression()).value_or(0)) + " (" + diceText(part.expression()) + ")";
  if (part.damageType()) text += " " + std::string(label(*part.damageType()));
  return text + " damage";
}

// Starts at an index so that attackLine() can write just the parts a later group adds. An index
// past the end gives empty text.
std::string damagePartsText(const std::vector<DamagePart>& parts, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < parts.size(); ++i) text += (i > from ? " plus " : "") + damagePartText(parts[i]);
  return text;
}

// Every "<n> (<dice>)" whose dice is a changed expression, with the new average and dice text.
std::string replaceDamageTexts(const std::string& text,
                               const std::vector<std::pair<std::string, std::string>>& changed) {
  // Copies the text from left to right and swaps matches as it goes. New text is not scanned
  // again, so changing a into b and b into a in one call works.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isDraftDigit(text[i])) {
      out += text[i++];
      continue;
    }
    const std::size_t digitsEnd = draftDigits(text, i);
    // The number must be followed directly by " (" and, later, a closing bracket; other numbers,
    // such as those in "30 ft.", are copied as they are.
    const std::size_t close = text.compare(digitsEnd, 2, " (") == 0 ? text.find(')', digitsEnd + 2) : std::string::npos;
    if (close == std::string::npos) {
      out.append(text, i, digitsEnd - i);
      i = digitsEnd;
      continue;
    }
    // The dice text is brought to the form of the changed expressions: no spaces and a plain
    // hyphen for the minus sign.
    std::string dice = withoutSpaces(std::string_view(text).substr(digitsEnd + 2, close - digitsEnd - 2));
    for (std::size_t at = dice.find(kDraftMinus); at != std::string::npos; at = dice.find(kDraftMinus)) {
      dice.replace(at, kDraftMinus.size(), "-");
    }
    const auto found = std::find_if(changed.begin(), changed.end(), [&dice](const auto& c) { return c.first == dice; });
    if (found == changed.end()) {
      out.append(text, i, close + 1 - i);
    } else {
      const auto average = averageOf(found->second);
      // The old number stays when the new expression has no average. With "2d4+2" changed to
      // "2d4+3", the 7 before the bracket becomes 8.
      out +=
          (average ? std::to_string(*average) : text.substr(i, digitsEnd - i)) + " (" + diceText(found->second) + ")";
    }
    i = close + 1;
  }
  return out;
}

}  // namespace

MonsterNumber MonsterNumber::save(Ability ability) {
  MonsterNumber number(Kind::save);
  number._ability = ability;
  return number;
}

MonsterNumber MonsterNumber::skill(Skill skill) {
  MonsterNumber number(Kind::skill);
  number._skill = skill;
  return number;
}

// The attack is named by its mark and not by a pointer, so the number still finds it after entries
// have moved. The attack should be marked already.
MonsterNumber MonsterNumber::attackBonus(const Json& attack) {
  MonsterNumber number(Kind::attackBonus);
  number._attack = jsonIdentity(attack);
  return number;
}

// The ability and skill terms are not zero even for the first enumerator, so an absent value and
// enumerator 0 give different seeds.
std::size_t MonsterNumber::hash() const {
  std::size_t seed = static_cast<std::size_t>(_kind) * 1'000'003u;
  if (_ability) seed ^= static_cast<std::size_t>(*_ability) + 0x9e3779b9u;
  if (_skill) seed ^= (static_cast<std::size_t>(*_skill) + 1) * 0x85ebca6bu;
  return seed ^ std::hash<JsonIdentity>()(_attack);
}

MonsterDraft::MonsterDraft(Json data) : _data(std::move(data)) {
  // Anything but an object is replaced by an empty one, since the code below looks up and writes
  // members without checking again.
  if (!_data.is_object()) _data = Json::object();
  stripJsonMarks(_data);  // marks of another draft mean nothing here
  // Must come before the references below are taken: score() calls ensureObjects() too, and an
  // insertion then could invalidate them.
  ensureObjects();
  const int bonus = proficiencyBonus();
  const Json& saves = readObject("savingThrows");
  for (const auto& word : kAbilityWords) {
    const auto value = draftNumber(saves, word.json);
    // A Constitution save of 4 with modifier 0 and bonus 2 differs from the worked-out 2, so it
    // counts as typed and later changes leave it alone.
    if (value && *value != clampedSum(static_cast<long long>(modifier(word.value)) + bonus)) {
      _typedSaves.insert(word.value);
    }
  }
  const Json& skills = readObject("skills");
  for (const auto& word : kSkillWords) {
    const auto value = draftNumber(skills, word.json);
    if (!value) continue;
    const long long m = modifier(skillAbility(word.value));
    // Expertise is tested first. With modifier 2 and bonus 2, a stored 6 is expertise, 4 is plain
    // proficiency, and 5 fits neither and counts as typed.
    if (*value == clampedSum(m + 2LL * bonus)) {
      _expertise.insert(word.value);
    } else if (*value != clampedSum(m + bonus)) {
      _typedSkills.insert(word.value);
    }
  }
  // Finds the proficiency that explains the stored number, and writes 0 when there was none.
  typeInitiative(draftNumber(_data, "initiative").value_or(0));
  _passivePerceptionTyped = draftNumber(_data, "passivePerception").value_or(10) != workedOutPassivePerception();
  // The flat part shows whether Constitution is included. "4d8 + 4" with modifier 1 is, since 1 ×
  // 4 = 4; a flat 0 with another modifier is not. With any other flat part no base is kept, so the
  // dice text is never recomputed. The first test wins when both the modifier and the flat part
  // are 0, which leaves Constitution switched on.
  if (const auto dice = HitDice::tryParse(draftString(_data, "hitDice"))) {
    const long long withConstitution = static_cast<long long>(modifier(Ability::constitution)) * dice->count();
    if (dice->flat() == withConstitution) {
      _baseHitDice = HitDice(dice->count(), dice->sides(), 0);
    } else if (dice->flat() == 0) {
      _baseHitDice = HitDice(dice->count(), dice->sides(), 0);
      _addConstitution = false;
    }
  }
  const auto average = workedOutHitPoints();
  // Without usable hit dice there is nothing to compare with, so the flag stays off.
  _hitPointsTyped = average && draftNumber(_data, "hitPoints").value_or(1) != *average;
  _experienceTyped = draftNumber(_data, "experience").value_or(0) != workedOutExperience();
  // Marks must be in place and unique before the attacks are inferred, as the results are stored
  // under them.
  remark();
  for (const auto& [section, entry] : entries()) {
    if (Json* attack = attackOf(*entry)) {
      inferAttack(*attack);
      // Remembering the present state keeps the stored description untouched until something in
      // the attack changes.
      _rememberedText[jsonIdentity(*attack)] = attackFingerprint(*attack);
    }
  }
}

// Works on a copy: the draft still needs its marks to find its state about attacks and parts.
Json MonsterDraft::writtenData() const {
  Json written = _data;
  stripJsonMarks(written);
  return written;
}

// Numbers come from one rising counter, so attacks and parts of a draft do not share a new mark. 0
// stands for no mark.
JsonIdentity MonsterDraft::mark(Json& object) {
  if (const JsonIdentity id = jsonIdentity(object)) return id;
  object[std::string(kDraftMarkKey)] = ++_lastMark;
  return _lastMark;
}

// Gives each attack and part a unique mark, then forgets the state of those no longer in the data.
// Needed after edits that add, copy or remove entries directly in the JSON.
void MonsterDraft::remark() {
  std::set<JsonIdentity> live;
  const auto markOnce = [this, &live](Json& object) {
    JsonIdentity id = jsonIdentity(object);
    // A copied object arrives with the mark of its source. The first one in stat block order keeps
    // it and later ones get a new mark, so they do not share state.
    if (id == 0 || live.contains(id)) {
      object[std::string(kDraftMarkKey)] = ++_lastMark;
      id = _lastMark;
    }
    live.insert(id);
  };
  for (const auto& [section, entry] : entries()) {
    Json* attack = attackOf(*entry);
    if (!attack) continue;
    // The attack is marked before its parts are collected, because adding a member to it may move
    // the others.
    markOnce(*attack);
    for (Json* part : partsOf(*attack)) markOnce(*part);
  }
  // Part marks and attack marks come from the same counter, so one set of live marks can prune all
  // three maps.
  for (auto* map : {&_flatDice, &_rememberedText}) {
    std::erase_if(*map, [&live](const auto& item) { return !live.contains(item.first); });
  }
  std::erase_if(_attackWorking, [&live](const auto& item) { return !live.contains(item.first); });
}

void MonsterDraft::ensureObjects() {
  for (const char* key : {"abilities", "savingThrows", "skills"}) {
    const auto it = _data.find(key);
    // Only a missing or null member is filled in. A value of another type stays here and is
    // replaced when writeObject() first needs it.
    if (it == _data.end() || it->is_null()) _data[key] = Json::object();
  }
}

const Json& MonsterDraft::readObject(std::string_view key) const {
  // Static because a reference is returned; reading a missing or malformed member then looks like
  // reading an empty object.
  static const Json empty = Json::object();
  const auto it = _data.find(key);
  return it != _data.end() && it->is_object() ? *it : empty;
}

// Replaces a value that is not an object, so its old content is lost. Take the reference after
// other members have been added to _data, as insertion may invalidate it.
Json& MonsterDraft::writeObject(std::string_view key) {
  Json& value = _data[std::string(key)];
  if (!value.is_object()) value = Json::object();
  return value;
}

// Sums are formed in long long and then limited to the int range. A huge rating gives a
// proficiency bonus at the int limit, and adding a modifier to that in int would overflow.
int MonsterDraft::clampedSum(long long value) const { return base::saturatedInt(value); }

int MonsterDraft::score(Ability ability) {
  ensureObjects();
  // A missing or non-numeric score counts as 10, which gives modifier 0.
  return draftNumber(readObject("abilities"), jsonText(ability)).value_or(10);
}

int MonsterDraft::modifier(Ability ability) { return abilityModifier(score(ability)); }

std::string MonsterDraft::challengeRating() const {
  const auto it = _data.find("challengeRating");
  // A rating that is not text counts as "0", so the bonus and the experience still have a value to
  // start from.
  return it != _data.end() && it->is_string() ? it->get<std::string>() : std::string("0");
}

int MonsterDraft::proficiencyBonus() const { return proficiencyBonusFor(challengeRating()); }

int MonsterDraft::workedOutSave(Ability ability) {
  return clampedSum(static_cast<long long>(modifier(ability)) + proficiencyBonus());
}

int MonsterDraft::workedOutSkill(Skill skill) {
  // Expertise counts the proficiency bonus twice. The long long keeps the product from
  // overflowing.
  const long long times = _expertise.contains(skill) ? 2 : 1;
  return clampedSum(modifier(skillAbility(skill)) + times * proficiencyBonus());
}

Proficiency MonsterDraft::skillProficiency(Skill skill) {
  ensureObjects();
  // Proficiency is expressed by the key being present, whatever its number; a remembered expertise
  // without the key does not count.
  if (!readObject("skills").contains(std::string(jsonText(skill)))) return Proficiency::none;
  return _expertise.contains(skill) ? Proficiency::expertise : Proficiency::proficient;
}

int MonsterDraft::workedOutInitiative(std::optional<int> proficiency) {
  // An argument overrides the stored proficiency, which lets typeInitiative() try candidates. With
  // modifier 2 and bonus 2, the levels 0, 1 and 2 give 2, 4 and 6.
  const auto p = proficiency ? proficiency : _initiativeProficiency;
  return clampedSum(modifier(Ability::dexterity) + static_cast<long long>(p.value_or(0)) * proficiencyBonus());
}

int MonsterDraft::workedOutPassivePerception() {
  ensureObjects();
  // Uses the stored Perception bonus, typed or not: 3 gives 13. workOut() must therefore update
  // the skills before this number.
  if (const auto perception = draftNumber(readObject("skills"), "PERCEPTION")) return clampedSum(10LL + *perception);
  return 10 + modifier(Ability::wisdom);
}

std::optional<HitDice> MonsterDraft::hitDice() {
  if (!_baseHitDice) return std::nullopt;
  // The modifier counts once for each die: 4d8 with modifier 1 gets a flat 4.
  const long long flat =
      _addConstitution ? static_cast<long long>(modifier(Ability::constitution)) * _baseHitDice->count() : 0;
  return HitDice(_baseHitDice->count(), _baseHitDice->sides(), clampedSum(flat));
}

std::optional<int> MonsterDraft::workedOutHitPoints() {
  const auto dice = hitDice();
  return dice ? std::optional<int>(dice->average()) : std::nullopt;
}

int MonsterDraft::workedOutExperience() const { return MonsterData::experienceFor(challengeRating()); }

// Returns pointers into _data, in stat block order and without elements that are not objects. Do
// not keep them across changes to the lists or insertions into _data.
std::vector<std::pair<MonsterSection, Json*>> MonsterDraft::entries() {
  std::vector<std::pair<MonsterSection, Json*>> out;
  for (const auto& words : kMonsterSections) {
    const auto list = _data.find(words.key);
    if (list == _data.end() || !list->is_array()) continue;
    for (Json& entry : *list) {
      if (entry.is_object()) out.emplace_back(words.section, &entry);
    }
  }
  return out;
}

std::vector<TypedOver> MonsterDraft::typedOver() {
  // Done before references and pointers are taken, so the modifier lookups further down insert
  // nothing.
  ensureObjects();
  std::vector<TypedOver> out;
  // An unset proficiency is how a typed initiative is stored. The value shown beside it is the
  // plain Dexterity modifier, which is also what reset() returns to.
  if (!_initiativeProficiency) {
    out.push_back({MonsterNumber::initiative(), "Initiative", draftNumber(_data, "initiative").value_or(0),
                   modifier(Ability::dexterity), true});
  }
  if (const auto average = workedOutHitPoints(); average && _hitPointsTyped) {
    out.push_back(
        {MonsterNumber::hitPoints(), "Hit points", draftNumber(_data, "hitPoints").value_or(0), *average, false});
  }
  for (const Ability ability : _typedSaves) {
    const Json& saves = readObject("savingThrows");
    // The flag can outlast the number when the key was removed from the data directly.
    if (!saves.contains(std::string(jsonText(ability)))) continue;
    out.push_back({MonsterNumber::save(ability), std::string(label(ability)) + " save",
                   draftNumber(saves, jsonText(ability)).value_or(0), workedOutSave(ability), true});
  }
  for (const Skill skill : _typedSkills) {
    const Json& skills = readObject("skills");
    if (!skills.contains(std::string(jsonText(skill)))) continue;
    out.push_back({MonsterNumber::skill(skill), std::string(label(skill)),
                   draftNumber(skills, jsonText(skill)).value_or(0), workedOutSkill(skill), true});
  }
  if (_passivePerceptionTyped) {
    out.push_back({MonsterNumber::passivePerception(), "Passive Perception",
                   draftNumber(_data, "passivePerception").value_or(10), workedOutPassivePerception(), false});
  }
  for (const auto& [section, entry] : entries()) {
    const Json* attack = attackOf(*entry);
    if (!attack) continue;
    const auto found = _attackWorking.find(jsonIdentity(*attack));
    // Without an ability there is nothing to compare the bonus with. The check also makes the
    // dereference below valid.
    if (found == _attackWorking.end() || !found->second.ability || !found->second.bonusTyped) continue;
    out.push_back({MonsterNumber::attackBonus(*attack), plainEntryName(*entry),
                   draftNumber(*attack, "bonus").value_or(0), *workedOutAttackBonus(*attack), true});
  }
  if (_experienceTyped) {
    out.push_back({MonsterNumber::experience(), "XP", draftNumber(_data, "experience").value_or(0),
                   workedOutExperience(), false});
  }
  return out;
}

std::vector<MonsterGap> MonsterDraft::gaps(std::string_view name) {
  std::vector<MonsterGap> out;
  if (base::isAsciiBlank(name)) out.push_back({"It has no name", std::string("name")});
  for (const auto& [section, entry] : entries()) {
    const Json* attack = attackOf(*entry);
    if (!attack) continue;
    const auto parts = partsOf(*attack);
    // all_of is true for an empty list, so an attack without parts is reported as well.
    const bool blank = std::all_of(parts.begin(), parts.end(), [](const Json* part) {
      return base::isAsciiBlank(draftString(*part, "expression"));
    });
    if (blank) out.push_back({plainEntryName(*entry) + " does no damage", static_cast<const Json*>(entry)});
  }
  for (const TypedOver& typed : typedOver()) {
    const auto kind = typed.number.kind();
    // The distance test applies to saves, skills and attack bonuses; other typed numbers may
    // differ as far as they like.
    if (kind != MonsterNumber::Kind::save && kind != MonsterNumber::Kind::skill &&
        kind != MonsterNumber::Kind::attackBonus) {
      continue;
    }
    // A difference of 3 is still accepted: for a worked-out +5, a typed +8 passes and +9 is
    // reported. The subtraction runs in long long because the typed value may be at the int limit.
    if (std::abs(static_cast<long long>(typed.typed) - typed.workedOut) <= 3) continue;
    out.push_back(
        {typed.label + " " + signedDraft(typed.typed) + " is far from " + signedDraft(typed.workedOut), typed.number});
  }
  return out;
}

void MonsterDraft::typeInitiative(int value) {
  _data["initiative"] = value;
  _initiativeProficiency.reset();
  // The lowest matching level wins. If none of the three fits, the proficiency stays unset and the
  // number counts as typed.
  for (int p = 0; p <= 2; ++p) {
    if (workedOutInitiative(p) == value) {
      _initiativeProficiency = p;
      break;
    }
  }
}

void MonsterDraft::setInitiativeProficiency(int proficiency) {
  // Stored first, because workedOutInitiative() without an argument reads it.
  _initiativeProficiency = proficiency;
  _data["initiative"] = workedOutInitiative();
}

void MonsterDraft::typeSave(Ability ability, int value) {
  ensureObjects();
  writeObject("savingThrows")[std::string(jsonText(ability))] = value;
  // Typing exactly the worked-out value removes the flag, so the save follows later changes again.
  if (value != workedOutSave(ability)) {
    _typedSaves.insert(ability);
  } else {
    _typedSaves.erase(ability);
  }
}

void MonsterDraft::setSave(Ability ability, bool on) {
  _typedSaves.erase(ability);
  ensureObjects();
  // Worked out before the reference to the saves is taken, since score() may touch _data.
  const int worked = workedOutSave(ability);
  Json& saves = writeObject("savingThrows");
  if (on) {
    saves[std::string(jsonText(ability))] = worked;
  } else {
    // Without the key, MonsterData::save() falls back to the plain modifier.
    saves.erase(std::string(jsonText(ability)));
  }
}

void MonsterDraft::typeSkill(Skill skill, int value) {
  ensureObjects();
  writeObject("skills")[std::string(jsonText(skill))] = value;
  // Compared with the value for the present proficiency. A number that would equal expertise
  // counts as typed here, unlike in the constructor; setSkill() is the way to change the level.
  if (value != workedOutSkill(skill)) {
    _typedSkills.insert(skill);
  } else {
    _typedSkills.erase(skill);
  }
}

void MonsterDraft::setSkill(Skill skill, Proficiency proficiency) {
  _typedSkills.erase(skill);
  // The expertise must be settled before workedOutSkill() runs, as it decides whether the bonus
  // counts once or twice.
  if (proficiency == Proficiency::expertise) {
    _expertise.insert(skill);
  } else {
    _expertise.erase(skill);
  }
  ensureObjects();
  const int worked = workedOutSkill(skill);
  Json& skills = writeObject("skills");
  if (proficiency == Proficiency::none) {
    skills.erase(std::string(jsonText(skill)));
  } else {
    skills[std::string(jsonText(skill))] = worked;
  }
}

void MonsterDraft::typePassivePerception(int value) {
  _data["passivePerception"] = value;
  _passivePerceptionTyped = value != workedOutPassivePerception();
}

void MonsterDraft::typeHitPoints(int value) {
  _data["hitPoints"] = value;
  const auto average = workedOutHitPoints();
  // Without hit dice there is no average to follow, so whatever is typed stays typed.
  _hitPointsTyped = !average || value != *average;
}

void MonsterDraft::typeExperience(int value) {
  _data["experience"] = value;
  _experienceTyped = value != workedOutExperience();
}

void MonsterDraft::setHitDice(int count, int sides, bool addConstitution) {
  _baseHitDice = HitDice(count, sides, 0);
  _addConstitution = addConstitution;
  // The base was set two lines above, so hitDice() has a value. The hit points follow in
  // workOut().
  _data["hitDice"] = hitDice()->toString();
}

std::string MonsterDraft::setChallengeRating(std::string text) {
  // Stores the text alone. The bonus is read from it on demand, but saves, skills, attacks and
  // experience keep their old numbers until workOut().
  _data["challengeRating"] = text;
  return text;
}

// Drops the typed state of one number and lets workOut() fill it in along with everything that
// depends on it.
void MonsterDraft::reset(const MonsterNumber& number) {
  switch (number.kind()) {
    case MonsterNumber::Kind::save:
      _typedSaves.erase(*number.ability());
      break;
    case MonsterNumber::Kind::skill:
      _typedSkills.erase(*number.skillOf());
      break;
    case MonsterNumber::Kind::initiative:
      // A level of 0 makes initiative the plain Dexterity modifier; a level already known is kept.
      if (!_initiativeProficiency) _initiativeProficiency = 0;
      break;
    case MonsterNumber::Kind::passivePerception:
      _passivePerceptionTyped = false;
      break;
    case MonsterNumber::Kind::hitPoints:
      _hitPointsTyped = false;
      break;
    case MonsterNumber::Kind::experience:
      _experienceTyped = false;
      break;
    case MonsterNumber::Kind::attackBonus:
      // The attack may have been removed since the number was handed out; then there is nothing to
      // clear.
      if (const auto found = _attackWorking.find(number.attack()); found != _attackWorking.end()) {
        found->second.bonusTyped = false;
      }
      break;
  }
  workOut();
}

// The order matters: marks first, skills before Passive Perception, and the attacks last, since
// their entry pointers are taken after the top-level members have been written. Calling it again
// without a change gives the same data.
void MonsterDraft::workOut() {
  remark();
  ensureObjects();
  Json& saves = writeObject("savingThrows");
  for (const auto& word : kAbilityWords) {
    const std::string key(word.json);
    // Only saves that are present are updated; a missing one is not added, as that would make the
    // monster proficient.
    if (saves.contains(key) && !_typedSaves.contains(word.value)) saves[key] = workedOutSave(word.value);
  }
  Json& skills = writeObject("skills");
  for (const auto& word : kSkillWords) {
    const std::string key(word.json);
    if (skills.contains(key) && !_typedSkills.contains(word.value)) skills[key] = workedOutSkill(word.value);
  }
  if (_initiativeProficiency) _data["initiative"] = workedOutInitiative();
  if (!_passivePerceptionTyped) _data["passivePerception"] = workedOutPassivePerception();
  // Dice that could not be explained by Constitution have no base, and then both the dice text and
  // the hit points stay as stored.
  if (const auto dice = hitDice()) {
    _data["hitDice"] = dice->toString();
    if (!_hitPointsTyped) _data["hitPoints"] = dice->average();
  }
  if (!_experienceTyped) _data["experience"] = workedOutExperience();
  for (const auto& [section, entry] : entries()) {
    if (Json* attack = attackOf(*entry)) workOutAttack(*entry, *attack);
  }
}

// The way to reach an attack's state: it marks and infers on first use, so callers need not check
// whether the attack is known.
MonsterDraft::AttackWorking& MonsterDraft::working(Json& attack) {
  const JsonIdentity id = mark(attack);
  if (!_attackWorking.contains(id)) inferAttack(attack);
  return _attackWorking[id];
}

// Works out from the numbers which ability an attack uses and which damage parts include its
// modifier. It runs once for each mark, so later choices by the user are not overwritten.
void MonsterDraft::inferAttack(Json& attack) {
  const JsonIdentity id = mark(attack);
  if (_attackWorking.contains(id)) return;
  const bool ranged = draftString(attack, "kind") == "RANGED";
  // The order decides ties: with equal modifiers a ranged attack takes Dexterity, and other kinds
  // take Strength.
  const std::array<Ability, 2> order =
      ranged ? std::array{Ability::dexterity, Ability::strength} : std::array{Ability::strength, Ability::dexterity};
  const int bonus = draftNumber(attack, "bonus").value_or(0);
  const int proficiency = proficiencyBonus();

  // The parts that add an ability with modifier m: dice and a flat m; a modifier of 0 only for a group's
  // first part.
  const auto partsAdding = [&attack](int m) {
    std::vector<std::pair<Json*, std::string>> adding;
    const auto damage = attack.find("damage");
    if (damage == attack.end() || !damage->is_array()) return adding;
    for (Json& group : *damage) {
      if (!group.is_object()) continue;
      const auto list = group.find("parts");
      if (list == group.end() || !list->is_array()) continue;
      bool first = true;
      for (Json& part : *list) {
        if (!part.is_object()) continue;
        const SplitDice split = splitFlat(draftString(part, "expression"));
        // A modifier of 0 leaves no trace in the text, so any plain dice would match. Limiting it
        // to the first part keeps extra dice such as added poison from growing with the ability
        // later.
        if (!split.dice.empty() && split.flat == m && (m != 0 || first)) adding.emplace_back(&part, split.dice);
        first = false;
      }
    }
    return adding;
  };

  AttackWorking found;
  // With Strength modifier 2 and proficiency 2, a stored bonus of 4 points to Strength.
  const auto matching = std::find_if(order.begin(), order.end(), [&](Ability ability) {
    return clampedSum(static_cast<long long>(modifier(ability)) + proficiency) == bonus;
  });
  if (matching != order.end()) {
    found.ability = *matching;
  } else {
    found.bonusTyped = true;
    // The bonus fits neither ability, so the damage decides: bonus 7 with modifier 3 and a part
    // "1d8+3" still gives that ability, with the bonus kept as typed. A modifier of 0 would prove
    // nothing and is skipped.
    for (const Ability ability : order) {
      const int m = modifier(ability);
      if (m != 0 && !partsAdding(m).empty()) {
        found.ability = ability;
        break;
      }
    }
  }
  if (found.ability) {
    // Stores the dice without the flat part, so a new modifier can be attached later without
    // taking the old one apart.
    for (const auto& [part, dice] : partsAdding(modifier(*found.ability))) _flatDice[mark(*part)] = dice;
  }
  _attackWorking[id] = found;
}

void MonsterDraft::workOutAttack(Json& entry, Json& attack) {
  const AttackWorking& work = working(attack);
  if (work.ability) {
    const int m = modifier(*work.ability);
    // A typed bonus stays, yet the damage below still follows the ability.
    if (!work.bonusTyped) attack["bonus"] = clampedSum(static_cast<long long>(m) + proficiencyBonus());
    for (Json* part : partsOf(attack)) {
      const auto flat = _flatDice.find(jsonIdentity(*part));
      // A part without stored dice does not add the ability and keeps its expression. For the
      // others, "2d4" becomes "2d4+3", "2d4-1" or, for modifier 0, just "2d4".
      if (flat == _flatDice.end()) continue;
      (*part)["expression"] = flat->second + (m == 0 ? std::string() : (m > 0 ? "+" : "") + std::to_string(m));
    }
  }
  // Last, so that the description is compared with the new numbers; it also runs for attacks
  // without an ability.
  rewrite(entry, attack);
}

// Brings the attack sentence of the description up to date while keeping the surrounding words. It
// replaces the header, the reach and the changed damage in place, and writes a whole new line only
// when no header is found.
void MonsterDraft::rewrite(Json& entry, const Json& attack) {
  const std::string fingerprint = attackFingerprint(attack);
  const JsonIdentity id = jsonIdentity(attack);
  std::optional<std::string> previous;
  if (const auto found = _rememberedText.find(id); found != _rememberedText.end()) {
    // Nothing the sentence depends on has changed, so wording edited by hand is left alone.
    if (found->second == fingerprint) return;
    previous = found->second;
  }
  _rememberedText[id] = fingerprint;
  const auto read = MonsterAttack::tryFromJson(attack);
  // An attack that cannot be read yet leaves the description as it is.
  if (!read) return;

  std::string text = draftString(entry, "description");
  const std::size_t header = attackHeaderLength(text);
  if (header == 0) {
    const std::string rest(base::trimAsciiSpace(text));
    // The existing text is kept behind the new line, as it may describe further effects.
    entry["description"] = attackLine(*read) + (rest.empty() ? "" : " " + rest);
    return;
  }
  text.replace(0, header, std::string(label(read->kind())) + " Attack Roll: " + signedDraft(read->bonus()));
  // Searched after the header was replaced, so the positions belong to the current text.
  if (const auto reach = findReachText(text)) {
    text.replace(reach->first, reach->second - reach->first, reachText(*read));
  }
  // The old expressions are needed to find their places in the text. An attack seen for the first
  // time has none, and its damage text stays.
  if (previous) {
    const std::vector<std::string> old = splitFingerprint(*previous);
    const auto parts = partsOf(attack);
    std::vector<std::pair<std::string, std::string>> changed;
    // The first five fields are not expressions, hence the offset. Parts beyond the shorter list
    // have no partner and are not compared.
    for (std::size_t i = 0; i + 5 < old.size() && i < parts.size(); ++i) {
      const std::string now = fingerprintText(memberOf(*parts[i], "expression"));
      if (now != old[i + 5]) changed.emplace_back(withoutSpaces(old[i + 5]), now);
    }
    if (!changed.empty()) text = replaceDamageTexts(text, changed);
  }
  entry["description"] = text;
}

std::optional<Ability> MonsterDraft::attackAbility(Json& attack) { return working(attack).ability; }

// A part adds the ability exactly when its bare dice are stored.
bool MonsterDraft::addsAbility(const Json& part) const { return _flatDice.contains(jsonIdentity(part)); }

std::optional<std::string> MonsterDraft::ownDice(const Json& part) const {
  const auto found = _flatDice.find(jsonIdentity(part));
  if (found == _flatDice.end()) return std::nullopt;
  return found->second;
}

// Unlike working(), this does not infer: it gives none for an attack not yet known, or known to
// have no ability.
std::optional<int> MonsterDraft::workedOutAttackBonus(const Json& attack) {
  const auto found = _attackWorking.find(jsonIdentity(attack));
  if (found == _attackWorking.end() || !found->second.ability) return std::nullopt;
  return clampedSum(static_cast<long long>(modifier(*found->second.ability)) + proficiencyBonus());
}

void MonsterDraft::setAttackAbility(Json& attack, std::optional<Ability> ability) {
  AttackWorking& work = working(attack);
  work.ability = ability;
  if (!ability) {
    work.bonusTyped = true;
    // The expressions keep the text they have, including the last modifier, and stop following the
    // scores.
    for (const Json* part : partsOf(attack)) _flatDice.erase(jsonIdentity(*part));
    return;
  }
  work.bonusTyped = false;
  // The bonus is written at once; the damage parts keep their stored dice and get the new modifier
  // in workOut().
  attack["bonus"] = *workedOutAttackBonus(attack);
}

void MonsterDraft::typeAttackBonus(Json& attack, int value) {
  // Written first, so that an attack not yet inferred is read with the new bonus.
  attack["bonus"] = value;
  AttackWorking& work = working(attack);
  const auto worked = workedOutAttackBonus(attack);
  work.bonusTyped = !work.ability || !worked || value != *worked;
}

void MonsterDraft::setAddsAbility(Json& attack, Json& part, bool adds) {
  const JsonIdentity id = mark(part);
  if (adds && working(attack).ability) {
    // Takes "1d8+2" apart and keeps "1d8"; workOut() then attaches the current modifier.
    _flatDice[id] = splitFlat(draftString(part, "expression")).dice;
    return;
  }
  const auto found = _flatDice.find(id);
  if (found == _flatDice.end()) return;
  // Back to the bare dice. This is also reached when adding was asked for but the attack has no
  // ability.
  part["expression"] = found->second;
  _flatDice.erase(found);
}

void MonsterDraft::setPartDice(Json& part, const std::string& dice) {
  // For a part that adds the ability, just its dice change here, and the expression follows in
  // workOut(). Otherwise the given text is the whole expression.
  if (const auto found = _flatDice.find(jsonIdentity(part)); found != _flatDice.end()) {
    found->second = dice;
  } else {
    part["expression"] = dice;
  }
}

void MonsterDraft::copyAttack(Json& source, Json& duplicate) {
  // A copy and not a reference, as it is stored again under the duplicate's own mark.
  const AttackWorking work = working(source);
  // The duplicate and its parts carry the source's marks: they become objects of their own.
  duplicate.erase(std::string(kDraftMarkKey));
  const JsonIdentity id = mark(duplicate);
  _attackWorking[id] = work;
  const auto from = partsOf(source);
  const auto to = partsOf(duplicate);
  for (Json* part : to) part->erase(std::string(kDraftMarkKey));
  // Both lists should have the same parts in the same order, since they are paired by position;
  // the shorter one sets the limit.
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
    if (const auto flat = _flatDice.find(jsonIdentity(*from[i])); flat != _flatDice.end()) {
      _flatDice[mark(*to[i])] = flat->second;
    }
  }
  const auto remembered = _rememberedText.find(jsonIdentity(source));
  // The duplicate's description was copied too, so it matches the source's remembered state. If a
  // change of the source is not yet in its text, the duplicate is updated by the next workOut() as
  // well.
  _rememberedText[id] = remembered != _rememberedText.end() ? remembered->second : attackFingerprint(duplicate);
}

// Builds the full sentence for a description without one, such as "Melee Attack Roll: +4, reach 5
// ft. Hit: " followed by the damage.
std::string MonsterDraft::attackLine(const MonsterAttack& attack) {
  std::string line = std::string(label(attack.kind())) + " Attack Roll: " + signedDraft(attack.bonus()) + ", " +
                     reachText(attack) + " Hit: ";
  const auto& groups = attack.damage();
  if (groups.empty()) return line + "no damage.";
  const std::size_t firstCount = groups.front().parts().size();
  line += damagePartsText(groups.front().parts(), 0);
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const auto& parts = groups[g].parts();
    // The number of parts decides. A later group with more parts than the first is read as the
    // same damage with something added, so only the extra parts are written after "plus".
    // Otherwise the group is an alternative and is written in full after "or".
    line += parts.size() > firstCount ? ", plus " + damagePartsText(parts, firstCount)
                                      : ", or " + damagePartsText(parts, 0);
    if (groups[g].condition() && !groups[g].condition()->empty()) line += " " + *groups[g].condition();
  }
  return line + ".";
}

}  // namespace rules
