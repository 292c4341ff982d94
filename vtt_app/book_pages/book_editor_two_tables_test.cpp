// The book editor opened from the GM's live table (the Book tab's pencil), at two tables of the sample
// campaign: a trial roll stays the GM's; a handout written there, given a picture, shown to players and put
// on the table reaches the player's Journal and table; deleting it clears its page and takes it off both.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/book_pages/handout_outline_groups.h"
#include "vtt_app/book_pages/handout_page.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/book_pages/table_page.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// One limit shared by the waits below: a change made in the GM's window reaches the lists and the
// player's window some time after the press, so results are polled for instead of read straight
// away.
constexpr auto editorAtTablesBound = std::chrono::seconds(20);

// Both tables on one local service, plus the lookups the test polls. Each lookup answers null
// while its widget is not there yet, so it can serve directly as a wait condition. The handout
// picker is replaced by one that answers with whatever chosen holds when it is called.
struct BookEditorAtTwoTables {
  explicit BookEditorAtTwoTables(testing_support::LocalService& local)
      : tables(local.url(), QSize(1280, 800),
               {platform::override(tableBookViewsProvider, [](platform::Ref&) { return withBookTabs(tableBookViews()); })},
               {platform::override(tableBookViewsProvider, [](platform::Ref&) { return appTableBookViews(); }),
                platform::override(pickHandoutImageProvider, PickHandoutImage([chosen = chosen]() -> QCoro::Task<std::optional<QString>> {
                  // Read at the call, not when the override is made, so the test can build the
                  // tables first and name the file later. Until then the answer is an empty
                  // optional.
                  co_return *chosen;
                }))}) {}

  // The editor over the GM's window, once its book and lists are there.
  BookEditorPage* editor() {
    // Only the topmost route counts: with a dialog or another page above the editor this gives
    // null, even though the editor is still in the stack.
    Route* top = tables.gmWindow.stack().current();
    auto* page = top ? qobject_cast<BookEditorPage*>(top->page()) : nullptr;
    if (!page || !page->book()) return nullptr;
    const QString campaign = tables.campaign->id();
    return tables.gm.read(handoutsProvider(campaign)).value() && tables.gm.read(rollTablesProvider(campaign)).value() ? page
                                                                                                                       : nullptr;
  }
  // Null unless the topmost route is a dialog. The search covers the descendants of the route's
  // page, not the page itself.
  BrindleDialog* dialogOverEditor() {
    Route* top = tables.gmWindow.stack().current();
    return top && top->isDialog() ? top->page()->findChild<BrindleDialog*>() : nullptr;
  }
  QWidget* inPlayerJournal(const QString& key) const {
    QWidget* panel = tables.playerTable->sidebar().panelOf(QStringLiteral("Journal"));
    auto* journal = panel ? qobject_cast<JournalTab*>(panel) : nullptr;
    if (!journal) return nullptr;
    for (QWidget* found : journal->findChildren<QWidget*>(key)) {
      // Visibility is judged relative to the Journal, so a hidden ancestor of the Journal does not
      // matter, but an entry hidden inside it counts as gone.
      if (found->isVisibleTo(journal)) return found;
    }
    return nullptr;
  }
  // Counts only the rolls marked as table rolls. A history that has not loaded also gives 0, so a
  // caller must wait for its value before taking a count to compare with.
  static std::size_t tableRollsOf(platform::ProviderContainer& container, const QString& campaign) {
    const auto& history = container.read(rollHistoryProvider(campaign));
    std::size_t count = 0;
    if (history.value()) {
      for (const protocol::DiceRoll& roll : history.value()->rolls()) count += roll.tableRoll() ? 1 : 0;
    }
    return count;
  }

  // Must stay declared before tables: members are built in declaration order, and the picker
  // override copies this pointer while tables is being built. Both copies share one optional,
  // which is how a path written here reaches the picker.
  std::shared_ptr<std::optional<QString>> chosen = std::make_shared<std::optional<QString>>();
  testing_support::TwoTables tables;
  // Declared after tables, so the subscriptions are destroyed before the containers they listen
  // to.
  std::vector<platform::Subscription> holding;
};

