/*
 * Exercises a book page widget for chapters and sections: small books are built in memory, shown
 * in a kit window on a local service, and driven with presses, keys and synthetic mouse events.
 * The fixture holds one page at a time. A test sets the editing id, the revision and the callbacks
 * first, since show() passes them to the page it creates, then reads the page's parts and what the
 * callbacks recorded. A callback only records, so a change reaches the page only when the test
 * hands over a new book through setBook() or show(). Expectations that depend on focus or on the
 * service wait for it.
 */
#include "vtt_app/book_pages/book_page.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/scenes_controller.h"
#include <QLineEdit>

#include "vtt_app/book/book_boxes.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/book_page_blocks.h"
#include "vtt_app/book_pages/book_rich_text.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Taking the fields by value lets a node be written with designated initializers, naming only what
// a test cares about; the rest keep their defaults.
BookNode bookPageNode(BookNodeFields fields) { return BookNode(std::move(fields)); }

// The text is worked out from the node, its pin and a scene name given separately, so these rows
// need no widget and no service.
TEST(BookKindLineText, NamesTheKindAndWhereAnAreaIsPinned) {
  // The pin carries the scene's id, "hall", while the rows pass the name "Hall". A text showing
  // the id would therefore fail.
  const AreaPin pin("p1", "s1", "hall", "B3", 1, 2);
  const struct {
    // Printed when a row fails, since one loop checks them all.
    const char* what;
    BookNodeFields node;
    std::optional<AreaPin> pin;
    // Unset stands for a scene whose name is not known. The text then says "a scene", which
    // differs from having no pin at all.
    std::optional<QString> scene;
    QString text;
  } cases[] = {
      {"a chapter without a kind", {.id = "c1", .isChapter = true}, std::nullopt, std::nullopt, "Chapter"},
      {"an epilogue", {.id = "c2", .isChapter = true, .chapterKind = ChapterKind::epilogue}, std::nullopt, std::nullopt,
       "Epilogue"},
      {"a section without a kind", {.id = "s0", .parentId = QString("c1")}, std::nullopt, std::nullopt, "General"},
      {"an NPC", {.id = "s2", .sectionKind = SectionKind::npc}, std::nullopt, std::nullopt, "NPC"},
      {"an area on a known scene", {.id = "s1", .sectionKind = SectionKind::area}, pin, QString("Hall"),
       "Area · pinned on Hall"},
      {"an area on a scene not known", {.id = "s1", .sectionKind = SectionKind::area}, pin, std::nullopt,
       "Area · pinned on a scene"},
      {"an area without a pin", {.id = "s1", .sectionKind = SectionKind::area}, std::nullopt, std::nullopt,
       "Area · no pin yet: pin it from the Book tab at the table"},
  };
  for (const auto& c : cases) EXPECT_EQ(bookKindLineText(BookNode(c.node), c.pin, c.scene), c.text) << c.what;
}

