// The edits and queries of a build. Every edit returns a new build and leaves this one as it was; an edit
// that changes nothing returns this very build.
#include <algorithm>
#include <cstdint>

#include "base/saturated_int.h"
#include "vtt_rules/sheet/character_build.h"

namespace rules {

namespace {

// At `prefix` or below it: "granted/e1/x" is below "granted/e1", "granted/e10" is not.
bool choiceKeyIsUnder(std::string_view key, std::string_view prefix) {
  // The sizes are compared before the character is read, so a key equal to the prefix is never
  // indexed past its end. An empty prefix does not stand for every key: it matches an empty key or
  // one that begins with a slash.
  return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == '/');
}

// A plain row takes more of its item: no name of its own and no notes.
bool stacksOnto(const CarriedItem& row, const std::string& itemId) {
  // Notes that are present but empty count as none, while a name that is present keeps the row
  // apart.
  return row.itemId() == itemId && !row.name() && (!row.notes() || row.notes()->empty());
}

}  // namespace

CharacterBuild CharacterBuild::choose(std::string_view key, std::vector<std::string> picks) const {
  const BuildChoices& stored = choices();
  if (picks.empty() && !stored.contains(key)) return *this;
  std::vector<BuildChoices::Entry> entries;
  entries.reserve(stored.size() + 1);
  for (const auto& entry : stored) {
    // The old entry is left out rather than overwritten, which is what moves the key: with a, b, c
    // stored, choosing b gives a, c, b.
    if (entry.first != key) entries.push_back(entry);
  }
  if (!picks.empty()) entries.emplace_back(std::string(key), std::move(picks));
  return copyWith({.choices = BuildChoices(std::move(entries))});
}

BuildChoices CharacterBuild::choicesUnder(std::string_view prefix) const {
  std::vector<BuildChoices::Entry> entries;
  for (const auto& entry : choices()) {
    if (choiceKeyIsUnder(entry.first, prefix)) entries.push_back(entry);
  }
  return BuildChoices(std::move(entries));
}

CharacterBuild CharacterBuild::withChoicesUnder(std::string_view prefix, const BuildChoices& given) const {
  BuildChoices next;
  for (const auto& [key, picks] : choices()) {
    if (!choiceKeyIsUnder(key, prefix)) next.set(key, picks);
  }
  // This runs after the copy above, so a given key outside the prefix finds its stored entry and
  // keeps its place, while keys under the prefix are gone by now and go to the end in the given
  // order.
  for (const auto& [key, picks] : given) next.set(key, picks);
  return copyWith({.choices = std::move(next)});
}

CharacterBuild CharacterBuild::withChoicesFor(const std::set<std::string, std::less<>>& keys) const {
  std::vector<BuildChoices::Entry> entries;
  for (const auto& entry : choices()) {
    if (keys.contains(entry.first)) entries.push_back(entry);
  }
  // Entries are only filtered, so an equal count means none was dropped. Keys in the set that are
  // not stored have no effect.
  if (entries.size() == choices().size()) return *this;
  return copyWith({.choices = BuildChoices(std::move(entries))});
}

std::optional<CharacterBuild::GivenItem> CharacterBuild::withGivenItem(const std::string& itemId,
                                                                       const std::string& entryId, bool stacks) const {
  const std::vector<CarriedItem>& rows = items();
  if (stacks) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const CarriedItem& r) { return stacksOnto(r, itemId); });
    if (row != rows.end()) {
      // The search stops at the first plain row, so a full one ends the call even if a later row
      // or a new one had room. A stack of 9998 still takes one more.
      if (row->quantity() >= kMaxStack) return std::nullopt;
      std::vector<CarriedItem> next = rows;
      next[static_cast<std::size_t>(row - rows.begin())] = row->copyWith({.quantity = row->quantity() + 1});
      // The iterator points into this build's own rows, not into the copy, so it is still valid
      // after the copy is moved away.
      return GivenItem{copyWith({.items = std::move(next)}), row->entryId().value_or(entryId), true};
    }
  }
  // Tested only once stacking has been ruled out, so a build with 100 rows can still add to a
  // stack it holds.
  if (rows.size() >= kMaxCarriedRows) return std::nullopt;
  std::vector<CarriedItem> next = rows;
  next.push_back(CarriedItem({.itemId = itemId, .entryId = entryId}));
  return GivenItem{copyWith({.items = std::move(next)}), entryId, false};
}

CharacterBuild CharacterBuild::withoutRow(std::string_view entryId) const {
  // Rows are matched by the whole id, and a carried row without an id matches nothing, as an empty
  // optional differs from every string.
  const auto holds = [entryId](const auto& row) { return row.entryId() == entryId; };
  const auto& feats = grantedFeats();
  const bool isFeat = std::any_of(feats.begin(), feats.end(), holds);
  const bool isItem = std::any_of(items().begin(), items().end(), holds);
  const bool isSpell = std::any_of(spells().begin(), spells().end(), holds);
  if (!isFeat && !isItem && !isSpell) return *this;

  // Drops every row with the id, not just the first, and is applied to the three lists alike. The
  // decay strips const and reference from the deduced type so that the result can be filled.
  const auto without = [&holds](const auto& rows) {
    std::decay_t<decltype(rows)> kept;
    for (const auto& row : rows) {
      if (!holds(row)) kept.push_back(row);
    }
    return kept;
  };
  Changes changes{.items = without(items()), .spells = without(spells()), .grantedFeats = without(feats)};
  // When the id belongs to an item or a spell alone, the choices stay out of the changes and are
  // kept as stored.
  if (isFeat) {
    const std::string prefix = "granted/" + std::string(entryId);
    std::vector<BuildChoices::Entry> kept;
    for (const auto& entry : choices()) {
      if (!choiceKeyIsUnder(entry.first, prefix)) kept.push_back(entry);
    }
    changes.choices = BuildChoices(std::move(kept));
  }
  return copyWith(std::move(changes));
}

int CharacterBuild::level() const {
  // Summed in 64 bits so that adding up large levels cannot overflow before the conversion back to
  // int.
  std::int64_t sum = 0;
  for (const ClassLevel& entry : classes()) sum += entry.level();
  return base::saturatedInt(sum);
}

std::optional<Companion> CharacterBuild::companion(std::string_view id) const {
  for (const Companion& companion : companions()) {
    // Ids may repeat; the first companion in stored order wins and is returned as a copy.
    if (companion.id() == id) return companion;
  }
  return std::nullopt;
}

bool CharacterBuild::hasRollsAt(const std::optional<std::string>& campaignId) const {
  // The current rolls are optional and must be tested before use. A campaign of none is passed on
  // as it is, so it does not match rolls of every campaign, and a build without rolls gives false.
  if (abilityRolls() && abilityRolls()->madeAt(campaignId)) return true;
  return std::any_of(pastAbilityRolls().begin(), pastAbilityRolls().end(),
                     [&campaignId](const AbilityRolls& rolls) { return rolls.madeAt(campaignId); });
}

std::int64_t CharacterBuild::pointsSpent() const {
  std::vector<int> values;
  values.reserve(scores().size());
  // The cost is worked out from the scores alone, so the ability each belongs to is dropped here.
  for (const auto& [ability, score] : scores()) values.push_back(score);
  return PointBuyRules::spent(values);
}

}  // namespace rules
