// The local user's token edits (declared in token_interaction_controller.h): each checks who may make it,
// compares the new tokens with the current ones and commits at most once.

#include "tabletop_core/token_transforms.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

namespace app {

namespace {

bool isLayerProp(tabletop::SceneLayer layer) {
  return layer == tabletop::SceneLayer::map || layer == tabletop::SceneLayer::overhead;
}

// The two ranges are added, so a light with either one above zero counts: 20 and 20 give 40. With
// 0 and 0 there is nothing for `setLit` to switch.
bool carriesLight(const tabletop::TokenLight& light) { return light.bright() + light.dim() > 0; }

}  // namespace

// An id from `idSource` is used as it comes, without a look at the scene, so the source has to
// give unused ids itself. The local counter goes up before each try and is not reset here: with
// "token-1" and "token-3" in the scene, two calls give "token-2" and "token-4". That also keeps
// the copies of one duplication apart while none of them is in the scene yet.
std::string TokenInteractionController::newTokenId(const tabletop::SceneModel& scene) {
  if (idSource) return idSource();
  std::string id;
  do {
    id = "token-" + std::to_string(++_nextLocalId);
  } while (scene.tokens().contains(id));
  return id;
}

// The whole tokens are compared, so setting a value that already holds makes no commit. The
// single-token edits below rely on this and do not check for it themselves.
void TokenInteractionController::commitEdit(const tabletop::TokenModel& before, const tabletop::TokenModel& after) {
  if (after == before) return;
  _commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(before, after)}));
}

// All changes go out as one commit. Unlike `commitEdit` this does not compare the tokens, so
// callers must leave out the unchanged ones.
void TokenInteractionController::commitEdits(std::vector<tabletop::TokenChange> changes) {
  if (changes.empty()) return;
  _commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, std::move(changes)));
}

// Makes a token for the GM above everything in the scene, commits and selects it; a player, or a
// table without a scene, gets nullopt. The one `hp` value fills both current and maximum hit
// points, so the token starts unhurt.
std::optional<tabletop::TokenModel> TokenInteractionController::create(tabletop::WorldPoint point,
                                                                       const std::string& name,
                                                                       const TokenCreation& creation) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || !_gm) return std::nullopt;
  tabletop::TokenModel token(newTokenId(*current), name, point,
                             {.width = creation.width,
                              .height = creation.height,
                              .layer = creation.layer,
                              .z = current->nextZ(),
                              .imageAssetId = creation.imageAssetId,
                              .currentHp = creation.hp,
                              .maxHp = creation.hp,
                              .ac = creation.ac,
                              .monsterId = creation.monsterId});
  // Map and overhead props stay where they were dropped.
  if (!isLayerProp(token.layer())) {
    // Snapping needs the finished token because its size decides the target: a token one cell wide
    // is centred in a cell, one two cells wide on a grid line.
    token = token.copyWith({.position = tabletop::TokenTransforms::snapCenter(token, point, current->grid())});
  }
  _commitTokens(tabletop::TokenCommit::create(token));
  _context.selection.set(tabletop::Selection::only(token.id()));
  return token;
}

// Tokens are removed for the GM alone, while each drawing is put to `canEditDrawing`. A player
// with both selected therefore loses just the permitted drawings, and the tokens are passed over
// silently. The selection itself is not changed here.
void TokenInteractionController::deleteSelection() {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current) return;
  const tabletop::Selection& selection = _context.selection.value();
  // Tokens are copied out rather than pointed to, so the list does not depend on the scene once
  // `cancel` and the commits run.
  std::vector<tabletop::TokenModel> tokens;
  if (_gm) {
    for (const std::string& id : selection.ids()) {
      if (const tabletop::TokenModel* token = current->tokens().find(id)) tokens.push_back(*token);
    }
  }
  std::vector<std::string> drawings;
  // The loop goes over the scene's drawings, not the selected ids, so the removal lists them in
  // scene order whatever the order of selection.
  for (const tabletop::Drawing& drawing : *current->drawings()) {
    if (selection.contains(drawing.id()) && _context.canEditDrawing(drawing)) drawings.push_back(drawing.id());
  }
  // Leaving before `cancel` means that a delete with nothing to remove does not break off an
  // interaction in progress.
  if (tokens.empty() && drawings.empty()) return;
  cancel();
  // Tokens and drawings have separate commit paths, so one call makes up to two commits. Without a
  // drawing callback the drawings stay.
  if (!tokens.empty()) _commitTokens(tabletop::TokenCommit::delete_(tokens));
  if (!drawings.empty() && _commitDrawing) _commitDrawing(tabletop::DrawingRemove(std::move(drawings)));
}

