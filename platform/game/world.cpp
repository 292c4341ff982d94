/*
 * Combines the camera's transform with the painter's while it and its children draw, then restores
 * the painter.
 */
#include "platform/game/world.h"

#include "platform/game/game.h"

namespace platform {

void World::renderTree(QPainter& painter) {
  if (!isVisible() || game() == nullptr) return;
  painter.save();
  painter.setTransform(game()->camera().transform(), true);
  render(painter);
  renderChildren(painter);
  painter.restore();
}

}  // namespace platform
