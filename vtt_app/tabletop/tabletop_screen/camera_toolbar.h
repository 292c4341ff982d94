#pragma once
// The small panel over the table's top right corner: zoom out, the zoom read-out, zoom in, reset, fit, the
// camera clamp and the extra buttons the table view hands it (ping and, for the GM, layers). It follows the
// camera by changing its read-out and the clamp's look; its widgets are made once.
//
//   auto* toolbar = new CameraToolbar(game.tabletopCamera(), {.extras = {pingButton}}, map);
//   toolbar->setVertical(uncoveredWidth < CameraToolbar::verticalBelow);
#include <QFrame>
#include <QString>
#include <vector>

#include "platform/state/listener_list.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

class QBoxLayout;
class QLabel;

namespace app {

class BrindleIconButton;

struct CameraToolbarOptions {
  // Adds "Centre on the well", the placeholder map's well.
  bool debugCamera = false;
  // Placed after a divider; the toolbar takes them as children.
  std::vector<QWidget*> extras;
};

class CameraToolbar final : public QFrame {
  Q_OBJECT

 public:
  static constexpr double zoomFactor = 1.25;
  // The toolbar stands upright while the map's uncovered width is below this.
  static constexpr double verticalBelow = 404;

  CameraToolbar(TabletopCamera& camera, CameraToolbarOptions options, QWidget* parent = nullptr);

  // "125%": the zoom times 100, rounded.
  static QString zoomText(double zoom);

  void setVertical(bool vertical);
  bool isVertical() const { return _vertical; }

 private:
  void follow();
  void addDivider();

  TabletopCamera& _camera;
  QBoxLayout* _layout = nullptr;
  QLabel* _zoom = nullptr;
  BrindleIconButton* _clamp = nullptr;
  std::vector<QFrame*> _dividers;
  bool _vertical = false;
  platform::Subscription _following;
};


}  // namespace app
