// The book's chat card at two live tables: the sample's read-aloud is revealed when the sample is made, and
// a block the GM reveals at the table reaches both chat logs as its card.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_sidebar.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Gives null when the table, its Chat panel or the card isn't there, so it can be polled while the
// card is still on its way.
BookChatCard* bookCardIn(SceneTableScreen* table, const QString& blockId) {
  if (!table) return nullptr;
  QWidget* chat = table->sidebar().panelOf(QStringLiteral("Chat"));
  return chat ? chat->findChild<BookChatCard*>(QStringLiteral("book-card-") + blockId) : nullptr;
}

// Covers both ways a card gets into the logs: from a reveal made before the tables opened, and
// from one made while both are open.
TEST(BookCardAtTwoTables, RevealedBlocksShowAsCardsInBothChatLogs) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  testing_support::TwoTables tables(local.url(), QSize(1280, 800));
  await(tables.openSample(), 20s);
  ASSERT_TRUE(tables.gmTable && tables.playerTable);
  // Listens for the whole test, so the GM's book state stays in use while its future is awaited
  // and after.
  platform::Subscription holding = tables.gm.listen(bookProvider(tables.campaign->id()), [](const auto&) {});
  const Book book = await(tables.gm.read(bookProvider(tables.campaign->id()).future()));
  // Takes the first block of each type in the book's order. The read-aloud serves the first half
  // of the test, the text block the second.
  std::optional<BookBlock> readAloud, text;
  for (const BookBlock& block : book.blocks()) {
    if (block.type() == BlockType::readAloud && !readAloud) readAloud = block;
    if (block.type() == BlockType::text && !text) text = block;
  }
  ASSERT_TRUE(readAloud && text);

  for (SceneTableScreen* table : {tables.gmTable.data(), tables.playerTable.data()}) table->showTab(QStringLiteral("Chat"), false);
  // The card is looked up by block id, and the wait allows for a chat log that is still loading.
  EXPECT_TRUE(waitUntil([&] { return bookCardIn(tables.playerTable, readAloud->id()) != nullptr; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return bookCardIn(tables.gmTable, readAloud->id()) != nullptr; }, 10s))
      << "the sample's read-aloud, revealed when it was made";
  BookChatCard* playerCard = bookCardIn(tables.playerTable, readAloud->id());
  EXPECT_EQ(playerCard->toolTip(), QStringLiteral("Open in your Journal"));
  EXPECT_EQ(playerCard->findChild<QLabel*>(QStringLiteral("book-card-section"))->text(), QStringLiteral("M1 \u00B7 Mill yard"));

  for (SceneTableScreen* table : {tables.gmTable.data(), tables.playerTable.data()}) {
    // Both sessions have to be live before the reveal, so that the cards awaited below test
    // delivery to two connected tables.
    ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, 10s));
  }
  // Reveals the text block through the GM's own table, then looks for its card at both: the
  // player's copy has to come through the service.
  await(tables.gmTable->book().revealer().block(tables.gmTable, book, *text, true), 10s);
  EXPECT_TRUE(waitUntil([&] { return bookCardIn(tables.playerTable, text->id()) != nullptr; }, 10s)) << "the player's";
  EXPECT_TRUE(waitUntil([&] { return bookCardIn(tables.gmTable, text->id()) != nullptr; }, 10s)) << "the GM's";
  QTest::qWait(200);
  // The chat panels alone: the table's map view draws nothing offscreen.
  testing_support::saveSnapshot(*tables.playerTable->sidebar().panelOf(QStringLiteral("Chat")), QStringLiteral("book-card-player-chat"));
  testing_support::saveSnapshot(*tables.gmTable->sidebar().panelOf(QStringLiteral("Chat")), QStringLiteral("book-card-gm-chat"));
}

}  // namespace
}  // namespace app
