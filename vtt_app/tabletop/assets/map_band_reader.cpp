#include "vtt_app/tabletop/assets/map_band_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QRect>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/game/large_image.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/assets/png_row_reader.h"
#include "vtt_app/tabletop/assets/webp_picture.h"

namespace app {

namespace {

constexpr const char* kNotAMapPicture = "Not a PNG, JPEG or WebP image";
// libwebp smooths a lossy picture's chroma across rows, so a crop's first and last rows differ from the whole
// picture's; two more rows on either side (from an even row) give the band exactly.
constexpr int kLossyWebpMargin = 2;

// Rows [top, top + rows) of `picture`, sharing its pixels; the view keeps the picture alive.
QImage mapRowsOf(const QImage& picture, int top, int rows) {
  auto* kept = new QImage(picture);
  return QImage(kept->constScanLine(top), kept->width(), rows, kept->bytesPerLine(), kept->format(),
                [](void* held) { delete static_cast<QImage*>(held); }, kept);
}

[[noreturn]] void failMapDecoding(const std::string& error) {
  throw UnsupportedImageException("Could not read the image: " + error);
}

QImage decodedJpegBand(QImage band, QImageReader& reader) {
  if (!reader.read(&band) || band.isNull()) failMapDecoding(reader.errorString().toStdString());
  return plainMapPicture(band);
}

}  // namespace

QImage plainMapPicture(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_Grayscale8:
      return image;
    default:
      return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
}

MapBandReader::MapBandReader(const QByteArray& bytes) : _bytes(bytes) {
  if (looksLikeWebp(bytes)) {
    const std::optional<WebpHeader> header = readWebpHeader(bytes);
    if (!header) throw UnsupportedImageException(kNotAMapPicture);
    _decoder = Decoder::webp;
    _size = header->size;
    _webpAlpha = header->alpha;
    _stillLossyWebp = header->stillLossy;
    return;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
  if (format != "png" && format != "jpeg") throw UnsupportedImageException(kNotAMapPicture);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  _size = reader.size();
  if (!_size.isValid() || _size.isEmpty()) throw UnsupportedImageException(kNotAMapPicture);
  _decoder = format == "jpeg" ? Decoder::jpeg : Decoder::png;
}

MapBandReader::~MapBandReader() = default;

QImage MapBandReader::readBand(int top, int rows) {
  if (top != _next || rows < 1 || top + rows > _size.height()) {
    throw std::logic_error("The bands of a map picture are read in order from the top");
  }
  QImage band;
  switch (_decoder) {
    case Decoder::jpeg:
      band = readJpegBand(top, rows);
      break;
    case Decoder::png:
      // libpng reads the header here, not in the constructor, so that a picture over the tiler's size is
      // refused having read no more than Qt's recognition needs.
      if (!_png) _png = std::make_unique<PngRowReader>(_bytes);
      if (_png->size() != _size) failMapDecoding("The PNG's header does not match its size");
      band = _png->readRows(top, rows);
      break;
    case Decoder::webp:
      band = _stillLossyWebp ? readLossyWebpBand(top, rows) : readWholeWebpBand(top, rows);
      break;
  }
  _next = top + rows;
  return band;
}

QImage MapBandReader::readJpegBand(int top, int rows) const {
  QBuffer buffer;
  buffer.setData(_bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  const QRect clip(0, top, _size.width(), rows);
  if (clip.size() != _size) reader.setClipRect(clip);
  // Qt refuses pictures over its allocation limit unless they are read into a picture of the right size and
  // format; its JPEG reader honours one made here, so a wide band loads without raising the process-wide limit
  // that guards pictures from the service.
  QImage band;
  const QImage::Format predicted = reader.imageFormat();
  if (predicted != QImage::Format_Invalid) band = platform::largeImage(clip.size(), predicted);
  return decodedJpegBand(std::move(band), reader);
}

QImage MapBandReader::readLossyWebpBand(int top, int rows) const {
  const int from = std::max(0, top - kLossyWebpMargin);
  const int to = std::min(_size.height(), top + rows + kLossyWebpMargin);
  QImage strip = platform::largeImage(QSize(_size.width(), to - from),
                                      webpPictureFormat(WebpHeader{_size, _webpAlpha}));
  if (strip.isNull()) throw std::runtime_error("Not enough memory for a band of a map picture");
  const std::string error = decodeWebpRowsInto(_bytes, strip, from);
  if (!error.empty()) failMapDecoding(error);
  return from == top && to == top + rows ? strip : mapRowsOf(strip, top - from, rows);
}

QImage MapBandReader::readWholeWebpBand(int top, int rows) {
  if (_wholeWebp.isNull()) {
    _wholeWebp = platform::largeImage(_size, webpPictureFormat(WebpHeader{_size, _webpAlpha}));
    if (_wholeWebp.isNull()) throw std::runtime_error("Not enough memory for a map picture");
    const std::string error = decodeWebpInto(_bytes, _wholeWebp);
    if (!error.empty()) failMapDecoding(error);
  }
  QImage band = rows == _size.height() ? _wholeWebp : mapRowsOf(_wholeWebp, top, rows);
  // The bands handed out keep the picture alive as long as they are used.
  if (top + rows == _size.height()) _wholeWebp = QImage();
  return band;
}

}  // namespace app
