// Revealing and hiding the book's blocks and pins against the local service over loopback: the GM's
// toasts, the chat card handed on, the mark shown at once, what the players' tables receive; a player's
// refusal, a lost command and an asking view that has gone. Also how the toasts name a block, and which
// blocks cannot be revealed.
#include "vtt_app/book/book_revealer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

Json bookNode(const char* id, Json parent, const char* title, Json areaKey, int sortOrder) {
  // Read before the parent is moved into the object below. A null parent is what makes the node a
  // chapter.
  const char* kind = parent.is_null() ? "CHAPTER" : "SECTION";
  return Json{{"id", id},       {"parentId", std::move(parent)}, {"kind", kind},          {"anchor", id},
              {"title", title}, {"areaKey", std::move(areaKey)}, {"sortOrder", sortOrder}};
}

Json bookBlock(const char* id, const char* node, const char* type, Json body, int sortOrder) {
  return Json{{"id", id}, {"nodeId", node}, {"type", type}, {"body", std::move(body)}, {"sortOrder", sortOrder}};
}

// Chapter "One" with the area B3 "Gate" (a read-aloud and a stat block, pinned on a scene) and an untitled
// section holding an image.
Json sampleBook() {
  return Json{{"exists", true},
              {"nodes", Json::array({bookNode("c1", nullptr, "One", nullptr, 0), bookNode("s1", "c1", "Gate", "B3", 0),
                                     bookNode("s2", "c1", "", nullptr, 1)})},
              {"blocks", Json::array({bookBlock("b1", "s1", "READ_ALOUD", Json{{"markdown", "You see a gate."}}, 0),
                                      bookBlock("b2", "s1", "STAT_BLOCK", Json{{"monsterKey", "goblin"}}, 1),
                                      bookBlock("b3", "s2", "IMAGE", Json{{"assetId", "a1"}}, 0)})},
              {"pins", Json::array({Json{{"id", "p1"}, {"nodeId", "s1"}, {"sceneId", "scene-1"}, {"areaKey", "B3"},
                                         {"x", 10}, {"y", 20}}})}};
}

// The reference points into the book, so the book must outlive it. An unknown id throws, which
// ends the test at the wrong id instead of comparing against some other block.
const BookBlock& blockOf(const Book& book, const char* id) {
  for (const BookBlock& block : book.blocks()) {
    if (block.id() == QLatin1String(id)) return block;
  }
  throw std::out_of_range(id);
}

TEST(BookRevealer, DescribesABlockByItsAreaOrItsSection) {
  const Book book = Book::fromJson(sampleBook());
  EXPECT_EQ(BookRevealer::describeBlock(book, blockOf(book, "b1")), QStringLiteral("B3, read-aloud"));
  // b3 sits in s2, which has neither an area key nor a title, so the placeholder stands in for the
  // section.
  EXPECT_EQ(BookRevealer::describeBlock(book, blockOf(book, "b3")), QStringLiteral("Untitled section, image"));
  // The node "gone" is not in the book, so this takes the path without a node and ends at the same
  // placeholder as an empty title.
  const BookBlock lost(QStringLiteral("b9"), QStringLiteral("gone"), BlockType::sidebar, Json::object(), 0);
  EXPECT_EQ(BookRevealer::describeBlock(book, lost), QStringLiteral("Untitled section, sidebar"));
  // A block directly below a chapter: c1 has no area key, so its title "One" is used.
  const BookBlock inChapter(QStringLiteral("b8"), QStringLiteral("c1"), BlockType::text, Json::object(), 0);
  EXPECT_EQ(BookRevealer::describeBlock(book, inChapter), QStringLiteral("One, text"));
}

TEST(BookRevealer, NamesAPinByItsAreaAndNeverLeavesTheNameBlank) {
  const Book book = Book::fromJson(sampleBook());
  // Builds a pin that varies only in its node and key; the scene and the point play no part in the
  // name.
  const auto pinOn = [](const char* node, const char* key) {
    return AreaPin(QStringLiteral("p"), QLatin1String(node), QStringLiteral("scene-1"), QLatin1String(key), 0, 0);
  };
  EXPECT_EQ(BookRevealer::describePin(book, pinOn("s1", "B3")), QStringLiteral("B3's pin"));
  // s2 is in the book, so its own area name answers here. The two checks below use a node that is
  // not there, and so fall back to the pin's key and then to the placeholder.
  EXPECT_EQ(BookRevealer::describePin(book, pinOn("s2", "")), QStringLiteral("Untitled section's pin"));
  EXPECT_EQ(BookRevealer::describePin(book, pinOn("gone", "C4")), QStringLiteral("C4's pin"));
  EXPECT_EQ(BookRevealer::describePin(book, pinOn("gone", "")), QStringLiteral("Untitled section's pin"));
}

