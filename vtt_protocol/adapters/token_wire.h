#pragma once
// The one place where a table token meets its wire record: token records to tokens and back, the tokens of
// an event payload, and the realtime command that carries a token commit. Stateless.
//
//   if (auto command = TokenWire::command(commit)) {
//     frames.push_back(Envelope::command(command->type, base::newUuid(), command->payload, sceneId).encode());
//   }
//   std::vector<TokenModel> moved = TokenWire::listIn(event.payload());
#include <optional>
#include <vector>

#include "base/json.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/token_map.h"
#include "tabletop_core/token_model.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/token_dto.h"

namespace protocol {

class TokenWire final {
 public:
  TokenWire() = delete;

  // Unknown texts fall back: any layer but "MAP" and "OVERHEAD" is the token layer, any visibility but
  // "GM_ONLY" visible, an unknown hit-point visibility descriptive, an unknown status none, a malformed colour
  // none, an unknown animation none and a source of unknown kind none. Throws the token constructor's
  // base::ArgumentError for a size or position it refuses.
  static tabletop::TokenModel toModel(const TokenDto& record);
  // The same, moving the record's texts and lists into the token.
  static tabletop::TokenModel toModel(TokenDto&& record);
  // Owner ids sorted; vision and light always written; hpStatus never, as the service sets it.
  static TokenDto toDto(const tabletop::TokenModel& token);
  // The token of a record as `toModel(TokenDto::fromJson(record))`, with the same errors, read in place. When
  // `earlier` (the token it replaces) has the same texts, lists, light and companion, the token shares their
  // storage with it.
  static tabletop::TokenModel toModel(const base::Json& record, const tabletop::TokenModel* earlier = nullptr);
  // The tokens under "tokens" of an event payload (TOKEN_CREATED, TOKEN_MOVED, TOKEN_UPDATED), in order.
  // Reader errors are those of `TokenDto::fromJson`.
  static std::vector<tabletop::TokenModel> listIn(const base::Json* payload);
  // The same tokens, each sharing storage as `toModel` does with the token of its id in `current`.
  static std::vector<tabletop::TokenModel> listIn(const base::Json* payload, const tabletop::TokenMap& current);

  // The command of a commit: TOKEN_CREATE {"tokens"}, TOKEN_DELETE {"ids"}, TOKEN_DUPLICATE {"copies"}, and for
  // a move, resize, rotate or edit TOKEN_MOVE {"moves"} when every changed token changed its position only,
  // else TOKEN_UPDATE {"updates"} with the changed field names. None when the commit changes no field the wire
  // carries. Throws base::ArgumentError for a number that is not finite.
  static std::optional<WireCommand> command(const tabletop::TokenCommit& commit);
};

}  // namespace protocol
