#pragma once
// What became of one realtime command. Five kinds:
//   CommandAcked     the service committed it: `seq` is the sequence number of its event (of the synced message
//                    when a reconnect confirmed it), `reply` the payload of the service's ack, if any;
//   CommandRejected  the service refused it, with its problem;
//   CommandLost      the connection dropped and the command was not saved;
//   CommandUnknown   the connection dropped and it is not known whether it was saved;
//   CommandTimedOut  no answer within 20 s.
//
//   CommandOutcome outcome = co_await client.send("WALL_ADD", payload);
//   if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) show(rejected->problem.detail());
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/json.h"
#include "vtt_protocol/envelope.h"

namespace app {

struct CommandAcked {
  std::optional<std::int64_t> seq;
  std::optional<base::Json> reply;
  friend bool operator==(const CommandAcked&, const CommandAcked&) = default;
};

struct CommandRejected {
  protocol::Problem problem;
  friend bool operator==(const CommandRejected& a, const CommandRejected& b) {
    return a.problem.code() == b.problem.code() && a.problem.detail() == b.problem.detail() &&
           a.problem.fields() == b.problem.fields();
  }
};

struct CommandLost {
  friend bool operator==(const CommandLost&, const CommandLost&) = default;
};

struct CommandUnknown {
  friend bool operator==(const CommandUnknown&, const CommandUnknown&) = default;
};

struct CommandTimedOut {
  friend bool operator==(const CommandTimedOut&, const CommandTimedOut&) = default;
};

using CommandOutcome = std::variant<CommandAcked, CommandRejected, CommandLost, CommandUnknown, CommandTimedOut>;

// "CommandAcked(9, {"ok":true})", "CommandAcked(null)", "CommandRejected(Problem(CODE: detail))",
// "CommandLost()", "CommandUnknown()", "CommandTimedOut()".
QString toString(const CommandOutcome& outcome);

// The reply of a command answered with a record (a chat message, a roll), else the problem to fail with: a
// rejection's own, and "UNKNOWN" with `unknownDetail` for an ack without a reply, a loss, an unknown outcome
// or a time-out, since the service may have stored it all the same.
const base::Json& replyOrThrow(const CommandOutcome& outcome, const std::string& unknownDetail);

}  // namespace app
