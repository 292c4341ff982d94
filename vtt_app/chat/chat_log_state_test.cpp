/*
 * Checks how feed lists merge and how the chat repository forms page requests and reads the
 * answers. The feed tests build lists from small message entries, then compare the resulting id
 * order, the ids each list claims to contain and whether storage is shared. The repository tests
 * call its static functions directly.
 */
#include "vtt_app/chat/chat_log_state.h"

#include <gtest/gtest.h>

#include "vtt_app/chat/chat_repository.h"

namespace app {
namespace {

using protocol::ChatFeedEntry;

// A message entry at second `second` (plus `micros`) of 2024-05-01T10:00.
ChatFeedEntry feedMessage(const std::string& id, int second, int micros = 0) {
  const base::Timestamp at = base::Timestamp::parse("2024-05-01T10:00:00Z").plusMicros(second * 1'000'000LL + micros);
  return ChatFeedEntry(protocol::ChatMessage(id, "c1", "u1", "Ada", "hi " + id, {}, at));
}

std::vector<std::string> feedIds(const ChatFeedList& list) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < list.size(); ++i) ids.push_back(list[i].id());
  return ids;
}

TEST(ChatFeedListTest, MergeKeepsEachIdOnceAndLeavesEntriesOfUnreadPagesOut) {
  // m5 at 50 s down to m3 at 30 s; the oldest loaded is m3.
  const ChatFeedList loaded({feedMessage("m5", 50), feedMessage("m4", 40), feedMessage("m3", 30)});
  // Order is by time, then by id: at 30 s m3z counts as newer than m3 and joins, while m2 counts
  // as older and is left out because the start is not reached.
  const struct {
    const char* what;
    std::vector<ChatFeedEntry> incoming;
    bool reachedStart;
    std::vector<std::string> ids;  // empty: the same list comes back
  } cases[] = {
      {"an id already there", {feedMessage("m4", 45)}, false, {}},
      {"older than the oldest, start not reached", {feedMessage("m1", 10)}, false, {}},
      {"older than the oldest, start reached", {feedMessage("m1", 10)}, true, {"m5", "m4", "m3", "m1"}},
      {"the oldest's time with a greater id", {feedMessage("m3z", 30)}, false, {"m5", "m4", "m3z", "m3"}},
      {"the oldest's time with a smaller id", {feedMessage("m2", 30)}, false, {}},
      {"newer, in its place by time", {feedMessage("m9", 45), feedMessage("m8", 60)}, false, {"m8", "m5", "m9", "m4", "m3"}},
      {"a repeat inside the incoming", {feedMessage("m6", 55), feedMessage("m6", 56)}, false, {"m6", "m5", "m4", "m3"}},
      {"a microsecond later than m4", {feedMessage("m0", 40, 1)}, false, {"m5", "m0", "m4", "m3"}},
  };
  for (const auto& each : cases) {
    // The third case is the first to keep an entry and raises the shared index's head to 1. The
    // loaded list stays at generation 0, so later cases that keep something build an index of
    // their own.
    const ChatFeedList merged = ChatFeedList::merge(loaded, each.incoming, each.reachedStart);
    if (each.ids.empty()) {
      EXPECT_TRUE(merged.isSameAs(loaded)) << each.what;
    } else {
      EXPECT_EQ(feedIds(merged), each.ids) << each.what;
      EXPECT_EQ(feedIds(loaded), (std::vector<std::string>{"m5", "m4", "m3"})) << each.what;
    }
  }
  // Into an empty feed everything goes, sorted.
  EXPECT_EQ(feedIds(ChatFeedList::merge(ChatFeedList(), {feedMessage("a", 1), feedMessage("b", 2)}, false)),
            (std::vector<std::string>{"b", "a"}));
}

TEST(ChatFeedListTest, TheIdIndexOfEveryListStaysItsOwnAsMergesBranch) {
  const ChatFeedList first({feedMessage("m1", 10)});
  // The second list takes generation 1 in the index it shares with the first, whose generation is
  // 0. The index then holds m2, and only the generation comparison hides it from the first list.
  // The branch below finds the head at 1 and gets a separate index.
  const ChatFeedList second = ChatFeedList::merge(first, {feedMessage("m2", 20)}, true);
  // A merge from a list that is no longer the newest of its line.
  const ChatFeedList branch = ChatFeedList::merge(first, {feedMessage("m3", 30)}, true);
  EXPECT_FALSE(first.contains("m2"));
  EXPECT_FALSE(first.contains("m3"));
  EXPECT_TRUE(second.contains("m2"));
  EXPECT_FALSE(second.contains("m3"));
  EXPECT_TRUE(branch.contains("m3"));
  EXPECT_FALSE(branch.contains("m2"));
  // The second list is still the head of its line, so this merge extends the index in place as
  // generation 2.
  EXPECT_EQ(feedIds(ChatFeedList::merge(second, {feedMessage("m3", 30)}, true)),
            (std::vector<std::string>{"m3", "m2", "m1"}));
  // A page as received keeps its order and the first of a repeated id.
  EXPECT_EQ(feedIds(ChatFeedList({feedMessage("x", 1), feedMessage("y", 2), feedMessage("x", 3)})),
            (std::vector<std::string>{"x", "y"}));
}

TEST(ChatRepositoryTest, APageAsksForFiftyAndAnOlderOneCarriesTheCursorOfTheOldestEntry) {
  EXPECT_EQ(ChatRepository::pagePath(QStringLiteral("c1"), std::nullopt), QStringLiteral("api/campaigns/c1/chat?limit=50"));
  // The cursor is the entry's time and id together, with each colon escaped as %3A. Microseconds
  // appear as .000123 when there are some; the next case shows .000 when there are none.
  EXPECT_EQ(ChatRepository::pagePath(QStringLiteral("c1"), feedMessage("m7", 0, 123)),
            QStringLiteral("api/campaigns/c1/chat?limit=50&before=2024-05-01T10%3A00%3A00.000123Z&beforeId=m7"));
  EXPECT_EQ(ChatRepository::pagePath(QStringLiteral("c1"), feedMessage("m7", 0)),
            QStringLiteral("api/campaigns/c1/chat?limit=50&before=2024-05-01T10%3A00%3A00.000Z&beforeId=m7"));
  EXPECT_EQ(ChatRepository::pagePath(QStringLiteral("a/b?"), feedMessage("m&x=1", 0)),
            QStringLiteral("api/campaigns/a%2Fb%3F/chat?limit=50&before=2024-05-01T10%3A00%3A00.000Z&beforeId=m%26x%3D1"));
  // Escaping would leave two dots unchanged, and as a path segment they mean one level up, so this
  // id has to be refused with an exception.
  EXPECT_THROW(ChatRepository::pagePath(QStringLiteral(".."), std::nullopt), base::ArgumentError);
}

TEST(ChatRepositoryTest, APageThatIsNotAListOfEntriesFailsWhole) {
  const base::Json message = feedMessage("m1", 0).toJson();
  EXPECT_EQ(ChatRepository::readPage(base::Json::array({message})).size(), 1u);
  // One unusable element fails the page even beside a valid message, so a caller does not get part
  // of a page.
  const base::Json bad[] = {base::Json(nullptr), base::Json::object(), base::Json::array({message, 3}),
                            base::Json::array({message, {{"other", 1}}}),
                            base::Json::array({{{"message", {{"id", "m2"}}}}})};
  for (const base::Json& answer : bad) {
    EXPECT_ANY_THROW(ChatRepository::readPage(answer)) << answer.dump();
  }
}

}  // namespace
}  // namespace app
