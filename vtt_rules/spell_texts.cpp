/*
 * Splits range, material and casting time texts into parts and joins such parts into text again.
 * The range and material readers look for a strict form and, when it is not there, keep the
 * wording as free text, so unknown input is carried along rather than refused. The writers trim
 * the free text they are given and leave out an area that lacks its shape or size. No function
 * keeps state between calls, and distances and area sizes share one digit reader, so both have the
 * same limit.
 */
#include "vtt_rules/spell_texts.h"

#include <algorithm>
#include <limits>

#include "base/ascii_space.h"

namespace rules {

namespace {

std::string_view trimmedText(std::string_view text) { return base::trimAsciiSpace(text); }

// `rest` read as "<digits>-foot <Shape>)"; the size and shape, or none.
bool readAreaTail(std::string_view rest, ParsedRange& range) {
  // In "15-foot Cone)" the dash is at 2, so the shape starts at 8 and has 13 - 2 - 7 = 4
  // characters. The check for the closing ")" must come before that subtraction: it proves that a
  // character follows "-foot ", so the length cannot wrap below zero.
  const auto dash = rest.find("-foot ");
  if (dash == std::string_view::npos || rest.empty() || rest.back() != ')') return false;
  const auto size = digitsNumber(rest.substr(0, dash));
  const std::string_view shape = rest.substr(dash + 6, rest.size() - dash - 7);
  if (!size || std::find(kAreaShapes.begin(), kAreaShapes.end(), shape) == kAreaShapes.end()) return false;
  // Written only once both parts are accepted, because parseRange goes on with the same object
  // after a false result.
  range.size = size;
  range.shape = std::string(shape);
  return true;
}

// "\S+ GP": one or more characters that are no white space, then " GP".
bool isCostText(std::string_view text) {
  constexpr std::string_view gp = " GP";
  // A bare " GP" has no amount in front, so the text must be longer than the suffix.
  if (text.size() <= gp.size() || !text.ends_with(gp)) return false;
  const std::string_view word = text.substr(0, text.size() - gp.size());
  return std::none_of(word.begin(), word.end(), [](char c) { return base::isAsciiSpace(c); });
}

}  // namespace

std::optional<std::int64_t> digitsNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined: after 922337203685477580 a 7
    // still fits, an 8 does not.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

ParsedRange parseRange(std::string_view text) {
  ParsedRange range;
  std::string_view rest = trimmedText(text);
  // Only the last " (" is tried, and the text is cut there only when a known area follows, so "1
  // mile (10-foot Blob)" stays whole.
  if (const auto open = rest.rfind(" ("); open != std::string_view::npos && readAreaTail(rest.substr(open + 2), range)) {
    rest = rest.substr(0, open);
  }
  constexpr std::string_view feet = " feet";
  if (rest == "Self") {
    range.kind = RangeKind::self;
  } else if (rest == "Touch") {
    range.kind = RangeKind::touch;
  } else if (const auto number = rest.ends_with(feet) ? digitsNumber(rest.substr(0, rest.size() - feet.size()))
                                                      : std::nullopt) {
    range.kind = RangeKind::feet;
    range.feet = number;
  } else {
    range.kind = RangeKind::other;
    range.other = std::string(rest);
  }
  return range;
}

std::string writeRange(const ParsedRange& range) {
  std::string text;
  switch (range.kind) {
    case RangeKind::self: text = "Self"; break;
    case RangeKind::touch: text = "Touch"; break;
    case RangeKind::feet: text = std::to_string(range.feet.value_or(30)) + " feet"; break;
    case RangeKind::other: text = std::string(trimmedText(range.other)); break;
  }
  // Both halves of the area are needed; a shape without a size writes nothing.
  if (!range.shape.empty() && range.size) text += " (" + std::to_string(*range.size) + "-foot " + range.shape + ")";
  return text;
}

ParsedMaterial parseMaterial(std::string_view text) {
  constexpr std::string_view worth = " worth ";
  constexpr std::string_view consumes = ", which the spell consumes";
  // The first " worth " after which the rest reads as a cost, as a lazy match would find it.
  for (auto at = text.find(worth); at != std::string_view::npos; at = text.find(worth, at + 1)) {
    // For "a coin worth a lot worth 1,000+ GP" the first tail is refused for the spaces in its
    // amount, and the second yields "1,000+ GP".
    const std::string_view tail = text.substr(at + worth.size());
    if (tail.ends_with(consumes) && isCostText(tail.substr(0, tail.size() - consumes.size()))) {
      return {std::string(text.substr(0, at)), std::string(tail.substr(0, tail.size() - consumes.size())), true};
    }
    if (isCostText(tail)) return {std::string(text.substr(0, at)), std::string(tail), false};
  }
  return {std::string(text), "", false};
}

std::string writeMaterial(const ParsedMaterial& material) {
  std::string text(trimmedText(material.what));
  const std::string_view cost = trimmedText(material.cost);
  if (!cost.empty()) {
    text += " worth ";
    text += cost;
    // Consumption is worded as part of the cost, so the flag is lost when the cost is blank.
    if (material.consumed) text += ", which the spell consumes";
  }
  return text;
}

std::string castingTimeChip(std::string_view castingTime) {
  // A reaction with a trigger equals no preset as a whole, so its prefix is tested before the
  // exact comparison.
  if (castingTime == "Reaction" || castingTime.starts_with(kReactionPrefix)) return "Reaction";
  const auto preset = std::find(kCastingTimePresets.begin(), kCastingTimePresets.end(), castingTime);
  return preset != kCastingTimePresets.end() ? std::string(*preset) : std::string();
}

std::string reactionTrigger(std::string_view castingTime) {
  return castingTime.starts_with(kReactionPrefix) ? std::string(castingTime.substr(kReactionPrefix.size()))
                                                  : std::string();
}

std::string reactionCastingTime(std::string_view trigger) {
  const std::string_view trimmed = trimmedText(trigger);
  return trimmed.empty() ? std::string("Reaction") : std::string(kReactionPrefix) + std::string(trimmed);
}

}  // namespace rules
