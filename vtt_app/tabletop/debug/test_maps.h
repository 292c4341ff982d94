#pragma once
// Generated test content kept in the local asset library: a painted square map of any side (a river,
// rolling grass, rock and a grid every cell, thicker every ten) tiled as "test-map-<side>", and eight
// numbered token pictures "test-token-0" … "test-token-7". Each is made in a background worker only when
// the library lacks it; the same side or number always gives the same pixels.
//
//   ImportedMap map = co_await TestMaps::ensureMap(library, 8192);
//   std::vector<QString> images = co_await TestMaps::ensureTokenImages(library);
//
// The library must outlive the calls.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

#include "vtt_app/tabletop/assets/local_asset_library.h"

namespace app {

class TestMaps {
 public:
  static constexpr int tokenImageCount = 8;

  // "test-map-<side>".
  static QString mapIdFor(int side);
  // The map's id and its pyramid as planned (a stored map is not read back).
  static QCoro::Task<ImportedMap> ensureMap(LocalAssetLibrary& library, int side);
  // The eight token image ids in order, whether made now or before.
  static QCoro::Task<std::vector<QString>> ensureTokenImages(LocalAssetLibrary& library);
  // Token picture n: a white ring, a disc in the n-th of eight colours, a white arrow at the top and the
  // number n + 1; 512 × 512 PNG.
  static QByteArray tokenImage(int n);
  // The map picture, RGB with 8 bits per channel; throws base::ArgumentError for a side below 1.
  static QImage paint(int width, int height);
};

}  // namespace app
