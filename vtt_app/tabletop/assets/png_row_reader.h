#pragma once
// A PNG read with libpng a band of rows at a time, into the plain pixels the map tiler cuts: the pixels Qt's
// reader gives, brought to 8 bits a channel. 8-bit grey without transparency is Grayscale8, anything with
// alpha or a transparent colour ARGB32, the rest RGB32. Only the rows asked for are held; an interlaced
// picture is read again from its start for each band, since its passes spread every row over the file.
//
//   PngRowReader png(bytes);                   // the header; throws UnsupportedImageException
//   QImage rows = png.readRows(0, 2048);       // rows 0..2047
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

namespace app {

class PngRowReader {
 public:
  // `bytes` must outlive the reader.
  explicit PngRowReader(const QByteArray& bytes);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  QSize size() const;
  QImage::Format format() const;
  // Rows [top, top + rows); bands follow one another from the top. Throws UnsupportedImageException
  // ("Could not read the image: <libpng's error>") when the pixels do not read.
  QImage readRows(int top, int rows);

  struct State;

 private:
  void open();

  const QByteArray& _bytes;
  std::unique_ptr<State> _state;
  int _next = 0;
};

}  // namespace app
