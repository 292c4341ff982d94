#include "vtt_app/tabletop/activity/activity_colors.h"

#include <QString>
#include <cstdint>

namespace app {

namespace {

constexpr std::array<TableColor, 8> kTableColors{{
    {"sky", 0xFF4FC3F7},
    {"coral", 0xFFFF8A65},
    {"moss", 0xFFAED581},
    {"orchid", 0xFFBA68C8},
    {"amber", 0xFFFFD54F},
    {"teal", 0xFF4DB6AC},
    {"rose", 0xFFF06292},
    {"violet", 0xFF9575CD},
}};

// Over UTF-16 code units, so every client of the service, whatever its string type, picks the same colour.
std::uint32_t activityUserHash(std::string_view userId) {
  std::uint32_t hash = 0;
  for (const char16_t unit : QString::fromUtf8(userId.data(), static_cast<qsizetype>(userId.size())).toStdU16String()) {
    hash = (hash * 31u + unit) & 0x7FFFFFFFu;
  }
  return hash;
}

}  // namespace

const std::array<TableColor, 8>& ActivityColors::palette() { return kTableColors; }

std::optional<QColor> ActivityColors::named(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  for (const TableColor& colour : kTableColors) {
    if (colour.name == *name) return QColor::fromRgba(colour.argb);
  }
  return std::nullopt;
}

QColor ActivityColors::of(std::string_view userId, std::optional<std::string_view> pick) {
  if (std::optional<QColor> chosen = named(pick)) return *chosen;
  return QColor::fromRgba(kTableColors[activityUserHash(userId) % kTableColors.size()].argb);
}

}  // namespace app
