// The encounter commands and initiative rolls of one scene against a scripted service: every payload as a
// table, no optimistic change, and what the user is told of each outcome.
#include "vtt_app/combat/encounter_commands.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "platform/state/detached_task.h"
#include "vtt_app/combat/initiative_roll.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_client.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;

// Not started means round 0 and no active entry; started means round 2 with e1 on turn. Wren
// stands at 14 and the goblin at 9, while e3 has no initiative, which leaves it free for the rolls
// that set one.
base::Json combatEncounterJson(bool started = false) {
  return {{"id", "enc-1"},
          {"sceneId", "s1"},
          {"round", started ? 2 : 0},
          {"started", started},
          {"activeEntryId", started ? base::Json("e1") : base::Json(nullptr)},
          {"entries",
           base::Json::array({{{"id", "e1"}, {"tokenId", "t-hero"}, {"name", "Wren"}, {"initiative", 14}},
                              {{"id", "e2"}, {"tokenId", "t-goblin"}, {"name", "Goblin 2"}, {"initiative", 9}},
                              {{"id", "e3"}, {"tokenId", "t-ogre"}, {"name", "Ogre"}}})}};
}

// Runs a real session against the scripted service. `withEncounter` and `started` are read when
// the session connects, so a test sets them before `open`; `silent` and `refusal` are read for
// each command and may change in the middle of a test.
class EncounterCommandsTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    realtime.onConnect = [this](Service& service, const testing_support::RealtimeConnection&) {
      base::Json payload = base::Json::object();
      // Without an encounter the key is left out altogether, and the scene then has none in the
      // session's state.
      if (withEncounter) payload["encounters"] = {{"s1", combatEncounterJson(started)}};
      service.send(Service::snapshot(4, payload));
      service.send(Service::synced(4, "e1"));
    };
    // Acknowledged or refused, never followed by an event: the order must not change on its own.
    realtime.onCommand = [this](Service& service, const base::Json& command) {
      const std::string cmdId = command["cmdId"].get<std::string>();
      // Looked at before `refusal`, so a silent service answers nothing even when a refusal is
      // set.
      if (silent) return;
      if (refusal) {
        service.send(Service::reject(cmdId, refusal->first, refusal->second));
      } else {
        service.send(Service::ack(cmdId, std::nullopt));
      }
    };
  }

  void open() {
    session = std::shared_ptr<CampaignSession>(makeSession());
    session->start();
    // Commands read the session's state, so a test may go on only once the snapshot has been taken
    // in.
    ASSERT_TRUE(waitUntil([&] { return session->state().value().loaded(); }));
  }

  void TearDown() override {
    // A test that failed before `open` has no session. Otherwise closing is awaited here, while
    // the service and the clock still exist.
    if (session) await(session->dispose());
  }

  // Made anew for each use, as the panel may do: the shared session holds all the state, so
  // nothing is lost between two of them.
  EncounterCommands commands() { return EncounterCommands(session, "s1"); }

  base::Json lastCommand() {
    // Gives a null value when nothing was sent, so a comparison fails instead of the last element
    // of an empty list being read.
    const std::vector<base::Json> sent = realtime.commands();
    return sent.empty() ? base::Json(nullptr) : sent.back();
  }

  // Runs `rollInitiativeFor` with a roll of 17 and keeps what it told.
  InitiativeResult rollFor(InitiativeTarget target, std::int64_t modifier = 2,
                           std::optional<std::int64_t> total = 17) {
    // The total is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while captures would go with the lambda.
    auto roll = [](std::optional<std::int64_t> made) -> QCoro::Task<std::optional<std::int64_t>> { co_return made; };
    return await(rollInitiativeFor(commands(), modifier, [this](const QString& text) { told.push_back(text); },
                                   roll(total), std::move(target)));
  }

  bool withEncounter = true;
  bool started = false;
  bool silent = false;
  // The error code, then the service's message; none means commands are acknowledged.
  std::optional<std::pair<std::string, std::string>> refusal;
  // Grows over all rolls of a test, so the expected lists hold the sentences of several calls in
  // order.
  std::vector<QString> told;
  std::shared_ptr<CampaignSession> session;
};