// The GM's campaign with the scene "Hall" on the local service, and a kit window to show a page in.
class BookPageOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Reduced motion lets a test read a hover level right after the event, without waiting for an
  // animation to end.
  BookPageOnLocalService() : kit({760, 720}, ReduceMotion::on) {
    // The campaign has to exist before the scene, which is created under its id; each await gives
    // the finished record whose id is kept.
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    host = new QWidget;
    host->setAutoFillBackground(true);
    column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    // Ownership of the host goes to the route and with it to the kit's stack, so the fixture keeps
    // plain pointers and must not delete the host or its layout.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
    // The recorders common to the tests are set here. The block callbacks are set by the tests
    // that use them, before they call show().
    actions.onChapterKind = [this](ChapterKind kind) { chapterKinds.push_back(kind); };
    actions.onSectionKind = [this](SectionKind kind) { sectionKinds.push_back(kind); };
    // An empty optional is recorded too, so a cleared level-up (one empty entry) can be told from
    // a callback that never ran (no entry).
    actions.onLevelUp = [this](std::optional<LevelUp> levelUp) { levelUps.push_back(std::move(levelUp)); };
    actions.onOpenNode = [this](const BookNode& node) { opened.push_back(node.id()); };
    actions.onAddSection = [this] { ++addedSections; };
  }
  // The campaign and scene are created through the same signed-in user whose container the page
  // receives, so the page looks up scenes as their creator.
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  // The chapter "The Keep" (its level-up given) with the area "B3 Guard room" pinned on `pinScene` and an
  // untitled section, in a book of that advancement.
  Book keepBook(std::optional<LevelUp> levelUp, Advancement advancement = Advancement::milestone,
                const QString& pinScene = QString()) {
    // Each node serves a case: c1 has a title and sections, s1 is the area that may be pinned, s2
    // has no title, and c2 has neither title nor sections, for the empty texts.
    std::vector<BookNode> nodes{
        bookPageNode({.id = "c1", .isChapter = true, .anchor = "keep", .title = "The Keep", .levelUp = std::move(levelUp)}),
        bookPageNode({.id = "s1", .parentId = QString("c1"), .sectionKind = SectionKind::area, .anchor = "guard",
                      .title = "Guard room", .areaKey = QString("B3"), .sortOrder = 0}),
        bookPageNode({.id = "s2", .parentId = QString("c1"), .anchor = "closet", .sortOrder = 1}),
        bookPageNode({.id = "c2", .isChapter = true, .anchor = "empty", .sortOrder = 1}),
    };
    std::vector<AreaPin> pins;
    // An empty scene id means no pin at all. Any other id is pinned as given, even one that no
    // scene has, which is how the unknown scene case is made.
    if (!pinScene.isEmpty()) pins.emplace_back("p1", "s1", pinScene, "B3", 10, 20);
    return Book(true, BookHeader({.advancement = advancement}), std::move(nodes), {}, std::move(pins));
  }
  // Replaces the page, so pointers into the previous one (its blocks, fields or menus) are dead
  // after this call. The node id must be in the book because the lookup is dereferenced at once.
  BookPage* show(const Book& book, const QString& nodeId) {
    // Null before the first call, where delete does nothing. Deleting a widget also takes it out
    // of its layout, so pages don't pile up in the column.
    delete page;
    page = new BookPage(gm(), campaign, book, *book.node(nodeId), editing, revision, actions);
    column->addWidget(page);
    // Handling events can post new ones, layout requests among them; a few rounds let the page
    // settle before a test reads its geometry.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return page;
  }
  void snapshot(const QString& name) {
    // Runs the event loop for a moment so that pending layout and painting are done before the
    // window is saved.
    QTest::qWait(80);
    testing_support::saveSnapshot(kit.window(), name);
  }
  QStringList menuLabels(BrindleMenuAnchor& menu, bool checkedOnly) {
    QStringList out;
    for (const BrindleMenuEntry& entry : menu.entries()) {
      // An entry that is not an item gives null here and is left out of the labels.
      const BrindleMenuItem* item = brindleMenuItemOf(entry);
      if (item && (!checkedOnly || item->checked == true)) out << item->label;
    }
    return out;
  }

  KitTestWindow kit;
  QString campaign, hall;
  // Both belong to the widget tree under the kit's stack; see the constructor.
  QWidget* host = nullptr;
  QVBoxLayout* column = nullptr;
  // Null until the first show(). Afterwards a child of the host, deleted either by the next show()
  // or together with the host.
  BookPage* page = nullptr;
  BookPageActions actions;
  // Id of the block open for writing, unset when none is. Read by show(), so a later assignment
  // does not touch a page already shown.
  std::optional<QString> editing;
  // Ends up in the object name of an open block's fields: block b2 at revision 3 gives
  // "fields-b2-3".
  int revision = 0;
  std::vector<ChapterKind> chapterKinds;
  std::vector<SectionKind> sectionKinds;
  std::vector<std::optional<LevelUp>> levelUps;
  std::vector<QString> opened;
  int addedSections = 0;
};

