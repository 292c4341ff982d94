#pragma once
// Pictures of several MiB that are drawn into over and over (the game's frame, a layer's or a pass's image
// off the screen, a decoded map) live in large blocks (base/large_block.h), on huge pages where the system has
// them. The painter walks a picture down its columns as much as along its rows (upright lines, discs, a
// grid), and with 4 KiB pages every other row of a full-HD frame is another page to look up: measured here,
// a frame's worth of upright lines took several times longer than on huge pages.
//
//   if (_frame.size() != pixels) _frame = platform::largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
#include <QImage>
#include <QSize>

namespace platform {

// A picture of the size and format, its pixels not yet set, as QImage's own; from base::largeBlockBytes up it
// is a large block, which it frees when its last copy goes.
QImage largeImage(QSize size, QImage::Format format);

}  // namespace platform
