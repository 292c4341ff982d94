/*
 * Turns realtime frames into envelopes and back, and reads the problem, sync and view-change
 * records carried as JSON objects. Incoming text is parsed within a depth limit, then each field
 * is looked up with a type check that throws FormatError. Outgoing envelopes are built from a set
 * of fields, and encoding refuses content that JSON cannot carry. Payload and view sit behind
 * shared pointers to const, so copies of an envelope share them.
 */
#include "vtt_protocol/envelope.h"

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/errors.h"
#include "base/json_parse.h"
#include "base/json_read.h"
#include "base/number_text.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

using base::Json;

namespace {

// Each row pairs a kind with two texts. One table serves writing, reading and log names, so a new
// kind needs a row here and a larger array size.
inline constexpr std::array<WireName<MessageKind>, 10> messageKindNames{{
    {MessageKind::command, "command", "command"},
    {MessageKind::ack, "ack", "ack"},
    {MessageKind::reject, "reject", "reject"},
    {MessageKind::event, "event", "event"},
    {MessageKind::direct, "direct", "direct"},
    {MessageKind::transient, "transient", "transient"},
    {MessageKind::snapshot, "snapshot", "snapshot"},
    {MessageKind::synced, "synced", "synced"},
    {MessageKind::heartbeat, "heartbeat", "heartbeat"},
    {MessageKind::error, "error", "error"},
}};

// A value in the text form messages show: a text as it stands, anything else as compact JSON (cut short).
std::string valueText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : base::jsonPreview(value);
}

// The envelope's one typed lookup: absent and null are unset; another JSON type is a format error, since
// the realtime client skips frames that fail so.
const Json* lookup(const Json& object, std::string_view key, std::string_view typeName,
                   bool (Json::*fits)() const noexcept) {
  // The callers make sure that the value is an object. The pointer returned points into it and
  // holds only while that object is unchanged.
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  if (!((*it).*fits)()) {
    throw base::FormatError("Envelope field " + std::string(key) + " is not a " + std::string(typeName) + ": " +
                            valueText(*it));
  }
  return &*it;
}

std::optional<std::string> readText(const Json& object, std::string_view key) {
  const Json* value = lookup(object, key, "String", &Json::is_string);
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> readInteger(const Json& object, std::string_view key) {
  // The integer check goes by how the number was parsed: 2.0 is a floating-point value and is
  // refused, although it is whole.
  const Json* value = lookup(object, key, "int", &Json::is_number_integer);
  if (!value) return std::nullopt;
  // The JSON library stores non-negative integers as unsigned, and reading a large one as signed
  // would wrap. 9223372036854775807 passes, while 9223372036854775808 is refused and does not turn
  // negative.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw base::FormatError("Envelope field " + std::string(key) + " is not a int: " + valueText(*value));
  }
  return value->get<std::int64_t>();
}

// Moves the object out of a parsed frame, or copies it out of a caller's value.
template <class J>
std::shared_ptr<const Json> readObjectField(J&& object, std::string_view key) {
  const Json* value = lookup(object, key, "JSON object", &Json::is_object);
  if (!value) return nullptr;
  // J is a reference type when the caller passed an lvalue and a plain Json when it passed a
  // temporary. Only in the second case may the field be taken out; a caller's own value is copied.
  if constexpr (std::is_const_v<std::remove_reference_t<J>> || std::is_lvalue_reference_v<J>) {
    return std::make_shared<const Json>(*value);
  } else {
    return std::make_shared<const Json>(std::move(object[std::string(key)]));
  }
}

std::shared_ptr<const Json> sharedObject(std::optional<Json> value, std::string_view field) {
  if (!value) return nullptr;
  // An ArgumentError, unlike the FormatError of the reading side, because this value comes from
  // the code that builds the envelope and not from a frame.
  if (!value->is_object()) throw base::ArgumentError(std::string(field), "must be a JSON object");
  return std::make_shared<const Json>(std::move(*value));
}

