#pragma once
// The field rules every campaign-area record reader shares, over base's typed look-ups: required texts,
// ints and bools (base::TypeError when missing, null or of another type), optional texts and ints (absent or
// null give none), flags and numbers with a default (absent or null give it).
#include <QString>
#include <optional>
#include <string_view>

#include "base/json.h"

namespace app::record_fields {

// The object itself, else a base::TypeError naming `what`.
const base::Json& object(const base::Json& value, std::string_view what);
QString text(const base::Json& object, std::string_view key);
std::optional<QString> optionalText(const base::Json& object, std::string_view key);
int integer(const base::Json& object, std::string_view key);
std::optional<int> optionalInteger(const base::Json& object, std::string_view key);
int integerOr(const base::Json& object, std::string_view key, int fallback);
bool boolean(const base::Json& object, std::string_view key);
bool flag(const base::Json& object, std::string_view key, bool fallback = false);

}  // namespace app::record_fields
