/*
 * Turns a token's conditions into a row of round badges, and into small widgets for lists and
 * dialogs. A condition's icon comes from the names registered by the latest owner, then from a
 * fixed table; initials stand in when neither has one. Registering or releasing an owner ends in
 * `settleConditionIcons`, which clears the icon glyphs and advances the change count only when the
 * icons in force differ. Painting takes its glyphs from the same process-wide state and draws each
 * badge through the shared stamp cache, or directly when no stamp can be used.
 */
#include "vtt_app/tabletop/tokens/condition_badges.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "vtt_app/tabletop/tokens/glyph_picture.h"
#include "vtt_app/tabletop/tokens/token_paints.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// The colours are 0xAARRGGBB: the fill's alpha of 0xE6 is 230 of 255, so about a tenth of the art
// shows through, while the ring and bubble are opaque.
constexpr QRgb conditionBadgeFill = 0xE6202020;
constexpr QRgb conditionBadgeRing = 0xFFFFFFFF;
constexpr QRgb conditionLevelBubble = 0xFFB3382F;
// Places in the row, the overflow badge included: five conditions give three badges of their own
// and "+2", not four and "+1".
constexpr std::size_t conditionBadgesShown = 4;

// The order carries meaning: `iconFor` matches a condition key only against the leading rows, so a
// new icon that is not a standard condition belongs after them.
constexpr std::array<ConditionBadges::NamedIcon, 19> conditionIconTable{{
    {"blinded", icons::blinded},     {"charmed", icons::charmed},
    {"deafened", icons::deafened},   {"exhaustion", icons::exhaustion},
    {"frightened", icons::frightened}, {"grappled", icons::grappled},
    {"incapacitated", icons::incapacitated}, {"invisible", icons::invisible},
    {"paralyzed", icons::paralyzed}, {"petrified", icons::petrified},
    {"poisoned", icons::poisoned},   {"prone", icons::prone},
    {"restrained", icons::restrained}, {"stunned", icons::stunned},
    {"unconscious", icons::unconscious}, {"skull", icons::skull},
    {"eye", icons::eye},             {"flame", icons::flame},
    {"star", icons::star},
}};
// Rows from here on are reachable only by an icon name. A condition whose key is "skull" still
// gets the initials "SK" unless the icons in force name one for it.
constexpr std::size_t standardConditionIcons = 15;

using ConditionIconMap = std::map<std::string, std::string, std::less<>>;

// A key's glyph as `iconFor` answers it while the icons in force stay the same; none: initials.
struct ConditionKeyGlyph {
  // None is cached too, so a key without an icon is not looked up again on every frame; its
  // picture then stays empty and must not be painted.
  std::optional<char32_t> codePoint;
  GlyphPicture picture;
};

// The glyph maps hand out references that callers hold while adding further entries. That works
// because a std::map keeps its elements in place on insertion; a container that moves its elements
// would break it.
struct ConditionBadgeState {
  std::vector<std::pair<const void*, ConditionIconMap>> byOwner;  // in registration order
  ConditionIconMap named;
  std::uint64_t changes = 0;
  std::map<std::string, ConditionKeyGlyph, std::less<>> keyGlyphs;   // "icon:" entries, dropped when `named` changes
  std::map<std::string, GlyphPicture, std::less<>> textGlyphs;  // "text:" entries, kept
  // Initials depend on the key alone, so a change of icons leaves them valid.
  std::map<std::string, std::string, std::less<>> letters;   // initials of each key seen, in UTF-8
};

ConditionBadgeState& badgeState() {
  static ConditionBadgeState state;
  return state;
}

// Call this after every change to `byOwner`. With no owner left the wanted map is empty, which
// brings back the standard glyphs. Equal maps return early, so registering the same icons again
// costs no new rendering and does not move the change count.
void settleConditionIcons() {
  ConditionBadgeState& state = badgeState();
  ConditionIconMap wanted = state.byOwner.empty() ? ConditionIconMap() : state.byOwner.back().second;
  if (wanted == state.named) return;
  state.named = std::move(wanted);
  // References from `keyGlyphOf` and "icon:" pointers from `cachedGlyph` end here.
  state.keyGlyphs.clear();
  ++state.changes;
}

