/*
 * Paints a round face that shows the name's initial at once and a picture over it if one arrives.
 * The constructor starts a detached load() that fetches and decodes the picture, stores it and
 * asks for a repaint. Widget and coroutine share a stop handle, which the destructor triggers, and
 * load() checks its QPointer before it touches the widget.
 */
#include "vtt_app/hall/person_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/api/web_picture.h"
#include "vtt_app/campaigns/member_avatar.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {

PersonAvatar::PersonAvatar(std::shared_ptr<QNetworkAccessManager> http, QString displayName,
                           std::optional<QString> pictureUrl, double size, std::optional<QColor> ring,
                           QWidget* parent)
    : QWidget(parent), _name(std::move(displayName)), _size(size), _ring(ring) {
  setFixedSize(sizeHint());
  if (http && pictureUrl) {
    platform::detach(load(QPointer<PersonAvatar>(this), std::move(http), *pictureUrl, _loading), "Loading a face", {});
  }
}

// The error is of the type load() catches, so a stopped fetch can end as quietly as a failed one.
PersonAvatar::~PersonAvatar() { _loading->stop(std::make_exception_ptr(WebPictureError("Face: not shown"))); }

QSize PersonAvatar::sizeHint() const {
  // Rounded up so a fractional diameter is not cut at the edge: 19.5 without a ring takes 20
  // pixels.
  const int side = static_cast<int>(std::ceil(outerSize()));
  return {side, side};
}

// Static, with parameters taken by value: they live in the coroutine's frame and outlast the
// widget.
QCoro::Task<> PersonAvatar::load(QPointer<PersonAvatar> self, std::shared_ptr<QNetworkAccessManager> http,
                                 QString url, std::shared_ptr<HttpTransferStop> stop) {
  QByteArray bytes;
  try {
    WebPictureRequest request{.what = QStringLiteral("Face"), .maxBytes = maxPictureBytes, .stop = std::move(stop)};
    // StrictMode leaves a malformed address invalid instead of repairing it.
    bytes = co_await fetchWebPicture(std::move(http), QUrl(url, QUrl::StrictMode), std::move(request));
  } catch (const WebPictureError&) {
    co_return;  // the initial stays
  }
  if (!self) co_return;
  const double ratio = self->devicePixelRatioF();
  // Decoded for device pixels to stay sharp on dense screens: a 19-wide circle at ratio 1.5 asks
  // for 29.
  QImage picture = decodePicture(bytes, static_cast<int>(std::lround(self->_size * ratio)));
  if (picture.isNull()) co_return;
  picture.setDevicePixelRatio(ratio);
  self->_picture = std::move(picture);
  self->update();
}

void PersonAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double inset = _ring ? ringWidth : 0;
  painter.setPen(Qt::NoPen);
  if (_ring) {
    painter.setBrush(*_ring);
    // A full disc; the face painted over it leaves only a rim of `ringWidth` visible.
    painter.drawEllipse(QRectF(0, 0, outerSize(), outerSize()));
  }
  const QRectF circle(inset, inset, _size, _size);
  QPainterPath outline;
  outline.addEllipse(circle);
  painter.fillPath(outline, palette::surfaceContainerHighest);
  const QFont font = _initialFont ? *_initialFont
                                  : AppFonts::body(std::max(1, static_cast<int>(std::lround(_size * 0.45))), 600).font();
  painter.setFont(font);
  painter.setPen(palette::onSurface);
  painter.drawText(circle, Qt::AlignCenter, MemberAvatar::initialOf(_name));
  if (_picture.isNull()) return;
  // Clipped only now, so the picture's corners stay inside the circle.
  painter.setClipPath(outline);
  paintPictureCovering(painter, _picture, circle);
}

}  // namespace app