// Copies the selected tokens one cell to the right and selects the copies in place of the sources.
// It is for the GM, and selected ids that are not tokens of the scene, such as drawings, are
// skipped.
void TokenInteractionController::duplicateSelection() {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || !_gm) return;
  std::vector<tabletop::TokenModel> sources;
  for (const std::string& id : _context.selection.value().ids()) {
    if (const tabletop::TokenModel* token = current->tokens().find(id)) sources.push_back(*token);
  }
  if (sources.empty()) return;
  cancel();
  // Copies are made from the scene as it stands now; `cancel` never changes it.
  const tabletop::SceneModel scene = *current;
  const tabletop::GridConfiguration& grid = scene.grid();
  std::vector<std::pair<tabletop::TokenModel, tabletop::TokenModel>> copies;
  tabletop::Selection copied = tabletop::Selection::empty;
  // Counted here because the scene does not change during the loop and would give the same value
  // each time. With 12 as the highest z the copies get 13, 14 and so on, in selection order.
  std::int64_t z = scene.nextZ();
  for (const tabletop::TokenModel& source : sources) {
    tabletop::WorldPoint at = source.position() + tabletop::WorldOffset(grid.cellSize(), 0);
    // A source lying off the grid is put right by its copy: with cells of 70, (120, 300) moves to
    // (190, 300) and snaps to (175, 315). Without snapping the copy keeps the exact one-cell
    // offset.
    if (grid.snap()) {
      const tabletop::TokenGeometry lying(source, grid.cellSize());
      at = grid.geometry().snapCenter(at, lying.gridWidth(), lying.gridHeight());
    }
    // What is not listed here takes its default, so light, death, companion and monster form are
    // not carried over, while owners, conditions and hit points are. A new token field must be
    // added here if copies should keep it.
    tabletop::TokenModel copy(newTokenId(scene), source.name(), at,
                              {.width = source.width(),
                               .height = source.height(),
                               .rotation = source.rotation(),
                               .layer = source.layer(),
                               .z = z++,
                               .imageAssetId = source.imageAssetId(),
                               .characterId = source.characterId(),
                               .currentHp = source.currentHp(),
                               .maxHp = source.maxHp(),
                               .ac = source.ac(),
                               .visibility = source.visibility(),
                               .ownerIds = source.ownerIds(),
                               .conditions = source.conditions(),
                               .hpVisibility = source.hpVisibility(),
                               .monsterId = source.monsterId(),
                               .vision = source.vision()});
    // The id has to be read before the next line moves the copy away.
    copied = copied.add(copy.id());
    copies.emplace_back(source, std::move(copy));
  }
  _commitTokens(tabletop::TokenCommit::duplicate(copies));
  _context.selection.set(std::move(copied));
}

// A player needs `isGivenTo` here, not the `canMove` that lights and conditions ask for, since
// owning a character's token does not open its hit points. Passing nullopt clears the value.
void TokenInteractionController::setHp(const std::string& tokenId, std::optional<std::int64_t> currentHp) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* token = current ? current->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !(_gm || token->isGivenTo(_userId))) return;
  commitEdit(*token, token->copyWith({.currentHp = currentHp}));
}

void TokenInteractionController::setHpVisibility(const std::vector<std::string>& tokenIds,
                                                 tabletop::HpVisibility visibility) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || !_gm) return;
  std::vector<tabletop::TokenChange> changes;
  for (const std::string& id : tokenIds) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    // Players' tokens show their numbers by the campaign's rules, not the GM's choice.
    if (token == nullptr || !token->ownerIds().empty() || token->characterId()) continue;
    if (token->hpVisibility() == visibility) continue;
    changes.emplace_back(*token, token->copyWith({.hpVisibility = visibility}));
  }
  commitEdits(std::move(changes));
}

// Works for every token in the list, owned ones and characters included, unlike `setHpVisibility`.
// Unknown ids and tokens already at that visibility are left out.
void TokenInteractionController::setVisibility(const std::vector<std::string>& tokenIds,
                                               tabletop::TokenVisibility visibility) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || !_gm) return;
  std::vector<tabletop::TokenChange> changes;
  for (const std::string& id : tokenIds) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token == nullptr || token->visibility() == visibility) continue;
    changes.emplace_back(*token, token->copyWith({.visibility = visibility}));
  }
  commitEdits(std::move(changes));
}

// Switches the light the token already has and keeps its other settings; whoever may move the
// token may do it.
void TokenInteractionController::setLit(const std::string& tokenId, bool lit) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* token = current ? current->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !carriesLight(token->light()) || !(_gm || canMove(*token))) return;
  commitEdit(*token, token->copyWith({.light = token->light().withLit(lit)}));
}

// The check is on the new light, not the token's present one: it must name a source. A token
// without any light can thus be given one by a player who may move it.
void TokenInteractionController::lightFrom(const std::string& tokenId, const tabletop::TokenLight& light) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* token = current ? current->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !light.source() || !(_gm || canMove(*token))) return;
  commitEdit(*token, token->copyWith({.light = light}));
}

// The GM's free choice, with no demand for a source or a range, so a default `TokenLight` takes
// the light away.
void TokenInteractionController::setLight(const std::string& tokenId, const tabletop::TokenLight& light) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* token = current ? current->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !_gm) return;
  commitEdit(*token, token->copyWith({.light = light}));
}

// An empty optional removes the image. Tokens that already match, including those without an image
// when it is being removed, are left out of the commit.
void TokenInteractionController::setSelectionImage(const std::optional<std::string>& imageAssetId) {
  const std::optional<tabletop::SceneModel>& current = scene();
  if (!current || !_gm) return;
  std::vector<tabletop::TokenChange> changes;
  for (const std::string& id : _context.selection.value().ids()) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token == nullptr || token->imageAssetId() == imageAssetId) continue;
    changes.emplace_back(*token, token->copyWith({.imageAssetId = imageAssetId}));
  }
  commitEdits(std::move(changes));
}

// The list replaces the token's conditions and is not added to them, so callers pass the full set.
void TokenInteractionController::markConditions(const std::string& tokenId,
                                                const std::vector<tabletop::TokenCondition>& conditions) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* token = current ? current->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !(_gm || canMove(*token))) return;
  commitEdit(*token, token->copyWith({.conditions = conditions}));
}

// The change is measured from the scene's present token, found by id, so every field in which
// `token` differs from it becomes part of the edit. A token no longer in the scene is not brought
// back.
void TokenInteractionController::edit(const tabletop::TokenModel& token) {
  const std::optional<tabletop::SceneModel>& current = scene();
  const tabletop::TokenModel* now = current ? current->tokens().find(token.id()) : nullptr;
  if (now == nullptr || !_gm) return;
  commitEdit(*now, token);
}

}  // namespace app
