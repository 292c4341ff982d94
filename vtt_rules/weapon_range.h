#pragma once
// The normal and long range of a ranged or thrown weapon, in feet.
#include <string>

#include "base/json.h"

namespace rules {

class WeaponRange {
 public:
  WeaponRange(int normal, int longRange) : _normal(normal), _long(longRange) {}
  // "normal", "long" (default 0).
  static WeaponRange fromJson(const base::Json& object);

  int normal() const { return _normal; }
  int longRange() const { return _long; }
  // "80/320 ft."
  std::string label() const;

  friend bool operator==(const WeaponRange&, const WeaponRange&) = default;

 private:
  int _normal;
  int _long;
};

}  // namespace rules
