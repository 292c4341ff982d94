#include "vtt_app/title/title_map_drawings.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/game/large_image.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr QColor kTitleGridLine = argb(0x0DE6DCC8);  // 5 %
constexpr QColor kTitleVignetteRim = argb(0xCC000000);

// A quick stand-in has at most about this many pixels: a quarter of full HD, drawn in a millisecond or two.
constexpr qsizetype kQuickPixels = 960 * 540;

// `onWorker`: drawn in bands, each blended on the drawing thread itself. Drawn whole, the raster engine hands
// its blends out to the threads that the window's own painting hands its blends to, and every frame painted
// meanwhile waited behind the drawing.
QImage drawTitleMap(QSize size, qreal ratio, const QImage& picture, bool onWorker = false) {
  // Opaque throughout: without an alpha channel it is copied, not blended, and drawn straight in that form.
  // On huge pages: a fresh picture of a 4K page, 4 KiB page by page, cost more than drawing it.
  QImage drawn = platform::largeImage((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
  drawn.setDevicePixelRatio(ratio);
  QPainter painter(&drawn);
  if (onWorker) {
    paintInBands(painter, QRectF(QPointF(0, 0), QSizeF(size)), [&] { paintTitleMap(painter, size, picture); });
  } else {
    paintTitleMap(painter, size, picture);
  }
  painter.end();
  return drawn;
}

}  // namespace

void paintTitleMap(QPainter& painter, QSize size, const QImage& picture) {
  const QRect whole(QPoint(0, 0), size);
  const int width = size.width();
  const int height = size.height();
  if (!picture.isNull()) {
    // Cover the page, centred.
    const QSizeF scaled = QSizeF(picture.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
    const QRectF target((width - scaled.width()) / 2, (height - scaled.height()) / 2, scaled.width(), scaled.height());
    // The opaque picture covering every pixel leaves nothing of a ground under it to see.
    if (!target.contains(QRectF(whole))) painter.fillRect(whole, app::palette::dark);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    // Black at 45 % laid over an opaque ground darkens it to the very pixels the darken mode gives, in one
    // plain blend rather than the darken mode's pixel by pixel.
    painter.fillRect(whole, argb(0x73000000));
  } else {
    painter.fillRect(whole, app::palette::dark);
    for (int x : TitleMapBackdrop::gridLines(width)) painter.fillRect(QRect(x, 0, 1, height), kTitleGridLine);
    for (int y : TitleMapBackdrop::gridLines(height)) painter.fillRect(QRect(0, y, width, 1), kTitleGridLine);
  }
  const double radius = 0.95 * std::min(width, height);
  if (radius <= 0) return;
  QRadialGradient vignette(QPointF(width / 2.0, height / 2.0), radius);
  vignette.setColorAt(0, Qt::transparent);
  vignette.setColorAt(0.45, Qt::transparent);
  vignette.setColorAt(1, kTitleVignetteRim);
  painter.fillRect(whole, vignette);
}

TitleMapDrawings& TitleMapDrawings::shared() {
  static QPointer<TitleMapDrawings> drawings;
  if (!drawings) drawings = new TitleMapDrawings(QCoreApplication::instance());
  return *drawings;
}

QImage TitleMapDrawings::find(const Key& key) {
  const auto found = std::ranges::find(_kept, key, &Kept::key);
  if (found == _kept.end()) return {};
  Kept kept = std::move(*found);
  _kept.erase(found);
  _kept.push_front(std::move(kept));
  return _kept.front().drawn;
}

bool TitleMapDrawings::holds(const Key& key) const { return std::ranges::find(_kept, key, &Kept::key) != _kept.end(); }

QImage TitleMapDrawings::drawNow(const Key& key, const QImage& picture) {
  QImage drawn = drawTitleMap(key.size, key.ratio, picture);
  keep(key, drawn);
  return drawn;
}

void TitleMapDrawings::keep(const Key& key, QImage drawn) {
  std::erase_if(_kept, [&key](const Kept& kept) { return kept.key == key; });
  _kept.push_front({key, std::move(drawn)});
  while (std::ssize(_kept) > kKept) _kept.pop_back();
}

void TitleMapDrawings::request(const Key& key, const QImage& picture) {
  if (holds(key) || _drawing == key) return;
  if (_drawing) {
    _next = std::pair(key, picture);
    return;
  }
  start(key, picture);
}

void TitleMapDrawings::start(const Key& key, const QImage& picture) {
  _drawing = key;
  _next.reset();
  const QPointer<TitleMapDrawings> self(this);
  QThreadPool::globalInstance()->start([self, key, picture] {
    QImage drawn = drawTitleMap(key.size, key.ratio, picture, true);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, key, drawn = std::move(drawn)]() mutable {
          if (self) self->take(key, std::move(drawn));
        },
        Qt::QueuedConnection);
  });
}

void TitleMapDrawings::take(const Key& key, QImage drawn) {
  _drawing.reset();
  keep(key, std::move(drawn));
  if (auto next = std::exchange(_next, std::nullopt); next && !holds(next->first)) start(next->first, next->second);
  emit landed();
}

QImage TitleMapDrawings::standIn(const Key& key, const QImage& picture) {
  const auto kept = std::ranges::find(_kept, key.picture, [](const Kept& each) { return each.key.picture; });
  if (kept != _kept.end()) return kept->drawn;
  if (!_quick.drawn.isNull() && _quick.key.picture == key.picture) return _quick.drawn;
  // Nothing of this picture drawn yet: the size at a whole fraction of its resolution, stretched back.
  const QSize pixels = key.pixels();
  const double over = static_cast<double>(pixels.width()) * pixels.height() / kQuickPixels;
  const int fraction = std::max(1, static_cast<int>(std::ceil(std::sqrt(over))));
  const QSize small((key.size.width() + fraction - 1) / fraction, (key.size.height() + fraction - 1) / fraction);
  _quick = {key, drawTitleMap(small, key.ratio, picture)};
  return _quick.drawn;
}

}  // namespace app
