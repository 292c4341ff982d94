/*
 * Collects the choices pickers offer from a content library. libraryStates merges the entry's own
 * states with those found in class and subclass features, using a key index to drop duplicates,
 * and librarySpells lists spells by name.
 */
#include "vtt_rules/library_states.h"

#include <algorithm>
#include <map>

#include "vtt_rules/edited_json.h"

namespace rules {

using base::Json;

std::vector<KeyedName> libraryStates(const ContentLibrary& library, const std::vector<KeyedName>& own) {
  std::vector<KeyedName> states;
  // Maps a key to its index in states; an index stays valid when the vector grows.
  std::map<std::string, std::size_t> placeOf;
  for (const KeyedName& state : own) {
    if (const auto found = placeOf.find(state.key); found != placeOf.end()) {
      states[found->second].name = state.name;
    } else {
      placeOf.emplace(state.key, states.size());
      states.push_back(state);
    }
  }
  for (const ContentKind kind : {ContentKind::characterClass, ContentKind::subclass}) {
    for (const ContentEntry* entry : library.ofKind(kind)) {
      const Json* features = editedList(entry->data(), "features");
      if (!features) continue;
      for (const Json& feature : *features) {
        const Json* effects = editedList(feature, "effects");
        if (!effects) continue;
        for (const Json& effect : *effects) {
          if (!editedTextIs(effect, "type", "state") || !effect.contains("key") || !effect["key"].is_string()) {
            continue;
          }
          std::string key = editedText(effect, "key");
          // The current size is the index the new state will take. emplace copies the key before
          // it is moved, and fails for a known key, so an earlier name stays.
          if (placeOf.emplace(key, states.size()).second) states.push_back({std::move(key), editedText(effect, "name")});
        }
      }
    }
  }
  return states;
}

std::vector<KeyedName> librarySpells(const ContentLibrary& library) {
  std::vector<KeyedName> spells;
  for (const ContentEntry* spell : library.ofKind(ContentKind::spell)) spells.push_back({spell->key(), spell->name()});
  // A stable sort keeps spells of equal name in library order.
  std::stable_sort(spells.begin(), spells.end(), [](const KeyedName& a, const KeyedName& b) { return a.name < b.name; });
  return spells;
}

}  // namespace rules