// Refuses numbers that JSON cannot hold; the writer would put null in their place without a word.
void requireFinite(const Json& value, std::string_view field) {
  // An explicit stack takes the place of recursion, so deep nesting costs heap and not call stack.
  // The child pushed last is looked at first: for an array holding NaN and then infinity, the
  // error names infinity.
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json* current = pending.back();
    pending.pop_back();
    if (current->is_number_float() && !std::isfinite(current->get<double>())) {
      throw base::ArgumentError(std::string(field), "must hold only finite numbers",
                                base::formatNumber(current->get<double>()));
    }
    if (current->is_structured()) {
      for (const Json& child : *current) pending.push_back(&child);
    }
  }
}

// A field's value in its text form for the fields of a problem: a number in decimal, true or false, null.
std::string problemFieldText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return base::formatNumber(value.get<double>());
  // Objects and arrays come out as compact JSON. The replace handler swaps invalid UTF-8 for a
  // substitute character where the default one would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string_view wireText(MessageKind kind) { return protocol::wireText(messageKindNames, kind); }

std::optional<MessageKind> messageKindFromWire(std::string_view text) { return fromWire(messageKindNames, text); }

std::string toString(MessageKind kind) { return logName("MessageKind", messageKindNames, kind); }

// The reader, over a caller's value (copied) or a parsed frame (moved).
struct Envelope::Read {
  template <class J>
  static Envelope from(J&& json) {
    // This has to come before any lookup, which expects an object.
    if (!json.is_object()) throw base::FormatError("An envelope is a JSON object");
    const auto kindText = readText(json, "kind");
    const auto kind = kindText ? messageKindFromWire(*kindText) : std::nullopt;
    // A missing or null kind is reported as "null". A kind of another JSON type does not get this
    // far, since readText has already thrown.
    if (!kind) throw base::FormatError("Unknown message kind: " + kindText.value_or("null"));
    // Starts from blank fields and fills the members directly. The payload and view are already
    // checked by the lookup, so they skip the check made in the constructor.
    Envelope envelope(Fields{});
    envelope._kind = *kind;
    // A frame without a version reads as version 0 and is not an error.
    envelope._v = readInteger(json, "v").value_or(0);
    envelope._type = readText(json, "type");
    envelope._cmdId = readText(json, "cmdId");
    envelope._seq = readInteger(json, "seq");
    envelope._campaignId = readText(json, "campaignId");
    envelope._sceneId = readText(json, "sceneId");
    // Forwarding the same value twice is sound here: the forward is only a cast, and each call
    // moves out just the one field it names, which leaves "view" in place for the next line.
    envelope._payload = readObjectField(std::forward<J>(json), "payload");
    envelope._view = readObjectField(std::forward<J>(json), "view");
    return envelope;
  }
};

Envelope::Envelope(Fields fields)
    : _v(fields.v),
      _kind(fields.kind),
      _type(std::move(fields.type)),
      _cmdId(std::move(fields.cmdId)),
      _seq(fields.seq),
      _campaignId(std::move(fields.campaignId)),
      _sceneId(std::move(fields.sceneId)),
      _payload(sharedObject(std::move(fields.payload), "payload")),
      _view(sharedObject(std::move(fields.view), "view")) {}

// Sets only what a command carries. Sequence number, campaign id and view stay at the defaults of
// Fields, and a payload that is not an object throws in the constructor.
Envelope Envelope::command(std::string type, std::string cmdId, Json payload, std::optional<std::string> sceneId) {
  Fields fields;
  fields.kind = MessageKind::command;
  fields.type = std::move(type);
  fields.cmdId = std::move(cmdId);
  fields.sceneId = std::move(sceneId);
  fields.payload = std::move(payload);
  return Envelope(std::move(fields));
}

// Takes no command id, so the envelope leaves "cmdId" unset.
Envelope Envelope::transient(std::string type, Json payload, std::optional<std::string> sceneId) {
  Fields fields;
  fields.kind = MessageKind::transient;
  fields.type = std::move(type);
  fields.sceneId = std::move(sceneId);
  fields.payload = std::move(payload);
  return Envelope(std::move(fields));
}

Envelope Envelope::decode(std::string_view text) {
  // The parsed value is a temporary, so the reader moves payload and view out of it without
  // copying.
  return Read::from(base::parseJson(text, maxEnvelopeDepth, "An envelope"));
}

Envelope Envelope::fromJson(const Json& json) { return Read::from(json); }

