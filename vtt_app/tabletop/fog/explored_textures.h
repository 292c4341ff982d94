#pragma once
// The explored chunks of a scene as small images the fog layer stretches over the world: one 64 × 64 image
// per chunk bitmap, white where a texel is explored. Images are made off the frame; until a changed chunk's
// new image arrives the old one is still given, so remembered ground never blinks. Bitmaps compare by
// identity: the explored map replaces a chunk's bytes whenever the chunk changes.
//
//   if (QImage* image = textures.image(explored, key)) painter.drawImage(chunkRect, *image);
#include <QImage>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "tabletop_core/vision/explored_map.h"

namespace app {

class ExploredTextures {
 public:
  ExploredTextures() = default;
  ExploredTextures(const ExploredTextures&) = delete;
  ExploredTextures& operator=(const ExploredTextures&) = delete;

  // The chunk's image, or none while a chunk never shown before decodes (or the map has no such chunk).
  // Starts the image of a bitmap that is neither shown nor decoding.
  const QImage* image(const tabletop::ExploredMap& explored, const tabletop::ExploredChunkKey& key);
  // Drops the images of chunks the map no longer holds; a new texel size drops them all.
  void keepOnly(const tabletop::ExploredMap& explored);
  // Drops every image; decodes still running are discarded when they arrive.
  void dispose();

  // Told when a new image has arrived, so the layer draws again.
  std::function<void()> onArrived;

  // The 64 × 64 picture of one bitmap.
  static QImage pixels(const tabletop::ExploredChunk& chunk);
  // Decodes whose texture had been removed or given another bitmap by the time they arrived.
  int discarded() const { return _discarded; }
  std::size_t size() const { return _textures.size(); }

 private:
  struct Texture {
    QImage image;
    std::optional<tabletop::ExploredChunk> shown;
    std::optional<tabletop::ExploredChunk> decoding;
  };
  void decode(const tabletop::ExploredChunkKey& key, const std::shared_ptr<Texture>& texture,
              const tabletop::ExploredChunk& chunk);
  void arrive(const tabletop::ExploredChunkKey& key, const std::weak_ptr<Texture>& wanted,
              const tabletop::ExploredChunk& chunk, const QImage& decoded);

  std::map<tabletop::ExploredChunkKey, std::shared_ptr<Texture>> _textures;
  std::optional<double> _texelSize;
  int _discarded = 0;
  // Decodes arrive through this object; with it gone they are dropped.
  std::unique_ptr<QObject> _arrivals = std::make_unique<QObject>();
};

}  // namespace app
