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
#include <functional>

class QWidget;

namespace app {

// An effect's picture of its source, kept while the source is unchanged: Qt files the picture it hands out
// in its pixmap cache and takes it out of there whenever the widget or a child is marked for a repaint, but
// not when the effect itself asks for one (a new opacity or frame). So while the cache still shares the
// picture, it is the widget's look. (Should the cache make room by dropping it, it is only drawn again.)
class KeptSourcePicture {
 public:
  KeptSourcePicture() = default;
  KeptSourcePicture(const KeptSourcePicture&) = delete;
  KeptSourcePicture& operator=(const KeptSourcePicture&) = delete;
  ~KeptSourcePicture() { release(); }

  // The picture of a source of `bounds` (logical) at `ratio`: the kept one while it is current, else the one
  // `take` returns (the effect's `sourcePixmap` in logical coordinates, its offset into the point).
  const QPixmap& picture(const QRectF& bounds, qreal ratio, const std::function<QPixmap(QPoint*)>& take);
  QPoint offset() const { return _offset; }
  void release();
  // How often a fresh picture was taken.
  int pictureCount() const { return _pictures; }

 private:
  QPixmap _picture;
  QPoint _offset;
  QRectF _bounds;
  qreal _ratio = 1;
  qint64 _bytes = 0;  // what the picture adds to the pixmap cache's limit
  int _pictures = 0;
};

class KeptPictureEffect final : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit KeptPictureEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  // How often the widget was drawn into a fresh picture, for tests.
  int pictureCount() const { return _kept.pictureCount(); }

 protected:
  void draw(QPainter* painter) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  KeptSourcePicture _kept;
};

// Puts a `KeptPictureEffect` on `widget` (which must not have an effect of its own) and returns it.
KeptPictureEffect* keepPicture(QWidget& widget);

}  // namespace app
