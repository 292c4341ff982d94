#pragma once
// The uses note at the end of a stat block entry's name ("Fire Breath (Recharge 5–6)", "Claw (2/Day)"),
// split off so the monster editor can show and edit it apart from the name.
#include <optional>
#include <string>
#include <string_view>

namespace rules {

class EntryUses {
 public:
  EntryUses(std::string name, std::optional<std::string> uses) : _name(std::move(name)), _uses(std::move(uses)) {}

  // The notes read, case and dash exactly: "<n>/Day", "Recharge 5–6" (en dash), "Recharge 6", "Recharge
  // after a Short or Long Rest", in parentheses at the very end. Both parts are trimmed of white space.
  static EntryUses parse(std::string_view name);

  // The name without its note.
  const std::string& name() const { return _name; }
  // The note without its parentheses.
  const std::optional<std::string>& uses() const { return _uses; }

  // The n of "<n>/Day"; none for the other notes.
  std::optional<int> perDay() const;
  // The name with its note in parentheses after a space: `parse` reads it back.
  std::string full() const;

  friend bool operator==(const EntryUses&, const EntryUses&) = default;

 private:
  std::string _name;
  std::optional<std::string> _uses;
};

}  // namespace rules
