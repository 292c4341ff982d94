#include "vtt_app/tabletop/activity/activity_colors.h"

#include <QString>
#include <algorithm>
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
// Every frame colours each user's cursor and pings: ASCII ids (an ASCII byte is its own UTF-16 unit) are
// hashed without converting them.
std::uint32_t activityUserHash(std::string_view userId) {
  std::uint32_t hash = 0;
  const bool ascii = std::all_of(userId.begin(), userId.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (const char c : userId) hash = (hash * 31u + static_cast<unsigned char>(c)) & 0x7FFFFFFFu;
    return hash;
  }
  const QString text = QString::fromUtf8(userId.data(), static_cast<qsizetype>(userId.size()));
  for (const QChar unit : text) hash = (hash * 31u + unit.unicode()) & 0x7FFFFFFFu;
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
