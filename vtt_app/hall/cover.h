#pragma once
// A campaign's cover as the hall, the cover dialog and the campaign page show it: the cover picture from
// the shared cache (`coverImagesProvider`) over the letter cover, fading in over 150 ms unless the bytes are
// there at once (a cached cover never flashes) or motion is reduced. Without a picture it is the letter
// cover alone: the name's initial over a faint 16 px grid.
//
//   auto* cover = new CampaignCover(services.covers, campaign, 40, card);
//   cover->setCampaign(updated);   // a new cover asset starts a new fade; the same one keeps its picture
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/state/subscription.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/scenes/map_preview.h"

class QPainter;
class QVariantAnimation;

namespace app {

class CoverDownload;
class CoverImages;

// The letter cover's ground: a dark fill with faint lines every 16 px across the area. It depends only on
// the size, so nothing repaints it but a paint the view needed anyway.
void paintCoverGrid(QPainter& painter, const QRectF& area);

// The letter cover: the grid with the name's first grapheme, upper-cased ("?" for a blank name), centred in
// the title font at `letterSize`.
class CoverStandIn : public QWidget {
 public:
  CoverStandIn(QString name, int letterSize, QWidget* parent = nullptr);

  static void paint(QPainter& painter, const QRectF& area, const QString& name, int letterSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  int _letterSize;
};

class CampaignCover : public QWidget {
 public:
  static constexpr int fadeMs = 150;

  CampaignCover(std::shared_ptr<CoverImages> covers, Campaign campaign, int letterSize, QWidget* parent = nullptr);
  ~CampaignCover() override;

  void setCampaign(Campaign campaign);
  // Where a campaign without a cover picture of its own finds its fallback map's preview; none: such a
  // campaign keeps its letter cover.
  void setMapPreviews(MapPreviewWatch previews);
  // The fallback map whose preview is shown or awaited.
  const std::optional<QString>& fallbackMap() const { return _fallback; }
  // Rounds the top corners (a card's cover).
  void setTopCornerRadius(double radius);

  // The asset whose picture is shown or awaited: the cover asset when the summary gives its address.
  const std::optional<QString>& pictureKey() const { return _key; }
  bool hasPicture() const { return !_picture.isNull(); }
  double pictureOpacity() const { return _opacity; }
  bool isFading() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void show(std::shared_ptr<const CoverDownload> download);
  void watchFallback();
  void reveal(const QByteArray& bytes, bool atOnce);

  std::shared_ptr<CoverImages> _covers;
  Campaign _campaign;
  int _letterSize;
  double _topRadius = 0;
  std::optional<QString> _key;
  std::optional<QString> _fallback;
  MapPreviewWatch _previews;
  platform::Subscription _fallbackWatch;
  int _generation = 0;
  QImage _picture;
  double _opacity = 1;
  QVariantAnimation* _fade = nullptr;
};

}  // namespace app
