/*
 * Checks that envelopes and the records read from their payloads turn JSON into values and back,
 * and that bad input raises the right kind of exception. Frames go in through Envelope::decode and
 * out through encode, and round trips compare whole strings, which pins key order and number form
 * as well as content. Problem, Synced and ViewChange take parsed JSON by pointer, where null means
 * the envelope had no such part. Bad frames must raise base::FormatError, wrongly typed payload
 * keys base::TypeError, and values that cannot be sent base::ArgumentError.
 */
#include "vtt_protocol/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

// Returns the message of the FormatError that decoding raises. Another exception type is not
// caught here, so it escapes and fails the calling test.
std::string formatErrorOf(std::string_view text) {
  try {
    Envelope::decode(text);
  } catch (const base::FormatError& error) {
    return error.message();
  }
  // Matches no expected message, so a frame that decodes by mistake shows up as a plain text
  // mismatch.
  return "(no format error)";
}

TEST(MessageKind, ReadsAndWritesTheTenLowerCaseNames) {
  const char* names[] = {"command",   "ack",      "reject", "event",     "direct",
                         "transient", "snapshot", "synced", "heartbeat", "error"};
  // Ties the list to the declaration order of MessageKind: "command" must be 0 and "error" 9.
  // Reordering the enum means reordering these names.
  int index = 0;
  for (const char* name : names) {
    const auto kind = messageKindFromWire(name);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(kind) << name;
    EXPECT_EQ(static_cast<int>(*kind), index++);
    EXPECT_EQ(wireText(*kind), name);
  }
  EXPECT_FALSE(messageKindFromWire("Command"));
  EXPECT_EQ(toString(MessageKind::heartbeat), "MessageKind.heartbeat");
}

TEST(Envelope, HeartbeatReadsBareAndEncodesBackIdentically) {
  const std::string text = R"({"v":9,"kind":"heartbeat"})";
  const Envelope heartbeat = Envelope::decode(text);
  EXPECT_EQ(heartbeat.v(), 9);
  EXPECT_EQ(heartbeat.kind(), MessageKind::heartbeat);
  // Each optional is tested for presence, not value, so a seq of 0 would count as set and fail
  // here.
  EXPECT_FALSE(heartbeat.type() || heartbeat.cmdId() || heartbeat.seq() || heartbeat.campaignId() ||
               heartbeat.sceneId());
  EXPECT_EQ(heartbeat.payload(), nullptr);
  EXPECT_EQ(heartbeat.view(), nullptr);
  EXPECT_EQ(heartbeat.encode(), text);
  EXPECT_EQ(heartbeat.toString(), "Envelope(" + text + ")");
}

TEST(Envelope, CommandEncodesCompactInWireOrder) {
  // The scene is the last argument but is written before the payload. The unset seq and campaignId
  // leave no key at all, not a null.
  const Envelope command = Envelope::command("WALL_ADD", "c1", Json::object(), "s1");
  EXPECT_EQ(command.encode(), R"({"v":9,"kind":"command","type":"WALL_ADD","cmdId":"c1","sceneId":"s1","payload":{}})");
  EXPECT_EQ(Envelope::transient("PING", Json{{"x", 1.5}}).encode(),
            R"({"v":9,"kind":"transient","type":"PING","payload":{"x":1.5}})");
}

TEST(Envelope, EveryFieldSurvivesAnEncodeAndDecode) {
  // The keys stand in wire order without spaces, because the encoded result is compared with this
  // text character for character.
  const std::string text =
      R"({"v":9,"kind":"event","type":"TOKEN_MOVED","cmdId":"c1","seq":42,"campaignId":"k1","sceneId":"s1",)"
      R"("payload":{"tokens":[]},"view":{"tokens":{"remove":["t1"]}}})";
  const Envelope event = Envelope::decode(text);
  EXPECT_EQ(event.seq(), 42);
  EXPECT_EQ(event.campaignId(), "k1");
  ASSERT_NE(event.payload(), nullptr);
  EXPECT_EQ(*event.payload(), Json::parse(R"({"tokens":[]})"));
  EXPECT_EQ(event.encode(), text);
  // Enters through fromJson with an already parsed value, so both ways of reading must give the
  // same envelope.
  EXPECT_EQ(Envelope::fromJson(Json::parse(text)).encode(), text);
}

TEST(Envelope, AbsentAndNullKeysLeaveFieldsUnsetAndUnknownKeysAreIgnored) {
  const Envelope ack = Envelope::decode(R"({"kind":"ack","cmdId":"c1","extra":[1,2]})");
  // The frame has no "v", which reads as 0 and not as protocolVersion, the default for envelopes
  // built through Fields.
  EXPECT_EQ(ack.v(), 0);
  EXPECT_EQ(ack.cmdId(), "c1");
  EXPECT_FALSE(ack.seq());
  // An explicit null counts as absent for these keys; it is not reported as a wrong type.
  const Envelope event = Envelope::decode(R"({"kind":"event","seq":null,"sceneId":null,"payload":null})");
  EXPECT_FALSE(event.seq());
  EXPECT_FALSE(event.sceneId());
  EXPECT_EQ(event.payload(), nullptr);
  EXPECT_EQ(Envelope::decode(R"({"v":-3,"kind":"error"})").v(), -3);  // versions are the service's to check
}

