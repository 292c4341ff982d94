/*
 * Runs the book through snapshots, local marks and reveal events, with small helpers building the
 * JSON. The tests use `isSameAs` where the very same book must come back, because `EXPECT_EQ`
 * would also accept an equal book built anew.
 */
#include "table_state/revealed_book.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace table_state {
namespace {

using base::Json;

// Holds enough fields for the reader to accept it. The section title is a parameter so that two
// copies with one id can be told apart.
Json block(const std::string& id, const std::string& section = "Gate") {
  return Json{{"id", id},
              {"type", "TEXT"},
              {"body", Json::object()},
              {"chapterTitle", "One"},
              {"sectionTitle", section},
              {"path", Json::array({0})}};
}

Json pin(const std::string& id) {
  return Json{{"id", id}, {"sceneId", "s1"}, {"x", 1}, {"y", 2}, {"areaKey", "A1"}, {"title", "Hall"}};
}

// With `std::nullopt` the envelope has no payload at all, the case that `apply` answers with none.
protocol::Envelope bookEvent(const std::string& type, std::optional<Json> payload) {
  return protocol::Envelope({.kind = protocol::MessageKind::event, .type = type, .payload = std::move(payload)});
}

TEST(RevealedBook, SnapshotKeepsIdsAndCopies) {
  const RevealedBook book =
      RevealedBook::fromSnapshot(Json{{"revealed", Json::array({"b1", "p1"})},
                                      {"blocks", Json::array({block("b1"), block("b1", "Other")})},
                                      {"pins", Json::array({pin("p1")})}});
  EXPECT_TRUE(book.isRevealed("b1"));
  EXPECT_TRUE(book.isRevealed("p1"));
  EXPECT_EQ(book.blocks().at("b1").sectionTitle(), "Other");  // a later copy replaces an earlier one
  EXPECT_EQ(book.pins().at("p1").title(), "Hall");
  // Null, a string and an array are not objects, so each gives the empty book before the reader is
  // called.
  for (const Json& value : {Json(), Json("x"), Json::array()})
    EXPECT_EQ(RevealedBook::fromSnapshot(value), RevealedBook());
  // An object does reach the reader, which throws because this block has nothing but its id.
  EXPECT_THROW(RevealedBook::fromSnapshot(Json{{"blocks", Json::array({Json{{"id", "b1"}}})}}), base::TypeError);

  // A copy counts as revealed even when the id list leaves it out.
  const RevealedBook unlisted = RevealedBook::fromSnapshot(
      Json{{"revealed", Json::array({"a"})}, {"blocks", Json::array({block("b")})}, {"pins", Json::array({pin("p")})}});
  EXPECT_EQ(unlisted.revealed(), (std::set<std::string, std::less<>>{"a", "b", "p"}));
}

TEST(RevealedBook, MarkAddsOnlyTheIdAndWithoutTakesTheCopiesToo) {
  // There is no "revealed" list here; "b1" counts as revealed through its copy alone.
  const RevealedBook book = RevealedBook::fromSnapshot(Json{{"blocks", Json::array({block("b1")})}});
  const RevealedBook marked = book.mark("b2", true);
  EXPECT_TRUE(marked.isRevealed("b2"));
  EXPECT_FALSE(marked.blocks().contains("b2"));
  // The second mark finds "b2" already in the set and returns before any copy of the data is made.
  EXPECT_TRUE(marked.mark("b2", true).isSameAs(marked));
  EXPECT_TRUE(book.without("unknown").isSameAs(book));
  // Hiding "b1" takes its id and its block copy, while "b2", which has an id only, stays.
  const RevealedBook hidden = marked.mark("b1", false);
  EXPECT_FALSE(hidden.isRevealed("b1"));
  EXPECT_TRUE(hidden.blocks().empty());
  EXPECT_TRUE(hidden.isRevealed("b2"));
}

TEST(RevealedBook, BlocksInBookOrder) {
  const auto at = [](const std::string& id, Json path) {
    Json copy = block(id);
    copy["path"] = std::move(path);
    return copy;
  };
  const RevealedBook book = RevealedBook::fromSnapshot(Json{
      {"blocks", Json::array({at("c", Json::array({1, 3})), at("b", Json::array({1, 2, 0})), at("a", Json::array({1, 2}))})}});
  std::vector<std::string> order;
  for (const protocol::RevealedBlockDto& copy : book.inBookOrder()) order.push_back(copy.id());
  // The expected order follows the paths: {1, 2} comes before the longer {1, 2, 0}, and {1, 3}
  // comes after both.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RevealedBook, RevealAndHideEvents) {
  const RevealedBook empty;
  // Each step applies to the result of the one before, and `empty` itself stays unchanged, so the
  // checks at the end can use it again.
  const std::optional<RevealedBook> revealed =
      empty.apply(bookEvent("BOOK_REVEALED", Json{{"target", "BLOCK"}, {"id", "b1"}, {"block", block("b1")}}));
  ASSERT_TRUE(revealed);
  EXPECT_TRUE(revealed->isRevealed("b1"));
  EXPECT_EQ(revealed->blocks().size(), 1u);
  const auto pinned =
      revealed->apply(bookEvent("BOOK_REVEALED", Json{{"target", "PIN"}, {"id", "p1"}, {"pin", pin("p1")}}));
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->pins().size(), 1u);
  const auto hidden = pinned->apply(bookEvent("BOOK_HIDDEN", Json{{"target", "BLOCK"}, {"id", "b1"}}));
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->isRevealed("b1"));
  EXPECT_TRUE(hidden->blocks().empty());
  // Hiding the block leaves the pin revealed, as `without` touches one id only.
  EXPECT_TRUE(hidden->isRevealed("p1"));

  // None means the event is not for the book: first for want of a payload, then because of its
  // type.
  EXPECT_FALSE(empty.apply(bookEvent("BOOK_REVEALED", std::nullopt)));
  EXPECT_FALSE(empty.apply(bookEvent("HANDOUT_SHOWN", Json{{"target", "BLOCK"}, {"id", "b1"}})));
  // These two are book events that change nothing: one has no "target", the other names an id the
  // book doesn't hold. Both give back the same book, not none.
  EXPECT_TRUE(revealed->apply(bookEvent("BOOK_HIDDEN", Json{{"id", "b1"}}))->isSameAs(*revealed));
  EXPECT_TRUE(revealed->apply(bookEvent("BOOK_HIDDEN", Json{{"target", "PIN"}, {"id", "p9"}}))->isSameAs(*revealed));
  // An unknown "target" is an error, unlike a missing one.
  EXPECT_THROW(empty.apply(bookEvent("BOOK_REVEALED", Json{{"target", "PAGE"}, {"id", "b1"}})), base::FormatError);
}

}  // namespace
}  // namespace table_state
