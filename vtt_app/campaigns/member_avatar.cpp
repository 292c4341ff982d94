/*
 * Draws a member's initial at once and lays a downloaded picture over it when one arrives. The
 * constructor starts a detached `load`, which has its own copies of what it needs and reaches the
 * widget only through a QPointer, as the widget may be gone after the wait. The destructor stops
 * the transfer through the stop object both share. A failed load leaves `_picture` null, which is
 * what `paintEvent` tests.
 */
#include "vtt_app/campaigns/member_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/api/web_picture.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {

namespace {

constexpr double squareAvatarCorner = 6;

}  // namespace

MemberAvatar::MemberAvatar(std::shared_ptr<QNetworkAccessManager> http, CampaignMember member, int radius,
                           AvatarShape shape, QWidget* parent)
    : QWidget(parent), _http(std::move(http)), _member(std::move(member)), _radius(radius), _shape(shape) {
  setFixedSize(sizeHint());
  if (_http && _member.avatarUrl()) {
    platform::detach(load(QPointer<MemberAvatar>(this), _http, *_member.avatarUrl(), _loading), "Loading an avatar",
                     {});
  }
}

MemberAvatar::~MemberAvatar() { _loading->stop(std::make_exception_ptr(WebPictureError("Avatar: not shown"))); }

QString MemberAvatar::initialOf(const QString& displayName) {
  const QString name = displayName.trimmed();
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = graphemes.toNextBoundary();
  // Cutting at a grapheme boundary keeps a letter together with its combining marks and never
  // splits a surrogate pair. Upper-casing can lengthen the result: "ß" becomes "SS".
  return name.left(end > 0 ? end : name.size()).toUpper();
}

QSize MemberAvatar::sizeHint() const { return {2 * _radius, 2 * _radius}; }

QCoro::Task<> MemberAvatar::load(QPointer<MemberAvatar> self, std::shared_ptr<QNetworkAccessManager> http,
                                 QString url, std::shared_ptr<HttpTransferStop> stop) {
  QByteArray bytes;
  try {
    WebPictureRequest request{.what = QStringLiteral("Avatar"), .maxBytes = maxPictureBytes, .stop = std::move(stop)};
    bytes = co_await fetchWebPicture(std::move(http), QUrl(url, QUrl::StrictMode), std::move(request));
  } catch (const WebPictureError&) {
    co_return;  // the initial stays
  }
  if (!self) co_return;
  const double ratio = self->devicePixelRatioF();
  // The size is in device pixels: radius 13 at a ratio of 1.5 passes 39, while the widget stays 26
  // wide.
  QImage picture = decodePicture(bytes, static_cast<int>(std::lround(2 * self->_radius * ratio)));
  if (picture.isNull()) co_return;
  picture.setDevicePixelRatio(ratio);
  self->_picture = std::move(picture);
  self->update();
}
void MemberAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, 2 * _radius, 2 * _radius);
  QPainterPath outline;
  if (_shape == AvatarShape::round) {
    outline.addEllipse(box);
  } else {
    outline.addRoundedRect(box, squareAvatarCorner, squareAvatarCorner);
  }
  painter.fillPath(outline, palette::surfaceContainerHighest);
  const TextStyle style = AppFonts::title(_radius, palette::onSurface);
  painter.setFont(style.font());
  painter.setPen(style.color);
  // Drawn even when a picture follows, so the initial shows through where that picture is
  // transparent.
  painter.drawText(box, Qt::AlignCenter, initialOf(_member.displayName()));
  if (!_picture.isNull()) {
    // Keeps the picture inside the circle or the rounded corners, which its rectangular area would
    // otherwise cover.
    painter.setClipPath(outline);
    paintPictureCovering(painter, _picture, box);
  }
}

}  // namespace app
