#pragma once
// A widget drawn at an opacity, as Qt's opacity effect draws it, but from a picture of only the part of it
// its ancestors leave on show. Qt's effect pictures the whole widget on every frame: a page column tens of
// thousands of pixels tall inside a scroll area became a picture of hundreds of megabytes per frame of its
// fade. A widget wholly on show is pictured once and its picture kept while it is unchanged, so a step of
// the fade only blends it again. At 1 the widget paints itself directly; at 0 it draws nothing.
//
//   auto* fade = new ShownFadeEffect(column);
//   column->setGraphicsEffect(fade);
//   fade->setOpacity(0.4);
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QSize>

#include "vtt_app/ui/kept_picture.h"

class QWidget;

namespace app {

class ShownFadeEffect final : public QGraphicsEffect {
  Q_OBJECT

 public:
  // `widget` is the one the effect is set on.
  explicit ShownFadeEffect(QWidget* widget);

  void setOpacity(double opacity);
  double opacity() const { return _opacity; }
  // The size in device pixels of the last picture drawn (empty before one, or when the last frame needed
  // none), for tests.
  QSize lastPictureSize() const { return _lastPicture; }
  // How often the widget was pictured afresh, for tests.
  int pictureCount() const { return _kept.pictureCount() + _partPictures; }

  // The part of `widget` inside all of its ancestors up to its window, in its own coordinates.
  static QRect shownPart(const QWidget& widget);

 protected:
  void draw(QPainter* painter) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  QPointer<QWidget> _widget;
  double _opacity = 1;
  QSize _lastPicture;
  KeptSourcePicture _kept;  // of the whole widget, while all of it is on show
  QPixmap _part;            // of the part on show otherwise, drawn afresh on each frame into the same pixels
  int _partPictures = 0;
};

}  // namespace app
