#pragma once
// The GM's autosave of scene settings edited at the table (name, map picture, size, grid), which go
// straight into the scene store rather than through the realtime session. When the store's scene no
// longer matches the settings last known to be stored, it saves them 500 ms after the last such change,
// one save at a time, and takes the service's answer as the new baseline. A failed save is reported once
// through `onError` and not retried until the next change. A read-only instance (a player's) never saves.
//
//   SceneSync sync([](std::exception_ptr e) { showError(e); }, !isGm,
//                  [&controller](SceneInfo s) { return controller.save(std::move(s)); }, scene, game.scene());
//   co_await sync.flush();             // before the table switches scene
//   game.scene().set(next.toModel());
//   co_await sync.switchTo(next);
//   ...
//   co_await sync.flush();             // when the table closes
//   sync.dispose();
//
// Everything runs on the UI thread; the store must outlive `dispose` (or the object). A save in flight at
// `dispose` still completes and may still call `onError`.
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/clock.h"
#include "platform/state/subscription.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

class SceneSync {
 public:
  using Save = std::function<QCoro::Task<SceneInfo>(SceneInfo)>;
  using OnError = std::function<void(std::exception_ptr)>;

  static constexpr std::chrono::milliseconds debounce{500};

  // The baseline is `scene`; listens to `store` from now on. `clock` runs the debounce (null: the
  // system's).
  SceneSync(OnError onError, bool readOnly, Save save, std::optional<SceneInfo> scene, SceneStore& store,
            std::shared_ptr<platform::Clock> clock = nullptr);
  SceneSync(const SceneSync&) = delete;
  SceneSync& operator=(const SceneSync&) = delete;
  ~SceneSync();

  // Not read-only, a baseline, the store holds a scene with the baseline's id, and its settings differ.
  bool isDirty() const;
  // Completes once nothing is left to save: the pending change saved at once, the save in flight awaited.
  // Never fails; a failed save goes to `onError`.
  QCoro::Task<> flush();
  // `flush`, then `scene` becomes the baseline.
  QCoro::Task<> switchTo(std::optional<SceneInfo> scene);
  const std::optional<SceneInfo>& baseline() const;
  // Cancels the pending save and stops listening to the store.
  void dispose();

  struct State;

 private:
  std::shared_ptr<State> _state;
  platform::Subscription _listening;
};

}  // namespace app
