#pragma once
// The spell texts the casting step shows as choices and writes back as the rules read them: the range with
// its area ("60 feet (15-foot Cone)"), the material with its cost ("a diamond worth 300 GP, which the spell
// consumes") and the reaction's trigger ("Reaction, which you take when you take damage").
//
// Small scanners over outside text, never patterns; nothing here throws. Feet or an area size with more
// digits than 64 bits hold do not read as numbers: the text then reads as other text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules {

enum class RangeKind { self, touch, feet, other };

inline constexpr std::array<std::string_view, 6> kAreaShapes{"Cone", "Cube", "Cylinder", "Emanation", "Line", "Sphere"};

struct ParsedRange {
  RangeKind kind = RangeKind::other;
  std::optional<std::int64_t> feet;
  std::string other;
  std::string shape;  // empty when there is no area
  std::optional<std::int64_t> size;
  friend bool operator==(const ParsedRange&, const ParsedRange&) = default;
};

struct ParsedMaterial {
  std::string what;
  std::string cost;  // with its " GP"
  bool consumed = false;
  friend bool operator==(const ParsedMaterial&, const ParsedMaterial&) = default;
};

inline constexpr std::array<std::string_view, 6> kCastingTimePresets{"Action",   "Bonus Action", "Reaction",
                                                                     "1 minute", "10 minutes",   "1 hour"};
inline constexpr std::array<std::string_view, 8> kDurationPresets{
    "Instantaneous", "1 round", "1 minute", "10 minutes", "1 hour", "8 hours", "24 hours", "Until dispelled"};
inline constexpr std::string_view kReactionPrefix = "Reaction, which you take when ";

ParsedRange parseRange(std::string_view text);
std::string writeRange(const ParsedRange& range);

ParsedMaterial parseMaterial(std::string_view text);
std::string writeMaterial(const ParsedMaterial& material);

// "Reaction" for a reaction with or without a trigger, the preset itself, or empty for any other text.
std::string castingTimeChip(std::string_view castingTime);
// The trigger after the reaction prefix; empty when there is none.
std::string reactionTrigger(std::string_view castingTime);
// The reaction prefix and the trimmed trigger, or "Reaction" when the trigger is blank.
std::string reactionCastingTime(std::string_view trigger);

// A run of ASCII digits as a number; none when empty, not all digits, or too large for 64 bits.
std::optional<std::int64_t> digitsNumber(std::string_view text);

}  // namespace rules
