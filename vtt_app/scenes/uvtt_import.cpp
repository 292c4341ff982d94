/*
 * Checks a file's walls and lights against what a scene may hold, and writes an accepted import
 * into the open scene. uvttImportProblem gives the dialog its refusal text; applyUvttImport does
 * not repeat that check, so its caller must have made it. Applying runs in a fixed order: map,
 * bounds and grid first, then removals, then additions, then vision. Removals work from a copy of
 * the scene taken at the start.
 */
#include "vtt_app/scenes/uvtt_import.h"

#include <algorithm>

#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/wall_edit.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {

QString groupedNumber(std::int64_t n) {
  QString digits = QString::number(n < 0 ? -n : n);
  // Commas go in from the right, so the positions still to come stay valid: 1234567 becomes
  // 1234,567 at 4, then 1,234,567 at 1. The sign is kept out of the digits, so -123 gets no comma
  // after the minus.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return n < 0 ? QStringLiteral("-") + digits : digits;
}

std::vector<std::vector<std::string>> idParts(const std::vector<std::string>& ids, std::size_t size) {
  std::vector<std::vector<std::string>> parts;
  // `size` must be above zero, or the loop never advances. With 450 ids and a size of 200 the
  // parts hold 200, 200 and 50; no ids give no parts.
  for (std::size_t at = 0; at < ids.size(); at += size) {
    const std::size_t end = std::min(ids.size(), at + size);
    parts.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(at), ids.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return parts;
}

std::optional<QString> uvttImportProblem(const tabletop::UvttScene& scene, bool adding, std::size_t sceneWalls,
                                         std::size_t sceneLights) {
  const std::size_t walls = scene.walls().size() + (adding ? sceneWalls : 0);
  if (walls > maxSceneWalls) {
    return QStringLiteral("That's %1 walls after simplifying; a scene holds %2.")
        .arg(groupedNumber(static_cast<std::int64_t>(walls)), groupedNumber(maxSceneWalls));
  }
  const std::size_t lights = scene.lights().size() + (adding ? sceneLights : 0);
  if (lights > maxSceneLights) {
    return QStringLiteral("That's %1 lights; a scene holds %2.")
        .arg(groupedNumber(static_cast<std::int64_t>(lights)), groupedNumber(maxSceneLights));
  }
  return std::nullopt;
}

void applyUvttImport(TabletopGame& game, const UvttImportChoice& choice, const QString& assetId, int width,
                     int height) {
  const std::optional<tabletop::SceneModel> before = game.scene().value();
  if (!before || width <= 0 || height <= 0) return;
  // The choice is in the file's pixels, so walls, lights and cell size are scaled by width alone;
  // `height` goes only into the bounds.
  const tabletop::UvttScene scene = choice.scene.scaledTo(width);
  const tabletop::GridConfiguration grid =
      before->grid().copyWith({.type = tabletop::GridType::square, .cellSize = scene.cellSize(),
                               .origin = tabletop::WorldPoint::origin});
  const std::string mapAssetId = assetId.toStdString();
  const tabletop::WorldRect bounds = tabletop::WorldRect::fromLTRB(0, 0, width, height);
  game.scene().update([&](const tabletop::SceneModel& current) {
    return current.copyWith({.bounds = bounds, .grid = grid, .mapAssetId = mapAssetId});
  });

  if (choice.replace) {
    std::vector<std::string> wallIds;
    for (const tabletop::Wall& wall : *before->walls()) wallIds.push_back(wall.id());
    // Empty edits are not committed. Walls go in one edit, lights in parts of `lightsPerEdit`.
    if (!wallIds.empty()) game.commitWall(tabletop::WallRemove(wallIds));
    std::vector<std::string> lightIds;
    for (const tabletop::PlacedLight& light : *before->lights()) lightIds.push_back(light.id());
    for (const std::vector<std::string>& part : idParts(lightIds, lightsPerEdit)) {
      game.commitLight(tabletop::LightRemove(part));
    }
  }
  if (!scene.walls().empty()) game.commitWall(tabletop::WallAdd(scene.walls()));
  const std::vector<tabletop::PlacedLight>& lights = scene.lights();
  for (std::size_t at = 0; at < lights.size(); at += lightsPerEdit) {
    const auto from = lights.begin() + static_cast<std::ptrdiff_t>(at);
    const auto to = lights.begin() + static_cast<std::ptrdiff_t>(std::min(lights.size(), at + lightsPerEdit));
    game.commitLight(tabletop::LightAdd(std::vector<tabletop::PlacedLight>(from, to)));
  }
  if (choice.setVision) {
    // A file that suggests no light level leaves the scene's own level as it was.
    game.setVision(before->vision().copyWith(
        {.mode = tabletop::VisionMode::dynamic, .light = scene.light().value_or(before->vision().light())}));
  }
}

}  // namespace app
