#pragma once
// The one place where the local user's hand changes tokens on the table: pointer gestures (a move of the
// selected tokens and drawings once the pointer has gone more than 4 px, a resize or a turn from a
// handle), arrow-key steps, and the edits of the HUD, the keys and the panels. It snaps and stops at
// walls, shows a running gesture through the token components' preview poses and the drawing layer's
// offsets, streams previews to the other tables, and hands every result to the game's commit hooks as at
// most one commit per action. It never writes the scene: what it commits comes back through the store.
//
//   TokenInteractionController& hand = game.tokenInteraction();
//   if (!hand.pressHandle(event)) hand.press(event, pressedId);
//   hand.update(event);            // every pointer move
//   hand.end(event);               // the release: one TokenCommit, or none for a click
//   hand.stepSelection(1, 0);      // one cell to the right
//
// The rights it checks are the client's courtesy; the service decides. UI thread only.
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabletop_core/drawing.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/ruler.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/token_geometry.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/tabletop/activity/table_transients.h"
#include "vtt_app/tabletop/tokens/token_step_keys.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

enum class TokenGestureKind { move, resize, rotate };

tabletop::TokenCommitKind commitKindOf(TokenGestureKind kind);

// One running press, changed as the pointer moves. The per-token lists follow `tokens`: entry i belongs
// to tokens[i]; `live` and `snapped` are empty until the first drag update.
struct TokenGesture {
  TokenGestureKind kind = TokenGestureKind::move;
  std::string sceneId;
  // As they were at the press, in selection order.
  std::vector<tabletop::TokenModel> tokens;
  // Moves only, in the scene's order.
  std::vector<tabletop::Drawing> drawings;
  // The pressed token or drawing; the handle token for a resize or a turn.
  std::string anchorId;
  tabletop::WorldPoint start{0, 0};
  tabletop::ScreenPoint startScreen{0, 0};
  bool dragging = false;
  // How far the drawings follow the pointer, and how far they land.
  tabletop::WorldOffset offset = tabletop::WorldOffset::zero;
  tabletop::WorldOffset snappedOffset = tabletop::WorldOffset::zero;
  // Where each token is shown while dragging (stopped by walls), and where it lands on release.
  std::vector<tabletop::TokenModel> live;
  std::vector<tabletop::TokenModel> snapped;
  // Walled moves: the last point each token reached, and every new one in order (its recorded path).
  std::vector<std::optional<tabletop::WorldPoint>> reached;
  std::vector<std::vector<tabletop::WorldPoint>> steps;
  // Walls stop this move; fixed at the press.
  bool walled = false;
  // The move ruler's turns, at most 50.
  std::vector<tabletop::WorldPoint> turns;
  bool cellToCell = false;

  // The index of the token in `tokens`, or none.
  std::optional<std::size_t> indexOf(std::string_view id) const;
  // A move's anchor token: the pressed one, else the first; none when only drawings move.
  std::optional<std::size_t> anchorIndex() const;
  // The token that carries the move ruler: the anchor, unless it lies on the map or overhead layer.
  std::optional<std::string> rulerTokenId() const;
  // The move ruler from the ruler token's start through the turns to where it would land; none before the
  // drag or while it has not moved.
  std::optional<tabletop::Ruler> rulerFor() const;
};

// The named parts of a new token.
struct TokenCreation {
  std::optional<std::int64_t> ac = std::nullopt;
  double height = 1;
  std::optional<std::int64_t> hp = std::nullopt;
  std::optional<std::string> imageAssetId = std::nullopt;
  tabletop::SceneLayer layer = tabletop::SceneLayer::token;
  std::optional<std::string> monsterId = std::nullopt;
  double width = 1;
};

class TokenInteractionController {
 public:
  // Screen pixels a press must travel before it drags.
  static constexpr double dragThreshold = 4;
  // Degrees a snapped turn moves in.
  static constexpr double rotateStep = 15;
  static constexpr std::size_t maxTurns = 50;
  // A walled move's stored paths: about this many points per commit, 2 to 64 per token.
  static constexpr std::size_t pathPointsPerCommit = 1000;
  static constexpr std::size_t maxPathPoints = 64;

  using PreviewSender = std::function<void(const std::string& sceneId, const std::vector<tabletop::TokenModel>&,
                                           const std::optional<DragMoveRuler>&)>;

  TokenInteractionController(ToolContext& context, std::function<void(const tabletop::TokenCommit&)> commitTokens,
                             std::function<void(const tabletop::DrawingEdit&)> commitDrawing, bool gm,
                             std::optional<std::string> userId);
  TokenInteractionController(const TokenInteractionController&) = delete;
  TokenInteractionController& operator=(const TokenInteractionController&) = delete;

