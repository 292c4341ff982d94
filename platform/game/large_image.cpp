/*
 * Puts pictures of at least base::largeBlockBytes in a block that the QImage frees through its
 * cleanup function, and leaves smaller, empty or invalid ones to QImage.
 */
#include "platform/game/large_image.h"

#include <cstddef>

#include "base/large_block.h"

namespace platform {

QImage largeImage(QSize size, QImage::Format format) {
  if (size.isEmpty() || format == QImage::Format_Invalid) return QImage(size, format);
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 16 bytes.
  const qsizetype bytesPerLine = (qsizetype{size.width()} * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
  const auto bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
  if (bytes < base::largeBlockBytes) return QImage(size, format);
  void* block = base::allocateLargeBlock(bytes);
  return QImage(
      static_cast<uchar*>(block), size.width(), size.height(), bytesPerLine, format,
      [](void* data) { base::freeLargeBlock(data); }, block);
}

}  // namespace platform