TEST_F(BookPageOnLocalService, AChapterPageShowsItsKindLevelUpAndSections) {
  show(keepBook(LevelUp(1, QStringLiteral("Rest at the inn"))), "c1");
  EXPECT_EQ(page->objectName(), "page-c1");
  EXPECT_EQ(page->title()->objectName(), "book-page-title");
  EXPECT_EQ(page->title()->text(), "The Keep");
  EXPECT_EQ(page->title()->font().pixelSize(), 30);
  EXPECT_EQ(page->kindLine()->text(), "Chapter");
  EXPECT_EQ(page->kindLine()->toolTip(), "Kind of chapter");
  EXPECT_EQ(menuLabels(page->kindLine()->menu(), false), (QStringList{"Intro", "Chapter", "Epilogue", "Appendix"}));
  EXPECT_TRUE(menuLabels(page->kindLine()->menu(), true).isEmpty()) << "no kind: nothing checked";
  // The segment index equals the number of levels: 0 is "None", 1 is one level and 2 is two, so
  // LevelUp(1) selects index 1.
  EXPECT_EQ(page->levelUpControl()->selected(), 1);
  EXPECT_TRUE(page->levelUpControl()->isEnabledControl());
  EXPECT_EQ(page->levelUpHint()->text(), "Characters gain these levels when this chapter ends. Milestone advancement only.");
  snapshot("book-page-chapter");

  // "+2 levels" keeps the note; "None" clears the level-up with it.
  page->levelUpControl()->segmentWidgets()[2]->press();
  // The book is not handed back between the two presses, so both work from the same stored
  // level-up of one level with its note.
  page->levelUpControl()->segmentWidgets()[0]->press();
  ASSERT_EQ(levelUps.size(), 2u);
  EXPECT_EQ(levelUps[0], LevelUp(2, QStringLiteral("Rest at the inn")));
  EXPECT_EQ(levelUps[1], std::nullopt);

  page->kindLine()->press();
  QTest::qWait(50);
  ASSERT_TRUE(page->kindLine()->menu().isOpen());
  snapshot("book-page-kind-menu");
  page->kindLine()->menu().close();
  // Gives the menu time to close before the page below it is used again.
  QTest::qWait(150);

  // A missing row leaves the loop without a press, and a second row of that name would press
  // twice; the single expected entry catches both.
  for (BrindlePress* row : page->findChildren<BrindlePress*>(QStringLiteral("book-page-contents-s2"))) row->press();
  EXPECT_EQ(opened, (std::vector<QString>{"s2"}));
  EXPECT_EQ(page->addSectionButton()->label(), "Section");
  page->addSectionButton()->press();
  EXPECT_EQ(addedSections, 1);

  // The second chapter covers the empty side: a placeholder title in the secondary colour, segment
  // 0 for no level-up, and a text in place of the contents.
  show(keepBook(std::nullopt), "c2");
  EXPECT_EQ(page->title()->text(), "Untitled chapter");
  EXPECT_EQ(page->title()->palette().color(QPalette::WindowText), palette::secondary);
  EXPECT_EQ(page->levelUpControl()->selected(), 0);
  EXPECT_TRUE(visibleTexts(*page).contains("No sections yet."));
}

TEST_F(BookPageOnLocalService, ALevelUpNeedsMilestoneAdvancementAndMoreThanTwoLevelsChoosesNoSegment) {
  show(keepBook(LevelUp(1), Advancement::xp), "c1");
  EXPECT_FALSE(page->levelUpControl()->isEnabledControl());
  EXPECT_EQ(page->levelUpControl()->selected(), 1) << "still shows the value";
  EXPECT_EQ(page->levelUpHint()->text(), "Only with milestone advancement (Book details).");
  snapshot("book-page-chapter-xp");

  // The segments stop at two levels, so a value of three has none to stand for it and nothing may
  // be checked. Choosing one still works and replaces the three.
  show(keepBook(LevelUp(3)), "c1");
  for (BrindlePress* segment : page->levelUpControl()->segmentWidgets()) {
    EXPECT_FALSE(segment->semantics() && segment->semantics()->checked == true);
  }
  page->levelUpControl()->segmentWidgets()[1]->press();
  ASSERT_EQ(levelUps.size(), 1u);
  EXPECT_EQ(levelUps[0], LevelUp(1));
}