TEST_F(EncounterCommandsTest, EveryCommandGoesOutWithItsPayloadAndTheSceneAndChangesNothingHere) {
  // Set before `open`, so that the order has an active entry and a round for the turn commands to
  // send.
  started = true;
  open();
  const std::optional<Encounter> before = commands().encounter();
  ASSERT_TRUE(before.has_value());
  // Built by hand because the service's encounter has started; it has no active entry, which gives
  // the null "from" of the second TURN_NEXT.
  const Encounter unstarted("enc-1", "s1", 0, std::nullopt, before->entries(), false);
  struct Case {
    std::function<QCoro::Task<CommandOutcome>(EncounterCommands&)> send;
    std::string type;
    // Compared as dumped text, so the order of the keys counts as well as their values.
    std::string payload;
  };
  const std::vector<Case> cases = {
      {[](EncounterCommands& c) { return c.start({NewCombatant{.tokenId = "t1"}}); }, "ENCOUNTER_START",
       R"({"entries":[{"tokenId":"t1"}]})"},
      {[](EncounterCommands& c) { return c.add({NewCombatant{.hidden = true, .modifier = 0, .name = "Lair"}}); },
       "ENCOUNTER_ADD", R"({"entries":[{"name":"Lair","modifier":0,"hidden":true}]})"},
      {[](EncounterCommands& c) { return c.join("t-hero", 17, 2); }, "ENCOUNTER_ADD",
       R"({"entries":[{"tokenId":"t-hero","modifier":2,"initiative":17}]})"},
      {[](EncounterCommands& c) { return c.remove({"e2"}); }, "ENCOUNTER_REMOVE", R"({"entryIds":["e2"]})"},
      {[](EncounterCommands& c) { return c.reorder({"e3", "e1", "e2"}); }, "ENCOUNTER_REORDER",
       R"({"entryIds":["e3","e1","e2"]})"},
      {[](EncounterCommands& c) { return c.roll({"e3"}); }, "INITIATIVE_ROLL", R"({"entryIds":["e3"]})"},
      {[](EncounterCommands& c) { return c.updateEntry("e2", true, 0, "Lair"); }, "ENCOUNTER_ENTRY_UPDATE",
       R"({"entryId":"e2","name":"Lair","modifier":0,"hidden":true})"},
      {[](EncounterCommands& c) { return c.setInitiative({{"e3", 12}, {"e1", std::nullopt}}); }, "INITIATIVE_SET",
       R"({"values":[{"entryId":"e3","initiative":12},{"entryId":"e1","initiative":null}]})"},
      {[&](EncounterCommands& c) { return c.next(*before); }, "TURN_NEXT", R"({"from":"e1","round":2})"},
      {[&](EncounterCommands& c) { return c.next(unstarted); }, "TURN_NEXT", R"({"from":null,"round":0})"},
      {[&](EncounterCommands& c) { return c.previous(*before); }, "TURN_PREVIOUS", R"({"from":"e1","round":2})"},
      {[](EncounterCommands& c) { return c.end(); }, "ENCOUNTER_END", R"({})"},
  };
  for (const Case& c : cases) {
    // A local of its own, because the case takes a reference and the commands must last until the
    // answer is in.
    EncounterCommands sending = commands();
    const CommandOutcome outcome = await(c.send(sending));
    EXPECT_TRUE(std::holds_alternative<CommandAcked>(outcome)) << c.type;
    const base::Json sent = lastCommand();
    EXPECT_EQ(sent["type"], c.type);
    EXPECT_EQ(sent["payload"].dump(), c.payload) << c.type;
    // The scene id stands beside the payload, not inside it; a missing one reads as null and fails
    // the comparison.
    EXPECT_EQ(sent.value("sceneId", base::Json(nullptr)), "s1") << c.type;
  }
  // Each command was acknowledged but no event followed, so the order must still equal the one
  // read at the start.
  EXPECT_EQ(commands().encounter(), before) << "no command changes the order before the service's event";
}

TEST_F(EncounterCommandsTest, AddingTokensSendsNothingForTokensAlreadyInAndHidesWhatPlayersCannotSee) {
  const tabletop::TokenModel hero("t-hero", "Wren", {0, 0}, {.characterId = "c1"});
  // Its empty name is what makes the entry below carry "Unnamed token".
  const tabletop::TokenModel newcomer("t-new", "", {0, 0});
  const tabletop::TokenModel ambusher("t-amb", "Ambusher", {0, 0}, {.visibility = tabletop::TokenVisibility::gmOnly});
  open();
  EXPECT_EQ(commands().newTokens({hero, newcomer}).size(), 0u + 1u) << "Wren is in already";
  // With the encounter running and nothing new, `addTokens` returns none without a command, as the
  // empty list on the next line confirms.
  EXPECT_FALSE(await(commands().addTokens({hero}, {})).has_value()) << "only tokens in the order: nothing sent";
  EXPECT_TRUE(realtime.commands().empty());
  // Wren is dropped and the other two go out in the given order. With empty links no modifier is
  // sent, and "Ambusher" is not sent as a name because that token has one of its own.
  ASSERT_TRUE(await(commands().addTokens({hero, newcomer, ambusher}, {})).has_value());
  EXPECT_EQ(lastCommand()["type"], "ENCOUNTER_ADD");
  EXPECT_EQ(lastCommand()["payload"].dump(),
            R"({"entries":[{"tokenId":"t-new","name":"Unnamed token"},{"tokenId":"t-amb","hidden":true}]})")
      << "a token hidden from the players joins hidden from them";
}

TEST_F(EncounterCommandsTest, AddingTokensToASceneWithoutAnEncounterStartsOneEvenWithNoEntries) {
  withEncounter = false;
  open();
  // An outcome although no token was given: the start goes out with an empty entry list.
  ASSERT_TRUE(await(commands().addTokens({}, {})).has_value());
  EXPECT_EQ(lastCommand()["type"], "ENCOUNTER_START");
  EXPECT_EQ(lastCommand()["payload"].dump(), R"({"entries":[]})");
}

