#pragma once
// A half-transparent widget floating over a view that repaints every frame (the map while it pans) is
// painted again with that view, every child of it, on every frame. `keepPicture` draws such a widget and its
// children once into a picture and from then on lays that picture over whatever lies beneath, until the
// widget or one of its children asks for a repaint: then the picture is drawn afresh. The widget keeps its
// input, focus and children as they were; only how it reaches the window's pixels changes.
//
//   keepPicture(*card);                       // a developer card over the map
//   keepPicture(*scroll->verticalScrollBar());
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPoint>
#include <QRectF>

class QWidget;

namespace app {

class KeptPictureEffect final : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit KeptPictureEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
  ~KeptPictureEffect() override;

  // How often the widget was drawn into a fresh picture, for tests.
  int pictureCount() const { return _pictures; }

 protected:
  void draw(QPainter* painter) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  void release();

  QPixmap _picture;
  QPoint _offset;
  QRectF _bounds;  // the widget's rectangle and pixel ratio the picture was drawn at
  qreal _ratio = 1;
  qint64 _bytes = 0;  // what the picture adds to the pixmap cache's limit
  int _pictures = 0;
};

// Puts a `KeptPictureEffect` on `widget` (which must not have an effect of its own) and returns it.
KeptPictureEffect* keepPicture(QWidget& widget);

}  // namespace app
