/*
 * Checks how chat lines are parsed and how the "to" choice becomes recipients. Both share one
 * member list with two GMs and with names where one begins another, so whispers to the role and
 * the longest match are exercised. Most parse cases compare the printed form of the result, which
 * shows its kind and contents in one string; the others compare values or look at the error
 * itself.
 */
#include "vtt_app/chat/chat_input.h"

#include <gtest/gtest.h>

#include "vtt_app/chat/chat_recipients.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

CampaignMember inputMember(const char* id, const char* name, CampaignRole role = CampaignRole::player) {
  return CampaignMember({.userId = QString::fromUtf8(id), .displayName = QString::fromUtf8(name), .role = role});
}

// A GM g1, a second GM g2, and the players Anna, Anna Maria and Ömer.
const std::vector<CampaignMember>& inputMembers() {
  // Built once and returned by reference, so the tests must leave it unchanged.
  static const std::vector<CampaignMember> members{
      inputMember("g1", "Gwen", CampaignRole::gm), inputMember("g2", "Hal", CampaignRole::gm),
      inputMember("u2", "Anna"), inputMember("u3", "Anna Maria"), inputMember("u4", "Ömer")};
  return members;
}

// The text is typed by the user with id me; expected is what toString() gives.
struct ParseCase {
  const char* text;
  const char* me;
  QString expected;
};

TEST(ChatInputParse, TurnsEachKindOfLineIntoWhatItAsks) {
  // Besides plain use, the rows cover upper case commands, a tab or newline as the separator, a
  // bare slash, a name that is only the start of a longer word, and whispers where the sender is
  // left out.
  const std::vector<ParseCase> cases{
      {"   ", "u2", "ChatInputError(Type a message)"},
      {"  hello  ", "u2", "SendMessage(hello, [g1])"},
      {"/R 2d6", "u2", "SendRoll(2d6, RollVisibility.public)"},
      {"/gmr 1d20+3", "u2", "SendRoll(1d20+3, RollVisibility.gm)"},
      {"/roll", "u2", "ChatInputError(Roll what? /r 1d20+5)"},
      {"/roll\t 4d6kh3 ", "u2", "SendRoll(4d6kh3, RollVisibility.public)"},
      {"/x hi", "u2", "ChatInputError(Unknown command /x: try /r, /gmr or /w)"},
      {"/", "u2", "ChatInputError(Unknown command /: try /r, /gmr or /w)"},
      {"/W hi", "u2", "ChatInputError(Whisper to whom? /w Name message)"},
      {"/w anna maria see you", "g1", "SendMessage(see you, [u3])"},
      {"/w anna", "g1", "ChatInputError(Whisper what?)"},
      {"/w annabel hi", "g1", "ChatInputError(Whisper to whom? /w Name message)"},
      {"/whisper ANNA\nbring rope", "g1", "SendMessage(bring rope, [u2])"},
      {"/w anna hi", "u2", "ChatInputError(Whisper to whom? /w Name message)"},  // never oneself
      {"/w gm help", "u2", "SendMessage(help, [g1, g2])"},
      {"/w GM help", "g1", "SendMessage(help, [g2])"},
      {"/w ömer bist du da", "g1", "SendMessage(bist du da, [u4])"},
  };
  for (const ParseCase& c : cases) {
    // The recipients are fixed to g1, which is why the plain "hello" goes to [g1] while whispers
    // name their own targets.
    const ChatInput input = ChatInput::parse(QString::fromUtf8(c.text), QString::fromUtf8(c.me), inputMembers(), {QStringLiteral("g1")});
    EXPECT_EQ(input.toString(), c.expected) << c.text;
  }
}

