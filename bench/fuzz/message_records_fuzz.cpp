// libFuzzer target for the readers of the message records: any JSON must give a record or a reader error
// (TypeError, FormatError), never a crash or another exception, and a record read must write out to JSON that
// reads back to the same JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_list.h"
#include "vtt_protocol/book_reveal.h"
#include "vtt_protocol/campaign_notices.h"
#include "vtt_protocol/chat_feed_entry.h"
#include "vtt_protocol/encounter_dto.h"
#include "vtt_protocol/handout_messages.h"
#include "vtt_protocol/table_show.h"
#include "vtt_protocol/transient_messages.h"

namespace {

using base::Json;

template <class Record>
Json written(const Record& record) {
  if constexpr (std::is_same_v<Record, Json>) {
    return record;
  } else if constexpr (requires { record->toJson(); }) {
    return record ? record->toJson() : Json();
  } else {
    return record.toJson();
  }
}

// Reads `json` with `read`; a record that reads must survive writing and reading again unchanged.
template <class Read>
void roundTrip(const Json& json, Read read) {
  Json first;
  try {
    first = written(read(json));
  } catch (const base::TypeError&) {
    return;
  } catch (const base::FormatError&) {
    return;
  }
  if (first.is_null()) return;
  if (written(read(first)) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace protocol;
  const Json json = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (json.is_discarded()) return 0;

  roundTrip(json, ChatFeedEntry::fromJson);
  roundTrip(json, DiceRoll::fromJson);
  roundTrip(json, ChatMessage::fromJson);
  roundTrip(json, TextCard::fromJson);
  roundTrip(json, OnTableDto::tryParse);
  roundTrip(json, HandoutCard::fromJson);
  roundTrip(json, [](const Json& j) { return base::toJsonList(HandoutMessages::snapshot(j)); });
  roundTrip(json, BookRevealEvent::fromJson);
  roundTrip(json, BookSnapshot::fromJson);
  roundTrip(json, BookCard::fromJson);
  roundTrip(json, SessionInfo::fromJson);
  roundTrip(json, MemberProfileChanged::fromJson);
  roundTrip(json, TableRulesChanged::fromJson);
  roundTrip(json, EncounterDto::fromJson);
  roundTrip(json, TokenDragging::fromJson);
  roundTrip(json, RulerMessage::fromJson);
  roundTrip(json, PingMessage::fromJson);
  return 0;
}
