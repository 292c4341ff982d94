#pragma once
// What a character has spent and switched on in play, kept apart from its build: spent resource uses, spell
// slots, pact slots and hit dice, the riders and states that are on, each companion's hit points and the
// wild-shape form. Every change makes a new value; a spent count of 0 or less is the same as none.
//
//   const CharacterUses uses = CharacterUses::fromJson(record["uses"]);
//   uses.withResource("rage", 1).toJson();   // {"resources":{"rage":1},"spellSlots":{},...}
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/sheet/ordered_map.h"

namespace rules {

struct CompanionUses {
  int hp = 0;
  int tempHp = 0;
  base::Json toJson() const;
  friend bool operator==(const CompanionUses&, const CompanionUses&) = default;
};

class CharacterUses {
 public:
  // A rider map holds at most this many keys.
  static constexpr std::size_t kMaxRiders = 10;

  struct Fields {
    // Spent uses by resource key, in stored order.
    OrderedMap<int> resources{};
    // Spent slots by slot level.
    std::map<int, int> spellSlots{};
    int pactSlots = 0;
    // Spent hit dice by die size.
    std::map<int, int> hitDice{};
    // On or off by rider key, in stored order.
    OrderedMap<bool> riders{};
    std::set<std::string, std::less<>> states{};
    OrderedMap<CompanionUses> companions{};
    // The monster entry id of the form the character is in.
    std::optional<std::string> form{};
  };

  // Each left out keeps the field; `form` gives the new form, so that none can be set. Companions always stay.
  struct Changes {
    std::optional<OrderedMap<int>> resources{};
    std::optional<std::map<int, int>> spellSlots{};
    std::optional<int> pactSlots{};
    std::optional<std::map<int, int>> hitDice{};
    std::optional<OrderedMap<bool>> riders{};
    std::optional<std::set<std::string, std::less<>>> states{};
    std::function<std::optional<std::string>()> form{};
  };

  CharacterUses() = default;
  explicit CharacterUses(Fields fields) : _fields(std::move(fields)) {}

  // The "uses" object of a character record; absent and null keys take their defaults and counts are
  // truncated toward zero. A value of the wrong JSON type is a TypeError, a slot level or die size key that
  // is not an integer text a FormatError.
  static CharacterUses fromJson(const base::Json& object);
  // All eight keys, always; states sorted, "form" null when there is none.
  base::Json toJson() const;

  const OrderedMap<int>& resources() const { return _fields.resources; }
  const std::map<int, int>& spellSlots() const { return _fields.spellSlots; }
  int pactSlots() const { return _fields.pactSlots; }
  const std::map<int, int>& hitDice() const { return _fields.hitDice; }
  const OrderedMap<bool>& riders() const { return _fields.riders; }
  const std::set<std::string, std::less<>>& states() const { return _fields.states; }
  const OrderedMap<CompanionUses>& companions() const { return _fields.companions; }
  const std::optional<std::string>& form() const { return _fields.form; }
  const Fields& fields() const { return _fields; }

  // The spent count, 0 when none is stored.
  int resource(std::string_view key) const;
  int slots(int level) const;

  // Drops every spent count of 0 or less.
  CharacterUses copyWith(Changes changes) const;
  CharacterUses withResource(const std::string& key, int count) const;
  CharacterUses withSlots(int level, int count) const;
  // Switches a rider on, adding it unless the map is full (then the uses are unchanged).
  CharacterUses withRider(const std::string& key) const;
  // Switches a stored rider; a key not stored leaves the uses unchanged.
  CharacterUses withRiderOn(const std::string& key, bool on) const;
  CharacterUses withoutRider(std::string_view key) const;
  CharacterUses withoutState(std::string_view key) const;

  friend bool operator==(const CharacterUses& a, const CharacterUses& b);

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::CharacterUses> {
  std::size_t operator()(const rules::CharacterUses& uses) const;
};
