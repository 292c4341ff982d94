#pragma once
// Puts a character's token, or one of its companions', on the scene on show. Placing is not an edit the
// table applies itself: it sends "TOKEN_PLACE" and the token the service makes arrives like any other token
// change. This decides where: at a dropped point or in the middle of the view, snapped for the creature's
// size, and for players only where they may stand.
//
//   TokenPlacement placement(game, session, link);
//   if (PendingOutcome sent = placement.placeInView("c-hero")) co_await std::move(*sent);
//
// The service decides whether a placement is valid; a refusal reaches the user through the session's
// notices. The game, session and link outlive it; UI thread only.
#include <functional>
#include <optional>
#include <string>

#include "tabletop_core/world_point.h"
#include "vtt_app/scenes/sync/scene_domain_link.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {

// What a drag onto the map carries: the place action for the dropped point (nothing where the hover test
// refuses), and the hover test.
struct PlacementDrop {
  std::function<PendingOutcome(tabletop::WorldPoint)> place;
  std::function<bool(tabletop::WorldPoint)> allows;
};

class TokenPlacement {
 public:
  // Sends the placement; called by the place hook when it records the placement itself.
  using Send = std::function<PendingOutcome()>;
  // Lets table undo record a character's placement; none from it means send directly.
  using PlaceHook = std::function<PendingOutcome(const std::string& characterId, Send send)>;

  TokenPlacement(TabletopGame& game, CampaignSession& session, CampaignTokenLink& link, PlaceHook placeHook = {});
  TokenPlacement(const TokenPlacement&) = delete;
  TokenPlacement& operator=(const TokenPlacement&) = delete;

  PendingOutcome placeInView(const std::string& characterId);
  // None without a scene.
  PendingOutcome place(const std::string& characterId, tabletop::WorldPoint point);
  // The character's "TOKEN_PLACE" at an already snapped point, for the scene.
  PendingOutcome sendAt(const std::string& characterId, tabletop::WorldPoint point, const std::string& sceneId);
  std::optional<tabletop::WorldPoint> snapped(const std::string& characterId, tabletop::WorldPoint point);
  bool allows(tabletop::WorldPoint point);
  PlacementDrop drop(const std::string& characterId);

  PendingOutcome placeCompanionInView(const std::string& characterId, const rules::Companion& companion);
  PendingOutcome placeCompanion(const std::string& characterId, const rules::Companion& companion,
                                tabletop::WorldPoint point);
  std::optional<tabletop::WorldPoint> snappedCompanion(const rules::Companion& companion, tabletop::WorldPoint point);
  PlacementDrop dropCompanion(const std::string& characterId, const rules::Companion& companion);

 private:
  // The view's centre, or the first spawn area's when the scene has areas and none holds the centre.
  tabletop::WorldPoint viewPoint();
  std::optional<tabletop::WorldPoint> snappedFor(double cells, tabletop::WorldPoint point) const;

  TabletopGame& _game;
  CampaignSession& _session;
  CampaignTokenLink& _link;
  PlaceHook _placeHook;
};

}  // namespace app
