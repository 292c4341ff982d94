#pragma once
// The members of a REST error body that the app shows, read from the body's UTF-8 text: {"code", "detail",
// "title", "update", ...}. The body is outside input, so it goes through the depth-capped parser; each member
// counts only when it is a string, so an odd member never hides the others.
//
//   const std::optional<ProblemBody> body = readProblemBody(utf8);   // none: not a JSON object
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

struct ProblemBody {
  std::optional<std::string> code;
  std::optional<std::string> detail;
  std::optional<std::string> title;
  std::optional<std::string> update;
  friend bool operator==(const ProblemBody&, const ProblemBody&) = default;
};

// Deeper than any problem body the service writes; a deeper text is not a problem body.
inline constexpr std::size_t maxProblemBodyDepth = 32;

// None for text that is not JSON, is nested deeper than `maxProblemBodyDepth`, or is not an object; never
// throws for any text.
std::optional<ProblemBody> readProblemBody(std::string_view utf8);

}  // namespace protocol
