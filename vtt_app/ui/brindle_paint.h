#pragma once
// Painting steps the kit's controls share.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <vector>

namespace app {

// Fills a rounded box without an outline; a fully transparent colour paints nothing.
void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color);

// Draws `image` (its top left at the painter's origin, in logical pixels) where `region` and `part` meet, one
// rectangle of the region at a time: a kept drawing painted again. A widget's paint region leaves out its
// opaque children, and an image drawn through such a clip is filled span by span on the raster engine's
// worker threads, whose hand-off costs more than the drawing; within one rectangle it is copied or blended
// directly, to the same pixels.
void drawImageByRects(QPainter& painter, const QImage& image, const QRegion& region, const QRect& part);

// Runs `draw` once per band of at most 24 rows of `box` (in the painter's coordinates), each under a clip to
// its band: the same pixels as one `draw`, which it runs instead where bands would not fall on whole pixels.
// An antialiased fill or stroke taller than some 32 rows is blended on the raster engine's worker threads,
// and the hand-off costs more than the blend; a band is blended on the painting thread.
void paintInBands(QPainter& painter, const QRectF& box, const std::function<void()>& draw);

// An opaque ground that paints what lies under it (every ancestor down to the nearest opaque one, and what
// each stacks below the next) from one picture kept while each of those widgets keeps its place and size.
// The layers under a panel as large as the page were painted on every paint of the page; this copies one
// picture instead, to the same pixels. What lies under it must change only with its place and size. It starts
// covering only while no ancestor draws through an effect (a fade) and at pixel ratio 1; until then it is
// transparent and paints nothing. A fade above the opaque widget under it may begin later (the page's picture
// is faded whole); one below must already be there when it is first painted (as the settle-in's is), since
// Qt leaves what lies under a covering widget unpainted even where a fade between them would show it.
class KeptGround : public QWidget {
 public:
  explicit KeptGround(QWidget* parent);

  // Opaque now: nothing under it is painted.
  bool covering() const;
  // Set aside while a picture of its parent is taken for another use (a shadow): transparent, painting nothing.
  void setAside(bool aside);
  // How often the kept picture was made, for tests.
  int pictureCount() const { return _pictures; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layer {
    QWidget* widget;
    bool children;
    QPoint at;  // its origin in this widget's coordinates
    QSize size;
    friend bool operator==(const Layer&, const Layer&) = default;
  };
  // From the lowest up; empty when it cannot cover (strictly: no effect above, pixel ratio 1).
  std::vector<Layer> layers(bool strict) const;
  bool effectAbove() const;
  void setCovering(bool covering);

  QImage _picture;
  std::vector<Layer> _kept;
  bool _building = false;
  bool _aside = false;
  bool _coveringBeforeAside = false;
  int _pictures = 0;
};

}  // namespace app
