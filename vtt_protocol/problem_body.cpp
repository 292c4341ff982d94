/*
 * Turns the text of an error body into four optional strings. Text that does not parse and JSON
 * that is not an object both give none, while an object always gives a ProblemBody, even if all
 * its members are empty.
 */
#include "vtt_protocol/problem_body.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"

namespace protocol {

namespace {

std::optional<std::string> problemStringMember(const base::Json& object, std::string_view key) {
  const auto found = object.find(key);
  // The two causes, absent and of another type, are merged on purpose of the lookup: the caller
  // sees only whether there is a string to show.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<ProblemBody> readProblemBody(std::string_view utf8) {
  base::Json json;
  try {
    json = base::parseJson(utf8, maxProblemBodyDepth, "A problem body");
  } catch (const base::FormatError&) {
    return std::nullopt;
  }
  if (!json.is_object()) return std::nullopt;
  return ProblemBody{problemStringMember(json, "code"), problemStringMember(json, "detail"),
                     problemStringMember(json, "title"), problemStringMember(json, "update")};
}

}  // namespace protocol
