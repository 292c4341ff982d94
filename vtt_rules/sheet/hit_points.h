#pragma once
// A character's current, temporary and maximum hit points as one value, with the three changes the hit point
// panels offer (damage, healing, temporary hit points), and what a player sees of another character's hit
// points when the service withholds the numbers.
//
//   HitPoints(20, 12, 5).damage(8);   // current 9, temp 0: temporary hit points absorb damage first
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/enum_words.h"

namespace rules {

class HitPoints {
 public:
  HitPoints(int max, int current, int temp) : _max(max), _current(current), _temp(temp) {}
  // From the stored values: no current means full; a current above the maximum (which may have dropped) is
  // capped at it, one below 0 kept.
  static HitPoints stored(std::optional<int> current, int max, int temp);

  int max() const { return _max; }
  int current() const { return _current; }
  int temp() const { return _temp; }

  HitPoints damage(int amount) const;
  HitPoints heal(int amount) const;
  // Temporary hit points are replaced, never added.
  HitPoints withTemp(int amount) const;

  // "HitPoints(<current>/<max>, temp <temp>)".
  std::string toString() const;

  friend bool operator==(const HitPoints&, const HitPoints&) = default;

 private:
  int _max;
  int _current;
  int _temp;
};

enum class HpChange { damage, heal, temp };

inline constexpr EnumWords<HpChange, 3> kHpChangeWords{{
    {HpChange::damage, "damage", "", "Damage"},
    {HpChange::heal, "heal", "", "Heal"},
    {HpChange::temp, "temp", "", "Temp HP"},
}};
static_assert(inDeclarationOrder(kHpChangeWords));
constexpr const auto& wordsOf(HpChange) { return kHpChangeWords; }

// The hit point statuses the service sends in place of the numbers.
class HpWithheld {
 public:
  HpWithheld() = default;
  HpWithheld(std::string status, std::map<std::string, std::string> companions)
      : _status(std::move(status)), _companions(std::move(companions)) {}

  // {"status", "companions"}: absent or null give "UNHURT" and none; another JSON type (a null companion
  // status too) is a TypeError.
  static HpWithheld fromJson(const base::Json& json);

  const std::string& status() const { return _status; }
  const std::map<std::string, std::string>& companions() const { return _companions; }
  // "UNHURT" when none is stored.
  std::string companion(std::string_view id) const;

  friend bool operator==(const HpWithheld&, const HpWithheld&) = default;

 private:
  std::string _status = "UNHURT";
  std::map<std::string, std::string> _companions;
};

}  // namespace rules
