/*
 * Checks how a feed is cut into blocks by comparing short strings instead of walking the blocks.
 * Small makers build talk, card and roll entries whose times are offsets in seconds from one fixed
 * instant. `grouped` takes them in reading order, turns them round for the feed, runs the grouping
 * and turns the result back, so an expectation reads from the oldest block to the newest. The
 * cases cover talk runs, what ends a run, and damage rolls under their attacks.
 */
#include "vtt_app/chat/chat_log_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace {

base::Timestamp blockTime(int seconds) {
  return base::Timestamp::parse("2024-05-01T10:00:00Z").plusMicros(seconds * 1'000'000LL);
}

protocol::ChatFeedEntry talk(const char* id, const char* author, int seconds, std::vector<std::string> to = {}) {
  return protocol::ChatFeedEntry(protocol::ChatMessage(id, "c1", author, author, "hi", std::move(to), blockTime(seconds)));
}

// The author stays `u1`, so a card that counts as plain talk can still join a run by that author.
protocol::ChatFeedEntry carded(const char* id, int seconds, base::Json card) {
  return protocol::ChatFeedEntry(protocol::ChatMessage(id, "c1", "u1", "Ada", "", {}, blockTime(seconds), std::nullopt, std::move(card)));
}

// The die shows 7 and the name stays "Ada" whoever the author is, so a case can change the author
// id alone.
protocol::ChatFeedEntry rollOf(const char* id, int seconds, std::optional<protocol::RollLabel> label, const char* author = "u1") {
  const protocol::DiceTerm d20(false, 7, 1, 20, std::nullopt, {protocol::Die(7, false)}, false, false);
  return protocol::ChatFeedEntry(protocol::DiceRoll(id, "c1", author, "Ada", "1d20", protocol::RollResult({d20}, 7),
                                                    protocol::RollVisibility::public_, std::move(label), std::nullopt,
                                                    blockTime(seconds)));
}

protocol::RollLabel labelOf(protocol::RollKind kind, const char* title, std::optional<std::string> attackId = std::nullopt) {
  return protocol::RollLabel(kind, title, std::nullopt, std::nullopt, {}, std::move(attackId));
}

// The feed from entries given oldest first, grouped; each block as its key with a "+" per further message
// and "^" when attached, oldest block first.
std::vector<std::string> grouped(std::vector<protocol::ChatFeedEntry> oldestFirst) {
  std::ranges::reverse(oldestFirst);
  // The blocks point into `feed`, so it has to live until their keys have been read; what is
  // returned is plain strings.
  const ChatFeedList feed(std::move(oldestFirst));
  std::vector<ChatLogBlock> blocks = ChatLogBlock::group(feed);
  std::ranges::reverse(blocks);
  std::vector<std::string> shown;
  for (const ChatLogBlock& block : blocks) {
    std::string text = block.key().toStdString();
    // A run of three gives "++". A run holds at least one message, which keeps the unsigned
    // `size() - 1` from wrapping round.
    if (const TalkBlock* t = block.talk()) text += std::string(t->messages.size() - 1, '+');
    if (const RollBlock* r = block.roll(); r && r->attached) text += "^";
    shown.push_back(text);
  }
  return shown;
}

using Blocks = std::vector<std::string>;

TEST(ChatLogBlockGroup, RunsHoldOneAuthorToOneSetWithinFiveMinutes) {
  // The gaps are 120, 120 and 360 seconds: the last is past 300, so `m4` starts a new run.
  EXPECT_EQ(grouped({talk("m1", "u1", 0), talk("m2", "u1", 120), talk("m3", "u1", 240), talk("m4", "u1", 600)}),
            (Blocks{"talk-m1++", "talk-m4"}));
  // The limit counts from the previous message, not from the start of the run: `m3` comes 598 s
  // after `m1` but 299 s after `m2`, and joins.
  EXPECT_EQ(grouped({talk("m1", "u1", 0), talk("m2", "u1", 299), talk("m3", "u1", 598)}), (Blocks{"talk-m1++"}));
  // A gap of exactly 300 s already ends the run.
  EXPECT_EQ(grouped({talk("m1", "u1", 0), talk("m2", "u1", 300)}), (Blocks{"talk-m1", "talk-m2"}));
  EXPECT_EQ(grouped({talk("m1", "u1", 0), talk("m2", "u2", 10)}), (Blocks{"talk-m1", "talk-m2"}));
  EXPECT_EQ(grouped({talk("m1", "u1", 0, {"u2", "u3"}), talk("m2", "u1", 10, {"u3", "u2"}), talk("m3", "u1", 20, {"u2"})}),
            (Blocks{"talk-m1+", "talk-m3"}));
  EXPECT_EQ(grouped({talk("m1", "u1", 0), talk("m2", "u1", 5, {"u2"})}), (Blocks{"talk-m1", "talk-m2"}));
}