TEST(Envelope, RefusesFramesWithTheRecordsOwnMessages) {
  // The messages are compared in full. Texts appear without quotes on their own (9, x) but with
  // them inside a list (["s1"]). A number with a fraction or exponent is no integer even when
  // whole, so 4e2 is refused and shown as 400.0, and 18446744073709551615 is above the int64
  // maximum. The case with both a bad kind and a bad "v" shows that the kind is checked first.
  const struct {
    const char* frame;
    const char* message;
  } cases[] = {
      {R"({"v":9,"kind":"Command"})", "Unknown message kind: Command"},
      {R"({"v":9})", "Unknown message kind: null"},
      {R"({"kind":null})", "Unknown message kind: null"},
      {R"({"kind":5})", "Envelope field kind is not a String: 5"},
      {R"({"v":"9","kind":"event"})", "Envelope field v is not a int: 9"},
      {R"({"kind":"event","seq":4.0})", "Envelope field seq is not a int: 4.0"},
      {R"({"kind":"event","seq":4e2})", "Envelope field seq is not a int: 400.0"},
      {R"({"kind":"event","seq":18446744073709551615})", "Envelope field seq is not a int: 18446744073709551615"},
      {R"({"kind":"event","sceneId":["s1"]})", R"(Envelope field sceneId is not a String: ["s1"])"},
      {R"({"kind":"event","payload":[1]})", "Envelope field payload is not a JSON object: [1]"},
      {R"({"kind":"event","view":"x"})", "Envelope field view is not a JSON object: x"},
      {R"({"kind":"Event","v":"x"})", "Unknown message kind: Event"},
      {"[]", "An envelope is a JSON object"},
      {R"("x")", "An envelope is a JSON object"},
      {"5", "An envelope is a JSON object"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatErrorOf(c.frame), c.message) << c.frame;
}

TEST(Envelope, MalformedOrTooDeepTextIsAFormatError) {
  // In turn: a cut-off object, no text at all, a second value after the first, a byte that is not
  // valid UTF-8, and 100000 open brackets, far beyond the depth cap.
  for (const std::string& frame : {std::string("{\"kind\":"), std::string(""), std::string("{} {}"),
                                   std::string("{\"kind\":\"ack\",\"type\":\"\xff\"}"),
                                   "{\"kind\":\"ack\",\"payload\":" + std::string(100000, '[')}) {
    // Only the first 40 characters are printed, which keeps a failure on the bracket frame
    // readable.
    EXPECT_THROW(Envelope::decode(frame), base::FormatError) << frame.substr(0, 40);
  }
  // Deep but within the cap reads; one level more does not.
  const std::string fits = R"({"kind":"ack","payload":{"a":)" + std::string(maxEnvelopeDepth - 2, '[') +
                           std::string(maxEnvelopeDepth - 2, ']') + "}}";
  EXPECT_NO_THROW(Envelope::decode(fits));
  const std::string deeper = R"({"kind":"ack","payload":{"a":)" + std::string(maxEnvelopeDepth - 1, '[') +
                             std::string(maxEnvelopeDepth - 1, ']') + "}}";
  EXPECT_THROW(Envelope::decode(deeper), base::FormatError);
}

TEST(Envelope, RefusesWhatJsonCannotHold) {
  // A payload that is not an object is refused on construction, before anything is encoded.
  EXPECT_THROW(Envelope::command("X", "c1", Json::array()), base::ArgumentError);
  // Built outside the EXPECT_THROW, so the test also shows that a NaN deep in a payload is
  // accepted at construction and refused only by encode.
  const Envelope notFinite = Envelope::command("X", "c1", Json{{"a", {1.0, std::nan("")}}});
  EXPECT_THROW(notFinite.encode(), base::ArgumentError);
  const Envelope infinite = Envelope::transient("X", Json{{"a", std::numeric_limits<double>::infinity()}});
  EXPECT_THROW(infinite.encode(), base::ArgumentError);
  EXPECT_THROW(Envelope::command("X", "c1", Json{{"name", "\xff"}}).encode(), base::ArgumentError);
}

TEST(Problem, ReadsDefaultsAndKeepsFieldsInOrderAsText) {
  // A null payload gives a complete Problem with default texts, so callers need no null check of
  // their own.
  const Problem bare = Problem::fromPayload(nullptr);
  EXPECT_EQ(bare.code(), "ERROR");
  EXPECT_EQ(bare.detail(), "Unknown error");
  EXPECT_TRUE(bare.fields().empty());
  EXPECT_EQ(bare.toString(), "Problem(ERROR: Unknown error)");

  // Neither "code" nor "detail" is present, so both defaults apply while the fields are still
  // read.
  const Json payload =
      Json::parse(R"({"fields":{"name":"too long","max":3,"ratio":2.5,"whole":3.0,"ok":true,"none":null}})");
  const Problem problem = Problem::fromPayload(&payload);
  EXPECT_EQ(problem.code(), "ERROR");
  EXPECT_EQ(problem.detail(), "Unknown error");
  // The order is that of the JSON text, not alphabetical, so a container that sorts its keys would
  // fail. Whole and fractional numbers stay distinct: 3 becomes "3" and 3.0 becomes "3.0".
  const std::vector<std::pair<std::string, std::string>> expected{
      {"name", "too long"}, {"max", "3"}, {"ratio", "2.5"}, {"whole", "3.0"}, {"ok", "true"}, {"none", "null"}};
  EXPECT_EQ(problem.fields(), expected);

  const Json version = Json::parse(R"({"code":"UNSUPPORTED_VERSION","detail":"Update the app"})");
  const Problem unsupported = Problem::fromPayload(&version);
  EXPECT_EQ(unsupported.code(), Problem::unsupportedVersion);
  EXPECT_STREQ(unsupported.what(), "Problem(UNSUPPORTED_VERSION: Update the app)");
}

TEST(Problem, WrongTypesAreTypeErrorsNotFormatErrors) {
  // One wrong type for each key: a number as code, a list as detail, and a list where fields needs
  // an object.
  for (const char* text : {R"({"code":5})", R"({"detail":[]})", R"({"fields":["a"]})"}) {
    const Json payload = Json::parse(text);
    EXPECT_THROW(Problem::fromPayload(&payload), base::TypeError) << text;
  }
}

TEST(Synced, ReadsEachKeyOnlyWhenSetAndWritesItBack) {
  const Synced none = Synced::fromPayload(nullptr);
  // This asks whether complete is set, not whether it is true.
  EXPECT_FALSE(none.epoch() || none.committed() || none.complete());
  EXPECT_EQ(none.toJson().dump(), "{}");

  const Json payload = Json::parse(R"({"epoch":"e7","committed":["c1","c2"],"complete":false})");
  const Synced synced = Synced::fromPayload(&payload);
  EXPECT_EQ(synced.epoch(), "e7");
  EXPECT_EQ(synced.committed(), (std::vector<std::string>{"c1", "c2"}));
  // An unset optional does not equal false, so this passes only when the key was read.
  EXPECT_EQ(synced.complete(), false);
  EXPECT_EQ(synced.toJson(), payload);

  const Json empty = Json::parse(R"({"committed":[]})");
  // An empty list stays set and differs from an absent one: the service named no commands, as
  // opposed to saying nothing about them.
  EXPECT_EQ(Synced::fromPayload(&empty).committed(), std::vector<std::string>{});

  // One wrong element is enough to refuse the whole committed list.
  for (const char* text : {R"({"committed":["c1",2]})", R"({"complete":"yes"})", R"({"epoch":1})"}) {
    const Json bad = Json::parse(text);
    EXPECT_THROW(Synced::fromPayload(&bad), base::TypeError) << text;
  }
}

TEST(ViewChange, ReadsTheChangeSetOfOneCollection) {
  EXPECT_TRUE(ViewChange::of(nullptr, "tokens").isEmpty());

  // "tokens" leaves out its put list and "encounters" has a null remove list; both read as empty.
  const Json view = Json::parse(R"({"tokens":{"remove":["t1"]},"encounters":{"put":[{"id":"e1"}],"remove":null}})");
  const ViewChange tokens = ViewChange::of(&view, "tokens");
  EXPECT_TRUE(tokens.put().empty());
  EXPECT_EQ(tokens.remove(), std::vector<std::string>{"t1"});
  EXPECT_FALSE(tokens.isEmpty());
  const ViewChange encounters = ViewChange::of(&view, "encounters");
  // Guards the index below, which would be out of range on an empty list.
  ASSERT_EQ(encounters.put().size(), 1u);
  EXPECT_EQ(encounters.put()[0], Json::parse(R"({"id":"e1"})"));
  // A collection the view does not mention gives an empty change set, just as a null view does.
  EXPECT_TRUE(ViewChange::of(&view, "walls").isEmpty());

  // In turn: an entry that is a list, a put element that is a text, a remove element that is an
  // object, and a put that is an object.
  for (const char* text : {R"({"tokens":[]})", R"({"tokens":{"put":["t1"]}})", R"({"tokens":{"remove":[{}]}})",
                           R"({"tokens":{"put":{}}})"}) {
    const Json bad = Json::parse(text);
    EXPECT_THROW(ViewChange::of(&bad, "tokens"), base::TypeError) << text;
  }
}

}  // namespace
}  // namespace protocol
