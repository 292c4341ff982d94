#pragma once
// A token's senses for dynamic vision, after the fifth-edition rules. Distances are in feet; 0 means the
// sense is absent, and a token without vision settings is no eye at all.
//
//   TokenVision elf({.enabled = true, .darkvision = 60});
//   TokenVision blindfolded = elf.copyWith({.range = 10.0});
//   TokenVision unlimited = blindfolded.copyWith({.range = std::optional<double>()});   // back to none
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"

namespace tabletop {

// The fields of a token's senses, each with the value of a token that has no vision set.
struct TokenVisionSettings {
  bool enabled = false;                        // the token can act as an eye
  std::optional<double> range = std::nullopt;  // how far it sees at all; none is unlimited
  double darkvision = 0;                       // sees in a dark scene within this distance
  double blindsight = 0;   // perceives without sight: through darkness, magical darkness and blindness
  double truesight = 0;    // sees through darkness and magical darkness (not when blinded)
  double tremorsense = 0;  // feels tokens within this distance, walls or not
  double devilsSight = 0;  // sees through darkness and magical darkness
};

// The arguments of copyWith: each set field replaces the senses' own. `range` set to an empty inner
// value, `std::optional<double>()`, makes the sight unlimited again.
struct TokenVisionChanges {
  std::optional<bool> enabled = std::nullopt;
  std::optional<std::optional<double>> range = std::nullopt;
  std::optional<double> darkvision = std::nullopt;
  std::optional<double> blindsight = std::nullopt;
  std::optional<double> truesight = std::nullopt;
  std::optional<double> tremorsense = std::nullopt;
  std::optional<double> devilsSight = std::nullopt;
};

class TokenVision {
 public:
  TokenVision() : TokenVision(TokenVisionSettings{}) {}
  explicit TokenVision(TokenVisionSettings settings)
      : _enabled(settings.enabled),
        _range(settings.range),
        _darkvision(settings.darkvision),
        _blindsight(settings.blindsight),
        _truesight(settings.truesight),
        _tremorsense(settings.tremorsense),
        _devilsSight(settings.devilsSight) {}

  bool enabled() const { return _enabled; }
  const std::optional<double>& range() const { return _range; }
  double darkvision() const { return _darkvision; }
  double blindsight() const { return _blindsight; }
  double truesight() const { return _truesight; }
  double tremorsense() const { return _tremorsense; }
  double devilsSight() const { return _devilsSight; }

  TokenVision copyWith(const TokenVisionChanges& changes) const;

  // "TokenVision(on, 60.0, darkvision 60.0, blindsight 0.0, truesight 0.0, tremorsense 0.0,
  // devil's sight 0.0)", "unlimited" for no range.
  std::string toString() const;

  friend bool operator==(const TokenVision&, const TokenVision&) = default;

 private:
  bool _enabled;
  std::optional<double> _range;
  double _darkvision;
  double _blindsight;
  double _truesight;
  double _tremorsense;
  double _devilsSight;
};

std::ostream& operator<<(std::ostream& out, const TokenVision& vision);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TokenVision> {
  std::size_t operator()(const tabletop::TokenVision& v) const noexcept {
    return base::hashValues(v.enabled(), v.range(), v.darkvision(), v.blindsight(), v.truesight(), v.tremorsense(),
                            v.devilsSight());
  }
};
