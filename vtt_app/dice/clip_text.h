#pragma once
// Shortens a text to at most `max` UTF-16 code units by whole user-perceived characters, ending in "…"
// (one code unit) when anything was cut. Labels and card titles travel as UTF-8 JSON, where half a
// surrogate pair is refused, and an emoji or a letter with its marks should never be cut apart.
//
//   clipText(QStringLiteral("Longsword"), 5) == QStringLiteral("Long…")
//   clipText(title, 100)   // a roll title as the service keeps it
#include <QString>
#include <string>
#include <string_view>

namespace app {

// Unchanged when it fits; else the longest run of whole characters within `max` − 1 units and "…". A `max`
// below 1 gives the empty text.
QString clipText(const QString& text, int max);
// The same over UTF-8 text, still counted in UTF-16 units.
std::string clipText(std::string_view text, int max);

}  // namespace app
