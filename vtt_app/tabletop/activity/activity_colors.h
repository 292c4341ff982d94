#pragma once
// The members' activity colours: a member's chosen table colour, or one of the same palette picked by a
// hash of the user id, so every table shows a member in the same colour.
#include <QColor>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct ActivityColors {
  // The named table colour when `pick` names one (sky, coral, moss, orchid, amber, teal, rose, violet),
  // else the palette colour of the user id's hash.
  static QColor of(std::string_view userId, std::optional<std::string_view> pick = std::nullopt);
};

}  // namespace app