TEST(BookRevealer, OnlyBlocksThePlayersCanReadMayBeRevealed) {
  const QString gmOnly = QStringLiteral("Only you see stat blocks, scene links and tables");
  // One row per case. The bodies matter only for images, where a null asset id means no picture
  // yet; read-aloud and sidebar blocks pass even with an empty body.
  const struct {
    BlockType type;
    Json body;
    std::optional<QString> why;
  } cases[] = {
      {BlockType::statBlock, Json::object(), gmOnly},
      {BlockType::sceneLink, Json{{"sceneId", "s"}}, gmOnly},
      {BlockType::table, Json{{"tableId", "t"}}, gmOnly},
      {BlockType::image, Json{{"assetId", nullptr}}, QStringLiteral("Add the picture first, then reveal it")},
      {BlockType::image, Json{{"assetId", "a1"}}, std::nullopt},
      {BlockType::readAloud, Json::object(), std::nullopt},
      {BlockType::sidebar, Json::object(), std::nullopt},
  };
  for (const auto& each : cases) {
    const BookBlock block(QStringLiteral("b"), QStringLiteral("n"), each.type, each.body, 0);
    // The type's wire text is printed with a failure, since the rows share this one check.
    EXPECT_EQ(whyNotRevealable(block), each.why) << wireText(each.type);
  }
}

// Gail's campaign "Ash" with its book, Pat as a player, both tables live, and a page to toast over.
class BookRevealerOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The order matters: Pat has to accept the invite before watching the campaign, and the book is
  // set before either session starts. The wait for both to be live keeps the tests from sending
  // commands over a connection that is still being made.
  BookRevealerOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite =
        await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, std::nullopt));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
    local.setBook(campaign, sampleBook());
    keepWatching(gm(), campaignSessionProvider(campaign));
    keepWatching(player(), campaignSessionProvider(campaign));
    EXPECT_TRUE(waitUntil([&] { return live(gm()) && live(player()); }));
    // The route pushed below takes ownership of the page; the member is only a borrowed pointer
    // for toasting over it.
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }

  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  platform::ProviderContainer& player() { return signedIn("Pat"); }
  bool live(platform::ProviderContainer& user) {
    return user.read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live;
  }
  // Refers to the state the session holds now, so the tests ask again after each step that may
  // change it.
  const table_state::RevealedBook& revealed(platform::ProviderContainer& user) {
    return user.read(campaignSessionProvider(campaign))->state().value().book();
  }
  BookRevealer revealer(platform::ProviderContainer& user) {
    // Whichever user's revealer it is, the messages land in the same list, so a test that counts
    // them counts both users' cards.
    return BookRevealer(user.read(campaignSessionProvider(campaign)),
                        [this](const protocol::ChatMessage& message) { messages.push_back(message); });
  }
  // No toast reads as an empty string, which lets a test check that none is shown.
  QString toast() const {
    const BrindleToast* shown = BrindleToast::current(page);
    return shown ? shown->message() : QString();
  }
  // The key given to the toast when it is shown is found again as its object name.
  QString toastKey() const {
    const BrindleToast* shown = BrindleToast::current(page);
    return shown ? shown->objectName() : QString();
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QString campaign;
  // Parsed from the same JSON that the constructor gives the service, so ids such as b1 and p1
  // mean the same on both sides without fetching the book.
  const Book book = Book::fromJson(sampleBook());
  std::vector<protocol::ChatMessage> messages;
};

