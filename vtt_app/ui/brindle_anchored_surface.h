#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "vtt_app/ui/brindle_closes_when_moved.h"
#include "vtt_app/ui/brindle_menu_style.h"
#include "vtt_app/ui/brindle_menu_surface.h"

class QVariantAnimation;

namespace app {

class Overlay;

// What a menu and a popover share: a surface in the overlay beside an anchor widget, closed, opening, open
// or closing; its motion (140 ms in, 90 ms out, from wherever it stands; at once under reduced motion or
// once the anchor is gone); and closing on a press outside the anchor and the surface, Esc, or a move of
// the anchor's surroundings.
class BrindleAnchoredSurface : public QObject {
  Q_OBJECT

 public:
  ~BrindleAnchoredSurface() override;

  QWidget* anchor() const { return _anchor; }
  // From the moment it opens until its closing motion has ended.
  bool isOpen() const { return _surface != nullptr; }
  bool isClosing() const { return _closing; }
  // A closing surface opens again from where its motion stands.
  void open();
  void close();
  void toggle();

  BrindleMenuSurface* surface() const { return _surface; }

 signals:
  void openChanged(bool open);

 protected:
  // The anchor is the parent.
  BrindleAnchoredSurface(QWidget* anchor, const BrindleMenuStyle& style);

  // Builds the surface of a new opening, at rest where it goes in `overlay`; none opens nothing.
  virtual BrindleMenuSurface* buildSurface(Overlay& overlay) = 0;
  // The surface is in the overlay and its motion starts.
  virtual void shown() {}
  // Closing starts (once per closing).
  virtual void closing() {}
  // The surface leaves the overlay and is deleted.
  virtual void hidden(BrindleMenuSurface&) {}

  const BrindleMenuStyle& style() const { return _style; }

 private:
  void runMotion(double target);
  void hideSurface();

  QPointer<QWidget> _anchor;
  BrindleMenuStyle _style;
  QPointer<BrindleMenuSurface> _surface;
  QVariantAnimation* _motion = nullptr;
  double _value = 0;
  bool _closing = false;
  bool _reduced = false;
  BrindleClosesWhenMoved* _moves = nullptr;
};

}  // namespace app
