#pragma once
// WebP pictures read with libwebp straight into a picture the caller sizes, so a map as large as the tiler
// allows decodes without Qt's reader (which allocates the picture itself and stops at Qt's allocation limit).
// Only the first frame of an animation is read, placed on its canvas. A lossy frame is decoded a few rows at
// a time into the picture; a lossless one is also held whole by libwebp while it decodes (4 bytes a pixel).
//
//   std::optional<WebpHeader> header = readWebpHeader(bytes);   // none: not a WebP
//   QImage picture(header->size, webpPictureFormat(*header));
//   std::string error = decodeWebpInto(bytes, picture);          // empty when it read
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>
#include <string>

namespace app {

struct WebpHeader {
  QSize size;  // the canvas
  bool alpha = false;
  // A still lossy picture without alpha, which libwebp decodes a few rows at a time (`decodeWebpRowsInto` reads
  // a band of it exactly as the whole picture has it); a lossless one it holds whole while it decodes, and the
  // alpha of a lossy one it does not give band by band as it gives it whole.
  bool stillLossy = false;
};

// True when the bytes start as a WebP file ("RIFF", a size, "WEBP").
bool looksLikeWebp(const QByteArray& bytes);
// The canvas size and whether it has alpha, from the headers alone; none when they do not read.
std::optional<WebpHeader> readWebpHeader(const QByteArray& bytes);
// RGBA8888 for a picture with alpha, RGB888 for one without (3 bytes a pixel, as the PNG tiles store it).
QImage::Format webpPictureFormat(const WebpHeader& header);
// Decodes the first frame into `picture` (of the header's size and format, written in place); the decoder's
// error, or empty when it read.
std::string decodeWebpInto(const QByteArray& bytes, QImage& picture);
// Decodes rows [top, top + rows.height()) of a still lossy picture without alpha into `rows` (as wide as the picture, of its
// header's format); the decoder's error, or empty when it read. The band's first and last rows are the
// picture's own only at its edges: the chroma of a lossy picture is smoothed across rows, so a caller that
// wants a band exactly as the whole picture has it reads two rows more on either side.
std::string decodeWebpRowsInto(const QByteArray& bytes, QImage& rows, int top);

}  // namespace app
