#pragma once
// A square thumbnail of a handout picture: the picture cropped to fill the square with rounded corners,
// decoded at the square's size only; a handout icon on a dark square while there is no picture, while it
// loads and when it cannot be read. The chat's handout card and the Journal's handout rows show it.
//
//   auto* thumb = new HandoutThumb(&container, campaignId, handout.imageAssetId(), 56);
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"

namespace app {

class HandoutThumb final : public QWidget {
  Q_OBJECT

 public:
  // `container` may be none (the icon square shows); it must outlive the thumbnail.
  HandoutThumb(platform::ProviderContainer* container, QString campaignId, std::optional<QString> assetId,
               int side, QWidget* parent = nullptr);

  int side() const { return _side; }
  // Whether the picture is drawn (its bytes arrived and decoded), else the icon square.
  bool showsPicture() const { return !_image.isNull(); }
  // Whether the dark square without a picture carries the handout icon (it does unless told).
  void setIconShown(bool shown);
  void setRadius(double radius);

  QSize sizeHint() const override { return {_side, _side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void decode();

  int _side;
  bool _iconShown = true;
  double _radius = 6;
  QByteArray _bytes;
  QImage _image;
  double _decodedRatio = 0;
  platform::Subscription _picture;
};

}  // namespace app
