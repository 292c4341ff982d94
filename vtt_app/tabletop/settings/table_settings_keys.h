#pragma once
// Every key the table keeps in `TableSettings`, with what its value holds. A missing or unreadable value
// means the default that each reader documents.
#include <QString>

namespace app::table_keys {

// "true" or "false": the tools' snap-to-grid flag; only "false" turns it off.
inline const QString buildSnap = QStringLiteral("build.snap");
// The GM's layer view: shown rows and locked rows (names joined by ","), the working row, and how the
// overhead layer ("dimmed", "solid", "hidden") and the fog ("dimmed", "players", "off") show.
inline const QString layersEyes = QStringLiteral("layers.eyes");
inline const QString layersLocks = QStringLiteral("layers.locks");
inline const QString layersFocus = QStringLiteral("layers.focus");
inline const QString layersOverhead = QStringLiteral("layers.overhead");
inline const QString layersFog = QStringLiteral("layers.fog");
// Older forms, read once and removed by the layer view's migration.
inline const QString selectPicks = QStringLiteral("select.picks");
inline const QString selectOverhead = QStringLiteral("select.overhead");
// A JSON array of command palette item ids, newest first, at most 5.
inline const QString paletteRecent = QStringLiteral("palette.recent");
// "line" or "room": the shape the wall tool draws.
inline const QString wallsShape = QStringLiteral("walls.shape");
// "map", "token" or "overhead": the layer the token image library places new tokens on.
inline const QString libraryPlaceAs = QStringLiteral("library.placeAs");

// "everyone" or "gms": who sees new drawings of a kind (the draw tool, GM only).
inline QString drawingVisibility(const QString& drawingKind) {
  return QStringLiteral("drawing.visibility.") + drawingKind;
}

// "true" while a tool's drawer is folded; removed when unfolded. The erase tool shares the draw tool's.
inline QString drawerFolded(const QString& toolId) {
  return QStringLiteral("drawer.folded.") + (toolId == QStringLiteral("erase") ? QStringLiteral("draw") : toolId);
}

// A JSON object: the place of a floating panel of a kind ("sheet", "statBlock", "initiative", "dice").
inline QString floating(const QString& panelKind) { return QStringLiteral("floating.") + panelKind; }

// The ids of the characters and companions whose eyes a player closed, sorted and joined by ",".
inline QString closedEyes(const QString& campaignId, const QString& userId) {
  return QStringLiteral("vision.closedEyes.") + campaignId + QStringLiteral(".") + userId;
}

}  // namespace app::table_keys