// Looks up with the string_view itself, which the transparent comparison allows, so a hit builds
// no string. The reference holds until the icons in force change.
const ConditionKeyGlyph& keyGlyphOf(std::string_view key) {
  auto& glyphs = badgeState().keyGlyphs;
  if (const auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  ConditionKeyGlyph made{ConditionBadges::iconFor(key), {}};
  if (made.codePoint) made.picture = GlyphPicture::icon(*made.codePoint, 48, Qt::white);
  return glyphs.emplace(std::string(key), std::move(made)).first->second;
}

// Initials, level digits and "+N" texts share this map, so equal texts share one picture whatever
// they stand for. `paintOneBadge` calls this while it may already hold a reference into the same
// map.
const GlyphPicture& textGlyphOf(std::string_view text) {
  auto& glyphs = badgeState().textGlyphs;
  if (const auto found = glyphs.find(text); found != glyphs.end()) return found->second;
  return glyphs.emplace(std::string(text), GlyphPicture::text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), 40, 700, Qt::white))
      .first->second;
}

const std::string& lettersOfKey(std::string_view key) {
  auto& letters = badgeState().letters;
  if (const auto found = letters.find(key); found != letters.end()) return found->second;
  return letters.emplace(std::string(key), ConditionBadges::lettersFor(key).toStdString()).first->second;
}

// The first `count` user-perceived characters of a part.
QString leadingCharacters(const QString& part, int count) {
  // Cutting at grapheme boundaries keeps a letter and its combining marks together, where a plain
  // `left(count)` could split them.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
  qsizetype end = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // The finder answers -1 past the end, so a part shorter than `count` is returned whole: "x"
    // asked for two characters stays "x".
    if (next < 0) break;
    end = next;
  }
  return part.left(end);
}

// "+N" for the conditions an overflow badge stands for; no heap for any count.
std::string overflowText(std::size_t count) { return "+" + std::to_string(count - (conditionBadgesShown - 1)); }

// Neighbours are 0.9 d apart and so overlap by a tenth of a diameter. For d = 19.6 the centres lie
// at x = 9.8, 27.44, 45.08 and 62.72, all at y = 9.8.
QPointF badgeCentre(std::size_t index, double d) { return {d / 2 + 0.9 * d * static_cast<double>(index), d / 2}; }

// Paints from back to front: disc, ring, glyph, then the level bubble over all of them. Every
// measure is a fraction of d, so the same code serves a direct painting and a stamp of another
// size.
void paintOneBadge(QPainter& painter, QPointF centre, double d, const GlyphPicture& glyph,
                   const std::optional<std::int64_t>& level) {
  paintTokenDisc(painter, centre, d / 2, conditionBadgeFill);
  paintTokenRing(painter, centre, d / 2, 0.06 * d, conditionBadgeRing);
  glyph.paintFitted(painter, centre, 0.7 * d);
  if (!level) return;
  const GlyphPicture& digits = textGlyphOf(std::to_string(*level));
  const QPointF at(centre.x() + 0.3 * d, centre.y() + 0.3 * d);
  const double textHeight = 0.45 * d;
  // The radius is 0.55 * 0.45 d = 0.2475 d. With the 0.3 d offset the bubble reaches 0.5475 d to
  // the right and down, just within the 0.55 that `stampBadge` passes on; enlarging it means
  // raising that number as well.
  paintTokenDisc(painter, at, 0.55 * textHeight, conditionLevelBubble);
  digits.paintAtHeight(painter, at, textHeight);
}