  bool gm() const { return _gm; }
  const std::optional<std::string>& userId() const { return _userId; }

  // Installed hooks; each one left empty is skipped.
  // Whether the local user owns the character with this id.
  std::function<bool(const std::string& characterId)> owns;
  // Whether walls stop the local user's moves; empty: never.
  std::function<bool()> wallsRestrict;
  // The host's source of new token ids; empty: "token-<n>".
  std::function<std::string()> idSource;
  // Streams a drag to the other tables; an empty token list ends it.
  PreviewSender sendPreview;
  // Whether the table skips animations (no shake then).
  std::function<bool()> reducedMotion;
  // Told after previews were shown or cleared, so that what reads poses can look again.
  std::function<void()> onPosed;

  const std::optional<TokenGesture>& gesture() const { return _gesture; }
  // Whether the local user may move the token: the GM always; a player when among its owners or owning
  // its character.
  bool canMove(const tabletop::TokenModel& token) const;
  // The token of the scene when the selection is exactly one token; else none.
  std::optional<tabletop::TokenModel> handleToken() const;
  // The handle token's handles, as it is shown: GM only, while its layer is visible.
  std::optional<tabletop::TokenHandles> handles() const;

  // The cursor over the point (none: the view's own); publishes the hovered id.
  std::optional<Qt::CursorShape> hover(tabletop::WorldPoint point);
  // A press on a selected thing: prepares a move of the selection when the user may move it.
  void press(const ToolPointerEvent& event, const std::string& pressedId);
  // A press on a handle of the handle token starts a resize or a turn at once; false when none was hit.
  bool pressHandle(const ToolPointerEvent& event);
  void update(const ToolPointerEvent& event);
  void setCellToCell(bool cellToCell);
  // The move ruler's turns; true when the key or button was used.
  bool addTurn();
  bool removeTurn();
  // The release; true when a drag was committed.
  bool end(const ToolPointerEvent& event);
  // Abandons the running gesture; nothing is committed.
  void cancel();

  // The selected tokens the user may move, by whole cells, as one commit marked as a step.
  StepOutcome stepSelection(int dx, int dy);
  // Pans the camera so that the movable selected tokens stay 10 % of the view inside its edges.
  void keepSelectionInView();

  // Edits (token_edits.cpp). Each commits at most once and drops silently what is not allowed or changes
  // nothing.
  std::optional<tabletop::TokenModel> create(tabletop::WorldPoint point, const std::string& name,
                                             const TokenCreation& creation = {});
  void deleteSelection();
  void duplicateSelection();
  void setHp(const std::string& tokenId, std::optional<std::int64_t> currentHp);
  void setHpVisibility(const std::vector<std::string>& tokenIds, tabletop::HpVisibility visibility);
  void setVisibility(const std::vector<std::string>& tokenIds, tabletop::TokenVisibility visibility);
  void setLit(const std::string& tokenId, bool lit);
  void lightFrom(const std::string& tokenId, const tabletop::TokenLight& light);
  void setLight(const std::string& tokenId, const tabletop::TokenLight& light);
  void setSelectionImage(const std::optional<std::string>& imageAssetId);
  void markConditions(const std::string& tokenId, const std::vector<tabletop::TokenCondition>& conditions);
  void edit(const tabletop::TokenModel& token);

 private:
  const std::optional<tabletop::SceneModel>& scene() const;
  bool wallsStopMoves(const tabletop::SceneModel& scene) const;
  void updateMove(TokenGesture& gesture, const tabletop::SceneModel& scene, const ToolPointerEvent& event, bool snap);
  void show(const TokenGesture& gesture);
  void finish(const TokenGesture& gesture);
  void sendGesturePreview(const TokenGesture& gesture);
  void endPreview(const TokenGesture& gesture);
  void commit(const TokenGesture& gesture);
  std::string newTokenId(const tabletop::SceneModel& scene);
  // One edit of one token, when it changed.
  void commitEdit(const tabletop::TokenModel& before, const tabletop::TokenModel& after);
  void commitEdits(std::vector<tabletop::TokenChange> changes);

  ToolContext& _context;
  std::function<void(const tabletop::TokenCommit&)> _commitTokens;
  std::function<void(const tabletop::DrawingEdit&)> _commitDrawing;
  bool _gm;
  std::optional<std::string> _userId;
  std::optional<TokenGesture> _gesture;
  std::int64_t _nextLocalId = 0;
};

}  // namespace app