TEST(ChatLogBlockGroup, NoticesSharedMessagesAndRollsEndARun) {
  const protocol::ChatFeedEntry notice(protocol::ChatMessage("n1", "c1", "u1", "Ada", "Ada joined", {}, blockTime(2),
                                                             std::nullopt, std::nullopt, true));
  const protocol::ChatFeedEntry shared(protocol::ChatMessage("s1", "c1", "u1", "Ada", "", {}, blockTime(4), std::string("spell-1")));
  // `m2` comes two seconds after `m1` by the same author, yet the roll between them keeps the two
  // apart.
  EXPECT_EQ(grouped({talk("m1", "u1", 0), rollOf("r1", 1, std::nullopt), talk("m2", "u1", 2)}),
            (Blocks{"talk-m1", "roll-r1", "talk-m2"}));
  EXPECT_EQ(grouped({talk("m1", "u1", 0), notice, talk("m2", "u1", 3), shared, talk("m3", "u1", 5)}),
            (Blocks{"talk-m1", "notice-n1", "talk-m2", "shared-s1", "talk-m3"}));
  const base::Json text = protocol::TextCard("Ember Ward", "", "Warm").toJson();
  const base::Json odd = base::Json{{"kind", "POSTER"}, {"title", "x"}};
  const base::Json broken = base::Json{{"kind", "TEXT"}, {"title", 3}};
  // `t1` reads as a text card and stands alone. `p1` and `b1` count as talk and, one second apart
  // by one author, form a run of two.
  EXPECT_EQ(grouped({talk("m1", "u1", 0), carded("t1", 1, text), carded("p1", 2, odd), carded("b1", 3, broken)}),
            (Blocks{"talk-m1", "shared-t1", "talk-p1+"}))
      << "a card of another kind, or one that does not read, is plain talk";
}

TEST(ChatLogBlockGroup, DamageAttachesUnderItsAttack) {
  using protocol::RollKind;
  // `d2` follows a damage roll, not the attack itself, and attaches because `d1` is attached.
  EXPECT_EQ(grouped({rollOf("a1", 0, labelOf(RollKind::attack, "Longsword")), rollOf("d1", 1, labelOf(RollKind::damage, "Longsword")),
                     rollOf("d2", 2, labelOf(RollKind::damage, "Longsword"))}),
            (Blocks{"roll-a1", "roll-d1^", "roll-d2^"}));
  EXPECT_EQ(grouped({rollOf("a1", 0, labelOf(RollKind::attack, "Longsword")),
                     rollOf("d1", 1, labelOf(RollKind::damage, "Smite", "a1")), rollOf("d2", 2, labelOf(RollKind::damage, "Fire", "a1"))}),
            (Blocks{"roll-a1", "roll-d1^", "roll-d2^"}))
      << "by the attack's id whatever the titles";
  // An attack id that names another roll decides the matter: the same author and title do not
  // attach it after all.
  EXPECT_EQ(grouped({rollOf("a1", 0, labelOf(RollKind::attack, "Longsword")), rollOf("d1", 1, labelOf(RollKind::damage, "Longsword", "zz"))}),
            (Blocks{"roll-a1", "roll-d1"}));
  EXPECT_EQ(grouped({rollOf("c1", 0, labelOf(RollKind::check, "Longsword")), rollOf("d1", 1, labelOf(RollKind::damage, "Longsword"))}),
            (Blocks{"roll-c1", "roll-d1"}))
      << "a damage roll after a check stands alone";
  EXPECT_EQ(grouped({rollOf("d0", 0, labelOf(RollKind::damage, "Longsword")), rollOf("d1", 1, labelOf(RollKind::damage, "Longsword"))}),
            (Blocks{"roll-d0", "roll-d1"}))
      << "nor under a damage roll that is not itself attached";
  EXPECT_EQ(grouped({rollOf("a1", 0, labelOf(RollKind::attack, "Longsword")), rollOf("d1", 1, labelOf(RollKind::damage, "Longsword"), "u2")}),
            (Blocks{"roll-a1", "roll-d1"}))
      << "another author's damage";
}

}  // namespace
}  // namespace app