// The badge from a stamp at its device size, keyed by what it shows: the glyph's code point or its text,
// and the level; false when it cannot be stamped.
bool stampBadge(QPainter& painter, const StampFrame& frame, QPointF centre, double d, const GlyphPicture& glyph, char kind,
                std::int64_t codePoint, std::string_view text, const std::optional<std::int64_t>& level) {
  // The key holds what is visible, not the condition's key: two conditions with the same icon and
  // level share a stamp, and a change of icons needs no clearing of stamps. Anything new that
  // alters a badge's look has to be added here.
  StampKey key('b');
  key.add(std::string_view(&kind, 1)).add(codePoint).add(text);
  // An absent level adds nothing, which keeps a badge without a bubble apart from one showing
  // level 0.
  if (level) key.add(*level);
  // The level's bubble reaches 0.5475 d from the centre, the ring 0.53 d.
  return TokenStampCache::shared().drawRound(painter, frame, std::move(key), centre, d, 0.55,
                                             [&](QPainter& stamp, double side) {
                                               // The stamp is painted around its own origin, with
                                               // `side` in the place of d.
                                               paintOneBadge(stamp, QPointF(0, 0), side, glyph, level);
                                             });
}

}  // namespace

const std::array<ConditionBadges::NamedIcon, 19>& ConditionBadges::namedIcons() { return conditionIconTable; }

std::optional<char32_t> ConditionBadges::namedIcon(std::string_view name) {
  for (const NamedIcon& icon : conditionIconTable) {
    if (icon.name == name) return icon.glyph;
  }
  return std::nullopt;
}

// Two steps: the name the icons in force give for this key, then the standard rows by the key
// itself. With "poisoned" mapped to "skull" the answer is the skull.
std::optional<char32_t> ConditionBadges::iconFor(std::string_view key) {
  const ConditionIconMap& named = badgeState().named;
  if (const auto custom = named.find(key); custom != named.end()) {
    // A name that is not in the table does not end the search: "poisoned" mapped to "teapot" falls
    // through to the standard poisoned glyph.
    if (const std::optional<char32_t> glyph = namedIcon(custom->second)) return glyph;
  }
  for (std::size_t i = 0; i < standardConditionIcons; ++i) {
    if (conditionIconTable[i].name == key) return conditionIconTable[i].glyph;
  }
  return std::nullopt;
}

