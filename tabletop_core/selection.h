#pragma once
// The select tool's picks: token and drawing ids, oldest first; the last is the primary one. Every
// operation returns a selection; one that changes nothing returns the very same selection.
//
//   Selection picked = Selection::only("t1").add("drawing-2");   // primary: drawing-2
//   Selection again = picked.toggle("t1");                        // [drawing-2]
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"

namespace tabletop {

class Selection {
 public:
  // The empty selection.
  Selection() = default;
  static const Selection empty;

  static Selection only(std::string id);

  const std::vector<std::string>& ids() const { return *_ids; }
  bool isEmpty() const { return _ids->empty(); }

  // The id becomes the newest: moved to the end when already held.
  Selection add(std::string_view id) const;
  Selection remove(std::string_view id) const;
  Selection toggle(std::string_view id) const;
  // Only the ids the test keeps, in order.
  Selection where(const std::function<bool(const std::string&)>& test) const;

  bool contains(std::string_view id) const { return recency(id) >= 0; }
  // The last id picked; none when empty.
  std::optional<std::string> primary() const;
  // The index of the id, -1 when absent: a larger number was picked more recently.
  std::ptrdiff_t recency(std::string_view id) const;

  // Shares storage with `other`.
  bool isSameAs(const Selection& other) const { return _ids.isSameAs(other._ids); }

  // "Selection([t1, drawing-2])"
  std::string toString() const;

  friend bool operator==(const Selection&, const Selection&) = default;

 private:
  explicit Selection(std::vector<std::string> ids) : _ids(std::move(ids)) {}

  base::Shared<std::vector<std::string>> _ids;
};

std::ostream& operator<<(std::ostream& out, const Selection& selection);

}  // namespace tabletop
