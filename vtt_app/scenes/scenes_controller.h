#pragma once
// One campaign's scene list for the pages that show it, in the service's order. Each operation waits for
// the service and then patches the shown list (a new list; the old one is never changed), so pages do not
// reload it; nothing is patched while no list is shown (loading, or after a failed load) or once the
// member was disposed, and the answer is still returned. A change answered while the list loads loads it
// again, since the answer under way may predate the change. `move` shows the new order at once and reloads
// the list when the service refuses it.
//
//   const auto& scenes = container.read(app::scenesProvider(campaignId));  // AsyncValue<vector<SceneInfo>>
//   auto& controller = container.read(app::scenesProvider(campaignId).notifier());
//   SceneInfo created = co_await controller.create("Crypt");
//   co_await controller.move(2, 0);
//
// Failures are rethrown to the caller, who reports them; the shown list stays as it was.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/scene_repository.h"

namespace app {

class ScenesController final : public platform::AsyncNotifier<std::vector<SceneInfo>> {
 public:
  using Scenes = std::vector<SceneInfo>;

  explicit ScenesController(QString campaignId) : _campaignId(std::move(campaignId)) {}

  const QString& campaignId() const { return _campaignId; }

  // Appends the created scene.
  QCoro::Task<SceneInfo> create(QString name);
  // Replaces every entry with the saved scene's id by the service's answer.
  QCoro::Task<SceneInfo> save(SceneInfo scene);
  QCoro::Task<SceneInfo> rename(SceneInfo scene, QString name);
  // Removes every entry with the scene's id once the service confirmed the deletion.
  QCoro::Task<> remove(SceneInfo scene);
  // Moves the entry at `from` to `to` of the shortened list at once and sends the new order; then shows
  // the service's answer, or, when that fails, loads the list again and rethrows. Nothing while no list is
  // shown or when from == to; an index outside the shown list is a base::ArgumentError and sends nothing.
  QCoro::Task<> move(int from, int to);

 private:
  QCoro::Task<Scenes> build(platform::Ref& ref) override;
  // The list shown now, if any: data, or the last data while it reloads.
  const Scenes* shown() const;
  void patch(const std::function<Scenes(const Scenes&)>& change);

  QString _campaignId;
};

// One controller per campaign id, made when a page first watches it and disposed when none does.
inline const platform::NotifierFamily<ScenesController, QString> scenesProvider{platform::autoDispose};

}  // namespace app
