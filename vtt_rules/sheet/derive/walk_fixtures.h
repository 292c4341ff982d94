/*
 * Builds library entries from the few JSON members a test cares about, filling in the rest, and
 * turns a JSON string into a character build. Two templates then search the decisions that come
 * out, and work for a sheet and a walk alike.
 */
#pragma once
// Content and builds for the derivation's tests, written as the JSON the service stores.
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/content_library.h"

namespace rules::walk_fixtures {

// An entry of a kind with its data; the key defaults to the id.
inline ContentEntry entryOf(ContentKind kind, std::string id, std::string name, const std::string& data,
                            std::string key = "") {
  // Has to run before the next statement, which moves the id away.
  if (key.empty()) key = id;
  return ContentEntry({.id = std::move(id), .kind = kind, .key = std::move(key), .name = std::move(name)},
                      base::Json::parse(data));
}

// The rest is raw JSON members without braces or a leading comma: "subclassLevel":3 is appended
// after the empty skills object.
inline ContentEntry classOf(std::string id, std::string name, const std::string& rest = "") {
  return entryOf(ContentKind::characterClass, std::move(id), std::move(name),
                 R"({"primaryAbility":{},"skills":{})" + (rest.empty() ? "" : "," + rest) + "}");
}

inline ContentEntry featOf(std::string id, std::string name, const std::string& rest = "") {
  return entryOf(ContentKind::feat, std::move(id), std::move(name),
                 R"({"category":"GENERAL")" + (rest.empty() ? "" : "," + rest) + "}");
}

inline ContentEntry itemOf(std::string id, std::string name, const std::string& rest = "") {
  return entryOf(ContentKind::item, std::move(id), std::move(name),
                 R"({"category":"WONDROUS")" + (rest.empty() ? "" : "," + rest) + "}");
}

inline CharacterBuild buildOf(const std::string& json) { return CharacterBuild::fromJson(base::Json::parse(json)); }

// The keys of a sheet's or walk's decisions.
template <class Decisions>
std::vector<std::string> decisionKeys(const Decisions& decisions) {
  std::vector<std::string> keys;
  for (const auto& decision : decisions) keys.push_back(decision.key);
  return keys;
}

template <class Decisions>
const auto* decisionAt(const Decisions& decisions, const std::string& key) {
  // The pointer refers into the list passed in, so it lasts no longer than that list.
  for (const auto& decision : decisions) {
    if (decision.key == key) return &decision;
  }
  // The cast gives both returns the same pointer type, which a bare nullptr wouldn't allow for a
  // deduced return type.
  return static_cast<const typename Decisions::value_type*>(nullptr);
}

}  // namespace rules::walk_fixtures
