#pragma once
// A modal route over the current page: a barrier under it, the page below still in sight. The dialog's
// page fills the route; its visible child widgets are the dialog itself, and a press on the barrier (on
// none of them) dismisses the route when the barrier is dismissible, as Esc does.
#include <QColor>
#include <QString>
#include <memory>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"

namespace app {

struct DialogRouteOptions {
  QColor barrierColor = palette::barrier;
  QString barrierLabel = QStringLiteral("Dismiss");
  bool barrierDismissible = true;
  int duration = 180;        // ms, forward
  int reverseDuration = -1;  // ms; the forward duration when negative
  // How the dialog's page is drawn at each frame; a plain fade along the kit's curves when empty.
  TransitionBuilder transition = {};
};

class DialogRoute : public Route {
  Q_OBJECT

 public:
  DialogRoute(std::unique_ptr<QWidget> page, DialogRouteOptions options, RouteSettings settings = {});

  bool isDialog() const override { return true; }
  bool isOpaque() const override { return false; }

  const DialogRouteOptions& options() const { return _options; }

 protected:
  int transitionDuration(bool) const override { return _options.duration; }
  int reverseTransitionDuration(bool) const override;
  TransitionFrame frame(const TransitionState& state) const override;
  QColor barrierColor() const override { return _options.barrierColor; }
  bool barrierDismissible() const override { return _options.barrierDismissible; }
  QString barrierLabel() const override { return _options.barrierLabel; }
  double barrierOpacity(const TransitionState& state) const override;

 private:
  DialogRouteOptions _options;
};

// The kit's dialog fade: ease-out cubic going in, ease-in cubic going out.
TransitionFrame dialogFadeFrame(const TransitionState& state);

}  // namespace app