TEST_F(BookPageOnLocalService, AnAreaSectionsKindLineNamesItsPinsScene) {
  show(keepBook(std::nullopt, Advancement::milestone, hall), "s1");
  // Levels are gained by chapters, so a section's page has no such control and the accessor gives
  // null.
  EXPECT_EQ(page->levelUpControl(), nullptr);
  EXPECT_EQ(page->kindLine()->toolTip(), "Kind of section");
  EXPECT_EQ(menuLabels(page->kindLine()->menu(), true), (QStringList{"Area"}));
  // The book holds only the pin's scene id; the name has to come from the service, so the line is
  // polled until it reads as expected.
  EXPECT_TRUE(waitUntil([&] { return page->kindLine()->text() == "Area · pinned on Hall"; })) << page->kindLine()->text().toStdString();
  snapshot("book-page-area");

  show(keepBook(std::nullopt, Advancement::milestone, QStringLiteral("gone")), "s1");
  // There is no change to poll for when the scene does not exist, so a fixed wait gives the lookup
  // time to finish before the text is checked.
  QTest::qWait(100);
  EXPECT_EQ(page->kindLine()->text(), "Area · pinned on a scene");
  show(keepBook(std::nullopt), "s1");
  EXPECT_EQ(page->kindLine()->text(), "Area · no pin yet: pin it from the Book tab at the table");

  // Chosen from the keyboard, as a user would.
  page->kindLine()->press();
  // The keys below go to whichever widget has the focus, so the list, or something inside it, must
  // have it first.
  ASSERT_TRUE(waitUntil([&] {
    const QWidget* list = page->kindLine()->menu().list();
    const QWidget* focus = QApplication::focusWidget();
    return list != nullptr && focus != nullptr && (focus == list || list->isAncestorOf(focus));
  }));
  // Steps by label instead of a fixed count, so the starting highlight does not matter. The limit
  // of 8 ends the loop if the label never comes up, and the check on the recorded kind then fails.
  for (int i = 0; i < 8 && page->kindLine()->menu().list()->highlightedLabel() != "Event"; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(150);
  EXPECT_EQ(sectionKinds, (std::vector<SectionKind>{SectionKind::event}));
}

TEST_F(BookPageOnLocalService, ASectionWithoutBlocksOffersEveryBlockType) {
  std::vector<BlockType> added;
  // Set before show(), which is when the page receives the callbacks.
  actions.onAddBlock = [&added](BlockType type) { added.push_back(type); };
  show(keepBook(std::nullopt), "s2");
  EXPECT_EQ(page->title()->text(), "Untitled section");
  EXPECT_EQ(page->kindLine()->text(), "General");
  EXPECT_TRUE(visibleTexts(*page).contains(
      "Nothing here yet. Add text, a read-aloud, a sidebar, an image, a stat block or a scene link."));
  ASSERT_NE(page->addBlockButton(), nullptr);
  EXPECT_EQ(page->addBlockButton()->objectName(), "book-add-block");
  EXPECT_EQ(page->addBlockButton()->label(), "Add block");
  QStringList keys;
  // This menu is expected to hold items only, so the result is used without the null check that
  // menuLabels makes.
  for (const BrindleMenuEntry& entry : page->addBlockMenu()->entries()) keys << brindleMenuItemOf(entry)->key;
  // The order counts as well as the set; the check of the detail text below relies on read-aloud
  // being at index 1.
  EXPECT_EQ(keys, (QStringList{"book-add-block-text", "book-add-block-read_aloud", "book-add-block-sidebar",
                               "book-add-block-image", "book-add-block-stat_block", "book-add-block-scene_link",
                               "book-add-block-table"}));
  EXPECT_EQ(brindleMenuItemOf(page->addBlockMenu()->entries()[1])->detail, "Boxed text you read out to your players.");

  page->addBlockButton()->press();
  ASSERT_TRUE(waitUntil([&] {
    const QWidget* list = page->addBlockMenu()->list();
    const QWidget* focus = QApplication::focusWidget();
    return list != nullptr && focus != nullptr && (focus == list || list->isAncestorOf(focus));
  }));
  snapshot("book-page-add-block-menu");
  for (int i = 0; i < 8 && page->addBlockMenu()->list()->highlightedLabel() != "Read-aloud"; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(150);
  EXPECT_EQ(added, (std::vector<BlockType>{BlockType::readAloud}));
}

// The area "B3 Guard room" (pinned on the hall) with a text, a read-aloud, a sidebar and a scene link.
Book bookPageBlocks(const QString& hall) {
  std::vector<BookNode> nodes{
      bookPageNode({.id = "c1", .isChapter = true, .anchor = "keep", .title = "The Keep"}),
      bookPageNode({.id = "s1", .parentId = QString("c1"), .sectionKind = SectionKind::area, .anchor = "guard",
                    .title = "Guard room", .areaKey = QString("B3")}),
      bookPageNode({.id = "s3", .parentId = QString("c1"), .anchor = "lone", .title = "Lone", .sortOrder = 1}),
  };
  // The last argument is the place within the block's own section, which is why the lone block of
  // s3 starts again at 0. Tests index this list directly, with b2 at position 1, so new blocks
  // belong at the end.
  std::vector<BookBlock> blocks{
      BookBlock("b1", "s1", BlockType::text, {{"markdown", "The guards **dice** by the brazier."}}, 0),
      BookBlock("b2", "s1", BlockType::readAloud, {{"markdown", "Smoke hangs under the low ceiling."}}, 1),
      BookBlock("b3", "s1", BlockType::sidebar, {{"variant", "RULE"}, {"title", "Surprise"}, {"markdown", "Roll Stealth."}}, 2),
      BookBlock("b4", "s1", BlockType::sceneLink, {{"sceneId", hall.toStdString()}, {"label", "The hall"}}, 3),
      BookBlock("only", "s3", BlockType::text, {{"markdown", "Alone."}}, 0),
  };
  return Book(true, BookHeader(), std::move(nodes), std::move(blocks), {AreaPin("p1", "s1", hall, "B3", 10, 20)});
}

// Reads the entries without opening the menu and drops the disabled ones, so the result shows
// which moves a block's position allows, in menu order.
QStringList bookPageEnabledActions(BookBlockTarget& target) {
  QStringList out;
  for (const BrindleMenuEntry& entry : target.menuButton()->menu().entries()) {
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry); item && item->enabled) out << item->label;
  }
  return out;
}

