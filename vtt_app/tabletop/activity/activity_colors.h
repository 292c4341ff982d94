#pragma once
// The eight table colours a member may choose in their profile, and a member's activity colour: the chosen
// one, or one of the same palette picked by a hash of the user id, so every table shows a member in the
// same colour even when they never chose one.
//
//   QColor ping = app::ActivityColors::of(member.userId, member.tableColor);
//   for (const app::TableColor& colour : app::ActivityColors::palette()) ...   // the profile's choices
#include <QColor>
#include <QRgb>
#include <array>
#include <optional>
#include <string_view>

namespace app {

struct TableColor {
  std::string_view name;  // what the service stores in "tableColor"
  QRgb argb;
};

struct ActivityColors {
  // "sky", "coral", "moss", "orchid", "amber", "teal", "rose", "violet", in that order.
  static const std::array<TableColor, 8>& palette();

  // The colour of a table colour name, compared exactly (lower case); none for no name or any other.
  static std::optional<QColor> named(std::optional<std::string_view> name);

  // `named(pick)` when that is a colour, else the palette entry of the user id's hash: h = (h × 31 + c) AND
  // 0x7FFFFFFF over the id's UTF-16 code units, index h mod 8. `userId` is UTF-8.
  static QColor of(std::string_view userId, std::optional<std::string_view> pick = std::nullopt);
};

}  // namespace app
