#pragma once
// The app's icon font, `BrindlemoorIcons`: each icon is a code point in the private-use area from 0xE000,
// an SVG drawing on a 24-unit em square (assets/icons/<code point in hex>.svg, embedded as a Qt resource and
// rendered by Qt SVG), so it is sharp at every size and interface scale. A new glyph is a new file there,
// drawn in black (#000000), which `paintIcon` replaces with the colour asked for. Controls paint a glyph in a box whose
// side is the icon size ("icon 0xE019 at size 20").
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
inline constexpr char32_t search = 0xE00B;       // filter fields too
inline constexpr char32_t imageUpload = 0xE00C;  // upload or replace a picture
inline constexpr char32_t externalLink = 0xE00F;
inline constexpr char32_t errorMark = 0xE011;
inline constexpr char32_t updateMark = 0xE012;
inline constexpr char32_t chapter = 0xE015;  // a book chapter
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
inline constexpr char32_t selectTool = 0xE026;
inline constexpr char32_t panTool = 0xE027;
inline constexpr char32_t measureTool = 0xE028;
inline constexpr char32_t erase = 0xE029;
inline constexpr char32_t fog = 0xE02A;
inline constexpr char32_t wall = 0xE02B;
inline constexpr char32_t lightsTool = 0xE02C;
inline constexpr char32_t flame = 0xE02D;  // also a token without light
inline constexpr char32_t light = 0xE02E;
inline constexpr char32_t spawnTool = 0xE02F;  // spawn areas
inline constexpr char32_t grid = 0xE031;
inline constexpr char32_t addToken = 0xE032;  // a monster or creature for the table
inline constexpr char32_t findOnMap = 0xE034;
inline constexpr char32_t freehand = 0xE037;  // the drawing kinds, through cylinder
inline constexpr char32_t straightLine = 0xE038;
inline constexpr char32_t rectangle = 0xE039;
inline constexpr char32_t ellipse = 0xE03A;
inline constexpr char32_t textMark = 0xE03B;  // a text note; a book's general section
inline constexpr char32_t eye = 0xE03F;       // shown to players
inline constexpr char32_t eyeOff = 0xE040;    // hidden from players
inline constexpr char32_t features = 0xE042;
inline constexpr char32_t epilogue = 0xE044;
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
inline constexpr char32_t ending = 0xE051;
inline constexpr char32_t rollTable = 0xE052;
inline constexpr char32_t share = 0xE058;
inline constexpr char32_t homebrewLinks = 0xE059;
inline constexpr char32_t homebrew = 0xE05A;
inline constexpr char32_t scene = 0xE05B;
inline constexpr char32_t person = 0xE05C;  // a character, an NPC section
inline constexpr char32_t makeCharacter = 0xE05D;
inline constexpr char32_t owners = 0xE05E;
inline constexpr char32_t players = 0xE05F;
inline constexpr char32_t join = 0xE060;  // join a campaign, add to initiative
inline constexpr char32_t placeInView = 0xE061;
inline constexpr char32_t bulletedList = 0xE063;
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
inline constexpr char32_t weapon = 0xE07B;  // the item categories: E07B, E092 to E099, E09A
inline constexpr char32_t bold = 0xE07C;
inline constexpr char32_t italic = 0xE07D;
inline constexpr char32_t heading = 0xE07E;
inline constexpr char32_t numberedList = 0xE07F;
inline constexpr char32_t book = 0xE080;    // also the official pack mark
inline constexpr char32_t scroll = 0xE081;  // also a book's intro chapter
inline constexpr char32_t approach = 0xE082;
inline constexpr char32_t areaPin = 0xE083;
inline constexpr char32_t area = 0xE084;
inline constexpr char32_t settings = 0xE086;
inline constexpr char32_t menu = 0xE08B;
inline constexpr char32_t aiMark = 0xE08C;  // made with AI
inline constexpr char32_t packs = 0xE08D;
inline constexpr char32_t handout = 0xE08E;
inline constexpr char32_t openAsBook = 0xE08F;
inline constexpr char32_t showAsPanel = 0xE090;
inline constexpr char32_t showOnTable = 0xE091;
inline constexpr char32_t armor = 0xE092;
inline constexpr char32_t shield = 0xE093;
inline constexpr char32_t ammunition = 0xE094;
inline constexpr char32_t wand = 0xE095;
inline constexpr char32_t ring = 0xE096;
inline constexpr char32_t wondrous = 0xE097;
inline constexpr char32_t consumable = 0xE098;
inline constexpr char32_t gear = 0xE099;
inline constexpr char32_t tool = 0xE09A;
inline constexpr char32_t fill = 0xE09B;  // fill a drawing
inline constexpr char32_t arrow = 0xE09C;
inline constexpr char32_t polygon = 0xE09D;
inline constexpr char32_t triangle = 0xE09E;
inline constexpr char32_t starShape = 0xE09F;
inline constexpr char32_t cross = 0xE0A0;
inline constexpr char32_t hexagon = 0xE0A1;
inline constexpr char32_t cone = 0xE0A2;
inline constexpr char32_t sphere = 0xE0A3;
inline constexpr char32_t cube = 0xE0A4;
inline constexpr char32_t lineArea = 0xE0A5;
inline constexpr char32_t cylinder = 0xE0A6;
inline constexpr char32_t note = 0xE0A7;  // a note on the map
inline constexpr char32_t dousedLight = 0xE0A8;
inline constexpr char32_t viewFullSize = 0xE0AC;
inline constexpr char32_t changedByHand = 0xE0AE;  // a sheet's changes made by hand
inline constexpr char32_t wildShape = 0xE0AF;
inline constexpr char32_t nicked = 0xE0B0;
inline constexpr char32_t bloodied = 0xE0B1;
inline constexpr char32_t discordMark = 0xE0B2;  // the Discord brand mark of the sign-in button
inline constexpr char32_t arrowRight = 0xE0C1;   // the grid nudges; left is `backArrow`
inline constexpr char32_t arrowUp = 0xE0C2;
inline constexpr char32_t arrowDown = 0xE0C3;
inline constexpr char32_t lock = 0xE0C4;  // a locked door
inline constexpr char32_t undo = 0xE0C8;
inline constexpr char32_t redo = 0xE0C5;
inline constexpr char32_t chat = 0xE0C6;
inline constexpr char32_t library = 0xE0C7;  // the table's content library
inline constexpr char32_t edit = 0xE0C9;  // a pencil: edit a sheet row
inline constexpr char32_t info = 0xE0CA;  // a sheet's warnings
inline constexpr char32_t dice = 0xE0F0;
inline constexpr char32_t takeDown = 0xE0F1;  // take a picture down from the table
inline constexpr char32_t nextTurn = 0xE0F2;
inline constexpr char32_t token = 0xE0F3;     // a token on the map
}  // namespace icons

bool hasIcon(char32_t codePoint);
// Every code point of the font, ascending.
std::vector<char32_t> iconCodePoints();

// Paints the glyph filling `box` (its em square) in `color`; an unknown code point paints nothing.
void paintIcon(QPainter& painter, char32_t codePoint, const QRectF& box, const QColor& color);

// The glyph as a QIcon for Qt's own widgets, drawn at whatever size and pixel ratio they ask for.
QIcon brindleIcon(char32_t codePoint, const QColor& color);

}  // namespace app