TEST_F(BookPageOnLocalService, ASectionsBlocksReadAsTheBookShowsThemAndOfferTheirActions) {
  std::vector<QString> selectedBlocks;
  std::vector<std::pair<QString, BlockAction>> blockActions;
  std::vector<std::pair<int, int>> reorders;
  actions.onSelectBlock = [&](const QString& id) { selectedBlocks.push_back(id); };
  actions.onBlockAction = [&](const BookBlock& block, BlockAction action) { blockActions.emplace_back(block.id(), action); };
  actions.onReorder = [&](int from, int to) { reorders.emplace_back(from, to); };
  show(bookPageBlocks(hall), "s1");
  ASSERT_NE(page->blocks(), nullptr);
  QStringList keys;
  for (BookBlockTarget* target : page->blocks()->targets()) keys << target->objectName();
  EXPECT_EQ(keys, (QStringList{"book-block-b1", "book-block-b2", "book-block-b3", "book-block-b4"}));
  EXPECT_FALSE(visibleTexts(*page).contains(
      "Nothing here yet. Add text, a read-aloud, a sidebar, an image, a stat block or a scene link."));
  BookBlockTarget* first = page->blocks()->targetOf("b1");
  BookBlockTarget* last = page->blocks()->targetOf("b4");
  EXPECT_EQ(first->menuButton()->toolTip(), "Text actions");
  EXPECT_EQ(page->blocks()->targetOf("b2")->menuButton()->toolTip(), "Read-aloud actions");
  EXPECT_EQ(first->handle()->toolTip(), "Drag to reorder");
  // Position decides the moves: the first block cannot go up, the last cannot go down, and one in
  // between can do both.
  EXPECT_EQ(bookPageEnabledActions(*first), (QStringList{"Move down", "Duplicate", "Delete"}));
  EXPECT_EQ(bookPageEnabledActions(*page->blocks()->targetOf("b2")), (QStringList{"Move up", "Move down", "Duplicate", "Delete"}));
  EXPECT_EQ(bookPageEnabledActions(*last), (QStringList{"Move up", "Duplicate", "Delete"}));
  EXPECT_EQ(first->semantics()->label, "Text");
  // Level 0 is a block that is not open; the open block in the writing test has level 1.
  EXPECT_EQ(first->borderLevel(), 0.0);
  EXPECT_FALSE(first->columnShown());

  // Hovered: the wash at once under reduced motion, and the column shows.
  QEnterEvent enter(QPointF(40, 20), QPointF(40, 20), first->mapToGlobal(QPointF(40, 20)));
  // Sent straight to the block, so the result does not depend on where the real cursor is.
  QApplication::sendEvent(first, &enter);
  EXPECT_TRUE(first->columnShown());
  EXPECT_EQ(first->washLevel(), 1.0);
  snapshot("book-page-section");

  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(60, 30));
  EXPECT_EQ(selectedBlocks, (std::vector<QString>{"b1"}));
  // A right click on a block that is not hovered opens its menu.
  QTest::mouseClick(last, Qt::RightButton, {}, QPoint(60, 20));
  QTest::qWait(50);
  EXPECT_TRUE(last->menuButton()->menu().isOpen());
  snapshot("book-page-block-menu");
  last->menuButton()->menu().close();
  QTest::qWait(150);

  // Dragged by its handle onto the third block: the list follows, the drop reports the final index.
  QWidget* handle = first->handle();
  const QPoint start(16, 16);
  QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  BookBlockTarget* third = page->blocks()->targetOf("b3");
  // Mouse events carry positions relative to the widget that receives them. The drag stays with
  // the handle that got the press, so the third block's centre is converted from the list's
  // coordinates to the handle's.
  const QPoint over = handle->mapFrom(page->blocks(), third->geometry().center());
  // A move is caused by no button, so the held left button appears only in the state argument. The
  // release below is the reverse: it names the left button and leaves the state empty.
  QMouseEvent move(QEvent::MouseMove, over, handle->mapToGlobal(over), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QMouseEvent let(QEvent::MouseButtonRelease, over, handle->mapToGlobal(over), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &let);
  // The target index counts the list with the dragged block already taken out: b1 leaves b2, b3,
  // b4, and going in at 2 gives b2, b3, b1, b4.
  EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{0, 2}}));

  // The book again: a rename makes no block again, a body change only its block, a new block only itself
  // (the old last one's Move down follows in place).
  const std::vector<BookBlockTarget*> before = page->blocks()->targets();
  Book renamed = bookPageBlocks(hall);
  // This book is a separate object with equal blocks, so a count of 0 shows that blocks are
  // compared by content.
  page->setBook(renamed, *renamed.node("s1"), std::nullopt, 0, actions);
  EXPECT_EQ(page->blocks()->lastRebuilt(), 0);
  EXPECT_EQ(page->blocks()->targets(), before);
  std::vector<BookBlock> blocks = renamed.blocks();
  blocks[1] = blocks[1].copyWith({{"markdown", "Smoke, and the smell of tallow."}});
  Book changed = renamed.copyWith({.blocks = blocks});
  // A guarded pointer turns null when its widget is destroyed. Comparing addresses could mislead,
  // because a new widget may be given the old one's address.
  QPointer<BookBlockTarget> oldSecond = before[1];
  page->setBook(changed, *changed.node("s1"), std::nullopt, 0, actions);
  EXPECT_EQ(page->blocks()->lastRebuilt(), 1);
  EXPECT_EQ(page->blocks()->targets()[0], before[0]);
  EXPECT_TRUE(oldSecond.isNull()) << "the changed block is made again";
  blocks.emplace_back("b5", "s1", BlockType::text, base::Json{{"markdown", "New."}}, 4);
  Book grown = changed.copyWith({.blocks = blocks});
  page->setBook(grown, *grown.node("s1"), std::nullopt, 0, actions);
  EXPECT_EQ(page->blocks()->lastRebuilt(), 1);
  // The old last block is the same widget, so its menu entries must have been updated in place:
  // with b5 below it, it can now move down.
  EXPECT_EQ(page->blocks()->targets()[3], before[3]);
  EXPECT_EQ(bookPageEnabledActions(*before[3]), (QStringList{"Move up", "Move down", "Duplicate", "Delete"}));
  EXPECT_FALSE(page->findChild<QLabel*>("book-page-empty")->isVisible());

  // A single block is first and last at once, so both moves are disabled.
  show(bookPageBlocks(hall), "s3");
  EXPECT_EQ(bookPageEnabledActions(*page->blocks()->targetOf("only")), (QStringList{"Duplicate", "Delete"}));
}