// Empty parts are skipped before counting, so "--hexed--" has one part and gives "HE", while "-"
// has none and gives "?".
QString ConditionBadges::lettersFor(std::string_view key) {
  const QStringList parts = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
                                .split(QLatin1Char('-'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return QStringLiteral("?");
  if (parts.size() >= 2) return (leadingCharacters(parts[0], 1) + leadingCharacters(parts[1], 1)).toUpper();
  return leadingCharacters(parts[0], 2).toUpper();
}

// Describes the row without drawing it. `paint` works out the diameter, the overflow and the
// places for itself, so a change to any of them must be made in both.
std::vector<ConditionBadges::Badge> ConditionBadges::layout(QSizeF size,
                                                            const std::vector<tabletop::TokenCondition>& conditions) {
  std::vector<Badge> badges;
  const double d = 0.28 * std::min(size.width(), size.height());
  const bool overflows = conditions.size() > conditionBadgesShown;
  const std::size_t own = overflows ? conditionBadgesShown - 1 : conditions.size();
  for (std::size_t i = 0; i < own; ++i) {
    const tabletop::TokenCondition& condition = conditions[i];
    const std::optional<char32_t> glyph = iconFor(condition.key());
    badges.push_back({badgeCentre(i, d), d, condition.key(), glyph,
                      glyph ? QString() : lettersFor(condition.key()), condition.level()});
  }
  // Here `own` is 3, so the overflow badge takes the fourth place. It has neither key nor level,
  // which is how a caller can tell it from a condition.
  if (overflows)
    badges.push_back({badgeCentre(own, d), d, std::nullopt, std::nullopt,
                      QString::fromStdString(overflowText(conditions.size())), std::nullopt});
  return badges;
}

void ConditionBadges::paint(QPainter& painter, QSizeF size, const std::vector<tabletop::TokenCondition>& conditions) {
  if (conditions.empty()) return;
  const double d = 0.28 * std::min(size.width(), size.height());
  // Written as a negation so that a NaN size returns here as well as a zero or negative one.
  if (!(d > 0)) return;
  const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter);
  const bool overflows = conditions.size() > conditionBadgesShown;
  const std::size_t own = overflows ? conditionBadgesShown - 1 : conditions.size();
  for (std::size_t i = 0; i < own; ++i) {
    const tabletop::TokenCondition& condition = conditions[i];
    // Safe to hold through the drawing below: that may add text glyphs but does not clear the icon
    // glyphs.
    const ConditionKeyGlyph& glyph = keyGlyphOf(condition.key());
    if (glyph.codePoint) {
      // Without a frame, or when stamping fails, the same badge is painted straight onto the
      // target.
      if (!frame || !stampBadge(painter, *frame, badgeCentre(i, d), d, glyph.picture, 'g',
                                 static_cast<std::int64_t>(*glyph.codePoint), {}, condition.level()))
        paintOneBadge(painter, badgeCentre(i, d), d, glyph.picture, condition.level());
      continue;
    }
    const std::string& letters = lettersOfKey(condition.key());
    const GlyphPicture& picture = textGlyphOf(letters);
    // The kind 't' with code point 0 marks a text badge, told apart by its letters; conditions
    // with equal initials and level share a stamp.
    if (!frame || !stampBadge(painter, *frame, badgeCentre(i, d), d, picture, 't', 0, letters, condition.level()))
      paintOneBadge(painter, badgeCentre(i, d), d, picture, condition.level());
  }
  if (!overflows) return;
  const std::string text = overflowText(conditions.size());
  const GlyphPicture& picture = textGlyphOf(text);
  if (!frame || !stampBadge(painter, *frame, badgeCentre(own, d), d, picture, 't', 0, text, std::nullopt))
    paintOneBadge(painter, badgeCentre(own, d), d, picture, std::nullopt);
}

// The owner is only compared as an address, never read. Its old entry is erased and a new one
// appended, so calling again also moves it to the latest place. A catalogue without icons still
// registers and hides the earlier owners' icons.
void ConditionBadges::useIcons(const void* owner, const rules::ConditionLibrary& catalogue) {
  ConditionBadgeState& state = badgeState();
  std::erase_if(state.byOwner, [owner](const auto& entry) { return entry.first == owner; });
  ConditionIconMap icons;
  for (const auto& [key, source] : catalogue) {
    // Names are stored unchecked against the table; `iconFor` deals with unknown ones at lookup.
    if (source.data.icon()) icons.emplace(key, *source.data.icon());
  }
  state.byOwner.emplace_back(owner, std::move(icons));
  // Settling once, after both the erase and the append, keeps the state in between from counting
  // as a change.
  settleConditionIcons();
}

std::uint64_t ConditionBadges::iconChanges() { return badgeState().changes; }

// Releasing an owner that is not the latest leaves the icons in force as they are, and an unknown
// owner is ignored.
void ConditionBadges::releaseIcons(const void* owner) {
  if (std::erase_if(badgeState().byOwner, [owner](const auto& entry) { return entry.first == owner; }) > 0)
    settleConditionIcons();
}

// Only looks, never renders: a key that has not been painted since the last change of icons gives
// null, as does one cached without a glyph. Both prefixes are five characters long, hence
// `substr(5)`.
const QImage* ConditionBadges::cachedGlyph(std::string_view cacheKey) {
  const ConditionBadgeState& state = badgeState();
  if (cacheKey.starts_with("icon:")) {
    const auto found = state.keyGlyphs.find(cacheKey.substr(5));
    return found != state.keyGlyphs.end() && found->second.codePoint ? &found->second.picture.image : nullptr;
  }
  if (cacheKey.starts_with("text:")) {
    const auto found = state.textGlyphs.find(cacheKey.substr(5));
    return found != state.textGlyphs.end() ? &found->second.image : nullptr;
  }
  return nullptr;
}

namespace {

// One condition's mark in a square of `side`: a glyph, or initials at 0.6 of the side, weight 700.
class ConditionMarkView final : public QWidget {
 public:
  ConditionMarkView(std::optional<char32_t> glyph, QString letters, double side, QWidget* parent)
      : QWidget(parent), _glyph(glyph), _letters(std::move(letters)), _side(side) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up so that a fractional side is not clipped: 18.5 makes a widget of 19.
    const int whole = static_cast<int>(std::ceil(side));
    setFixedSize(whole, whole);
    // The initials are the accessible name even when a glyph is shown, which is why callers pass
    // both.
    setAccessibleName(_letters);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, _side, _side);
    // Read at each painting, so the mark follows a changed palette.
    const QColor colour = palette().color(QPalette::WindowText);
    if (_glyph) {
      paintIcon(painter, *_glyph, box, colour);
      return;
    }
    // Pixel sizes are whole numbers: a large one, scaled down to 0.6 of the side.
    QFont font = this->font();
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.translate(box.center());
    // For a side of 18 the scale is 0.108, which turns the 100 pixel font into 10.8 pixels.
    const double scale = 0.6 * _side / 100;
    painter.scale(scale, scale);
    // Dividing by the scale undoes it: the rectangle covers two sides each way around the centre,
    // leaving room for initials wider than the box.
    painter.drawText(QRectF(-_side / scale, -_side / scale, 2 * _side / scale, 2 * _side / scale), Qt::AlignCenter,
                     _letters);
  }

 private:
  std::optional<char32_t> _glyph;
  QString _letters;
  double _side;
};

}  // namespace

