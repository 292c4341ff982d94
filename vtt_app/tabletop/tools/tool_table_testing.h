/*
 * Wraps a game in its widget and camera controls at 800 by 600 and sends input through those
 * controls, so a test takes the route from a pointer or key event to the tool. Points are given in
 * world coordinates and turned into screen positions by the camera as it stands at that call, and
 * the getters read the outcome back from the game.
 */
#pragma once
// A table for tool tests: the game's view offscreen behind its camera controls, with input sent in world
// coordinates and the scene's own state read back.
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app::testing_tools {

struct ToolTable {
  explicit ToolTable(bool gm = true, std::optional<tabletop::SceneModel> scene = DemoScenes::village()) {
    // The plain pointer is read out first, because the unique_ptr is empty once it has moved into
    // the GameWidget.
    auto made = std::make_unique<TabletopGame>(
        TabletopGameOptions{.gm = gm, .scene = std::make_shared<SceneStore>(std::move(scene)), .userId = "u1"});
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    game->resize({800, 600});
  }

  QPointF at(tabletop::WorldPoint point) const {
    const tabletop::ScreenPoint screen = game->tabletopCamera().state().worldToScreen(point);
    return {screen.x(), screen.y()};
  }
  void press(tabletop::WorldPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send().press(at(p), m); }
  void drag(tabletop::WorldPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send().drag(at(p), m); }
  void release(tabletop::WorldPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { send().release(at(p), m); }
  void hover(tabletop::WorldPoint p) { send().hover(at(p)); }
  // The release repeats the last point, so the gesture ends where the drag did.
  void dragOut(tabletop::WorldPoint from, tabletop::WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(from, m);
    drag(to, m);
    release(to, m);
  }
  bool down(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return send().down(k, m); }
  testing_input::TableEventSender send() const { return {controls.get()}; }

  // Only for a table with a scene loaded, since the optional is dereferenced.
  const tabletop::SceneModel& scene() const { return *game->toolContext().scene().value(); }
  double zoom() const { return game->tabletopCamera().state().zoom(); }
  std::optional<std::string> refusal() const { return game->toolContext().refusal.value(); }

  // One frame of a component alone.
  static void paint(platform::Component& component) {
    // The image is thrown away; what counts is that render runs.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    component.render(painter);
  }

  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
};

}  // namespace app::testing_tools
