#pragma once
// A player's copies of the seen part of a scene's map: the seen manifest and the seen tiles at their
// revisions, kept in the map asset's cache folder under "seen/<scene>/". A file already there is read from
// disk; a missing one is fetched once from the service (readers of the same key share that fetch), written
// beside its place and renamed in, and for a tile its other revisions are deleted.
//
//   SeenMapSource seen(api, campaignId);
//   QByteArray tile = co_await seen.read(SeenMapKeys::tile(mapId, sceneId, {2, 3, 4}, 7, "png"), assetFolder);
//
// Keys come from scenes and the wire: every part is checked before any file or request is made. While the
// service still prepares the map ("map.preparing") the source asks again every 2 s, until it is disposed;
// disposing ends every wait at once, so no request outlives the table that made the source.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "tabletop_core/maps/asset_key.h"

namespace platform {
class Clock;
}

namespace app {

class ApiClient;

// A read that was waiting when its source was disposed.
class SeenMapSourceClosed : public std::runtime_error {
 public:
  SeenMapSourceClosed() : std::runtime_error("The seen map source was closed") {}
};

// Writes a file of the asset cache complete or not at all: beside its place under ".partial-<random>",
// flushed, then renamed in. Empty on success, else the reason.
QString writeAssetCacheFile(const QString& target, const QByteArray& bytes);

class SeenMapSource {
 public:
  static constexpr std::chrono::milliseconds retryDelay{2000};

  // `clock` runs the waits between two requests; null: the system's.
  SeenMapSource(std::shared_ptr<const ApiClient> api, QString campaignId, std::shared_ptr<platform::Clock> clock = {});
  ~SeenMapSource();
  SeenMapSource(const SeenMapSource&) = delete;
  SeenMapSource& operator=(const SeenMapSource&) = delete;

  // The bytes of a seen manifest or tile; `assetFolder` is the key's asset folder, already checked. Throws
  // base::ArgumentError ("asset path") for a scene id that breaks the segment rule, AssetNotFoundException
  // for a key of neither form and for a file the service does not have, SeenMapSourceClosed once disposed.
  QCoro::Task<QByteArray> read(tabletop::AssetKey key, QString assetFolder);

  // Ends the waits for "map.preparing" and refuses later reads.
  void dispose();

  // Deletes the other revisions of the tile file `file` in its folder, leaving partial files alone; a
  // file-system error ends it quietly.
  static void pruneOlder(const QString& file);

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace app
