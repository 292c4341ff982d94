/*
 * Loads one campaign's scenes through the repository and keeps the shown list in step with later
 * changes. Creating, saving or removing a scene awaits the repository first, then hands patch a
 * function that builds the next list from the current one. Moving a scene runs the other way
 * round: the new order is shown first and sent afterwards.
 */
#include "vtt_app/scenes/scenes_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/errors.h"

namespace app {

QCoro::Task<ScenesController::Scenes> ScenesController::build(platform::Ref& ref) {
  // Watched before the first co_await, so a new repository loads the list again.
  std::shared_ptr<SceneRepository> repository = ref.watch(sceneRepositoryProvider);
  // Copied into the coroutine's frame, so the argument of the awaited call does not depend on the
  // controller.
  const QString campaignId = _campaignId;
  co_return co_await repository->list(campaignId);
}

const ScenesController::Scenes* ScenesController::shown() const {
  if (!mounted()) return nullptr;
  const auto& current = state();
  // An error hides the list even when a value is there too; patch then has nothing to change and
  // move returns early.
  if (current.hasError() || !current.hasValue()) return nullptr;
  return &*current.value();
}

void ScenesController::patch(const std::function<Scenes(const Scenes&)>& change) {
  if (!mounted()) return;
  // A load under way may have been answered before this change: its list would hide it, so load again.
  const bool loading = state().isLoading();
  if (const Scenes* scenes = shown()) setData(change(*scenes));
  if (loading) ref().invalidateSelf();
}

QCoro::Task<SceneInfo> ScenesController::create(QString name) {
  auto alive = keepAlive();
  auto repository = ref().read(sceneRepositoryProvider);
  SceneInfo created = co_await repository->create(_campaignId, std::move(name));
  // The lambda runs inside patch, before this coroutine goes on, so it may capture the local by
  // reference.
  patch([&](const Scenes& scenes) {
    Scenes next = scenes;
    next.push_back(created);
    return next;
  });
  co_return created;
}

QCoro::Task<SceneInfo> ScenesController::save(SceneInfo scene) {
  auto alive = keepAlive();
  auto repository = ref().read(sceneRepositoryProvider);
  SceneInfo saved = co_await repository->update(std::move(scene));
  patch([&](const Scenes& scenes) {
    Scenes next = scenes;
    std::replace_if(
        next.begin(), next.end(), [&](const SceneInfo& s) { return s.id() == saved.id(); }, saved);
    return next;
  });
  co_return saved;
}

QCoro::Task<SceneInfo> ScenesController::rename(SceneInfo scene, QString name) {
  auto alive = keepAlive();
  co_return co_await save(scene.copyWith(std::move(name)));
}

QCoro::Task<> ScenesController::remove(SceneInfo scene) {
  auto alive = keepAlive();
  auto repository = ref().read(sceneRepositoryProvider);
  // Taken before the scene is moved into the call, since the patch still needs it afterwards.
  const QString id = scene.id();
  co_await repository->remove(std::move(scene));
  patch([&](const Scenes& scenes) {
    Scenes next = scenes;
    std::erase_if(next, [&](const SceneInfo& s) { return s.id() == id; });
    return next;
  });
}

QCoro::Task<> ScenesController::move(int from, int to) {
  auto alive = keepAlive();
  const Scenes* scenes = shown();
  if (!scenes) co_return;
  const int count = static_cast<int>(scenes->size());
  if (from < 0 || from >= count) throw base::ArgumentError("from", "must be an index of the shown list", std::to_string(from));
  if (to < 0 || to >= count) throw base::ArgumentError("to", "must be an index of the shown list", std::to_string(to));
  if (from == to) co_return;

  Scenes next = *scenes;
  SceneInfo moved = next[static_cast<std::size_t>(from)];
  next.erase(next.begin() + from);
  // With A, B, C and move(2, 0), erasing C leaves A, B and inserting at 0 gives C, A, B. The
  // largest `to` is count - 1, which is the size of the shortened list and so inserts at its end.
  next.insert(next.begin() + to, std::move(moved));
  std::vector<QString> ids;
  ids.reserve(next.size());
  for (const SceneInfo& scene : next) ids.push_back(scene.id());
  auto repository = ref().read(sceneRepositoryProvider);
  setData(std::move(next));

  try {
    Scenes ordered = co_await repository->reorder(_campaignId, std::move(ids));
    if (mounted()) setData(std::move(ordered));
  } catch (...) {
    // The optimistic order is undone by loading the list again from the service.
    if (mounted()) ref().invalidateSelf();
    throw;
  }
}

}  // namespace app
