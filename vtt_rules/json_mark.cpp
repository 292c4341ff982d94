/*
 * Gives JSON objects an identity by storing a number inside them, so they can be found again after
 * they move. markJson hands out numbers from one process-wide counter, and the lookup, erase and
 * set operations compare them through jsonIdentity. Stripping removes the numbers again.
 */
#include "vtt_rules/json_mark.h"

#include <atomic>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace rules {

using base::Json;

namespace {

// Incremented before use, so the first mark is 1 and 0 stays free to mean unmarked. Being atomic,
// it gives distinct numbers to concurrent callers.
std::atomic<JsonIdentity> lastJsonMark{0};

}  // namespace

JsonIdentity jsonIdentity(const Json& object) {
  if (!object.is_object()) return 0;
  const auto it = object.find(kDraftMarkKey);
  return it != object.end() && it->is_number_integer() ? it->get<JsonIdentity>() : 0;
}

JsonIdentity markJson(Json& object) {
  if (!object.is_object()) return 0;
  if (const JsonIdentity id = jsonIdentity(object)) return id;
  const JsonIdentity id = ++lastJsonMark;
  object[std::string(kDraftMarkKey)] = id;
  return id;
}

void stripJsonMarks(Json& root) {
  std::vector<Json*> pending{&root};
  while (!pending.empty()) {
    Json* value = pending.back();
    pending.pop_back();
    if (value->is_object()) {
      // The mark goes before the members are queued, because erasing afterwards could invalidate
      // the queued pointers.
      value->erase(std::string(kDraftMarkKey));
      for (auto& [key, member] : value->items()) pending.push_back(&member);
    } else if (value->is_array()) {
      for (Json& element : *value) pending.push_back(&element);
    }
  }
}

Json withoutJsonMarks(Json value) {
  stripJsonMarks(value);
  return value;
}

std::vector<MarkedObject> markListObjects(Json& list) {
  std::vector<MarkedObject> marked;
  if (!list.is_array()) return marked;
  std::set<JsonIdentity> seen;
  for (Json& object : list) {
    if (!object.is_object()) continue;
    // Dropping the copied mark makes markJson issue a new one: of two objects marked 4, the first
    // keeps 4.
    if (seen.contains(jsonIdentity(object))) object.erase(std::string(kDraftMarkKey));
    const JsonIdentity mark = markJson(object);
    seen.insert(mark);
    marked.push_back({mark, &object});
  }
  return marked;
}

Json* findMarked(Json& list, JsonIdentity mark) {
  if (!list.is_array() || mark == 0) return nullptr;
  for (Json& element : list) {
    if (jsonIdentity(element) == mark) return &element;
  }
  return nullptr;
}

void eraseMarked(Json& list, JsonIdentity mark) {
  if (!list.is_array()) return;
  // erase returns the element after the removed one, so the loop advances only when nothing is
  // removed.
  for (auto it = list.begin(); it != list.end();) it = jsonIdentity(*it) == mark ? list.erase(it) : std::next(it);
}

void JsonIdentitySet::add(Json& object) {
  if (const JsonIdentity id = markJson(object)) _ids.insert(id);
}

bool JsonIdentitySet::contains(const Json& object) const {
  const JsonIdentity id = jsonIdentity(object);
  return id != 0 && _ids.contains(id);
}

}  // namespace rules
