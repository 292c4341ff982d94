#include "vtt_app/tabletop/activity/activity_colors.h"

#include <array>
#include <cstdint>
#include <utility>

namespace app {

namespace {

constexpr std::array<std::pair<std::string_view, QRgb>, 8> activityPalette{{
    {"sky", 0xFF6FB3E0},
    {"coral", 0xFFE8806A},
    {"moss", 0xFF8FB35A},
    {"orchid", 0xFFC77DC9},
    {"amber", 0xFFE3B04B},
    {"teal", 0xFF4FB8A8},
    {"rose", 0xFFE07A9A},
    {"violet", 0xFF9A86E0},
}};

// FNV-1a: the same on every machine and every run, unlike std::hash.
std::uint32_t activityUserHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

QColor ActivityColors::of(std::string_view userId, std::optional<std::string_view> pick) {
  if (pick) {
    for (const auto& [name, rgb] : activityPalette) {
      if (name == *pick) return QColor::fromRgba(rgb);
    }
  }
  return QColor::fromRgba(activityPalette[activityUserHash(userId) % activityPalette.size()].second);
}

}  // namespace app
