#pragma once
// One carried row of a build: the item entry, the player's own name and notes for it, its bonus, whether it
// is equipped or attuned, how many, and the starting package that put it there.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/nullable_change.h"
#include "vtt_rules/enum_words.h"

namespace rules {

// The starting package a row came from; pages list them in this order.
enum class StartingSource { characterClass, background };

inline constexpr EnumWords<StartingSource, 2> kStartingSourceWords{{
    {StartingSource::characterClass, "characterClass", "CLASS", ""},
    {StartingSource::background, "background", "BACKGROUND", ""},
}};
static_assert(inDeclarationOrder(kStartingSourceWords));
constexpr const auto& wordsOf(StartingSource) { return kStartingSourceWords; }

// Lenient: a text naming no source is none.
inline std::optional<StartingSource> startingSourceFromJson(std::string_view text) {
  return findWord<StartingSource>(text);
}

class CarriedItem {
 public:
  struct Fields {
    std::string itemId{};
    std::optional<std::string> name{};
    int bonus = 0;
    bool equipped = false;
    bool attuned = false;
    int quantity = 1;
    std::optional<StartingSource> from{};
    // The id of this row.
    std::optional<std::string> entryId{};
    std::optional<std::string> notes{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };
  // The item, the row id and the origin never change.
  struct Changes {
    std::optional<int> bonus{};
    std::optional<bool> equipped{};
    std::optional<bool> attuned{};
    std::optional<int> quantity{};
    base::NullableChange<std::string> name{};
    base::NullableChange<std::string> notes{};
  };

  explicit CarriedItem(Fields fields) : _fields(std::move(fields)) {}

  // "itemId" required; "bonus" default 0; "equipped", "attuned" default false; "quantity" default 1; "from"
  // none when absent, not a text or naming no source.
  static CarriedItem fromJson(const base::Json& object);
  // "entryId" when set, "itemId", "name" when set, "bonus", "equipped", "attuned" only when true, "quantity"
  // only when not 1, "from" and "notes" when set.
  base::Json toJson() const;

  const std::string& itemId() const { return _fields.itemId; }
  const std::optional<std::string>& name() const { return _fields.name; }
  int bonus() const { return _fields.bonus; }
  bool equipped() const { return _fields.equipped; }
  bool attuned() const { return _fields.attuned; }
  int quantity() const { return _fields.quantity; }
  const std::optional<StartingSource>& from() const { return _fields.from; }
  const std::optional<std::string>& entryId() const { return _fields.entryId; }
  const std::optional<std::string>& notes() const { return _fields.notes; }
  const Fields& fields() const { return _fields; }

  CarriedItem copyWith(Changes changes) const;

  friend bool operator==(const CarriedItem&, const CarriedItem&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::CarriedItem> {
  std::size_t operator()(const rules::CarriedItem& item) const;
};