TEST_F(EncounterCommandsTest, ARollIntoAnOrderThatHasItAlreadySendsNothingAndSaysWhere) {
  open();
  // No subject means the player's own roll, hence "You're". The sentence gives the 14 already in
  // the order, not the 17 just rolled.
  EXPECT_EQ(rollFor({.tokenId = "t-hero"}), InitiativeResult::alreadyIn);
  // The sentence names the entry, "Goblin 2", and not the subject passed in.
  EXPECT_EQ(rollFor({.subject = "Whatever", .tokenId = "t-goblin"}), InitiativeResult::alreadyIn);
  EXPECT_EQ(told, (std::vector<QString>{"You're already in the order at 14.", "Goblin 2 is already in the order at 9."}));
  // No total ends it first: the hero is in the order, yet the result is `notRolled` and not
  // `alreadyIn`.
  EXPECT_EQ(rollFor({.tokenId = "t-hero"}, 2, std::nullopt), InitiativeResult::notRolled);
  // Neither a target without any id nor an entry id that is not in the order has a place for the
  // number, so the roll stays in the chat.
  EXPECT_EQ(rollFor({}), InitiativeResult::chatOnly);
  EXPECT_EQ(rollFor({.entryId = "gone"}), InitiativeResult::chatOnly);
  EXPECT_TRUE(realtime.commands().empty());
}

TEST_F(EncounterCommandsTest, ARollJoinsOrSetsQuietlyAndWordsEachRefusal) {
  open();
  // The acknowledgement brings no event, so this token never enters the order here and can be
  // rolled for again below.
  EXPECT_EQ(rollFor({.tokenId = "t-newcomer"}), InitiativeResult::joined);
  EXPECT_EQ(lastCommand()["payload"].dump(), R"({"entries":[{"tokenId":"t-newcomer","modifier":2,"initiative":17}]})");
  // An entry id leads to INITIATIVE_SET, which carries only the total; the modifier of 2 is sent
  // just when joining.
  EXPECT_EQ(rollFor({.entryId = "e3"}), InitiativeResult::set);
  EXPECT_EQ(lastCommand()["payload"].dump(), R"({"values":[{"entryId":"e3","initiative":17}]})");
  EXPECT_TRUE(told.empty());

  std::vector<std::string> notices;
  QObject::connect(session.get(), &CampaignSession::notices,
                   [&](const protocol::Problem& problem) { notices.push_back(problem.code()); });
  // A conflict while joining has a sentence of its own, without the service's message.
  refusal = std::pair<std::string, std::string>("CONFLICT", "That token is already in the order.");
  EXPECT_EQ(rollFor({.tokenId = "t-newcomer"}), InitiativeResult::refused);
  refusal = std::pair<std::string, std::string>("FORBIDDEN", "You may only set your own initiative.");
  EXPECT_EQ(rollFor({.entryId = "e3"}), InitiativeResult::refused);
  // An empty subject still counts as a subject: the wording is "the token" and the service's
  // message is added, unlike the player's sentences above.
  EXPECT_EQ(rollFor({.subject = "", .tokenId = "t-blank"}), InitiativeResult::refused);
  EXPECT_EQ(rollFor({.entryId = "e3", .subject = "Ogre"}), InitiativeResult::refused);
  EXPECT_EQ(told, (std::vector<QString>{"You're already in the initiative order.",
                                        "Couldn't set your initiative. Ask the GM to set it.",
                                        "Couldn't add the token to the initiative order: You may only set your own initiative.",
                                        "Couldn't set Ogre's initiative: You may only set your own initiative."}));
  EXPECT_TRUE(notices.empty()) << "sent quietly: no session notice";
}

TEST_F(EncounterCommandsTest, ARollWithNoAnswerStillCountsButTheUserIsToldItMayBeMissing) {
  open();
  silent = true;
  auto roll = [](std::optional<std::int64_t> made) -> QCoro::Task<std::optional<std::int64_t>> { co_return made; };
  // Shared by the test and the detached task, so the place for the result lasts as long as either
  // of them needs it.
  auto result = std::make_shared<std::optional<InitiativeResult>>();
  // Detached and not awaited, because the test itself has to move the clock on while the roll
  // waits for its answer.
  platform::detach(
      [](QCoro::Task<InitiativeResult> task, std::shared_ptr<std::optional<InitiativeResult>> into) -> QCoro::Task<> {
        into->emplace(co_await std::move(task));
      }(rollInitiativeFor(commands(), 1, [this](const QString& text) { told.push_back(text); }, roll(11),
                          {.entryId = "e3"}),
        result),
      "Rolling", {});
  // The clock moves only after the command has reached the service, so the time runs out on a
  // command that was really sent.
  ASSERT_TRUE(waitUntil([&] { return !realtime.commands().empty(); }));
  clock->advance(RealtimeClient::commandTimeout);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  // Without an answer the roll counts as set, not refused, since the service may well have stored
  // it; the sentence below tells the user of the doubt.
  EXPECT_EQ(**result, InitiativeResult::set);
  EXPECT_EQ(told, (std::vector<QString>{"No answer from the server; that change may not have been saved"}));
}

}  // namespace
}  // namespace app