// A closed block lets the pointer through to itself (a tap opens it), so its text is painted from its
// document with no text edit of its own, and reads exactly as the rich view draws it; the open one is
// written in its editor.
TEST_F(BookPageOnLocalService, ClosedBlocksPaintTheirTextsWithoutAViewAsTheViewDrawsThem) {
  // Opens the sidebar only, which leaves b1 and b2 closed for the comparison.
  editing = QStringLiteral("b3");
  show(bookPageBlocks(hall), "s1");
  QTest::qWait(50);
  // Read-aloud text is drawn in italics, so the comparison copy has to be told that for b2.
  for (const auto& [id, italic] : {std::pair{"b1", false}, std::pair{"b2", true}}) {
    BookBlockTarget* target = page->blocks()->targetOf(id);
    EXPECT_TRUE(target->findChildren<BrindleRichView*>().isEmpty()) << id;
    auto* text = target->findChild<BookRichText*>();
    ASSERT_NE(text, nullptr) << id;
    // Two empty images would compare equal, so an empty size has to stop the test here.
    ASSERT_FALSE(text->size().isEmpty()) << id;
    // The same text drawn by its view, at the same size, beside it in the same window.
    auto* drawn = new BookRichText(text->markdown(), BrindleRichSize::large, italic, {}, page->window());
    // The same size gives the same line breaks, without which the images could not match pixel for
    // pixel.
    drawn->setGeometry(QRect(QPoint(), text->size()));
    drawn->show();
    QCoreApplication::processEvents();
    // Confirms that this copy really is drawn through a view; otherwise the comparison would set
    // the painted text against itself.
    ASSERT_NE(drawn->view(), nullptr) << id;
    EXPECT_EQ(text->grab().toImage(), drawn->grab().toImage()) << id;
    // It is a child of the window and lies over the page, so it has to go before the next block is
    // compared.
    delete drawn;
  }
  EXPECT_NE(page->blocks()->targetOf("b3")->findChild<BrindleRichEditor*>(), nullptr);
}

