#pragma once
// A token's conditions as small round badges along the top edge of its art: each condition's glyph, or its
// initials when it has none, with a red bubble for its level; past four conditions three badges and a
// "+N". The glyph of a key is the icon a campaign's own condition definition names, else the standard
// glyph of the fifteen standard conditions. The campaign icons in force are those of the link registered
// last (`useIcons`), so a test player's table nested in the GM's shows the same icons.
//
//   ConditionBadges::paint(painter, size, token.conditions());   // in the token's local box
//   ConditionBadges::useIcons(this, catalogue);                   // when a content library arrives
//
// Everything here is process-wide and runs on the UI thread. Painting runs for every drawn token on every
// frame: every glyph is rendered once per key and only scaled, and the icon glyphs are dropped only when
// the icons in force really change.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabletop_core/token_types.h"
#include "vtt_rules/condition_effects.h"

class QImage;
class QPainter;
class QWidget;

namespace app {

class ConditionBadges {
 public:
  struct NamedIcon {
    std::string_view name;
    char32_t glyph;
  };
  // The icons a condition definition may name, in the condition editor's order; the first fifteen are the
  // standard conditions' own.
  static const std::array<NamedIcon, 19>& namedIcons();
  static std::optional<char32_t> namedIcon(std::string_view name);

  // One badge as `paint` places it, in the token's local box.
  struct Badge {
    QPointF centre;
    double diameter = 0;
    // The condition's key, or none for the overflow badge.
    std::optional<std::string> key;
    // The glyph, or none when the badge shows `text` (its initials, or "+N" on the overflow badge).
    std::optional<char32_t> glyph;
    QString text;
    std::optional<std::int64_t> level;
  };
  static std::vector<Badge> layout(QSizeF size, const std::vector<tabletop::TokenCondition>& conditions);
  static void paint(QPainter& painter, QSizeF size, const std::vector<tabletop::TokenCondition>& conditions);

  // The first letters of the key's first two "-" parts ("frightened-by-fire" gives "FB"), or the first two
  // letters of its one part ("bleeding" gives "BL"), upper-cased; "?" when no part is left.
  static QString lettersFor(std::string_view key);
  // The campaign's icon for the key, else the standard one; none: the badge shows initials.
  static std::optional<char32_t> iconFor(std::string_view key);

  // Registers the icons named by a catalogue's conditions for `owner`, which becomes the latest; a second
  // call replaces its earlier icons.
  static void useIcons(const void* owner, const rules::ConditionLibrary& catalogue);
  // Drops the owner's icons; the previously registered owner's come back.
  static void releaseIcons(const void* owner);
  // How often the icons in force changed, process-wide: a picture of drawn badges stands while this holds.
  static std::uint64_t iconChanges();

  // The rendered glyph cached under "icon:<condition key>" or "text:<text>", or null when there is none.
  static const QImage* cachedGlyph(std::string_view cacheKey);

  // A condition for lists and dialogs: its glyph at 18, else its initials, with its level in a red pill.
  static QWidget* icon(const tabletop::TokenCondition& condition, QWidget* parent = nullptr);
  // A condition, or anything that names a condition icon, at `size`: the named icon when it is one of
  // `namedIcons`, else the key's glyph, else the key's initials.
  static QWidget* mark(std::string_view key, const std::optional<std::string>& iconName, double size = 18,
                       QWidget* parent = nullptr);
};

// The combined effects of a token's conditions (notes are not passed on), against a catalogue by condition
// key or against content entries whose condition entries make one.
rules::ConditionEffects conditionEffectsOf(const std::vector<tabletop::TokenCondition>& conditions,
                                           const rules::ConditionLibrary& catalogue);
rules::ConditionEffects conditionEffectsFrom(const std::vector<tabletop::TokenCondition>& conditions,
                                             std::span<const rules::ContentEntry> entries);

}  // namespace app
