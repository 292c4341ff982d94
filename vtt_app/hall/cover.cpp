/*
 * Paints a campaign's cover as a letter on a grid with a picture blended over it once one is
 * there. setCampaign picks one source, the campaign's own cover from the cache or else a preview
 * of its fallback map, and bytes from either end up in reveal. Each wait remembers the _generation
 * it began with, so bytes that arrive after the source has changed are dropped. Because the letter
 * cover is painted first in every paint, a failed download or an unreadable picture needs no
 * handling of its own.
 */
#include "vtt_app/hall/cover.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "platform/state/detached_task.h"
#include "vtt_app/api/cover_images.h"
#include "vtt_app/campaigns/member_avatar.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int coverGridStep = 16;

// A free coroutine with its parameters by value: they live in its frame, so the download stays
// held and the widget may be destroyed during the wait.
QCoro::Task<> awaitCover(QPointer<CampaignCover> cover, std::shared_ptr<const CoverDownload> download,
                         std::function<void(const QByteArray&)> reveal) {
  QByteArray bytes;
  try {
    bytes = co_await download->wait();
  } catch (...) {
    co_return;  // the letter cover stays; the cache tries again on the next read
  }
  if (cover) reveal(bytes);
}

}  // namespace

void paintCoverGrid(QPainter& painter, const QRectF& area) {
  painter.fillRect(area, palette::surfaceContainerLowest);
  QColor line = palette::onSurface;
  line.setAlphaF(0.06);
  painter.setPen(QPen(line, 1));
  // Lines start one step in, so none lies on the left or top edge; an area 40 wide gets them at 16
  // and 32. The half pixel centres the 1 px pen on a pixel column instead of straddling two.
  for (double x = coverGridStep; x < area.width(); x += coverGridStep) {
    painter.drawLine(QPointF(area.left() + x + 0.5, area.top()), QPointF(area.left() + x + 0.5, area.bottom()));
  }
  for (double y = coverGridStep; y < area.height(); y += coverGridStep) {
    painter.drawLine(QPointF(area.left(), area.top() + y + 0.5), QPointF(area.right(), area.top() + y + 0.5));
  }
}

CoverStandIn::CoverStandIn(QString name, int letterSize, QWidget* parent)
    : QWidget(parent), _name(std::move(name)), _letterSize(letterSize) {}

void CoverStandIn::paint(QPainter& painter, const QRectF& area, const QString& name, int letterSize) {
  paintCoverGrid(painter, area);
  QColor letter = palette::onSurface;
  letter.setAlphaF(0.55);
  const TextStyle style = AppFonts::title(letterSize, letter);
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(area, Qt::AlignCenter, MemberAvatar::initialOf(name));
}

void CoverStandIn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, QRectF(rect()), _name, _letterSize);
}

CampaignCover::CampaignCover(std::shared_ptr<CoverImages> covers, Campaign campaign, int letterSize, QWidget* parent)
    : QWidget(parent), _covers(std::move(covers)), _campaign(campaign), _letterSize(letterSize) {
  // _key and _fallback are still empty here, so a campaign with neither source takes the early
  // return. No preview source is set yet either, so a fallback map waits for setMapPreviews.
  setCampaign(std::move(campaign));
}

CampaignCover::~CampaignCover() = default;

void CampaignCover::setCampaign(Campaign campaign) {
  _campaign = std::move(campaign);
  std::optional<QString> key;
  std::optional<QString> url;
  // A cover address without the campaign's asset id is no cover; such a campaign shows its fallback map's
  // preview when it has one.
  if (const auto& summary = _campaign.summary(); summary && summary->coverUrl() && _campaign.coverAssetId()) {
    key = _campaign.coverAssetId();
    url = summary->coverUrl();
  }
  // Looked up only when there is no cover of its own, so at most one of key and fallback is set.
  std::optional<QString> fallback;
  if (const auto& summary = _campaign.summary(); !key && summary) fallback = summary->coverFallbackAssetId();
  // Only the asset ids are compared. A new address for the same asset neither loads again nor
  // restarts the fade.
  if (key == _key && fallback == _fallback) {
    update();  // the name may have changed
    return;
  }
  _key = key;
  _fallback = fallback;
  // Must change before the new source is started: callbacks still under way compare against it and
  // would otherwise put the former picture under the new key.
  ++_generation;
  _picture = {};
  _opacity = 1;
  _fallbackWatch = {};
  // A fade left running would go on setting _opacity for the next picture.
  if (_fade) _fade->stop();
  update();
  if (key && _covers) {
    show(_covers->read(*key, *url));
  } else {
    watchFallback();
  }
}