TEST_F(BookPageOnLocalService, TheOpenBlockIsWrittenInPlace) {
  // Holds each reported body in order. Typing may report many times, so the checks look at the
  // last entry.
  std::vector<std::pair<QString, base::Json>> changes;
  int reverts = 0;
  actions.onChanged = [&](const BookBlock& block, const base::Json& body) { changes.emplace_back(block.id(), body); };
  actions.onRevert = [&] { ++reverts; };
  editing = QStringLiteral("b2");
  revision = 3;
  show(bookPageBlocks(hall), "s1");
  BookBlockTarget* readAloud = page->blocks()->targetOf("b2");
  EXPECT_EQ(readAloud->borderLevel(), 1.0);
  EXPECT_TRUE(readAloud->columnShown());
  EXPECT_EQ(readAloud->semantics()->selected, true);
  // The content widget depends on the block's state and type: an open read-aloud or sidebar gives
  // these inline fields, and the cast gives null for anything else.
  auto* fields = qobject_cast<BookInlineFields*>(readAloud->content());
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->objectName(), "fields-b2-3");
  // The editor takes the focus on its own once shown; keys sent earlier could be lost.
  ASSERT_TRUE(waitUntil([&] { return fields->editor()->hasFocus(); }));
  QTest::keyClicks(fields->editor(), "Hush. ");
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().first, "b2");
  const std::string written = changes.back().second["markdown"].get<std::string>();
  // Looks for the two pieces separately, so the test does not depend on where the cursor stood
  // when typing began.
  EXPECT_NE(written.find("Hush."), std::string::npos) << written;
  EXPECT_NE(written.find("Smoke hangs under the low ceiling."), std::string::npos) << written;
  snapshot("book-page-read-aloud-open");
  // The typed body comes back in the book: the fields and their working copy stay.
  Book saved = bookPageBlocks(hall);
  std::vector<BookBlock> savedBlocks = saved.blocks();
  savedBlocks[1] = savedBlocks[1].copyWith(changes.back().second);
  saved = saved.copyWith({.blocks = savedBlocks});
  // While a block is open, getting its own typed body back must not rebuild it, or the writer
  // would lose cursor and focus. For a closed block the same kind of change does make a new
  // widget.
  page->setBook(saved, *saved.node("s1"), editing, revision, actions);
  EXPECT_EQ(page->blocks()->targetOf("b2")->content(), fields);
  EXPECT_EQ(page->blocks()->lastRebuilt(), 0);
  // Escape only reports the wish to revert. The fields remain until the owner answers with
  // setBook().
  QTest::keyClick(fields->editor(), Qt::Key_Escape);
  EXPECT_EQ(reverts, 1);
  // The revert: the revision goes up and the fields start again from the stored body.
  page->setBook(saved, *saved.node("s1"), std::nullopt, revision + 1, actions);
  // No editing id was passed, so the block is closed and its content is no longer the inline
  // fields.
  EXPECT_EQ(qobject_cast<BookInlineFields*>(page->blocks()->targetOf("b2")->content()), nullptr);

  editing = QStringLiteral("b3");
  // Drops the read-aloud's reports so that the last entry below can only come from the sidebar.
  changes.clear();
  show(bookPageBlocks(hall), "s1");
  auto* sidebar = qobject_cast<BookInlineFields*>(page->blocks()->targetOf("b3")->content());
  ASSERT_NE(sidebar, nullptr);
  ASSERT_NE(sidebar->titleField(), nullptr);
  EXPECT_EQ(sidebar->titleField()->text(), "Surprise");
  EXPECT_EQ(sidebar->titleField()->maxLength(), 200);
  EXPECT_EQ(sidebar->variantControl()->selected(), "RULE");
  ASSERT_TRUE(waitUntil([&] { return sidebar->titleField()->hasFocus(); }));
  QTest::keyClicks(sidebar->titleField(), "!");
  EXPECT_EQ(changes.back().second["title"], "Surprise!");
  sidebar->variantControl()->segmentWidgets()[2]->press();
  // The segment at index 2 writes "LORE". Each report is a whole body, so it also holds the title
  // typed just before.
  EXPECT_EQ(changes.back().second["variant"], "LORE");
  EXPECT_EQ(changes.back().second["title"], "Surprise!") << "one key at a time over the working copy";
  // Lets the box around the fields catch up with the new variant before its header is read.
  QTest::qWait(50);
  ASSERT_NE(sidebar->findChild<SidebarBox*>(), nullptr);
  EXPECT_TRUE(sidebar->findChild<SidebarBox*>()->headerText().endsWith("Lore"));
  snapshot("book-page-sidebar-editing");

  editing = QStringLiteral("b4");
  show(bookPageBlocks(hall), "s1");
  QWidget* form = page->blocks()->targetOf("b4")->content();
  // A scene link has no running text to write in place, so opening it gives a form of another
  // type.
  EXPECT_NE(qobject_cast<BookBlockFields*>(form), nullptr);
  // Still 3, because the revert above passed revision + 1 to the page without changing the
  // fixture's own value.
  EXPECT_EQ(form->objectName(), "fields-b4-3");
}

}  // namespace
}  // namespace app
