#pragma once
// The thin client of the service's scene resource, over the app's signed-in REST client. Ids go into paths
// as one percent-encoded segment each (`pathSegment`), so an id holding "/", "?", "#" or ".." can never
// turn a call into one on another resource; an empty id fails with base::ArgumentError before anything is
// sent.
//
//   auto scenes = container.read(app::sceneRepositoryProvider);
//   std::vector<SceneInfo> list = co_await scenes->list(campaignId);
//   SceneInfo saved = co_await scenes->update(list.front().copyWith("Crypt"));
//
// Failures of the REST client pass unchanged (ApiProblem, ApiUnreachable). An answer of the wrong JSON
// shape (an empty body, not an array for a list, not an object for a scene, a list element that is not a
// scene record) fails the whole call with the reader's error; nothing is skipped.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/scenes/scene_info.h"

namespace app {

class SceneRepository {
 public:
  explicit SceneRepository(std::shared_ptr<const ApiClient> api);

  // GET api/campaigns/{campaignId}/scenes: the campaign's scenes in the service's order.
  QCoro::Task<std::vector<SceneInfo>> list(QString campaignId) const;
  // POST the default settings of a new scene with that name; the created scene.
  QCoro::Task<SceneInfo> create(QString campaignId, QString name) const;
  // PUT the scene's settings to its own campaign's path; the saved scene.
  QCoro::Task<SceneInfo> update(SceneInfo scene) const;
  // DELETE the scene's path in its own campaign; the answer is ignored.
  QCoro::Task<> remove(SceneInfo scene) const;
  // PUT {"sceneIds": [...]} to api/campaigns/{campaignId}/scenes/order; the scenes in their new order.
  QCoro::Task<std::vector<SceneInfo>> reorder(QString campaignId, std::vector<QString> sceneIds) const;

  // The scenes of a list answer, element by element.
  static std::vector<SceneInfo> readList(const base::Json& answer);

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client gives a new repository.
inline const platform::Provider<std::shared_ptr<SceneRepository>> sceneRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<SceneRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
