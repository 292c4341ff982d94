#pragma once
// A character's descriptive details: seventeen texts, each empty when not given. Only the non-empty ones
// are stored, so an empty text and a missing one are the same.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace rules {

class CharacterAbout {
 public:
  struct Fields {
    std::string alignment{};
    std::string faith{};
    std::string organizations{};
    std::string allies{};
    std::string enemies{};
    std::string backstory{};
    std::string age{};
    std::string gender{};
    std::string height{};
    std::string weight{};
    std::string eyes{};
    std::string hair{};
    std::string skin{};
    std::string traits{};
    std::string ideals{};
    std::string bonds{};
    std::string flaws{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };
  // Each text left out keeps its value.
  struct Changes {
    std::optional<std::string> alignment{};
    std::optional<std::string> faith{};
    std::optional<std::string> organizations{};
    std::optional<std::string> allies{};
    std::optional<std::string> enemies{};
    std::optional<std::string> backstory{};
    std::optional<std::string> age{};
    std::optional<std::string> gender{};
    std::optional<std::string> height{};
    std::optional<std::string> weight{};
    std::optional<std::string> eyes{};
    std::optional<std::string> hair{};
    std::optional<std::string> skin{};
    std::optional<std::string> traits{};
    std::optional<std::string> ideals{};
    std::optional<std::string> bonds{};
    std::optional<std::string> flaws{};
  };

  CharacterAbout() = default;
  explicit CharacterAbout(Fields fields) : _fields(std::move(fields)) {}

  // Each key a text; absent or null is empty.
  static CharacterAbout fromJson(const base::Json& object);
  // The non-empty texts, in field order.
  base::Json toJson() const;

  const Fields& fields() const { return _fields; }
  bool isEmpty() const { return _fields == Fields{}; }

  CharacterAbout copyWith(Changes changes) const;

  friend bool operator==(const CharacterAbout&, const CharacterAbout&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::CharacterAbout> {
  std::size_t operator()(const rules::CharacterAbout& about) const;
};