TEST_F(BookRevealerOnLocalService, AGmRevealsABlockAndHidesItAgainFromTheToast) {
  const BookRevealer gmRevealer = revealer(gm());
  // Held without waiting: the coroutine has already run up to its first wait, so the checks below
  // see the state between sending and the answer.
  QCoro::Task<> revealing = gmRevealer.block(page, book, blockOf(book, "b1"), true);
  // Marked at once; the players' copy comes with the service's event.
  EXPECT_TRUE(revealed(gm()).isRevealed("b1"));
  // The mark and the copy are separate: b1 counts as revealed from the mark alone, while its
  // content is still missing here.
  EXPECT_FALSE(revealed(gm()).blocks().contains("b1"));
  await(std::move(revealing));
  EXPECT_EQ(toast(), QStringLiteral("Revealed to players: B3, read-aloud"));
  EXPECT_EQ(toastKey(), QStringLiteral("reveal-toast"));
  ASSERT_TRUE(revealed(gm()).blocks().contains("b1"));
  const protocol::RevealedBlockDto& copy = revealed(gm()).blocks().at("b1");
  EXPECT_EQ(copy.sectionLine(), "B3 \u00B7 Gate");
  EXPECT_EQ(copy.chapterTitle(), "One");
  // Chapter c1, section s1 and block b1 each have sort order 0 in the sample book.
  EXPECT_EQ(copy.path(), (std::vector<std::int64_t>{0, 0, 0}));
  ASSERT_EQ(messages.size(), 1u);
  const std::optional<protocol::BookCard> card = protocol::BookCard::fromJson(*messages[0].card());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->block().id(), "b1");
  // Pat's copy comes over a separate connection, so it may arrive after the GM's command has been
  // answered and has to be waited for.
  EXPECT_TRUE(waitUntil([&] { return revealed(player()).blocks().contains("b1"); }));

  BrindleToast* shown = BrindleToast::current(page);
  ASSERT_TRUE(shown && shown->actionButton());
  EXPECT_EQ(shown->actionButton()->label(), QStringLiteral("Hide again"));
  // The click starts a detached hide that leaves no task to await, so the test watches for the
  // toast to change.
  QTest::mouseClick(shown->actionButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Hidden from players. The card already in chat stays."); }));
  EXPECT_EQ(toastKey(), QStringLiteral("hide-toast"));
  EXPECT_FALSE(revealed(gm()).isRevealed("b1"));
  EXPECT_TRUE(waitUntil([&] { return !revealed(player()).isRevealed("b1"); }));
  // Still the one card from the reveal: hiding handed nothing more to the sink.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BookRevealerOnLocalService, APinIsRevealedWithoutACardAndHidingANeverRevealedPinIsAcked) {
  const BookRevealer gmRevealer = revealer(gm());
  const AreaPin pin = *book.pinOf(QStringLiteral("s1"));
  await(gmRevealer.pin(page, book, pin, true));
  EXPECT_EQ(toast(), QStringLiteral("Revealed to players: B3's pin"));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(waitUntil([&] { return revealed(player()).pins().contains("p1"); }));
  // The players' copy carries the section's title, though the GM's toast names the same pin by its
  // key, B3.
  EXPECT_EQ(revealed(player()).pins().at("p1").title(), "Gate");

  // p7 is not in the book the service holds. Hiding it is acknowledged all the same and ends in
  // the ordinary hide toast, not in a failure.
  const AreaPin never(QStringLiteral("p7"), QStringLiteral("s2"), QStringLiteral("scene-1"), QStringLiteral("C1"), 1, 2);
  await(gmRevealer.pin(page, book, never, false));
  EXPECT_EQ(toast(), QStringLiteral("Hidden from players."));
  EXPECT_EQ(toastKey(), QStringLiteral("hide-toast"));
}

TEST_F(BookRevealerOnLocalService, FailuresAreToldAndTheMarkGoesAgain) {
  // A player is refused by the service in its own words, made into a sentence.
  await(revealer(player()).block(page, book, blockOf(book, "b1"), true));
  // The part after the colon is the service's refusal; the revealer adds only what could not be
  // done.
  EXPECT_EQ(toast(), QStringLiteral("Couldn't reveal that: only a GM of the campaign may do that."));
  EXPECT_EQ(toastKey(), QStringLiteral("reveal-failed"));
  // The mark was set when the command went out and has to be gone once it is refused.
  EXPECT_FALSE(revealed(player()).isRevealed("b1"));

  const BookRevealer gmRevealer = revealer(gm());
  await(gmRevealer.block(page, book, blockOf(book, "b3"), true));
  // Asserted, because the lost hide below proves nothing unless b3 is revealed beforehand.
  ASSERT_TRUE(revealed(gm()).isRevealed("b3"));
  local.loseNextShowCommand();
  // Held again to look in between: the hide shows at once, and only the failed outcome brings the
  // reveal back.
  QCoro::Task<> hiding = gmRevealer.block(page, book, blockOf(book, "b3"), false);
  EXPECT_FALSE(revealed(gm()).isRevealed("b3"));
  await(std::move(hiding));
  EXPECT_EQ(toast(), QStringLiteral("Couldn't hide that: you're offline."));
  EXPECT_TRUE(revealed(gm()).isRevealed("b3"));  // the lost hide's mark is gone again
  // The content is back along with the mark, so a failed hide costs the GM's view nothing.
  EXPECT_TRUE(revealed(gm()).blocks().contains("b3"));

  // An answer after the asking view has gone: no toast and no card handed on.
  BrindleToast::current(page)->dismiss();
  // Emptied, as the toast above is dismissed, so that anything found at the end can only come from
  // the late answer.
  messages.clear();
  auto* gone = new QWidget(page);
  QCoro::Task<> late = gmRevealer.block(gone, book, blockOf(book, "b1"), true);
  // Deleted after the command is sent and before its outcome is handled, which leaves the
  // revealer's guarded pointer null when it resumes.
  delete gone;
  await(std::move(late));
  // The reveal itself still went through; only the telling is dropped with the view.
  EXPECT_TRUE(revealed(gm()).blocks().contains("b1"));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(toast(), QString());
}

}  // namespace
}  // namespace app
