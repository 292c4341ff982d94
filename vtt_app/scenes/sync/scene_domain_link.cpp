#include "vtt_app/scenes/sync/scene_domain_link.h"

#include <utility>

namespace app {

SceneDomainLink::SceneDomainLink(CampaignSession& session, SceneStore& store, Rewrite rewrite)
    : _session(session), _store(store), _rewrite(std::move(rewrite)) {
  _stateListening = _session.state().listen([this](const table_state::CampaignState&) { show(); });
  _storeListening = _store.listen([this](const std::optional<tabletop::SceneModel>&) { show(); });
  show();
}

std::optional<std::string> SceneDomainLink::sceneId() const {
  const auto& scene = _store.value();
  if (!scene) return std::nullopt;
  return scene->id();
}

void SceneDomainLink::dispose() {
  _stateListening.cancel();
  _storeListening.cancel();
}

void SceneDomainLink::show() {
  if (_writing) return;
  const auto& scene = _store.value();
  if (!scene) return;
  std::optional<tabletop::SceneModel> next = _rewrite(_session.state().value(), *scene);
  if (!next) return;
  _writing = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{_writing};
  _store.update([&next](const tabletop::SceneModel&) { return std::move(*next); });
}

QCoro::Task<CommandOutcome> sendCommand(CampaignSession& session, const std::string& sceneId,
                                        protocol::WireCommand command, CampaignSession::Fold fold) {
  return session.command(QString::fromStdString(command.type), std::move(command.payload), std::move(fold),
                         QString::fromStdString(sceneId));
}

QCoro::Task<CommandOutcome> firstFailureOf(std::vector<QCoro::Task<CommandOutcome>> parts) {
  std::optional<CommandOutcome> answer;
  for (auto& part : parts) {
    CommandOutcome outcome = co_await std::move(part);
    const bool failedBefore = answer && !std::holds_alternative<CommandAcked>(*answer);
    if (!failedBefore) answer = std::move(outcome);
  }
  co_return std::move(*answer);
}

}  // namespace app
