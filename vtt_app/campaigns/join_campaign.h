#pragma once
// Reading a pasted invitation: the code as the members page shows it ("ABCD-EFGH"), in any case, with
// spaces, or inside the link "<service>/join/ABCD-EFGH". Only the 8 characters of the invite alphabet
// ever reach a request.
//
//   std::optional<QString> code = app::parseInviteCode(field->text());   // "ABCDEFGH"
#include <QString>
#include <optional>

namespace app {

// The normalised code (upper case, no hyphen) or none when the text is neither a code nor a link. O reads
// as 0, I and L as 1; U stays invalid.
std::optional<QString> parseInviteCode(const QString& text);

}  // namespace app
