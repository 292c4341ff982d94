#pragma once
// The realtime envelope: every message of a campaign session, in both directions, is one JSON object sent as
// one WebSocket text frame. The envelope carries the kind, the routing fields and the payload; sequencing,
// acknowledgement and resync belong to the realtime client, which decodes every frame with `Envelope::decode`
// and dispatches on the kind.
//
//   const auto frame = Envelope::command("WALL_ADD", "c1", payload, "s1").encode();
//   const Envelope received = Envelope::decode(text);  // base::FormatError for a frame to skip
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace protocol {

// The protocol version every envelope the app builds carries (also sent by the REST client).
inline constexpr std::int64_t protocolVersion = 9;

// How deep a received frame may nest; deeper frames are refused while parsing.
inline constexpr std::size_t maxEnvelopeDepth = 128;

enum class MessageKind { command, ack, reject, event, direct, transient, snapshot, synced, heartbeat, error };

// The wire name, all in lower case ("command").
std::string_view wireText(MessageKind kind);
// The kind whose wire name equals `text` exactly (case matters), else none.
std::optional<MessageKind> messageKindFromWire(std::string_view text);
std::string toString(MessageKind kind);  // "MessageKind.command"

class Envelope {
 public:
  // Every field of an envelope, in wire order, for the general constructor:
  //   Envelope({.kind = MessageKind::ack, .cmdId = "c1", .seq = 4})
  struct Fields {
    std::int64_t v = protocolVersion;
    MessageKind kind = MessageKind::command;
    std::optional<std::string> type = std::nullopt;
    std::optional<std::string> cmdId = std::nullopt;
    std::optional<std::int64_t> seq = std::nullopt;
    std::optional<std::string> campaignId = std::nullopt;
    std::optional<std::string> sceneId = std::nullopt;
    std::optional<base::Json> payload = std::nullopt;  // a JSON object when set
    std::optional<base::Json> view = std::nullopt;     // a JSON object when set
  };

  // Throws base::ArgumentError when a payload or view is set to something other than a JSON object.
  explicit Envelope(Fields fields);

  // A command the app sends: its type ("WALL_ADD"), its id, its arguments and the scene it concerns, if any.
  static Envelope command(std::string type, std::string cmdId, base::Json payload,
                          std::optional<std::string> sceneId = std::nullopt);
  // Live activity the app sends ("PING"), never acknowledged.
  static Envelope transient(std::string type, base::Json payload, std::optional<std::string> sceneId = std::nullopt);

  // The envelope of one received frame. Malformed JSON, a frame nested deeper than `maxEnvelopeDepth`, a
  // value that is not an object ("An envelope is a JSON object") and every failure of `fromJson` are
  // base::FormatErrors; nothing else is thrown.
  static Envelope decode(std::string_view text);
  // Reads an envelope object. Fails only with base::FormatError: "Unknown message kind: <kind>" and
  // "Envelope field <key> is not a <type>: <value>" for a key of another JSON type. An absent "v" reads as 0;
  // unknown keys are ignored.
  static Envelope fromJson(const base::Json& json);

  // "v" and "kind", then each set field in the order type, cmdId, seq, campaignId, sceneId, payload, view.
  base::Json toJson() const;
  // The compact JSON text of `toJson`, the frame to send. Throws base::ArgumentError for a value JSON cannot
  // hold (a number that is not finite, a text that is not UTF-8).
  std::string encode() const;
  std::string toString() const;  // "Envelope(" + the encoded text + ")"

  std::int64_t v() const { return _v; }
  MessageKind kind() const { return _kind; }
  const std::optional<std::string>& type() const { return _type; }
  const std::optional<std::string>& cmdId() const { return _cmdId; }
  const std::optional<std::int64_t>& seq() const { return _seq; }
  const std::optional<std::string>& campaignId() const { return _campaignId; }
  const std::optional<std::string>& sceneId() const { return _sceneId; }
  // The payload object, or null when unset. Shared between copies of the envelope.
  const base::Json* payload() const { return _payload.get(); }
  // The per-recipient change sets of an event (`ViewChange::of`), or null when unset.
  const base::Json* view() const { return _view.get(); }

 private:
  struct Read;

  std::int64_t _v;
  MessageKind _kind;
  std::optional<std::string> _type;
  std::optional<std::string> _cmdId;
  std::optional<std::int64_t> _seq;
  std::optional<std::string> _campaignId;
  std::optional<std::string> _sceneId;
  std::shared_ptr<const base::Json> _payload;
  std::shared_ptr<const base::Json> _view;
};

// The type and arguments of one command, as the wire adapters build it from a table edit; the session sends
// it in a command envelope (`Envelope::command`) with a command id and the scene.
struct WireCommand {
  std::string type;    // "WALL_ADD", "TOKEN_MOVE"
  base::Json payload;  // a JSON object
};

// An error from the service (the payload of a reject or error envelope), or a local failure that other parts
// of the app report in the same shape. Both an exception and a plain value; `what()` is its text form.
class Problem : public std::runtime_error {
 public:
  // The code the service sends when it does not accept the client's protocol version.
  static constexpr std::string_view unsupportedVersion = "UNSUPPORTED_VERSION";

  Problem(std::string code, std::string detail, std::vector<std::pair<std::string, std::string>> fields = {});

  // The problem of a reject or error payload, or of none: "code" (default "ERROR"), "detail" (default
  // "Unknown error") and "fields", whose values that are not texts are kept in their text form. A present key
  // of another JSON type is a base::TypeError.
  static Problem fromPayload(const base::Json* payload);

  // The service's error code in upper snake case.
  const std::string& code() const { return _code; }
  // Text for people.
  const std::string& detail() const { return _detail; }
  // Per-field messages, in the order received.
  const std::vector<std::pair<std::string, std::string>>& fields() const { return _fields; }

  std::string toString() const { return what(); }  // "Problem(<code>: <detail>)"

 private:
  std::string _code;
  std::string _detail;
  std::vector<std::pair<std::string, std::string>> _fields;
};

// The payload of a synced envelope: the service has caught this connection up with the event stream.
class Synced {
 public:
  Synced(std::optional<std::string> epoch, std::optional<std::vector<std::string>> committed,
         std::optional<bool> complete);

  // Reads "epoch" (text), "committed" (list of texts) and "complete" (true or false), each optional; an
  // absent payload leaves all three unset. A present key of another JSON type is a base::TypeError.
  static Synced fromPayload(const base::Json* payload);
  base::Json toJson() const;  // each key only when set

  // The epoch of the campaign's event stream, quoted with the last sequence number on resume.
  const std::optional<std::string>& epoch() const { return _epoch; }
  // The ids of this client's commands that the service applied.
  const std::optional<std::vector<std::string>>& committed() const { return _committed; }
  // Whether `committed` names every such command.
  const std::optional<bool>& complete() const { return _complete; }

 private:
  std::optional<std::string> _epoch;
  std::optional<std::vector<std::string>> _committed;
  std::optional<bool> _complete;
};

// The change set of one collection ("tokens", "encounters") in an event's view: records to insert or
// replace, and ids to take away.
class ViewChange {
 public:
  ViewChange(std::vector<base::Json> put, std::vector<std::string> remove);

  // The change set under `key` of `view`; empty with no view or no entry. The entry must be an object, its
  // "put" a list of objects and its "remove" a list of texts (absent lists are empty), else base::TypeError.
  static ViewChange of(const base::Json* view, std::string_view key);

  const std::vector<base::Json>& put() const { return _put; }
  const std::vector<std::string>& remove() const { return _remove; }
  bool isEmpty() const { return _put.empty() && _remove.empty(); }

 private:
  std::vector<base::Json> _put;
  std::vector<std::string> _remove;
};

}  // namespace protocol