void CampaignCover::setMapPreviews(MapPreviewWatch previews) {
  _previews = std::move(previews);
  // Starts a watch only for a campaign without its own cover and without a watch under way;
  // otherwise the new source is just kept for the next setCampaign that needs it.
  if (!_key && !_fallbackWatch.isActive()) watchFallback();
}

void CampaignCover::watchFallback() {
  if (!_fallback || !_previews) return;
  const int generation = _generation;
  // Cached previews call back at once and show without a fade.
  const auto atOnce = std::make_shared<bool>(true);
  // The callback may run inside this call or much later. The shared flag tells the two apart: it
  // is true until the call returns and false from then on, so only later bytes fade in.
  _fallbackWatch = _previews(MapPreviewKey{.assetId = *_fallback, .campaignId = _campaign.id()},
                             [this, generation, atOnce](const QByteArray& bytes) {
                               if (_generation == generation) reveal(bytes, *atOnce);
                             });
  *atOnce = false;
}

// A download is in one of three states: its bytes are there and show without a fade, it has
// settled without bytes and the letter cover stays, or it is still running and is awaited in a
// detached task.
void CampaignCover::show(std::shared_ptr<const CoverDownload> download) {
  if (const QByteArray* bytes = download->bytes()) {
    reveal(*bytes, true);
    return;
  }
  if (download->isSettled()) return;  // failed
  const int generation = _generation;
  QPointer<CampaignCover> self(this);
  platform::detach(awaitCover(self, download,
                              [self, generation](const QByteArray& bytes) {
                                if (self && self->_generation == generation) self->reveal(bytes, false);
                              }),
                   "Showing a cover", {});
}

// Bytes that do not decode return before _picture is assigned, so whatever was shown before stays.
void CampaignCover::reveal(const QByteArray& bytes, bool atOnce) {
  QImage picture = decodePicture(bytes);
  if (picture.isNull()) return;  // not a picture: the letter cover stays
  _picture = std::move(picture);
  if (atOnce || BrindleMotion::reduced(this)) {
    _opacity = 1;
    update();
    return;
  }
  // Made at the first fade and used again for later ones; as a child of the cover it is destroyed
  // with it.
  if (!_fade) {
    _fade = new QVariantAnimation(this);
    _fade->setDuration(fadeMs);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _opacity = value.toDouble();
      update();
    });
  }
  _opacity = 0;
  _fade->start();
  update();
}

bool CampaignCover::isFading() const { return _fade && _fade->state() == QAbstractAnimation::Running; }

void CampaignCover::setTopCornerRadius(double radius) {
  _topRadius = radius;
  update();
}

void CampaignCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area(rect());
  if (_topRadius > 0) {
    QPainterPath clip;
    // The rounded rectangle reaches one radius below the widget, so its lower curves fall outside:
    // with a height of 100 and a radius of 12 they begin at y 100, and the bottom corners stay
    // square.
    clip.addRoundedRect(area.adjusted(0, 0, 0, _topRadius), _topRadius, _topRadius);
    painter.setClipPath(clip);
  }
  CoverStandIn::paint(painter, area, _campaign.name(), _letterSize);
  if (_picture.isNull()) return;
  // Set only after the letter cover is drawn, so the fade applies to the picture alone.
  painter.setOpacity(_opacity);
  paintPictureCovering(painter, _picture, area);
}

}  // namespace app
