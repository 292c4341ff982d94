#pragma once
// A number that depends on the character: a fixed value, a class table column, a value per level, the
// proficiency bonus, an ability modifier or a multiple of the level. Content stores an amount as an object
// with a "type"; an amount of a type this app does not know is kept whole and has no value. Amounts have no
// JSON writer: content keeps the object it was read from.
//
//   Amount uses = Amount::fromJson(Json::parse(R"({"type":"column","column":"Rages"})"));
//   uses.valueIn(context);  // the Rages cell at the context's level, or none
//   uses.describe();        // "the Rages column"
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/amount_context.h"

namespace rules {

class FixedAmount {
 public:
  explicit FixedAmount(int value) : _value(value) {}
  int value() const { return _value; }
  std::optional<int> valueIn(const AmountContext&) const { return _value; }
  std::string describe() const;
  friend bool operator==(const FixedAmount&, const FixedAmount&) = default;

 private:
  int _value;
};

class ColumnAmount {
 public:
  explicit ColumnAmount(std::string column) : _column(std::move(column)) {}
  const std::string& column() const { return _column; }
  std::optional<int> valueIn(const AmountContext& context) const { return context.column(_column); }
  std::string describe() const { return "the " + _column + " column"; }
  friend bool operator==(const ColumnAmount&, const ColumnAmount&) = default;

 private:
  std::string _column;
};

// One value per level, the first for level 1.
class ByLevelAmount {
 public:
  explicit ByLevelAmount(std::vector<int> values) : _values(std::move(values)) {}
  const std::vector<int>& values() const { return *_values; }
  std::optional<int> valueIn(const AmountContext& context) const;
  std::string describe() const { return "by level"; }
  friend bool operator==(const ByLevelAmount&, const ByLevelAmount&) = default;

 private:
  base::Shared<std::vector<int>> _values;
};

class ProficiencyBonusAmount {
 public:
  std::optional<int> valueIn(const AmountContext& context) const { return context.proficiencyBonus(); }
  std::string describe() const { return "your proficiency bonus"; }
  friend bool operator==(const ProficiencyBonusAmount&, const ProficiencyBonusAmount&) = default;
};

// An ability modifier, raised to `minimum` when one is given and the modifier is below it.
class AbilityModifierAmount {
 public:
  explicit AbilityModifierAmount(Ability ability, std::optional<int> minimum = std::nullopt)
      : _ability(ability), _minimum(minimum) {}
  Ability ability() const { return _ability; }
  const std::optional<int>& minimum() const { return _minimum; }
  std::optional<int> valueIn(const AmountContext& context) const;
  std::string describe() const;
  friend bool operator==(const AbilityModifierAmount&, const AbilityModifierAmount&) = default;

 private:
  Ability _ability;
  std::optional<int> _minimum;
};

class PerLevelAmount {
 public:
  explicit PerLevelAmount(int multiplier) : _multiplier(multiplier) {}
  int multiplier() const { return _multiplier; }
  std::optional<int> valueIn(const AmountContext& context) const;
  std::string describe() const;
  friend bool operator==(const PerLevelAmount&, const PerLevelAmount&) = default;

 private:
  int _multiplier;
};

// An amount of a type this app does not know, kept as written; it has no value, and every caller uses its
// own default then.
class UnknownAmount {
 public:
  // Refuses JSON nested deeper than content may be (a FormatError).
  explicit UnknownAmount(const base::Json& json);
  const base::Json& json() const { return *_json; }
  std::optional<int> valueIn(const AmountContext&) const { return std::nullopt; }
  // The stored "type" as text ("Fixed"), "null" when there is none.
  std::string describe() const;
  friend bool operator==(const UnknownAmount&, const UnknownAmount&) = default;

 private:
  base::Shared<base::Json> _json;
};

class Amount {
 public:
  using Variant = std::variant<FixedAmount, ColumnAmount, ByLevelAmount, ProficiencyBonusAmount, AbilityModifierAmount,
                               PerLevelAmount, UnknownAmount>;

  template <class Record>
  requires std::is_constructible_v<Variant, Record> Amount(Record record)
      : _value(std::move(record)) {}  // NOLINT: every amount record is an amount

  // Reads an amount object by its "type" (exact, case-sensitive); another or no "type" gives an unknown
  // amount. Fails on a non-object and where a known type's fields fail to read.
  static Amount fromJson(const base::Json& object);

  std::optional<int> valueIn(const AmountContext& context) const;
  std::string describe() const;

  template <class Record>
  const Record* as() const {
    return std::get_if<Record>(&_value);
  }
  const Variant& variant() const { return _value; }

  friend bool operator==(const Amount&, const Amount&) = default;

 private:
  Variant _value;
};

}  // namespace rules
