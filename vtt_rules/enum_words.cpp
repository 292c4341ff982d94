/*
 * Builds and throws the shared error out of line, so the header's templates need not include
 * base/errors.h.
 */
#include "vtt_rules/enum_words.h"

#include <string>

#include "base/errors.h"

namespace rules {

void throwUnknown(std::string_view thing, std::string_view text) {
  throw base::FormatError("Unknown " + std::string(thing) + ": " + std::string(text));
}

}  // namespace rules