Json Envelope::toJson() const {
  Json json{{"v", _v}, {"kind", wireText(_kind)}};
  if (_type) json["type"] = *_type;
  if (_cmdId) json["cmdId"] = *_cmdId;
  if (_seq) json["seq"] = *_seq;
  if (_campaignId) json["campaignId"] = *_campaignId;
  if (_sceneId) json["sceneId"] = *_sceneId;
  // Copies the shared payload into the result, so the cost grows with its size.
  if (_payload) json["payload"] = *_payload;
  if (_view) json["view"] = *_view;
  return json;
}

std::string Envelope::encode() const {
  // The numbers are checked before dumping because the dump itself raises no error for them. Texts
  // need no such pass: the library throws a type_error on invalid UTF-8, which is turned into an
  // ArgumentError below.
  if (_payload) requireFinite(*_payload, "payload");
  if (_view) requireFinite(*_view, "view");
  try {
    return toJson().dump();
  } catch (const Json::type_error&) {
    throw base::ArgumentError("envelope", "must hold only UTF-8 texts");
  }
}

std::string Envelope::toString() const {
  // Unlike encode, this accepts any content: broken UTF-8 is replaced and a number that is not
  // finite shows as null.
  return "Envelope(" + toJson().dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

Problem::Problem(std::string code, std::string detail, std::vector<std::pair<std::string, std::string>> fields)
    : std::runtime_error("Problem(" + code + ": " + detail + ")"),
      _code(std::move(code)),
      _detail(std::move(detail)),
      _fields(std::move(fields)) {}

// Fills gaps with defaults: no payload, or one without both keys, gives code "ERROR" and detail
// "Unknown error". Field values of any JSON type are turned into text.
Problem Problem::fromPayload(const Json* payload) {
  if (!payload) return Problem("ERROR", "Unknown error");
  auto code = base::readOptionalString(*payload, "code").value_or("ERROR");
  auto detail = base::readOptionalString(*payload, "detail").value_or("Unknown error");
  std::vector<std::pair<std::string, std::string>> fields;
  if (const Json* entries = base::readOptionalObject(*payload, "fields")) {
    fields.reserve(entries->size());
    for (const auto& [key, value] : entries->items()) fields.emplace_back(key, problemFieldText(value));
  }
  return Problem(std::move(code), std::move(detail), std::move(fields));
}

Synced::Synced(std::optional<std::string> epoch, std::optional<std::vector<std::string>> committed,
               std::optional<bool> complete)
    : _epoch(std::move(epoch)), _committed(std::move(committed)), _complete(complete) {}

Synced Synced::fromPayload(const Json* payload) {
  if (!payload) return Synced(std::nullopt, std::nullopt, std::nullopt);
  auto epoch = base::readOptionalString(*payload, "epoch");
  std::optional<std::vector<std::string>> committed;
  // The first call only finds out whether the list is there. A missing list stays unset, which
  // differs from an empty one, and toJson keeps that difference.
  if (base::readOptionalArray(*payload, "committed")) committed = base::readStrings(*payload, "committed");
  return Synced(std::move(epoch), std::move(committed), base::readOptionalBool(*payload, "complete"));
}

Json Synced::toJson() const {
  // Starts as an object so that a record with nothing set is written as {}; a default Json would
  // be null.
  Json json = Json::object();
  if (_epoch) json["epoch"] = *_epoch;
  if (_committed) json["committed"] = *_committed;
  if (_complete) json["complete"] = *_complete;
  return json;
}

ViewChange::ViewChange(std::vector<Json> put, std::vector<std::string> remove)
    : _put(std::move(put)), _remove(std::move(remove)) {}

// No view, or no entry under the key, is an empty change and not an error. Otherwise each element
// of "put" must be an object, while "remove" is read as a list of texts.
ViewChange ViewChange::of(const Json* view, std::string_view key) {
  if (!view) return ViewChange({}, {});
  const Json* entry = base::readOptionalObject(*view, key);
  if (!entry) return ViewChange({}, {});
  auto put = base::readList(
      *entry, "put", [](const Json& element, std::string_view what) { return base::requireObject(element, what); });
  return ViewChange(std::move(put), base::readStrings(*entry, "remove"));
}

}  // namespace protocol
