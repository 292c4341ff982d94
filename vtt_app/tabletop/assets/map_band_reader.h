#pragma once
// A map picture read a band of whole rows at a time, from the top down, so a map far larger than one band is
// never held decoded as a whole: a JPEG through Qt's reader with a clip (each band decodes from the top
// again), a PNG with libpng row by row (png_row_reader.h), a still lossy WebP without alpha with libwebp's
// cropping. Any other WebP is decoded whole at the first band (libwebp holds a lossless one whole while it
// decodes anyway). Every band is in plain pixels (`plainMapPicture`), exactly as the same rows of the whole picture.
//
//   MapBandReader reader(bytes);                    // the header alone; throws UnsupportedImageException
//   QImage rows = reader.readBand(0, 2048);         // rows 0..2047
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

namespace app {

class PngRowReader;

// 8 bits per channel without a palette is kept as it is; anything else becomes RGB32, or ARGB32 when it has
// alpha.
QImage plainMapPicture(const QImage& image);

class MapBandReader {
 public:
  enum class Decoder { jpeg, png, webp };

  // Recognises the picture and reads its header; "Not a PNG, JPEG or WebP image" when neither reads. `bytes`
  // must outlive the reader.
  explicit MapBandReader(const QByteArray& bytes);
  ~MapBandReader();
  MapBandReader(const MapBandReader&) = delete;
  MapBandReader& operator=(const MapBandReader&) = delete;

  QSize size() const { return _size; }
  Decoder decoder() const { return _decoder; }
  // A WebP that is lossless, animated or has alpha, which is decoded whole (a lossless one is also held whole by
  // libwebp meanwhile).
  bool decodesWhole() const { return _decoder == Decoder::webp && !_stillLossyWebp; }

  // Rows [top, top + rows) in plain pixels; each band starts where the one before ended. Throws
  // UnsupportedImageException ("Could not read the image: <the decoder's error>") when the pixels do not read.
  QImage readBand(int top, int rows);

 private:
  QImage readJpegBand(int top, int rows) const;
  QImage readLossyWebpBand(int top, int rows) const;
  QImage readWholeWebpBand(int top, int rows);

  const QByteArray& _bytes;
  Decoder _decoder = Decoder::png;
  QSize _size;
  bool _webpAlpha = false;
  bool _stillLossyWebp = false;
  std::unique_ptr<PngRowReader> _png;
  QImage _wholeWebp;
  int _next = 0;
};

}  // namespace app