TEST(BookEditorFromTheTable, AHandoutWrittenThereReachesThePlayersJournalAndTableAndATrialRollStaysTheGms) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  // The service's address is read in the constructor, so the service has to be started before
  // this.
  BookEditorAtTwoTables at(local);
  await(at.tables.openSample(), 20s);
  ASSERT_TRUE(at.tables.gmTable && at.tables.playerTable);
  // Both sessions must be live before anything is changed, since the later checks read what the
  // player's session has received.
  for (SceneTableScreen* table : {at.tables.gmTable.data(), at.tables.playerTable.data()}) {
    ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, editorAtTablesBound));
  }
  const QString gmCampaign = at.tables.campaign->id();
  const QString playerCampaign = at.tables.playerCampaign->id();
  // The callbacks are empty because the counts are read through tableRollsOf; what matters is that
  // both histories stay listened to until the test ends.
  at.holding.push_back(at.tables.gm.listen(rollHistoryProvider(gmCampaign), [](const auto&) {}));
  at.holding.push_back(at.tables.player.listen(rollHistoryProvider(playerCampaign), [](const auto&) {}));
  ASSERT_TRUE(waitUntil([&] { return at.tables.player.read(rollHistoryProvider(playerCampaign)).value().has_value(); },
                        editorAtTablesBound));
  // The baseline, taken only once the history has loaded: an early 0 would make the sample's own
  // table rolls look like new ones.
  const std::size_t playerRollsBefore = at.tableRollsOf(at.tables.player, playerCampaign);
  // Selected before any handout is written, so the new entry has to turn up in a tab that was
  // already chosen.
  at.tables.playerTable->showTab(QStringLiteral("Journal"), false);

  // The Book tab's pencil opens the editor over the table.
  at.tables.gmTable->showTab(QStringLiteral("Book"), false);
  BrindleIconButton* pencil = nullptr;
  // The assignment inside the condition keeps the button found by the successful poll. Being
  // present and being enabled are waited for separately.
  ASSERT_TRUE(waitUntil([&] { return (pencil = at.tables.gmTable->findChild<BrindleIconButton*>(QStringLiteral("book-edit"))) != nullptr; },
                        editorAtTablesBound));
  ASSERT_TRUE(waitUntil([&] { return pencil->isEnabledPress(); }, editorAtTablesBound));
  pencil->press();
  BookEditorPage* editor = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (editor = at.editor()) != nullptr; }, editorAtTablesBound));

  // A trial roll of a new table: the GM sees it, the player's history never gains it.
  editor->groups()->addTableButton()->press();
  TablePage* table = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (table = qobject_cast<TablePage*>(editor->extraPage())) != nullptr; }, editorAtTablesBound));
  table->addRowButton()->press();
  // Row 0 is given weight 1 and the only text typed, so the result can be known in advance
  // whatever number is rolled.
  table->weightField(0)->setFocus();
  QTest::keyClicks(table->weightField(0), QStringLiteral("1"));
  table->textField(0)->setFocus();
  QTest::keyClicks(table->textField(0), QStringLiteral("A silver key"));
  ASSERT_TRUE(table->tryRollButton()->isEnabledPress());
  table->tryRollButton()->press();
  ASSERT_TRUE(waitUntil([&] { return table->tryResult()->isVisible(); }, editorAtTablesBound));
  // Only the ending is compared, as the part before the colon is not fixed by the test.
  EXPECT_TRUE(table->tryResult()->text().endsWith(QStringLiteral(": A silver key"))) << table->tryResult()->text().toStdString();

  // A handout written in the editor, with a picture.
  editor->groups()->addHandoutButton()->press();
  HandoutPage* page = nullptr;
  // The table's page may still be open at the first polls; the cast gives null for it, so the wait
  // ends only when a handout's page has taken its place.
  ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<HandoutPage*>(editor->extraPage())) != nullptr; }, editorAtTablesBound));
  // A copy of its own, because the id is still needed after the deletion has closed the page.
  const QString id = page->current().id();
  page->titleField()->setFocus();
  QTest::keyClicks(page->titleField(), QStringLiteral("Harbour letter"));
  // The directory is removed when this object is destroyed, so it lives at test scope to outlast
  // the upload.
  QTemporaryDir dir;
  *at.chosen = dir.filePath(QStringLiteral("letter.png"));
  {
    // The inner block closes the file, and so flushes it, before the upload button is pressed.
    QFile file(**at.chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing_support::encodedImage(testing_support::filledImage(240, 160, Qt::darkYellow), "PNG"));
  }
  page->uploadButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->current().imageAssetId().has_value() && !page->uploadProgress(); }, editorAtTablesBound))
      << page->problem()->isVisible();
  // Looks in the GM's handout list, not at the open page, so that what was typed there is not
  // mistaken for what was saved.
  ASSERT_TRUE(waitUntil([&] {
    const auto& listed = at.tables.gm.read(handoutsProvider(gmCampaign));
    if (!listed.value()) return false;
    for (const Handout& handout : *listed.value()) {
      if (handout.id() == id) return handout.title() == QStringLiteral("Harbour letter") && handout.imageAssetId().has_value();
    }
    return false;
  }, editorAtTablesBound)) << "saved with its title and picture";

  // Shown to players from its page: the player's Journal gains it, under its title.
  ASSERT_TRUE(page->shownSwitch()->isEnabledPress());
  page->shownSwitch()->press();
  ASSERT_TRUE(waitUntil([&] { return at.inPlayerJournal(QStringLiteral("journal-handout-") + id) != nullptr; }, editorAtTablesBound));
  auto* entry = qobject_cast<BrindlePress*>(at.inPlayerJournal(QStringLiteral("journal-handout-") + id));
  ASSERT_TRUE(entry && entry->semantics());
  EXPECT_EQ(entry->semantics()->label, "Harbour letter");
  EXPECT_TRUE(waitUntil([&] { return page->shownSwitch()->value(); }, editorAtTablesBound)) << "the switch follows the table";

  // On the table from its page: the player's table shows it.
  ASSERT_TRUE(page->showOnTableButton()->isEnabledPress()) << page->showOnTableButton()->toolTip().toStdString();
  page->showOnTableButton()->press();
  ASSERT_TRUE(waitUntil([&] {
    const auto shown = at.tables.playerTable->session().state().value().onTable();
    // The kind is compared as well as the id, so a source of another kind cannot satisfy the wait.
    return shown && shown->source().kind() == protocol::TableSourceKind::handout && shown->source().id() == id.toStdString();
  }, editorAtTablesBound));
  // Compared only now, after a later change by the GM has reached the player: right after the
  // roll, an equal count could just mean that nothing had arrived yet.
  EXPECT_EQ(at.tableRollsOf(at.tables.player, playerCampaign), playerRollsBefore) << "the trial roll was the GM's only";

  // Deleted from the editor, after its question.
  platform::detach(editor->deleteExtra(HandoutSelected{id}), "deleting a handout", AppLog::shared().failureSink("book"));
  // The deletion was started detached because it waits for this question, and the test itself has
  // to give the answer.
  BrindleDialog* question = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (question = at.dialogOverEditor()) != nullptr; }, editorAtTablesBound));
  BrindleButton* yes = nullptr;
  for (BrindleButton* button : question->findChildren<BrindleButton*>()) {
    if (button->label() == QStringLiteral("Delete")) yes = button;
  }
  ASSERT_NE(yes, nullptr);
  yes->press();
  EXPECT_TRUE(waitUntil([&] {
    // A list without a value does not count as deleted; it must be loaded and lack the id.
    const auto& listed = at.tables.gm.read(handoutsProvider(gmCampaign));
    return listed.value() && std::none_of(listed.value()->begin(), listed.value()->end(),
                                          [&id](const Handout& handout) { return handout.id() == id; });
  }, editorAtTablesBound));
  // Not waited for: the page and its row must already be gone once the list has lost the handout.
  EXPECT_EQ(editor->extraPage(), nullptr);
  EXPECT_EQ(editor->groups()->handoutRow(id), nullptr);
  // The player's Journal loses it and their table its picture.
  EXPECT_TRUE(waitUntil([&] { return at.inPlayerJournal(QStringLiteral("journal-handout-") + id) == nullptr; },
                        editorAtTablesBound));
  // Nothing was pressed to clear the table, so the deletion alone has to take the handout off it.
  EXPECT_TRUE(waitUntil([&] { return !at.tables.playerTable->session().state().value().onTable(); },
                        editorAtTablesBound));
}

}  // namespace
}  // namespace app
