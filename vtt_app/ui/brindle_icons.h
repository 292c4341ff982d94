#pragma once
// The app's icon font, `BrindlemoorIcons`: each icon is a code point in the private-use area from 0xE000,
// drawn by the app as vector strokes on a 24-unit em square, so it is sharp at every size and interface
// scale. Controls paint a glyph in a box whose side is the icon size ("icon 0xE019 at size 20").
//
//   paintIcon(painter, icons::more, QRectF(x, y, 20, 20), palette::secondary);
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <vector>

class QPainter;

namespace app {

inline constexpr const char* iconFamily = "BrindlemoorIcons";

namespace icons {
inline constexpr char32_t add = 0xE000;  // new campaign, new character; a token's "up a level"
inline constexpr char32_t upLevel = 0xE000;
inline constexpr char32_t remove = 0xE001;  // a token's "down a level"
inline constexpr char32_t downLevel = 0xE001;
inline constexpr char32_t close = 0xE002;
inline constexpr char32_t check = 0xE003;
inline constexpr char32_t trash = 0xE004;  // delete, remove an effect
inline constexpr char32_t draw = 0xE005;
inline constexpr char32_t duplicate = 0xE008;
inline constexpr char32_t senses = 0xE00A;
inline constexpr char32_t search = 0xE00B;  // filter fields too
inline constexpr char32_t externalLink = 0xE00F;
inline constexpr char32_t errorMark = 0xE011;
inline constexpr char32_t updateMark = 0xE012;
inline constexpr char32_t more = 0xE019;
inline constexpr char32_t dragHandle = 0xE01A;
inline constexpr char32_t backArrow = 0xE01B;
inline constexpr char32_t chevronRight = 0xE01C;
inline constexpr char32_t chevronDown = 0xE01D;  // a closed section
inline constexpr char32_t chevronUp = 0xE01E;    // an open section
inline constexpr char32_t selectChevron = 0xE01F;
inline constexpr char32_t back = 0xE020;
inline constexpr char32_t chosen = 0xE023;
inline constexpr char32_t notChosen = 0xE024;
inline constexpr char32_t erase = 0xE029;
inline constexpr char32_t fog = 0xE02A;
inline constexpr char32_t wall = 0xE02B;
inline constexpr char32_t flame = 0xE02D;  // also a token without light
inline constexpr char32_t light = 0xE02E;
inline constexpr char32_t grid = 0xE031;
inline constexpr char32_t eye = 0xE03F;     // shown to players
inline constexpr char32_t eyeOff = 0xE040;  // hidden from players
inline constexpr char32_t vision = 0xE046;
inline constexpr char32_t characterSheet = 0xE047;
inline constexpr char32_t linked = 0xE048;
inline constexpr char32_t unlinked = 0xE049;
inline constexpr char32_t hitPointsHidden = 0xE04A;
inline constexpr char32_t hitPointsExact = 0xE04B;
inline constexpr char32_t hitPointsDescribed = 0xE04C;
inline constexpr char32_t conditions = 0xE04D;
inline constexpr char32_t loading = 0xE04E;
inline constexpr char32_t failed = 0xE04F;
inline constexpr char32_t share = 0xE058;
inline constexpr char32_t homebrew = 0xE05A;
inline constexpr char32_t owners = 0xE05E;
inline constexpr char32_t players = 0xE05F;
inline constexpr char32_t join = 0xE060;  // join a campaign, add to initiative
inline constexpr char32_t statusDot = 0xE065;
inline constexpr char32_t disconnected = 0xE066;
inline constexpr char32_t reconnecting = 0xE067;
inline constexpr char32_t blinded = 0xE068;
inline constexpr char32_t charmed = 0xE069;
inline constexpr char32_t deafened = 0xE06A;
inline constexpr char32_t exhaustion = 0xE06B;  // an hourglass; the hall's next session too
inline constexpr char32_t frightened = 0xE06C;
inline constexpr char32_t grappled = 0xE06D;
inline constexpr char32_t incapacitated = 0xE06E;
inline constexpr char32_t invisible = 0xE06F;
inline constexpr char32_t paralyzed = 0xE070;
inline constexpr char32_t petrified = 0xE071;
inline constexpr char32_t poisoned = 0xE072;
inline constexpr char32_t prone = 0xE073;  // also the "down" hit point mark
inline constexpr char32_t restrained = 0xE074;
inline constexpr char32_t stunned = 0xE075;
inline constexpr char32_t unconscious = 0xE076;
inline constexpr char32_t skull = 0xE077;  // also the "dead" hit point mark
inline constexpr char32_t star = 0xE078;
inline constexpr char32_t book = 0xE080;  // also the official pack mark
inline constexpr char32_t settings = 0xE086;
inline constexpr char32_t menu = 0xE08B;
inline constexpr char32_t packs = 0xE08D;
inline constexpr char32_t dousedLight = 0xE0A8;
inline constexpr char32_t wildShape = 0xE0AF;
inline constexpr char32_t nicked = 0xE0B0;
inline constexpr char32_t bloodied = 0xE0B1;
}  // namespace icons

bool hasIcon(char32_t codePoint);
// Every code point of the font, ascending.
std::vector<char32_t> iconCodePoints();

// Paints the glyph filling `box` (its em square) in `color`; an unknown code point paints nothing.
void paintIcon(QPainter& painter, char32_t codePoint, const QRectF& box, const QColor& color);

// The glyph as a QIcon for Qt's own widgets, drawn at whatever size and pixel ratio they ask for.
QIcon brindleIcon(char32_t codePoint, const QColor& color);

}  // namespace app
