#pragma once
// Over the table view, one marker at the edge of the uncovered view for each other user's ping whose point
// lies outside it: a chip with an arrow toward the ping and the user's name, kept whole 8 pixels clear of
// the docked panels; a click brings the camera to the ping. The local user's own pings never get one.
//
//   PingMarkers markers(game.activity(), game.tabletopCamera(), [&](WorldPoint p) { game.lookAt(p); }, view);
//   markers.setInsets(camera.insets());
//
// The markers view passes clicks outside its markers to the table below and never takes keyboard focus.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/state/subscription.h"
#include "tabletop_core/view_insets.h"
#include "tabletop_core/world_point.h"
#include "vtt_app/tabletop/activity/table_activity.h"

namespace app {

class TabletopCamera;

class PingMarker final : public QAbstractButton {
 public:
  PingMarker(QString name, QColor colour, double angle, QWidget* parent = nullptr);

  const QString& name() const { return _name; }
  // Radians; 0 points right, growing clockwise on screen.
  double angle() const { return _angle; }
  void setAngle(double angle);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  QColor _colour;
  double _angle;
};

class PingMarkers final : public QWidget {
 public:
  using LookAt = std::function<void(tabletop::WorldPoint)>;

  PingMarkers(TableActivity& activity, const TabletopCamera& camera, LookAt lookAt, QWidget* parent = nullptr);

  void setInsets(const tabletop::ViewInsets& insets);
  // The markers shown, in ping order.
  std::vector<PingMarker*> markers() const;
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  using Key = std::tuple<std::string, double>;  // the pinging user and the ping's birth

  TableActivity& _activity;
  const TabletopCamera& _camera;
  LookAt _lookAt;
  tabletop::ViewInsets _insets;
  std::map<Key, PingMarker*> _markers;
  std::vector<PingMarker*> _order;
  platform::Subscription _activityListening;
  platform::Subscription _cameraListening;
};

}  // namespace app
