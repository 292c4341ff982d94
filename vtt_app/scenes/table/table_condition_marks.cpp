#include "vtt_app/scenes/table/table_condition_marks.h"

#include <algorithm>

namespace app {

TableConditionMarks::TableConditionMarks(TabletopGame& game, CampaignTokenLink& link) : _game(game), _link(link) {
  _sceneListening = _game.scene().listen([this](const auto&) { _listeners.notify(); });
  _selectionListening = _game.toolContext().selection.listen([this](const auto&) { _listeners.notify(); });
  _linkListening = _link.listen([this] { _listeners.notify(); });
}

platform::Subscription TableConditionMarks::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

std::vector<tabletop::TokenModel> TableConditionMarks::markable(const std::string& characterId) const {
  std::vector<tabletop::TokenModel> tokens;
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return tokens;
  for (const tabletop::TokenModel& token : scene->tokens()) {
    if (token.characterId() == characterId && _game.tokenInteraction().canMove(token)) tokens.push_back(token);
  }
  return tokens;
}

const tabletop::TokenModel* TableConditionMarks::tokenNamed(const std::string& tokenId) const {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  return scene ? scene->tokens().find(tokenId) : nullptr;
}

std::optional<std::string> TableConditionMarks::tokenOf(const std::string& characterId) const {
  std::optional<std::string> first;
  const tabletop::Selection& selection = _game.toolContext().selection.value();
  for (const tabletop::TokenModel& token : markable(characterId)) {
    if (token.layer() != tabletop::SceneLayer::token) continue;
    if (selection.contains(token.id())) return token.id();
    if (!first) first = token.id();
  }
  return first;
}

void TableConditionMarks::mark(const std::string& tokenId, const std::vector<tabletop::TokenCondition>& conditions) {
  _game.tokenInteraction().markConditions(tokenId, conditions);
}

bool TableConditionMarks::deadOf(const std::string& tokenId) const {
  const tabletop::TokenModel* token = tokenNamed(tokenId);
  return token != nullptr && token->dead();
}

std::vector<tabletop::TokenCondition> TableConditionMarks::conditionsOf(const std::string& tokenId) const {
  const tabletop::TokenModel* token = tokenNamed(tokenId);
  return token == nullptr ? std::vector<tabletop::TokenCondition>() : token->conditions();
}

void TableConditionMarks::clear(const std::string& characterId, const std::string& key) {
  for (const tabletop::TokenModel& token : markable(characterId)) {
    std::vector<tabletop::TokenCondition> kept = token.conditions();
    if (std::erase_if(kept, [&](const tabletop::TokenCondition& each) { return each.key() == key; }) == 0) continue;
    mark(token.id(), kept);
  }
}

}  // namespace app
