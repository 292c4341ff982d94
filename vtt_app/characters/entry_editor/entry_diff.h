#pragma once
// How a character's copy of an entry differs from the library's, in a few short lines for the review step:
//
//   entryDiff(copyData, "Fire Bolt", libraryData, "Fire Bolt")   // {"Damage type Fire → Cold"}
//
// Both documents are flattened to dotted paths (effects.0.name); a list of plain values counts as one value,
// its texts joined with ", ". Blank on both sides (missing, false, "") is no change, and only the first change
// under a label is told. No library data gives the one line "The library's <name> is gone".
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace app::characters {

std::vector<std::string> entryDiff(const base::Json& current, const std::string& currentName,
                                   const std::optional<base::Json>& library, const std::string& libraryName);

}  // namespace app::characters
