#pragma once
// A companion creature of a character: its own id and the monster entry it is.
#include <cstddef>
#include <functional>
#include <string>

#include "base/json.h"

namespace rules {

class Companion {
 public:
  Companion(std::string id, std::string monsterId) : _id(std::move(id)), _monsterId(std::move(monsterId)) {}

  // "id" and "monsterId", both required.
  static Companion fromJson(const base::Json& object);
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  const std::string& monsterId() const { return _monsterId; }

  friend bool operator==(const Companion&, const Companion&) = default;

 private:
  std::string _id;
  std::string _monsterId;
};

}  // namespace rules

template <>
struct std::hash<rules::Companion> {
  std::size_t operator()(const rules::Companion& companion) const;
};
