#pragma once
// Every change a user makes to tokens travels as one TokenCommit: an undoable batch holding, for each token
// it touches, the token before and after the action. One user action is one commit.
//
//   TokenCommit moved(TokenCommitKind::move, {TokenChange(goblin, goblin.copyWith({.position = to}))},
//                     {.paths = {{"t1", {from, to}}}});
//   SceneModel next = moved.applyTo(scene);             // whole tokens, as the table engine applies them
//   TokenMap merged = moved.mergeInto(current);         // only the touched fields, as shared state merges them
//   TokenModel renamed = copyTokenFields({TokenField::name}, theirs, mine);
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_map.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// What the action was. `delete_` is written "delete" in texts.
enum class TokenCommitKind { create, move, resize, rotate, delete_, edit, duplicate };

std::string name(TokenCommitKind kind);      // "move", "delete"
std::string toString(TokenCommitKind kind);  // "TokenCommitKind.move"
std::ostream& operator<<(std::ostream& out, TokenCommitKind kind);

// The token fields an edit can change independently. Their names are the field names the wire carries
// with an update. The id, hpStatus, companion and formMonsterId belong to none: no merge changes them.
enum class TokenField {
  name,
  position,
  size,  // width and height together
  rotation,
  layer,
  z,
  image,
  character,
  currentHp,
  maxHp,
  ac,
  visibility,
  owners,
  conditions,
  hpVisibility,
  monster,
  vision,
  light,
  dead,
};

// Every field, in order.
inline constexpr std::array<TokenField, 19> allTokenFields = {
    TokenField::name,      TokenField::position,   TokenField::size,         TokenField::rotation,
    TokenField::layer,     TokenField::z,          TokenField::image,        TokenField::character,
    TokenField::currentHp, TokenField::maxHp,      TokenField::ac,           TokenField::visibility,
    TokenField::owners,    TokenField::conditions, TokenField::hpVisibility, TokenField::monster,
    TokenField::vision,    TokenField::light,      TokenField::dead,
};

std::string name(TokenField field);      // "currentHp", "hpVisibility"
std::string toString(TokenField field);  // "TokenField.currentHp"
std::ostream& operator<<(std::ostream& out, TokenField field);
// The field of that exact name, or none.
std::optional<TokenField> tokenFieldNamed(std::string_view name);

// Whether two tokens agree in one field. Numbers compare as numbers (NaN is never the same), owners as sets,
// conditions element by element in order.
bool sameTokenField(TokenField field, const TokenModel& a, const TokenModel& b);
// The fields, in order, in which `before` and `after` differ.
std::vector<TokenField> changedTokenFields(const TokenModel& before, const TokenModel& after);
// `target` with every listed field taken from `source`; the id and the fields no TokenField covers stay the
// target's. An empty list returns the target itself.
TokenModel copyTokenFields(const std::vector<TokenField>& fields, const TokenModel& source, const TokenModel& target);

// One token's before and after: no before for a token the commit creates, no after for one it deletes.
class TokenChange {
 public:
  // Throws base::ArgumentError "A TokenChange needs a before or an after" and
  // "TokenChange ids differ: <before id> → <after id>".
  TokenChange(std::optional<TokenModel> before, std::optional<TokenModel> after);

  const std::optional<TokenModel>& before() const { return _before; }
  const std::optional<TokenModel>& after() const { return _after; }
  // The after's id, or the before's when the token is deleted.
  const std::string& id() const { return _after ? _after->id() : _before->id(); }
  // With both sides, the fields the change touched, in order; empty otherwise.
  std::vector<TokenField> changedFields() const;

  // "TokenChange(null → TokenModel(...))"
  std::string toString() const;

  friend bool operator==(const TokenChange&, const TokenChange&) = default;

 private:
  std::optional<TokenModel> _before;
  std::optional<TokenModel> _after;
};

// The named parts of a commit besides its kind and changes.
struct TokenCommitDetails {
  // For a duplicate: copy id → id of the token it was copied from.
  std::map<std::string, std::string, std::less<>> sources = {};
  // For a move: token id → the world points it passed through, start first.
  std::map<std::string, std::vector<WorldPoint>, std::less<>> paths = {};
  // The move was made with the arrow-key steps; undo joins quick successive steps of the same tokens.
  bool step = false;
};

class TokenCommit {
 public:
  // Throws base::ArgumentError, checked in this order: "A commit needs changes", "A commit names a token
  // twice: [<changes>]", "<change> does not fit a <kind>", and for a duplicate "A duplicate names the
  // source of every copy".
  TokenCommit(TokenCommitKind kind, std::vector<TokenChange> changes, TokenCommitDetails details = {});

  // One new token.
  static TokenCommit create(const TokenModel& token);
  // The tokens removed, in the given order.
  static TokenCommit delete_(const std::vector<TokenModel>& tokens);
  // Each (source, copy) pair in order; the sources map each copy's id to its source's id.
  static TokenCommit duplicate(const std::vector<std::pair<TokenModel, TokenModel>>& copies);

  TokenCommitKind kind() const { return _kind; }
  const std::vector<TokenChange>& changes() const { return *_changes; }
  const std::map<std::string, std::string, std::less<>>& sources() const { return *_sources; }
  const std::map<std::string, std::vector<WorldPoint>, std::less<>>& paths() const { return *_paths; }
  bool step() const { return _step; }

  // The after tokens in change order, deletions left out.
  std::vector<TokenModel> after() const;
  // The scene with the changes folded in order: a deletion removes the token (the very same scene when it
  // is absent), anything else puts the after token in by id. Whole tokens: no field merging.
  SceneModel applyTo(const SceneModel& scene) const;
  // The commit merged into current tokens field by field: a deletion removes the token, a creation puts the
  // after in whole, and a change with both sides copies only its changed fields onto the current token
  // (nothing when that token is gone). So two users' edits of different fields of one token both survive.
  TokenMap mergeInto(const TokenMap& tokens) const;

  // "TokenCommit(move, [TokenChange(...)])"
  std::string toString() const;

  // Kinds and changes; sources, paths and the step flag take no part.
  friend bool operator==(const TokenCommit& a, const TokenCommit& b) {
    return a._kind == b._kind && a._changes == b._changes;
  }

 private:
  TokenCommitKind _kind;
  base::Shared<std::vector<TokenChange>> _changes;
  base::Shared<std::map<std::string, std::string, std::less<>>> _sources;
  base::Shared<std::map<std::string, std::vector<WorldPoint>, std::less<>>> _paths;
  bool _step;
};

std::ostream& operator<<(std::ostream& out, const TokenChange& change);
std::ostream& operator<<(std::ostream& out, const TokenCommit& commit);

}  // namespace tabletop
