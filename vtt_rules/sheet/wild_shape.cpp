/*
 * Decides which monsters a character may turn into and words the outcome for display. The form
 * rules look up one table row by class level and fall back to no forms, CR 0 and no flying when
 * there is none. The monster checks build on those values, and the texts take the same optional
 * rules, so a problem and its message agree when both get the same rules. The last two functions
 * read the uses left and the current form from the sheet and the library.
 */
#include "vtt_rules/sheet/wild_shape.h"

#include <algorithm>
#include <cctype>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/content_library.h"

namespace rules {

namespace {

// The cast is needed because isalnum is undefined for negative char values, which non-ASCII bytes
// can be.
bool isFormWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

int FormRules::known() const { return row() ? row()->known() : 0; }

std::string FormRules::maxCr() const { return row() ? row()->maxCr() : "0"; }

bool FormRules::fly() const { return row() && row()->fly(); }

// Searches the whole table, not just the row at the current level, so it can name a level still
// ahead. With rows at 2, 4 and 8 where only 8 flies, the result is 8, whatever the row order.
std::optional<int> FormRules::flyLevel() const {
  std::optional<int> lowest;
  for (const WildShapeRow& candidate : _effect.table()) {
    if (candidate.fly() && (!lowest || candidate.level() < *lowest)) lowest = candidate.level();
  }
  return lowest;
}

bool isBeast(const MonsterData& monster) {
  std::string type = monster.type();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A rejected hit moves the search on by one character, so a later whole word is still found.
  for (std::size_t at = type.find("beast"); at != std::string::npos; at = type.find("beast", at + 1)) {
    if (at > 0 && isFormWordChar(type[at - 1])) continue;
    // 5 is the length of "beast". One plural s may follow: "beasts" passes, while "beastly" fails
    // at the l.
    std::size_t end = at + 5;
    if (end < type.size() && type[end] == 's') ++end;
    if (end >= type.size() || !isFormWordChar(type[end])) return true;
  }
  return false;
}

bool flies(const MonsterData& monster) {
  return std::any_of(monster.speeds().begin(), monster.speeds().end(),
                     [](const auto& speed) { return speed.first == Movement::fly && speed.second > 0; });
}

std::optional<FormProblem> formProblem(const std::optional<FormRules>& rules, const MonsterData& monster) {
  // Tested before the rules are looked at, so it also holds for a character without any.
  if (!isBeast(monster)) return FormProblem::notBeast;
  if (!rules) return std::nullopt;
  // Compared as numbers, since ratings are written as text such as "1/2". A rating equal to the
  // limit is allowed.
  if (monster.challenge() > MonsterData::challengeValue(rules->maxCr())) return FormProblem::overCr;
  if (!rules->fly() && flies(monster)) return FormProblem::fly;
  return std::nullopt;
}

std::string formProblemText(FormProblem problem, const std::optional<FormRules>& rules) {
  switch (problem) {
    case FormProblem::notBeast:
      return "Not a Beast";
    case FormProblem::overCr:
      return "Over CR " + (rules ? rules->maxCr() : std::string("0"));
    case FormProblem::fly:
      if (const auto level = rules ? rules->flyLevel() : std::nullopt) {
        return "Flying forms at level " + std::to_string(*level);
      }
      return "No flying forms";
  }
  return {};
}

std::optional<std::string> formCountWarning(int count, const std::optional<FormRules>& rules) {
  const int allowed = rules ? rules->known() : 0;
  if (count <= allowed) return std::nullopt;
  const std::string forms = count == 1 ? "1 form" : std::to_string(count) + " forms";
  // Rules can exist without a row, as at level 1 when the table starts at 2; the other message
  // then applies.
  if (rules && rules->canShape()) {
    return "Knows " + forms + "; druid level " + std::to_string(rules->level()) + " allows " + std::to_string(allowed) +
           ".";
  }
  return "Knows " + forms + ", but has no Wild Shape forms yet.";
}

std::string formSubline(const MonsterData& monster) {
  std::string speeds;
  for (const auto& [movement, feet] : monster.speeds()) {
    if (feet <= 0) continue;
    if (!speeds.empty()) speeds += ", ";
    speeds += std::string(label(movement)) + " " + std::to_string(feet) + " ft";
  }
  return "CR " + monster.challengeRating() + " · " + speeds;
}

std::optional<int> wildShapeUsesLeft(const CharacterSheet& sheet, const CharacterUses& uses) {
  const auto& rules = sheet.fields().formRules;
  if (!rules || !rules->resourceKey()) return std::nullopt;
  const auto& resources = sheet.fields().resources;
  const auto resource = std::find_if(resources.begin(), resources.end(), [&](const SheetResource& candidate) {
    return candidate.key == *rules->resourceKey();
  });
  if (resource == resources.end()) return std::nullopt;
  // Uses spent may exceed the maximum: 2 − 3 gives 0, not −1.
  return std::max(0, resource->max - uses.resource(*rules->resourceKey()));
}

std::optional<ContentEntry> wildShapeForm(const std::optional<std::string>& formId, const ContentLibrary& library) {
  if (!formId) return std::nullopt;
  // The lookup is bound to monsters, so the id of a spell finds nothing. The caller gets a copy of
  // the entry.
  const ContentEntry* entry = library.ofKindById(ContentKind::monster, *formId);
  return entry ? std::optional<ContentEntry>(*entry) : std::nullopt;
}

}  // namespace rules
