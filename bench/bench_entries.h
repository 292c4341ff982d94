#pragma once
// Numbered monster entries for the benches' libraries: ids and keys "m<i>", every third one homebrew, named
// "<one of names> <i>", with `dataOf(i)` as their data.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"

inline std::vector<rules::ContentEntry> benchMonsterEntries(int count, const std::vector<std::string>& names,
                                                            const std::function<base::Json(int)>& dataOf) {
  std::vector<rules::ContentEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string id = "m" + std::to_string(i);
    entries.push_back(rules::ContentEntry::fromJson(
        base::Json{{"id", id},
                   {"source", i % 3 == 0 ? "CUSTOM" : "SRD_5_2"},
                   {"kind", "MONSTER"},
                   {"key", id},
                   {"name", names[static_cast<std::size_t>(i) % names.size()] + " " + std::to_string(i)},
                   {"data", dataOf(i)}}));
  }
  return entries;
}
