#pragma once
// The drawings of the title pages' map backdrop, shared by every page on the same picture. The last few sizes
// drawn are kept, so a page opened over another, or a window going back to a size, copies its drawing at
// once. A large size is drawn on a worker: drawing the map smoothly scaled under its vignette takes longer
// than a frame at 4K, so the page meanwhile shows the nearest drawing stretched and takes the exact one when
// it lands (`landed`).
//
//   TitleMapDrawings& drawings = TitleMapDrawings::shared();
//   if (QImage drawn = drawings.find(key); !drawn.isNull()) ...  // else drawings.request(key, picture)
#include <QImage>
#include <QObject>
#include <QSize>
#include <deque>
#include <optional>

class QPainter;

namespace app {

// Paints the backdrop of `size` logical pixels: `picture` covering it (or a faint grid when it is null),
// darkened, and the vignette over either.
void paintTitleMap(QPainter& painter, QSize size, const QImage& picture);

class TitleMapDrawings final : public QObject {
  Q_OBJECT

 public:
  // Up to this many device pixels a size is drawn at once, where it is first painted (a few milliseconds).
  static constexpr qsizetype kDrawnAtOnce = 1280 * 800;
  // How many sizes are kept.
  static constexpr int kKept = 3;

  struct Key {
    qint64 picture = 0;  // the picture's cache key
    QSize size;          // logical
    qreal ratio = 1;
    QSize pixels() const { return (QSizeF(size) * ratio).toSize(); }
    bool operator==(const Key&) const = default;
  };

  // The drawings of the running application, made with it and gone with it.
  static TitleMapDrawings& shared();

  // The kept drawing for `key` (null when there is none).
  QImage find(const Key& key);
  // Whether the drawing for `key` is kept.
  bool holds(const Key& key) const;
  // The drawing for `key` made now, and kept.
  QImage drawNow(const Key& key, const QImage& picture);
  // Has the drawing for `key` made on a worker, unless it is kept or on its way; one is drawn at a time, and
  // a size asked for while another is drawn is drawn next, the latest asked for only.
  void request(const Key& key, const QImage& picture);
  // What to stretch over a size until its drawing lands: the drawing of `picture` kept or landed last, else a
  // quick one of the size at a fraction of its resolution, kept for that.
  QImage standIn(const Key& key, const QImage& picture);
  // Whether a worker is drawing.
  bool isDrawing() const { return _drawing.has_value(); }

 signals:
  // A drawing asked for landed and is kept.
  void landed();

 private:
  explicit TitleMapDrawings(QObject* parent) : QObject(parent) {}
  void keep(const Key& key, QImage drawn);
  void start(const Key& key, const QImage& picture);
  void take(const Key& key, QImage drawn);

  struct Kept {
    Key key;
    QImage drawn;
  };
  std::deque<Kept> _kept;  // the most recent first
  Kept _quick;             // a stand-in drawn at a fraction of its size's resolution
  std::optional<Key> _drawing;
  std::optional<std::pair<Key, QImage>> _next;
};

}  // namespace app
