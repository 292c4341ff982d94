/*
 * Recognises WebP data, reads its header and decodes pixels straight into a QImage that the caller
 * has allocated. A caller takes the size and format from readWebpHeader and webpPictureFormat,
 * makes the picture, and passes it to one of two decoders. decodeWebpInto places the first frame
 * on the whole canvas and also takes animations; decodeWebpRowsInto decodes a band of rows from a
 * still picture. Both return an empty string on success and otherwise a text for the error.
 */
#include "vtt_app/tabletop/assets/webp_picture.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstddef>
#include <cstring>

namespace app {

namespace {

const std::uint8_t* webpBytesOf(const QByteArray& bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.constData()); }

std::string webpStatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "Not enough memory to decode the WebP picture";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "The WebP picture uses a feature that cannot be decoded";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "The WebP data ends early";
    default:
      return "The WebP data is damaged";
  }
}

// Frees the demuxer and its frame iterator however the decoding leaves.
struct WebpFrame {
  WebPDemuxer* demux = nullptr;
  WebPIterator frame{};
  // Set only when a frame was obtained, since only then does the iterator hold something to
  // release.
  bool haveFrame = false;
  ~WebpFrame() {
    // The iterator belongs to the demuxer, so it has to be released first.
    if (haveFrame) WebPDemuxReleaseIterator(&frame);
    WebPDemuxDelete(demux);
  }
};

}  // namespace

bool looksLikeWebp(const QByteArray& bytes) {
  // The size test comes first, so the comparison at bytes 8 to 11 stays inside the data. Bytes 4
  // to 7 hold the RIFF length and are not looked at.
  return bytes.size() >= 12 && bytes.startsWith("RIFF") && std::memcmp(bytes.constData() + 8, "WEBP", 4) == 0;
}

// Gives nothing for other data, an unreadable header or an empty size. The last field is true only
// for a still, opaque picture with format 1, libwebp's value for lossy coding.
std::optional<WebpHeader> readWebpHeader(const QByteArray& bytes) {
  if (!looksLikeWebp(bytes)) return std::nullopt;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(webpBytesOf(bytes), static_cast<std::size_t>(bytes.size()), &features) != VP8_STATUS_OK) {
    return std::nullopt;
  }
  if (features.width <= 0 || features.height <= 0) return std::nullopt;
  // A first frame smaller than the canvas leaves the rest of it clear, so an animation always has alpha.
  return WebpHeader{QSize(features.width, features.height), features.has_alpha != 0 || features.has_animation != 0,
                    features.has_animation == 0 && features.has_alpha == 0 && features.format == 1};
}

// The decoders accept just these two formats, and derive 4 or 3 bytes per pixel from them.
QImage::Format webpPictureFormat(const WebpHeader& header) {
  return header.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
}

std::string decodeWebpInto(const QByteArray& bytes, QImage& picture) {
  const bool alpha = picture.format() == QImage::Format_RGBA8888;
  if (!alpha && picture.format() != QImage::Format_RGB888) return "The picture to decode into has the wrong format";
  // Only points at the caller's bytes; the demuxer reads from them until it is deleted on return.
  const WebPData data{webpBytesOf(bytes), static_cast<std::size_t>(bytes.size())};
  WebpFrame first;
  first.demux = WebPDemux(&data);
  if (first.demux == nullptr) return "The WebP data is damaged or ends early";
  const QSize canvas(static_cast<int>(WebPDemuxGetI(first.demux, WEBP_FF_CANVAS_WIDTH)),
                     static_cast<int>(WebPDemuxGetI(first.demux, WEBP_FF_CANVAS_HEIGHT)));
  if (canvas != picture.size()) return "The WebP canvas does not match its header";
  // Frame numbers start at 1.
  first.haveFrame = WebPDemuxGetFrame(first.demux, 1, &first.frame) != 0;
  if (!first.haveFrame || !first.frame.complete) return "The WebP picture has no complete frame";
  const WebPIterator& frame = first.frame;
  // The demuxer keeps frames inside the canvas; checked again, since the offsets below address the picture.
  if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.x_offset + frame.width > canvas.width() || frame.y_offset + frame.height > canvas.height()) {
    return "The WebP frame lies outside its canvas";
  }
  // The frame's own bitstream carries a size too. It must agree with the container's, because the
  // output area below is computed from the container's.
  WebPBitstreamFeatures coded;
  if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &coded) != VP8_STATUS_OK ||
      coded.width != frame.width || coded.height != frame.height) {
    return "The WebP frame does not match its header";
  }
  // The frame may cover only part of the canvas, and the decoder writes nothing outside it.
  if (alpha) picture.fill(Qt::transparent);

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return "The WebP decoder does not match its headers";
  const int bytesPerPixel = alpha ? 4 : 3;
  const auto stride = static_cast<std::size_t>(picture.bytesPerLine());
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  // Makes libwebp write into the picture's memory instead of allocating a buffer of its own.
  config.output.is_external_memory = 1;
  // Address of the frame's top left pixel. With a stride of 400, RGBA and offsets x 10, y 2 it
  // lies 2 * 400 + 10 * 4 = 840 bytes into the picture.
  config.output.u.RGBA.rgba = picture.bits() + static_cast<std::size_t>(frame.y_offset) * stride +
                              static_cast<std::size_t>(frame.x_offset) * static_cast<std::size_t>(bytesPerPixel);
  config.output.u.RGBA.stride = static_cast<int>(stride);
  // The last row counts only its pixels: a full stride there could reach past the picture's end
  // when the frame is offset. A frame of 10 by 3 RGBA pixels with stride 400 gives 2 * 400 + 40 =
  // 840.
  config.output.u.RGBA.size = stride * static_cast<std::size_t>(frame.height - 1) +
                              static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(bytesPerPixel);
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  // Leaves the picture alone, as external memory is not libwebp's to free.
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK ? std::string() : webpStatusText(status);
}

std::string decodeWebpRowsInto(const QByteArray& bytes, QImage& rows, int top) {
  const bool alpha = rows.format() == QImage::Format_RGBA8888;
  if (!alpha && rows.format() != QImage::Format_RGB888) return "The picture to decode into has the wrong format";
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return "The WebP decoder does not match its headers";
  // Fills config.input, which the checks below compare with the band.
  const VP8StatusCode features = WebPGetFeatures(webpBytesOf(bytes), static_cast<std::size_t>(bytes.size()),
                                                 &config.input);
  if (features != VP8_STATUS_OK) return webpStatusText(features);
  if (config.input.has_animation != 0) return "The WebP picture is an animation";
  // A band spans the full width, and its last row must exist: top 2048 with 1000 rows needs a
  // height of at least 3048.
  if (config.input.width != rows.width() || top < 0 || top + rows.height() > config.input.height) {
    return "The rows lie outside the WebP picture";
  }
  // Cropping makes the decoder output only the band, so its first row goes to the first line of
  // rows.
  config.options.use_cropping = 1;
  config.options.crop_left = 0;
  config.options.crop_top = top;
  config.options.crop_width = rows.width();
  config.options.crop_height = rows.height();
  const auto stride = static_cast<std::size_t>(rows.bytesPerLine());
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rows.bits();
  config.output.u.RGBA.stride = static_cast<int>(stride);
  // The band starts at the image's first byte and fills it, so whole strides can be counted here.
  config.output.u.RGBA.size = stride * static_cast<std::size_t>(rows.height());
  const VP8StatusCode status = WebPDecode(webpBytesOf(bytes), static_cast<std::size_t>(bytes.size()), &config);
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK ? std::string() : webpStatusText(status);
}

}  // namespace app
