#pragma once
// Lets a character's docked sheet and quick bar act on that character's token: read a token's conditions
// and dead flag, mark or clear conditions, and find which of the character's tokens to act on. Every change
// is a token edit through the game, so it is sent, recorded for undo and shown like any other.
//
//   TableConditionMarks marks(game, link);
//   if (auto token = marks.tokenOf("c-hero")) marks.mark(*token, {tabletop::TokenCondition("prone")});
//
// Its listeners hear every change of the scene, the selection and the link. The game and link outlive it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {

class TableConditionMarks {
 public:
  TableConditionMarks(TabletopGame& game, CampaignTokenLink& link);
  TableConditionMarks(const TableConditionMarks&) = delete;
  TableConditionMarks& operator=(const TableConditionMarks&) = delete;

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

  const ConditionCatalogue& conditions() { return _link.conditions(); }
  // The selected one of the character's movable tokens on the token layer, else the first; none without.
  std::optional<std::string> tokenOf(const std::string& characterId) const;
  // Replaces the token's conditions as one token edit; nothing for a missing token, one the user may not
  // move, or an unchanged list.
  void mark(const std::string& tokenId, const std::vector<tabletop::TokenCondition>& conditions);
  bool deadOf(const std::string& tokenId) const;
  std::vector<tabletop::TokenCondition> conditionsOf(const std::string& tokenId) const;
  // Takes every condition with the key off each of the character's movable tokens, one edit per token.
  void clear(const std::string& characterId, const std::string& key);

 private:
  std::vector<tabletop::TokenModel> markable(const std::string& characterId) const;
  const tabletop::TokenModel* tokenNamed(const std::string& tokenId) const;

  TabletopGame& _game;
  CampaignTokenLink& _link;
  mutable platform::ChangeNotice _listeners;
  platform::Subscription _sceneListening;
  platform::Subscription _selectionListening;
  platform::Subscription _linkListening;
};

}  // namespace app
