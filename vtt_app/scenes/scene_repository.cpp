#include "vtt_app/scenes/scene_repository.h"

#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

QString scenesPath(const QString& campaignId) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/scenes");
}

QString scenePath(const SceneInfo& scene) { return scenesPath(scene.campaignId()) + "/" + pathSegment(scene.id()); }

SceneInfo readScene(const base::Json& answer) {
  return SceneInfo::fromJson(base::requireObject(answer, "The scene answer"));
}

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<std::vector<SceneInfo>> listScenes(std::shared_ptr<const ApiClient> api, QString campaignId) {
  const QString path = scenesPath(campaignId);
  co_return SceneRepository::readList(co_await api->get(path));
}

QCoro::Task<SceneInfo> createScene(std::shared_ptr<const ApiClient> api, QString campaignId, QString name) {
  const QString path = scenesPath(campaignId);
  co_return readScene(co_await api->post(path, SceneInfo::defaultSettings(name)));
}

QCoro::Task<SceneInfo> updateScene(std::shared_ptr<const ApiClient> api, SceneInfo scene) {
  const QString path = scenePath(scene);
  co_return readScene(co_await api->put(path, scene.settingsJson()));
}

QCoro::Task<> removeScene(std::shared_ptr<const ApiClient> api, SceneInfo scene) {
  const QString path = scenePath(scene);
  co_await api->remove(path);
}

QCoro::Task<std::vector<SceneInfo>> reorderScenes(std::shared_ptr<const ApiClient> api, QString campaignId,
                                                  std::vector<QString> sceneIds) {
  const QString path = scenesPath(campaignId) + QStringLiteral("/order");
  base::Json ids = base::Json::array();
  for (const QString& id : sceneIds) ids.push_back(id.toStdString());
  base::Json body = base::Json::object();
  body["sceneIds"] = std::move(ids);
  co_return SceneRepository::readList(co_await api->put(path, std::move(body)));
}

}  // namespace

SceneRepository::SceneRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

QCoro::Task<std::vector<SceneInfo>> SceneRepository::list(QString campaignId) const {
  return listScenes(_api, std::move(campaignId));
}

QCoro::Task<SceneInfo> SceneRepository::create(QString campaignId, QString name) const {
  return createScene(_api, std::move(campaignId), std::move(name));
}

QCoro::Task<SceneInfo> SceneRepository::update(SceneInfo scene) const { return updateScene(_api, std::move(scene)); }

QCoro::Task<> SceneRepository::remove(SceneInfo scene) const { return removeScene(_api, std::move(scene)); }

QCoro::Task<std::vector<SceneInfo>> SceneRepository::reorder(QString campaignId, std::vector<QString> sceneIds) const {
  return reorderScenes(_api, std::move(campaignId), std::move(sceneIds));
}

std::vector<SceneInfo> SceneRepository::readList(const base::Json& answer) {
  base::requireArray(answer, "The scene list answer");
  std::vector<SceneInfo> scenes;
  scenes.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    base::requireObject(answer[index], "Scene " + std::to_string(index) + " of the list");
    scenes.push_back(SceneInfo::fromJson(answer[index]));
  }
  return scenes;
}

}  // namespace app
