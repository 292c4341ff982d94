#pragma once
// Prepares the pictures the app stores or uploads: cuts a map picture into a tile folder ("manifest.json"
// and "tiles/<level>/<x>_<y>.<jpg|png>", see tabletop::MapImage), shrinks token pictures, crops cover
// pictures and reads a picture's size. Stateless; the *File operations run in background workers.
//
//   tabletop::MapImage map = co_await MapTiler::tileFile(picturePath, partialFolder);
//   QByteArray token = co_await MapTiler::prepareTokenFile(picturePath);
//
// Only PNG, JPEG and WebP pictures are read; anything else is an UnsupportedImageException. A tiling uses
// one worker and, inside it, at most `parallelEncoders()` tile encodings at a time, each started as soon as
// the oldest one is written.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tabletop_core/maps/map_image.h"

namespace app {

// A picture the tiler cannot read. what() is "UnsupportedImageException: <message>"; `message()` is what
// a person is shown: "Not a PNG, JPEG or WebP image" or "Could not read the image: <decoder's error>".
class UnsupportedImageException : public std::runtime_error {
 public:
  explicit UnsupportedImageException(const std::string& message);
  const std::string& message() const { return _message; }

 private:
  std::string _message;
};

// A cover picture: JPEG bytes and their size.
struct CoverPicture {
  QByteArray bytes;
  int width = 0;
  int height = 0;
};

class MapTiler {
 public:
  using Write = std::function<void(const QString& path, const QByteArray& bytes)>;

  // Token and cover pictures are decoded whole, under this cap (16384 × 16384 at 4 bytes per pixel), checked
  // from the header before anything is decoded.
  static constexpr std::int64_t maxDecodedBytes = std::int64_t{1} << 30;
  // The largest map tiled, checked from the header before anything is decoded: at most 16384 pixels on a side
  // and 100 million in all, and a WebP that is lossless, animated or has alpha, which is decoded whole, at most
  // 32 million. A map is read in bands of one row of level-0 tiles, and only the next level (a quarter of the
  // map) is held whole, so a tiling stays under 512 MB.
  static constexpr int maxMapSide = 16384;
  static constexpr std::int64_t maxMapPixels = 100'000'000;
  static constexpr std::int64_t maxWholeDecodedMapPixels = 32'000'000;

  // processors − 1, at least 1 and at most 6; `parallelEncoders` is that for this machine, worked out once.
  static int encodersFor(int processors);
  static int parallelEncoders();

  // Tiles the picture file into `folder` in a background worker and returns the pyramid written there; a
  // picture over the map limits above is refused from its header. Tiles written before a failure stay; the
  // manifest is written last, so a folder without one is unfinished.
  static QCoro::Task<tabletop::MapImage> tileFile(QString picture, QString folder);
  // The same on the calling thread (it blocks while the encoders run).
  static tabletop::MapImage tileFileHere(const QString& picture, const QString& folder);
  // Tiles a decoded picture as JPEG on the calling thread, handing each (path, bytes) to `write` in tile
  // order and "manifest.json" last.
  static tabletop::MapImage tileImage(const QImage& image, const Write& write);
  // The same into `folder`, with the parallel encoders of `tileFileHere` (it blocks while they run), as
  // `format` ("jpg" or "png").
  static tabletop::MapImage tileImageInto(const QImage& image, const QString& folder, std::string_view format = "jpg");

  // A token picture at most 512 pixels on its longer side, as PNG; a PNG or JPEG that already fits is
  // returned byte for byte.
  static QCoro::Task<QByteArray> prepareTokenFile(QString picture);
  static QByteArray prepareToken(const QByteArray& bytes);
  // A cover picture: the centred 16:9 crop, at most 1280 × 720, as JPEG.
  static QCoro::Task<CoverPicture> prepareCoverFile(QString picture);
  static CoverPicture prepareCover(const QByteArray& bytes);

  // The picture's size, read from its header alone.
  static QSize sizeOf(const QByteArray& bytes);
  // "jpg" gives JPEG at quality 90; anything else PNG at zlib level 1. Throws std::runtime_error when the
  // encoder fails.
  static QByteArray encode(const QImage& image, std::string_view format);
};

}  // namespace app
