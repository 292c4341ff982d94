/*
 * Checks, without a connection, which command outcomes give a reply and which direct envelopes
 * give a record.
 */
#include "vtt_app/realtime/session_records.h"

#include <gtest/gtest.h>

#include "vtt_protocol/chat_message.h"

namespace app {
namespace {

TEST(SessionRecordsTest, EveryOutcomeButAnAckWithAReplyFailsWithItsProblem) {
  const std::string unknown = "No answer";
  // An ack without a reply is treated like a lost, unknown or timed-out command: "UNKNOWN" with
  // the caller's detail. A rejection keeps its own code and detail.
  const struct {
    CommandOutcome outcome;
    std::string code;
    std::string detail;
  } cases[] = {
      {CommandAcked{std::nullopt, std::nullopt}, "UNKNOWN", unknown},
      {CommandLost{}, "UNKNOWN", unknown},
      {CommandUnknown{}, "UNKNOWN", unknown},
      {CommandTimedOut{}, "UNKNOWN", unknown},
      {CommandRejected{protocol::Problem("VALIDATION_FAILED", "Roll 1 to 100 dice at a time")}, "VALIDATION_FAILED",
       "Roll 1 to 100 dice at a time"},
      {CommandRejected{notConnectedProblem()}, "NOT_CONNECTED", "Not connected to the server"},
  };
  for (const auto& each : cases) {
    try {
      replyOrThrow(each.outcome, unknown);
      // Reached only when nothing was thrown; the text tells which case it was.
      ADD_FAILURE() << toString(each.outcome).toStdString();
    } catch (const protocol::Problem& problem) {
      EXPECT_EQ(problem.code(), each.code);
      EXPECT_EQ(problem.detail(), each.detail);
    }
  }
  // The ack's first member stays empty as in the failing case above, so the reply alone makes the
  // difference.
  const base::Json reply = {{"id", "m1"}};
  EXPECT_EQ(replyOrThrow(CommandAcked{std::nullopt, reply}, unknown), reply);
}

TEST(SessionRecordsTest, ADirectRecordReadsOnlyItsOwnTypeAndSkipsWhatDoesNotRead) {
  const base::Json message = protocol::ChatMessage("m1", "c1", "u1", "Ada", "psst", {"u2"},
                                                   base::Timestamp::parse("2024-05-01T10:00:00Z"))
                                 .toJson();
  const auto direct = [](const char* type, base::Json payload) {
    return protocol::Envelope::fromJson({{"kind", "direct"}, {"type", type}, {"payload", std::move(payload)}});
  };
  EXPECT_EQ(directRecord<protocol::ChatMessage>(direct("CHAT_MESSAGE", message), "CHAT_MESSAGE")->body(), "psst");
  // The payload is a readable chat message, so only the type can be the reason for skipping it.
  EXPECT_FALSE(directRecord<protocol::ChatMessage>(direct("DICE_ROLLED", message), "CHAT_MESSAGE"));
  // The type fits, but the other fields are absent: `fromJson` throws and the error ends as an
  // empty result.
  EXPECT_FALSE(directRecord<protocol::ChatMessage>(direct("CHAT_MESSAGE", {{"id", "m1"}}), "CHAT_MESSAGE"));
  EXPECT_FALSE(directRecord<protocol::ChatMessage>(
      protocol::Envelope::fromJson({{"kind", "direct"}, {"type", "CHAT_MESSAGE"}}), "CHAT_MESSAGE"));
}

}  // namespace
}  // namespace app
