#include "vtt_app/tabletop/fog/explored_textures.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdint>

namespace app {

QImage ExploredTextures::pixels(const tabletop::ExploredChunk& chunk) {
  constexpr int side = tabletop::ExploredChunk::side;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  const tabletop::ExploredChunk::Bytes& bytes = chunk.bytes();
  for (int r = 0; r < side; ++r) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(r));
    for (int c = 0; c < side; ++c) {
      const bool set = (bytes[static_cast<std::size_t>(r * 8 + c / 8)] >> (c % 8)) & 1;
      line[c] = set ? 0xFFFFFFFFu : 0u;
    }
  }
  return image;
}

const QImage* ExploredTextures::image(const tabletop::ExploredMap& explored, const tabletop::ExploredChunkKey& key) {
  const auto chunk = explored.chunks().find(key);
  if (chunk == explored.chunks().end()) return nullptr;
  auto at = _textures.find(key);
  if (at != _textures.end() && at->second->shown && at->second->shown->isSameAs(chunk->second)) {
    return &at->second->image;
  }
  if (at == _textures.end()) at = _textures.emplace(key, std::make_shared<Texture>()).first;
  const std::shared_ptr<Texture>& texture = at->second;
  if (!texture->decoding || !texture->decoding->isSameAs(chunk->second)) decode(key, texture, chunk->second);
  return texture->image.isNull() ? nullptr : &texture->image;
}

void ExploredTextures::decode(const tabletop::ExploredChunkKey& key, const std::shared_ptr<Texture>& texture,
                              const tabletop::ExploredChunk& chunk) {
  texture->decoding = chunk;
  std::weak_ptr<Texture> wanted = texture;
  // The decode's end is told through a watcher owned by the arrivals object: its signal is always posted,
  // so it comes after the frame that asked, and it goes with this object. A continuation attached with
  // `then` while the decode was ending once crashed the frame benchmark in this Qt.
  QObject* arrivals = _arrivals.get();
  auto* watcher = new QFutureWatcher<QImage>(arrivals);
  QObject::connect(watcher, &QFutureWatcher<QImage>::finished, arrivals, [this, watcher, key, wanted, chunk] {
    const QImage decoded = watcher->result();
    watcher->deleteLater();
    arrive(key, wanted, chunk, decoded);
  });
  watcher->setFuture(QtConcurrent::run([chunk] { return pixels(chunk); }));
}

void ExploredTextures::arrive(const tabletop::ExploredChunkKey& key, const std::weak_ptr<Texture>& wanted,
                              const tabletop::ExploredChunk& chunk, const QImage& decoded) {
  {
        const std::shared_ptr<Texture> texture = wanted.lock();
        const auto at = _textures.find(key);
        if (!texture || at == _textures.end() || at->second != texture || !texture->decoding ||
            !texture->decoding->isSameAs(chunk)) {
          ++_discarded;
          return;
        }
        texture->image = decoded;
        texture->shown = chunk;
        texture->decoding.reset();
        if (onArrived) onArrived();
  }
}

void ExploredTextures::keepOnly(const tabletop::ExploredMap& explored) {
  if (_texelSize == explored.texelSize()) {
    std::erase_if(_textures, [&explored](const auto& entry) { return !explored.chunks().contains(entry.first); });
    return;
  }
  _texelSize = explored.texelSize();
  _textures.clear();
}

void ExploredTextures::dispose() {
  _textures.clear();
  _texelSize.reset();
}

}  // namespace app
