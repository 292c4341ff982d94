#pragma once
// What the GM chose in the Universal VTT import dialog, and how it lands on the open scene: the map,
// bounds and grid as scene settings (saved with the scene, not undoable), the walls, lights and vision
// through the game's edit funnels, so the live table's undo and sync take them like hand-made edits.
//
//   applyUvttImport(game, choice, assetId, map.width(), map.height());
//   std::optional<QString> problem = uvttImportProblem(choice.scene, false, 4990, 0);   // "That's 5,010 walls…"
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/vision/uvtt_import.h"

namespace app {

class TabletopGame;

struct UvttImportChoice {
  // Take the scene's present walls and lights away first.
  bool replace;
  // In pixels of the file's own picture; `applyUvttImport` scales it to the uploaded one.
  tabletop::UvttScene scene;
  bool setVision;
};

// A scene holds at most this many walls and lights; lights go in and out in edits of at most
// `lightsPerEdit`.
inline constexpr std::size_t maxSceneWalls = 5000;
inline constexpr std::size_t maxSceneLights = 500;
inline constexpr std::size_t lightsPerEdit = 200;
// The largest file read and the largest picture in it, in bytes.
inline constexpr std::int64_t maxUvttFileBytes = std::int64_t{100} * 1048576;
inline constexpr std::int64_t maxUvttImageBytes = std::int64_t{50} * 1048576;

// "1,234"
QString groupedNumber(std::int64_t n);

// The ids in consecutive parts of at most `size`.
std::vector<std::vector<std::string>> idParts(const std::vector<std::string>& ids, std::size_t size);

// Why "Import" can't go ahead, or none: more walls or lights than a scene holds once the file's are added
// to what the scene has (`adding`: the scene's are kept).
std::optional<QString> uvttImportProblem(const tabletop::UvttScene& scene, bool adding, std::size_t sceneWalls,
                                         std::size_t sceneLights);

// Applies the choice to the open scene, the map `assetId` of `width` × `height` pixels; nothing without one.
void applyUvttImport(TabletopGame& game, const UvttImportChoice& choice, const QString& assetId, int width,
                     int height);

}  // namespace app
