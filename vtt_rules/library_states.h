#pragma once
// The states an entry's modifiers may depend on: the entry's own, then those the classes and subclasses of
// the library define in their features, so that a subclass feature can work only while its class's Rage is on.
#include <string>
#include <vector>

#include "vtt_rules/sheet/content_library.h"

namespace rules {

// A (key, name) pair the editors offer in pickers: a state, a resource, a spell.
struct KeyedName {
  std::string key;
  std::string name;
  friend bool operator==(const KeyedName&, const KeyedName&) = default;
};

// `own` in order, a repeated key keeping its first place and its last name; then every state effect of the
// features of the library's classes, then its subclasses (each kind by name) whose key is new, the first
// name of a key winning.
std::vector<KeyedName> libraryStates(const ContentLibrary& library, const std::vector<KeyedName>& own);

// Every spell of the library as (key, name), sorted by name in plain character-code order.
std::vector<KeyedName> librarySpells(const ContentLibrary& library);

}  // namespace rules
