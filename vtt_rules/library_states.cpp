#include "vtt_rules/library_states.h"

#include <map>

namespace rules {

using base::Json;

namespace {

std::string stateTextOf(const Json& map, std::string_view key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<KeyedName> libraryStates(const ContentLibrary& library, const std::vector<KeyedName>& own) {
  std::vector<KeyedName> states;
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
      const Json& data = entry->data();
      const auto features = data.is_object() ? data.find("features") : data.end();
      if (!data.is_object() || features == data.end() || !features->is_array()) continue;
      for (const Json& feature : *features) {
        const auto effects = feature.is_object() ? feature.find("effects") : feature.end();
        if (!feature.is_object() || effects == feature.end() || !effects->is_array()) continue;
        for (const Json& effect : *effects) {
          if (!effect.is_object() || stateTextOf(effect, "type") != "state") continue;
          const auto key = effect.find("key");
          if (key == effect.end() || !key->is_string()) continue;
          if (placeOf.emplace(key->get<std::string>(), states.size()).second) {
            states.push_back({key->get<std::string>(), stateTextOf(effect, "name")});
          }
        }
      }
    }
  }
  return states;
}

}  // namespace rules
