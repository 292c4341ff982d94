#include "vtt_app/campaigns/member_avatar.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <cmath>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr double squareAvatarCorner = 6;

bool isWebPictureAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

MemberAvatar::MemberAvatar(std::shared_ptr<QNetworkAccessManager> http, CampaignMember member, int radius,
                           AvatarShape shape, QWidget* parent)
    : QWidget(parent), _http(std::move(http)), _member(std::move(member)), _radius(radius), _shape(shape) {
  setFixedSize(sizeHint());
  load();
}

MemberAvatar::~MemberAvatar() {
  if (_reply) _reply->abort();
}

QString MemberAvatar::initialOf(const QString& displayName) {
  const QString name = displayName.trimmed();
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = graphemes.toNextBoundary();
  return name.left(end > 0 ? end : name.size()).toUpper();
}

QSize MemberAvatar::sizeHint() const { return {2 * _radius, 2 * _radius}; }

void MemberAvatar::load() {
  if (!_http || !_member.avatarUrl()) return;
  const QUrl url(*_member.avatarUrl(), QUrl::StrictMode);
  if (!isWebPictureAddress(url)) return;
  QNetworkRequest request(url);
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  _reply = _http->get(request);
  _reply->setParent(this);
  // A redirect, too, may lead only to a web address.
  connect(_reply, &QNetworkReply::redirected, this, [this](const QUrl& next) {
    if (isWebPictureAddress(next)) {
      emit _reply->redirectAllowed();
    } else {
      _reply->abort();
    }
  });
  connect(_reply, &QNetworkReply::readyRead, this, [this] {
    _bytes += _reply->read(maxPictureBytes + 1 - _bytes.size());
    if (_bytes.size() > maxPictureBytes) {
      _reply->abort();  // finished follows with an error
    }
  });
  connect(_reply, &QNetworkReply::finished, this, &MemberAvatar::finish);
}

void MemberAvatar::finish() {
  QNetworkReply* reply = _reply;
  _reply = nullptr;
  if (!reply) return;
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) return;
  _bytes += reply->read(maxPictureBytes + 1 - _bytes.size());
  if (_bytes.size() > maxPictureBytes || _bytes.isEmpty()) return;
  QBuffer buffer(&_bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(decodeLimitMegabytes);
  const int side = static_cast<int>(std::lround(2 * _radius * devicePixelRatioF()));
  const QSize natural = reader.size();
  if (natural.isValid() && natural.width() > 0 && natural.height() > 0) {
    reader.setScaledSize(QSize(side, std::max(1, static_cast<int>(std::lround(static_cast<double>(natural.height()) *
                                                                              side / natural.width())))));
  }
  QImage picture = reader.read();
  _bytes.clear();
  if (picture.isNull()) return;
  picture.setDevicePixelRatio(devicePixelRatioF());
  _picture = std::move(picture);
  update();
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
  painter.drawText(box, Qt::AlignCenter, initialOf(_member.displayName()));
  if (!_picture.isNull()) {
    painter.setClipPath(outline);
    // Cover the tile: scale to fill, centred, cropping the longer side.
    const QSizeF picture = QSizeF(_picture.size()) / _picture.devicePixelRatio();
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn = picture * scale;
    painter.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), _picture);
  }
}

}  // namespace app