// With a level the returned widget is the badge around the mark, without one the mark itself;
// callers place whichever they get. Level 0 counts as a level and shows a pill.
QWidget* ConditionBadges::icon(const tabletop::TokenCondition& condition, QWidget* parent) {
  const std::optional<char32_t> glyph = iconFor(condition.key());
  QWidget* view = new ConditionMarkView(glyph, lettersFor(condition.key()), 18, parent);
  if (!condition.level()) return view;
  auto* badge = new BrindleBadge(view, parent);
  badge->setLabel(QString::number(*condition.level()));
  badge->setColor(QColor::fromRgba(conditionLevelBubble));
  badge->setShow(true);
  return badge;
}

QWidget* ConditionBadges::mark(std::string_view key, const std::optional<std::string>& iconName, double size,
                               QWidget* parent) {
  std::optional<char32_t> glyph = iconName ? namedIcon(*iconName) : std::nullopt;
  // Reached for a missing name and for an unknown one alike, so a bad name never blanks the mark.
  if (!glyph) glyph = iconFor(key);
  return new ConditionMarkView(glyph, lettersFor(key), size, parent);
}

namespace {

// Keeps order and duplicates, leaving it to ConditionEffects to combine them. Levels are clamped
// because the rules use int: 5,000,000,000 becomes 2,147,483,647, where a bare cast would wrap to
// 705,032,704.
std::vector<rules::CreatureCondition> creatureConditionsOf(const std::vector<tabletop::TokenCondition>& conditions) {
  std::vector<rules::CreatureCondition> pairs;
  pairs.reserve(conditions.size());
  for (const tabletop::TokenCondition& condition : conditions) {
    std::optional<int> level;
    if (condition.level())
      level = static_cast<int>(std::clamp<std::int64_t>(*condition.level(), std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
    pairs.push_back({condition.key(), level});
  }
  return pairs;
}

}  // namespace

rules::ConditionEffects conditionEffectsOf(const std::vector<tabletop::TokenCondition>& conditions,
                                           const rules::ConditionLibrary& catalogue) {
  return rules::ConditionEffects::ofData(creatureConditionsOf(conditions), catalogue);
}

rules::ConditionEffects conditionEffectsFrom(const std::vector<tabletop::TokenCondition>& conditions,
                                             std::span<const rules::ContentEntry> entries) {
  return rules::ConditionEffects::of(creatureConditionsOf(conditions), entries);
}

}  // namespace app
