#pragma once
// Tracking JSON objects by identity. `base::Json` objects move their members whenever an insert grows them,
// so an editor never keeps a pointer or an address into the data it edits: it marks each object it tracks
// with a number under `kDraftMarkKey` and finds the object again by that mark. Marks live only in the data
// being edited; what is stored, compared or shown goes through `stripJsonMarks` first.
//
//   JsonIdentitySet added;
//   added.add(features.emplace_back(newFeature()));   // marks the new feature
//   if (added.contains(features[i])) ...              // the very same map, wherever it moved since
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace rules {

// The key of the mark in a tracked object.
inline constexpr std::string_view kDraftMarkKey = "\u0001draft";
// The mark of a tracked object; 0 for one without a mark.
using JsonIdentity = std::int64_t;

// 0 for anything but an object carrying a mark.
JsonIdentity jsonIdentity(const base::Json& object);
// The object's mark, giving it one first (unique in this run) when it has none; 0 for a non-object.
JsonIdentity markJson(base::Json& object);
// Removes every mark from the value and everything inside it, without recursion (the data may be deep).
void stripJsonMarks(base::Json& root);
// A copy without marks: what is stored, fingerprinted, previewed or shown as raw JSON.
base::Json withoutJsonMarks(base::Json value);

// One object of a list with its mark.
struct MarkedObject {
  JsonIdentity mark = 0;
  base::Json* object = nullptr;
};
// Marks every object of `list` in order and gives them with their marks; an object that carries the mark of
// one before it is a copy and gets a mark of its own. Elements that are not objects are passed over; a value
// that is not a list gives none.
std::vector<MarkedObject> markListObjects(base::Json& list);
// The element of `list` carrying `mark`; null when none does, for the mark 0 and for a value that is no list.
base::Json* findMarked(base::Json& list, JsonIdentity mark);
// Removes every element of `list` that carries `mark`.
void eraseMarked(base::Json& list, JsonIdentity mark);

// Objects compared by identity, not by contents.
class JsonIdentitySet {
 public:
  // Marks the object when it has no mark yet, then holds it.
  void add(base::Json& object);
  bool contains(const base::Json& object) const;
  bool empty() const { return _ids.empty(); }

 private:
  std::set<JsonIdentity> _ids;
};

}  // namespace rules
