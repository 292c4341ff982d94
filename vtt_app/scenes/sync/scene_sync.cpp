#include "vtt_app/scenes/sync/scene_sync.h"

#include <utility>

#include "platform/state/completion.h"
#include "platform/state/detached_task.h"

namespace app {

// Shared with the save in flight, which may outlive the SceneSync.
struct SceneSync::State {
  OnError onError;
  bool readOnly = false;
  Save save;
  std::optional<SceneInfo> baseline;
  SceneStore* store = nullptr;  // none once disposed
  std::shared_ptr<platform::Clock> clock;
  platform::Timer debounceTimer;
  std::shared_ptr<platform::Completion<>> inFlight;  // settled when the save in flight ends

  bool dirty() const {
    if (readOnly || !baseline || !store) return false;
    const auto& scene = store->value();
    return scene && scene->id() == baseline->id().toStdString() && baseline->differsFrom(*scene);
  }
};

namespace {

void sceneSyncChanged(const std::shared_ptr<SceneSync::State>& state);

void sceneSyncReport(const SceneSync::State& state, std::exception_ptr error) {
  if (!state.onError) return;
  try {
    state.onError(std::move(error));
  } catch (...) {
    // A callback that fails must not end the autosave.
  }
}

QCoro::Task<> sceneSyncSave(std::shared_ptr<SceneSync::State> state) {
  if (state->inFlight || !state->store) co_return;
  const auto model = state->store->value();
  if (!model || !state->baseline || model->id() != state->baseline->id().toStdString()) co_return;

  state->inFlight = std::make_shared<platform::Completion<>>();
  try {
    const SceneInfo candidate = state->baseline->withModel(*model);
    SceneInfo answer = co_await state->save(candidate);
    if (state->baseline && answer.id() == state->baseline->id()) state->baseline = std::move(answer);
  } catch (...) {
    sceneSyncReport(*state, std::current_exception());
  }
  std::exchange(state->inFlight, nullptr)->settle();

  if (!state->dirty() || state->debounceTimer.isActive()) co_return;
  // The very model that was saved is still shown: the save failed, or the service stored other values
  // than were sent. Either way only the next change saves again.
  const auto& now = state->store->value();
  if (now && now->isSameAs(*model)) co_return;
  sceneSyncChanged(state);
}

void sceneSyncChanged(const std::shared_ptr<SceneSync::State>& state) {
  if (!state->dirty()) return;
  std::weak_ptr<SceneSync::State> weak = state;
  state->debounceTimer = state->clock->singleShot(SceneSync::debounce, [weak] {
    auto alive = weak.lock();
    if (!alive) return;
    alive->debounceTimer = {};
    platform::detach(sceneSyncSave(alive), "Saving the scene settings", {});
  });
}

}  // namespace

SceneSync::SceneSync(OnError onError, bool readOnly, Save save, std::optional<SceneInfo> scene, SceneStore& store,
                     std::shared_ptr<platform::Clock> clock)
    : _state(std::make_shared<State>()) {
  _state->onError = std::move(onError);
  _state->readOnly = readOnly;
  _state->save = std::move(save);
  _state->baseline = std::move(scene);
  _state->store = &store;
  _state->clock = clock ? std::move(clock) : std::make_shared<platform::SystemClock>();
  std::weak_ptr<State> weak = _state;
  _listening = store.listen([weak](const auto&) {
    if (auto state = weak.lock()) sceneSyncChanged(state);
  });
}

SceneSync::~SceneSync() { dispose(); }

bool SceneSync::isDirty() const { return _state->dirty(); }

const std::optional<SceneInfo>& SceneSync::baseline() const { return _state->baseline; }

QCoro::Task<> SceneSync::flush() {
  std::shared_ptr<State> state = _state;
  state->debounceTimer = {};
  // The end of a save may start a new debounce for changes made meanwhile; this flush saves them itself.
  while (auto inFlight = state->inFlight) {
    co_await inFlight->wait();
    state->debounceTimer = {};
  }
  if (state->dirty()) co_await sceneSyncSave(state);
}

QCoro::Task<> SceneSync::switchTo(std::optional<SceneInfo> scene) {
  std::shared_ptr<State> state = _state;
  co_await flush();
  state->baseline = std::move(scene);
}

void SceneSync::dispose() {
  _listening = {};
  _state->debounceTimer = {};
  _state->store = nullptr;
}

}  // namespace app
