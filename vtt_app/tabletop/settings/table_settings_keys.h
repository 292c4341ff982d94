#pragma once
// Every key the table keeps in `TableSettings`, with what its value holds. A missing or unreadable value
// means the default that each reader documents.
#include <QLatin1StringView>
#include <QString>

namespace app::table_keys {

// "true" or "false": the tools' snap-to-grid flag; only "false" turns it off.
inline constexpr QLatin1StringView buildSnap{"build.snap"};
// The GM's layer view: shown rows and locked rows (names joined by ","), the working row, and how the
// overhead layer ("dimmed", "solid", "hidden") and the fog ("dimmed", "players", "off") show.
inline constexpr QLatin1StringView layersEyes{"layers.eyes"};
inline constexpr QLatin1StringView layersLocks{"layers.locks"};
inline constexpr QLatin1StringView layersFocus{"layers.focus"};
inline constexpr QLatin1StringView layersOverhead{"layers.overhead"};
inline constexpr QLatin1StringView layersFog{"layers.fog"};
// Older forms, read once and removed by the layer view's migration.
inline constexpr QLatin1StringView selectPicks{"select.picks"};
inline constexpr QLatin1StringView selectOverhead{"select.overhead"};
// A JSON array of command palette item ids, newest first, at most 5.
inline constexpr QLatin1StringView paletteRecent{"palette.recent"};
// "line" or "room": the shape the wall tool draws.
inline constexpr QLatin1StringView wallsShape{"walls.shape"};
// "map", "token" or "overhead": the layer the token image library places new tokens on.
inline constexpr QLatin1StringView libraryPlaceAs{"library.placeAs"};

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
