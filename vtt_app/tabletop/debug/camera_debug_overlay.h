#pragma once
// The developer camera readout over the table: zoom, centre and viewport, and for the pointer its screen,
// world and cell position and its grid distance from the well, measured by the scene's grid (or a default
// grid without a scene). It lets every pointer event through.
//
//   auto* overlay = new CameraDebugOverlay(camera, tools.pointerPosition, store, map);
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/camera_state.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/screen_point.h"

namespace app {

class SceneStore;
class TabletopCamera;

class CameraDebugOverlay final : public QWidget {
  Q_OBJECT

 public:
  CameraDebugOverlay(TabletopCamera& camera,
                     const platform::ObservableValue<std::optional<tabletop::ScreenPoint>>& pointer,
                     const SceneStore& scene, QWidget* parent = nullptr);

  // The readout's lines, joined by line breaks.
  static QString textOf(const tabletop::CameraState& camera, bool keptOnScene,
                        const std::optional<tabletop::ScreenPoint>& pointer, const tabletop::GridConfiguration& grid);
  const QString& text() const { return _text; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  TabletopCamera& _camera;
  const platform::ObservableValue<std::optional<tabletop::ScreenPoint>>& _pointer;
  const SceneStore& _scene;
  QString _text;
  platform::Subscription _cameraWatch;
  platform::Subscription _pointerWatch;
  platform::Subscription _sceneWatch;
};

}  // namespace app
