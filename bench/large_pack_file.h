#pragma once
// A large Adventure Pack of the local service's archive form for the Pack benchmarks: `scenes` scenes, each
// with its map (the same `map` bytes under an asset of its own), 30 walls, 3 lights and 15 monsters of its
// own; 100 entries not from the SRD; a book of a chapter per ten scenes.
//
//   const QByteArray file = benchLargePackFile(200, benchJpeg(QSize(2000, 1500)));
#include <QByteArray>
#include <map>
#include <string>

#include "base/json.h"
#include "server/local_pack_archive.h"

inline QByteArray benchLargePackFile(int scenes, const QByteArray& map) {
  base::Json names = base::Json::array();
  base::Json sceneData = base::Json::array();
  base::Json assets = base::Json::array();
  base::Json entries = base::Json::array();
  base::Json nonSrd = base::Json::array();
  base::Json chapters = base::Json::array();
  std::map<QString, QByteArray> files;
  for (int scene = 0; scene < scenes; ++scene) {
    const std::string name = "Scene " + std::to_string(scene);
    const std::string asset = "map-" + std::to_string(scene);
    names.push_back(name);
    base::Json walls = base::Json::array();
    for (int wall = 0; wall < 30; ++wall) {
      walls.push_back({{"id", "w" + std::to_string(wall)}, {"points", {wall * 70, 0, wall * 70, 700}}, {"kind", "WALL"}});
    }
    base::Json lights = base::Json::array();
    for (int light = 0; light < 3; ++light) {
      lights.push_back({{"id", "l" + std::to_string(light)}, {"x", light * 400 + 200}, {"y", 500}, {"radius", 300}});
    }
    sceneData.push_back({{"assets", {asset}}, {"walls", walls}, {"lights", lights},
                         {"scene", {{"width", 2800.0}, {"height", 2100.0},
                                    {"grid", {{"type", "SQUARE"}, {"cellSize", 70.0}, {"originX", 0.0}, {"originY", 0.0}}},
                                    {"mapAssetId", asset}}}});
    assets.push_back({{"id", asset}, {"kind", "MAP"}, {"name", name}, {"width", 2000}, {"height", 1500}, {"files", {"map.jpg"}}});
    files[QString::fromStdString("assets/" + asset + "/map.jpg")] = map;
    for (int monster = 0; monster < 15; ++monster) {
      entries.push_back({{"kind", "MONSTER"}, {"name", "Monster " + std::to_string(scene * 15 + monster)}, {"usedBy", {scene}}});
    }
    if (scene % 10 == 0) {
      chapters.push_back({{"title", "Chapter " + std::to_string(scene / 10 + 1)}, {"sections", base::Json::array()}});
    }
    chapters.back()["sections"].push_back(name);
  }
  for (int i = 0; i < 100; ++i) nonSrd.push_back({{"kind", "MONSTER"}, {"name", "Homebrew " + std::to_string(i)}});
  const base::Json document = {{"formatVersion", 1}, {"summary", "A long campaign of many scenes."}, {"verified", true},
                               {"scenes", names}, {"sceneData", sceneData}, {"assets", assets}, {"entries", entries},
                               {"walls", 30 * scenes}, {"doors", 0}, {"lights", 3 * scenes},
                               {"handouts", base::Json::array()}, {"tables", base::Json::array()},
                               {"book", {{"chapters", chapters}}}, {"nonSrd", nonSrd}, {"changedSrd", base::Json::array()}};
  return server::localPackArchive(document, files);
}