TEST(ChatInputParse, GivesTheDiceParsersOwnMessageAlone) {
  const ChatInput input = ChatInput::parse(QStringLiteral("/r 1d"), QStringLiteral("u2"), inputMembers(), {});
  // Must be an assertion that stops the test, because the next lines dereference the error.
  ASSERT_NE(input.error(), nullptr);
  EXPECT_FALSE(input.error()->message.isEmpty());
  // The user should see the message without a position or an exception name around it.
  EXPECT_FALSE(input.error()->message.contains(QStringLiteral(" at ")));
  EXPECT_FALSE(input.error()->message.startsWith(QStringLiteral("DiceNotationException")));
}

TEST(ChatInputParse, WhispersToGmsOnlyWhenAnotherGmIsThere) {
  const std::vector<CampaignMember> oneGm{inputMember("g1", "Gwen", CampaignRole::gm), inputMember("u2", "Anna")};
  // The sender is the sole GM here, so leaving them out empties the target list and the whisper is
  // refused.
  EXPECT_EQ(ChatInput::parse(QStringLiteral("/w gm help"), QStringLiteral("g1"), oneGm, {}),
            ChatInput(ChatInputError{QStringLiteral("There is no other GM")}));
  EXPECT_EQ(ChatInput::parse(QStringLiteral("/w gm help"), QStringLiteral("u2"), inputMembers(), {}),
            ChatInput(SendMessage{QStringLiteral("help"), {QStringLiteral("g1"), QStringLiteral("g2")}}));
}

// A name whose lower case is longer than itself ("İ" lowers to two code units) still cuts the body right
// after the name.
TEST(ChatInputParse, CutsTheBodyAfterTheNameWhateverItsLetters) {
  // The name is five code units as written but longer in lower case; a cut measured on the lowered
  // form would eat into the message.
  const std::vector<CampaignMember> members{inputMember("u9", "İlkay"), inputMember("u1", "Bo")};
  EXPECT_EQ(ChatInput::parse(QStringLiteral("/w İLKAY merhaba"), QStringLiteral("u1"), members, {}),
            ChatInput(SendMessage{QStringLiteral("merhaba"), {QStringLiteral("u9")}}));
}

// An empty result stands for everyone, so these cases pin down when a choice falls back to that.
TEST(ChatRecipients, FollowsTheChoiceWhileItStillNamesSomeone) {
  const std::vector<CampaignMember>& members = inputMembers();
  const QString me = QStringLiteral("g1");
  EXPECT_EQ(chatRecipients(QString(), members, me), std::vector<QString>{});
  EXPECT_EQ(chatRecipients(QStringLiteral("u3"), members, me), std::vector<QString>{QStringLiteral("u3")});
  // The user is g1, so of the two GMs only g2 remains.
  EXPECT_EQ(chatRecipients(chatToGms, members, me), std::vector<QString>{QStringLiteral("g2")});
  EXPECT_EQ(chatRecipients(QStringLiteral("gone"), members, me), std::vector<QString>{}) << "a member who left";
  EXPECT_EQ(chatRecipients(me, members, me), std::vector<QString>{}) << "the user's own id";
  const std::vector<CampaignMember> oneGm{inputMember("g1", "Gwen", CampaignRole::gm), inputMember("u2", "Anna")};
  EXPECT_EQ(chatRecipients(chatToGms, oneGm, me), std::vector<QString>{}) << "no other GM: everyone";
  // With no members loaded, a choice can't be told from one that has left, so it is kept.
  EXPECT_EQ(validTo(QStringLiteral("gone"), {}, {}), QStringLiteral("gone")) << "members not loaded yet";
  try {
    chatRecipients(chatToGms, {}, me);
    // Reached only if nothing was thrown. An empty member list has to raise an error, because an
    // empty result would send to everyone a message meant for the GMs.
    ADD_FAILURE() << "no failure";
  } catch (const protocol::Problem& problem) {
    EXPECT_EQ(problem.code(), "NOT_READY");
    EXPECT_EQ(problem.detail(), "Who the GMs are isn't known yet: try again in a moment");
  }
}

}  // namespace
}  // namespace app
