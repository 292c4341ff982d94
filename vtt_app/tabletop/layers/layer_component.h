#pragma once
// One of the eleven layers of the table: a component at the layer's drawing priority with two levers, shown
// or hidden and an opacity. Below opacity 1 the layer's content is drawn into one off-screen picture and
// composited at that opacity, so overlapping children do not show through each other.
#include <QImage>
#include <memory>

#include "platform/game/component.h"
#include "tabletop_core/scene_layer.h"

namespace app {

class LayerComponent final : public platform::Component {
 public:
  explicit LayerComponent(tabletop::SceneLayer layer);

  tabletop::SceneLayer layer() const { return _layer; }
  double opacity() const { return _opacity; }
  void setOpacity(double opacity);

  template <class T>
  T* insert(std::unique_ptr<T> component) {
    return add(std::move(component));
  }

  void renderTree(QPainter& painter) override;
  // Frames drawn through the off-screen picture.
  int offscreenPasses() const { return _offscreenPasses; }

 private:
  tabletop::SceneLayer _layer;
  double _opacity = 1;
  QImage _buffer;  // kept between frames of the same size
  int _offscreenPasses = 0;
};

}  // namespace app
