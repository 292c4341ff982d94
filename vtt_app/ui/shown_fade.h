#pragma once
// A widget drawn at an opacity, as Qt's opacity effect draws it, but from a picture of only the part of it
// its ancestors leave on show. Qt's effect pictures the whole widget on every frame: a page column tens of
// thousands of pixels tall inside a scroll area became a picture of hundreds of megabytes per frame of its
// fade. At 1 the widget paints itself directly; at 0 it draws nothing.
//
//   auto* fade = new ShownFadeEffect(column);
//   column->setGraphicsEffect(fade);
//   fade->setOpacity(0.4);
#include <QGraphicsEffect>
#include <QPointer>
#include <QSize>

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

  // The part of `widget` inside all of its ancestors up to its window, in its own coordinates.
  static QRect shownPart(const QWidget& widget);

 protected:
  void draw(QPainter* painter) override;

 private:
  QPointer<QWidget> _widget;
  double _opacity = 1;
  QSize _lastPicture;
};

}  // namespace app
