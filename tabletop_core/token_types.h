#pragma once
// The small values a token is made of: the conditions marked on it, the link of a companion token, and
// who sees the token and its hit points.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "base/json.h"

namespace tabletop {

// Who sees a token at all: everyone the vision rules allow, or only the game masters.
enum class TokenVisibility { visible, gmOnly };

// How players see a token's hit points: the numbers, a health mark, or nothing.
enum class HpVisibility { exact, descriptive, hidden };

// The coarse health the service sends in place of exact hit points.
enum class HpStatus { unhurt, wounded, bloodied, down };

// The mark painted on a token in place of numbers; unhurt has none.
enum class HpMark { nicked, bloodied, down, dead };

std::string name(TokenVisibility value);      // "gmOnly"
std::string name(HpVisibility value);         // "descriptive"
std::string name(HpStatus value);             // "bloodied"
std::string name(HpMark value);               // "nicked"
std::string toString(TokenVisibility value);  // "TokenVisibility.gmOnly"
std::string toString(HpVisibility value);
std::string toString(HpStatus value);
std::string toString(HpMark value);

std::string wireName(HpVisibility value);  // "EXACT", "DESCRIPTIVE", "HIDDEN"
std::string wireName(HpStatus value);      // "UNHURT", "WOUNDED", "BLOODIED", "DOWN"
std::string label(HpVisibility value);     // "Exact", "Described", "Hidden"
std::string label(HpMark value);           // "Nicked", "Bloodied", "Down", "Dead"

// The visibility whose wire name the value (or text) is exactly; `descriptive` for any other value.
HpVisibility hpVisibilityFromJson(const base::Json& value);
HpVisibility hpVisibilityFromWire(std::string_view text);
// The status whose wire name the text is exactly (case-sensitive); none for any other text and for none.
std::optional<HpStatus> tryParseHpStatus(std::optional<std::string_view> text);
// `dead` when the flag is set, whatever the status; else none for no status or unhurt, nicked for wounded,
// bloodied for bloodied, down for down.
std::optional<HpMark> hpMarkOf(std::optional<HpStatus> status, bool dead = false);

// One condition marked on a token, such as "blinded" or a level of "exhaustion".
class TokenCondition {
 public:
  explicit TokenCondition(std::string key, std::optional<std::int64_t> level = std::nullopt,
                          std::optional<std::string> note = std::nullopt)
      : _key(std::move(key)), _level(level), _note(std::move(note)) {}

  const std::string& key() const { return _key; }
  const std::optional<std::int64_t>& level() const { return _level; }
  const std::optional<std::string>& note() const { return _note; }

  // Same length and equal conditions at every index.
  static bool sameList(const std::vector<TokenCondition>& a, const std::vector<TokenCondition>& b) { return a == b; }

  // "TokenCondition(exhaustion 2, "worn out")"
  std::string toString() const;

  friend bool operator==(const TokenCondition&, const TokenCondition&) = default;

 private:
  std::string _key;
  std::optional<std::int64_t> _level;
  std::optional<std::string> _note;
};

// The link of a companion token: the owning character and the companion within it.
class TokenCompanion {
 public:
  TokenCompanion(std::string characterId, std::string companionId)
      : _characterId(std::move(characterId)), _companionId(std::move(companionId)) {}

  const std::string& characterId() const { return _characterId; }
  const std::string& companionId() const { return _companionId; }

  // "TokenCompanion(c1, wolf)"
  std::string toString() const;

  friend bool operator==(const TokenCompanion&, const TokenCompanion&) = default;

 private:
  std::string _characterId;
  std::string _companionId;
};

std::ostream& operator<<(std::ostream& out, TokenVisibility value);
std::ostream& operator<<(std::ostream& out, HpVisibility value);
std::ostream& operator<<(std::ostream& out, HpStatus value);
std::ostream& operator<<(std::ostream& out, HpMark value);
std::ostream& operator<<(std::ostream& out, const TokenCondition& condition);
std::ostream& operator<<(std::ostream& out, const TokenCompanion& companion);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TokenCondition> {
  std::size_t operator()(const tabletop::TokenCondition& c) const noexcept {
    return base::hashValues(c.key(), c.level(), c.note());
  }
};

template <>
struct std::hash<tabletop::TokenCompanion> {
  std::size_t operator()(const tabletop::TokenCompanion& c) const noexcept {
    return base::hashValues(c.characterId(), c.companionId());
  }
};
