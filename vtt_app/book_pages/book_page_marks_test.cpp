/*
 * Lays out a small book by hand on two chapter pages and checks the marks that real page views put
 * beside its blocks and headings. The fixture's callbacks only record what was asked, so the book
 * and its revealed set stay as built however often a button is pressed. Positions are compared in
 * page pixels, worked out from the tops given to the units and the page's margins. Hover is
 * simulated by sending enter and leave events to the widgets. The last test needs no page and
 * calls the glyph's static functions on short scene lists.
 */
#include "vtt_app/book_pages/book_page_marks.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>

#include "table_state/revealed_book.h"
#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {
namespace {

using testing_support::waitUntil;

// A node without a parent is a chapter. Reading `parent` after the move is sound, as a moved-from
// optional still counts as holding a value. `id` is copied rather than moved because the anchor is
// made from it afterwards.
BookNode marksTestNode(QString id, std::optional<QString> parent, QString title, std::optional<SectionKind> kind = std::nullopt) {
  return BookNode({.id = id, .parentId = std::move(parent), .isChapter = !parent, .sectionKind = kind,
                   .anchor = QStringLiteral("a-") + id, .title = std::move(title)});
}

// Puts the block in section "s1", The Gate, whichever page its unit is later placed on.
BookBlock marksTestBlock(QString id, BlockType type, base::Json body) {
  return BookBlock(std::move(id), QStringLiteral("s1"), type, std::move(body), 0);
}

// Chapter "Ch" with the section "The Gate" (and the area "Crypt"). The text block "t" runs over two pages:
// its paragraphs 0 and 1 on page 1 of the chapter, paragraph 2 on the next, and "h" (not revealed) after
// it. Page 1 also holds a stat block, a picture without its file and one with it.
class PageMarks : public ::testing::Test {
 protected:
  // The order matters: nodes and blocks get their contents first, since the book, the units and
  // the leaves built afterwards take them as they are at that moment.
  PageMarks() {
    chapter = marksTestNode(QStringLiteral("c"), std::nullopt, QStringLiteral("Ch"));
    gate = marksTestNode(QStringLiteral("s1"), QStringLiteral("c"), QStringLiteral("The Gate"));
    crypt = marksTestNode(QStringLiteral("s2"), QStringLiteral("c"), QStringLiteral("Crypt"), SectionKind::area);
    text = marksTestBlock(QStringLiteral("t"), BlockType::text, {{"markdown", "One.\n\nTwo.\n\nThree."}});
    hidden = marksTestBlock(QStringLiteral("h"), BlockType::text, {{"markdown", "Quiet."}});
    stat = marksTestBlock(QStringLiteral("m"), BlockType::statBlock, {{"entryId", "wolf"}});
    bare = marksTestBlock(QStringLiteral("i0"), BlockType::image, base::Json::object());
    picture = marksTestBlock(QStringLiteral("i1"), BlockType::image, {{"assetId", "a1"}});
    book = Book(true, BookHeader(), {chapter, gate, crypt}, {text, hidden, stat, bare, picture}, {});
    // The pieces share the one block "t" and differ in index and text; the index tells the first
    // piece, which carries the buttons, from the later ones.
    const auto paragraph = [this](int index, QString markdown) {
      return std::make_shared<ParagraphUnit>(text, std::move(markdown), ParagraphUnit::Place{.index = index});
    };
    // The first number after a unit is its top within the text area. The order counts as well,
    // since the hover test picks views by position: 0 is the heading, 1 the first paragraph, 3 the
    // stat block.
    std::vector<PlacedUnit> first{PlacedUnit{std::make_shared<HeadingUnit>(gate, 1, std::nullopt), 0, 50},
                                  PlacedUnit{paragraph(0, QStringLiteral("One.")), 60, 24},
                                  PlacedUnit{paragraph(1, QStringLiteral("Two.")), 96, 24},
                                  PlacedUnit{std::make_shared<RowUnit>(stat, QStringList{QStringLiteral("Wolf")}), 140, 40},
                                  PlacedUnit{std::make_shared<ImageUnit>(bare), 200, 100},
                                  PlacedUnit{std::make_shared<ImageUnit>(picture), 320, 100}};
    std::vector<PlacedUnit> second{PlacedUnit{paragraph(2, QStringLiteral("Three.")), 0, 24},
                                   PlacedUnit{std::make_shared<ParagraphUnit>(hidden, QStringLiteral("Quiet."), ParagraphUnit::Place{}), 40, 24},
                                   PlacedUnit{std::make_shared<HeadingUnit>(crypt, 1, std::nullopt), 100, 50}};
    // The cover, inside cover and contents take leaves 0 to 2, so the two chapter pages are leaves
    // 3 and 4, the numbers the tests hand to BookPageView.
    std::vector<BookLeaf> leaves{CoverLeaf{}, InsideCoverLeaf{}, ContentsLeaf{{}, true},
                                 ChapterLeaf{ChapterPage(chapter, std::move(first), QStringLiteral("s1"))},
                                 ChapterLeaf{ChapterPage(chapter, std::move(second), QStringLiteral("s1"))}};
    pages = BookPages(std::move(leaves), metrics, true);
    // Only notes the request. Block "t" stays revealed and "h" hidden after a click, so what a
    // view shows doesn't depend on earlier presses.
    actions.reveal = [this](const Book&, const BookBlock& block, bool reveal) { reveals.emplace_back(block.id(), reveal); };
  }
  // `atTable` decides between the fixture's actions and a null tab, which is how a page knows it
  // is away from the table. Only "t" is marked revealed. The scope points at fixture members, so
  // the views made from it must not outlive the test; here they are its locals.
  ReaderPageScope scopeOf(bool atTable, bool online) {
    return {.campaignId = QStringLiteral("c1"), .title = QStringLiteral("Ash"), .book = book, .pages = pages,
            .revealed = std::make_shared<const table_state::RevealedBook>(table_state::RevealedBook().mark("t", true)),
            .tab = atTable ? &actions : nullptr, .online = online,
            .edit = [this](const std::optional<QString>& id) { edited.push_back(id.value_or(QStringLiteral("<none>"))); }};
  }
  // Null when no child has both this name and this type, so a widget of another type under the
  // same key isn't found.
  template <class W = BrindleIconButton>
  static W* on(const BookPageView& page, const QString& key) {
    return page.findChild<W*>(key);
  }
  // Counts widgets of whatever type under the key, so 0 means that none of them carries it.
  static int countOf(const BookPageView& page, const QString& key) {
    return static_cast<int>(page.findChildren<QWidget*>(key).size());
  }
  // Null when the page has no marks for the id.
  static PageMarksFade* marksOf(const BookPageView& page, const QString& id) {
    for (PageMarksFade* marks : page.marks()) {
      if (marks->markedId() == id) return marks;
    }
    return nullptr;
  }

  platform::ProviderContainer container;
  BookPageMetrics metrics{QSizeF(600, 828), true};
  BookNode chapter = marksTestNode(QStringLiteral("c"), std::nullopt, QString());
  // Copied from the member above, so `chapter` must stay declared before these two; likewise
  // `text` before the other blocks. The constructor then gives them their real contents.
  BookNode gate = chapter, crypt = chapter;
  BookBlock text = marksTestBlock(QString(), BlockType::text, base::Json::object());
  BookBlock hidden = text, stat = text, bare = text, picture = text;
  Book book;
  std::optional<BookPages> pages;
  BookTabActions actions;
  std::vector<std::pair<QString, bool>> reveals;
  std::vector<QString> edited;
};

TEST_F(PageMarks, ARevealedBlockOverTwoPagesIsBarredOnEveryPieceWithOneEyeBesideItsFirst) {
  // The same two leaves as facing pages: the side matters to the numbers below, because the wider
  // margin changes sides with it.
  BookPageView first(container, 3, PageSide::left, scopeOf(true, true));
  BookPageView second(container, 4, PageSide::right, scopeOf(true, true));
  // Page 1: the bars of paragraphs 0 and 1 only, 8 left of the text area over each piece.
  const std::vector<QRect> bars = first.revealedBars();
  ASSERT_EQ(bars.size(), 2u);
  // On a left page the text area starts at x 40, y 44, so the bar lies at x 32 and, for a piece
  // with top 60, at y 104. The height is taken from the bar itself and so isn't checked.
  EXPECT_EQ(bars[0], QRect(40 - 8, 44 + 60, 1, bars[0].height()));
  EXPECT_EQ(bars[1].top(), 44 + 96);
  ASSERT_EQ(second.revealedBars().size(), 1u) << "paragraph 2; the hidden block has none";
  // On a right page the text area starts at x 32, which puts the bar at x 24.
  EXPECT_EQ(second.revealedBars()[0].left(), 32 - 8);

  EXPECT_EQ(countOf(first, QStringLiteral("book-reader-reveal-t")), 1);
  EXPECT_EQ(countOf(second, QStringLiteral("book-reader-reveal-t")), 0) << "a later paragraph carries no buttons";
  BrindleIconButton* eye = on(first, QStringLiteral("book-reader-reveal-t"));
  // The text area is 528 wide: 600 less the margins of 40 and 32. The eye's group starts 2 beyond
  // its right edge, at x 570, level with the first paragraph at y 104.
  EXPECT_EQ(eye->parentWidget()->geometry().topLeft(), QPoint(40 + 528 + 2, 44 + 60));
  EXPECT_EQ(eye->icon(), icons::eye);
  EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide from players: removes it from their Journal (the chat card stays)"));
  EXPECT_EQ(eye->accessibleName(), QStringLiteral("Hide from players: The Gate"));
  BrindleIconButton* other = on(second, QStringLiteral("book-reader-reveal-h"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->icon(), icons::eyeOff);
  EXPECT_EQ(other->toolTip(), QStringLiteral("Reveal to players: they'll see it in chat and their Journal"));

  first.show();
  // No hover is simulated first: a press has to count even while the buttons haven't faded in.
  QTest::mouseClick(eye, Qt::LeftButton);
  second.show();
  QTest::mouseClick(other, Qt::LeftButton);
  // The flag is the state asked for, not the present one: revealed "t" asks for false, hidden "h"
  // for true.
  EXPECT_EQ(reveals, (std::vector<std::pair<QString, bool>>{{QStringLiteral("t"), false}, {QStringLiteral("h"), true}}));
}

TEST_F(PageMarks, BlocksThatCantBeShownAndEveryButtonOfflineAreDisabled) {
  // Only the connection differs between the rounds, so a button that follows it compares equal to
  // `online`, while the ones barred for their own reason must be disabled in both.
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    BookPageView page(container, 3, PageSide::right, scopeOf(true, online));
    EXPECT_EQ(on(page, QStringLiteral("book-reader-reveal-t"))->isEnabledPress(), online);
    EXPECT_EQ(on(page, QStringLiteral("book-reader-reveal-i1"))->isEnabledPress(), online);
    auto* showable = on<ShowOnTableButton>(page, QStringLiteral("book-reader-show-on-table-i1"));
    ASSERT_TRUE(showable);
    EXPECT_EQ(showable->isEnabledPress(), online);
    // The group's height of 58 is the 30 down to the second button plus 28 for the button itself.
    EXPECT_EQ(showable->parentWidget()->geometry().height(), 58) << "30 below the eye";
    EXPECT_EQ(showable->toolTip(), QStringLiteral("Show on the table: everyone sees it in place of the map"));
    // The GM's own blocks and a picture without its file, whatever the connection.
    BrindleIconButton* statEye = on(page, QStringLiteral("book-reader-reveal-m"));
    EXPECT_FALSE(statEye->isEnabledPress());
    // Compared with the function's own reason, so the wording may change freely. The reason must
    // exist for this block, as the optional is dereferenced, and it has to show online and offline
    // alike.
    EXPECT_EQ(statEye->toolTip(), *whyNotRevealable(stat));
    BrindleIconButton* bareEye = on(page, QStringLiteral("book-reader-reveal-i0"));
    EXPECT_FALSE(bareEye->isEnabledPress());
    EXPECT_EQ(bareEye->toolTip(), *whyNotRevealable(bare));
    EXPECT_FALSE(on<ShowOnTableButton>(page, QStringLiteral("book-reader-show-on-table-i0"))->isEnabledPress());
    EXPECT_FALSE(on(page, QStringLiteral("book-reader-show-on-table-t"))) << "only pictures go on the table";
  }
}

TEST_F(PageMarks, AwayFromTheTableOnlyTheHeadingsActionsRemain) {
  BookPageView first(container, 3, PageSide::left, scopeOf(false, true));
  BookPageView second(container, 4, PageSide::right, scopeOf(false, true));
  for (const BookPageView* page : {&first, &second}) {
    EXPECT_TRUE(page->revealedBars().empty());
    // Walks all children and compares name prefixes, so a leftover button for whichever block
    // would be caught, not just one for a block named here.
    for (const QWidget* each : page->findChildren<QWidget*>()) {
      EXPECT_FALSE(each->objectName().startsWith(QStringLiteral("book-reader-reveal-"))) << each->objectName().toStdString();
      EXPECT_FALSE(each->objectName().startsWith(QStringLiteral("book-reader-show-on-table-"))) << each->objectName().toStdString();
    }
  }
  BrindleIconButton* edit = on(first, QStringLiteral("book-reader-edit-section-s1"));
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->toolTip(), QStringLiteral("Edit this section"));
  // The row ends at the text area's right edge: 40 + 528 - 64 puts its left side at x 504, at the
  // heading's top of 44.
  EXPECT_EQ(edit->parentWidget()->geometry(), QRect(40 + 528 - 64, 44, 64, 28));
  first.show();
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(edited, std::vector<QString>{QStringLiteral("s1")});
  // Looked up as a plain QWidget, because away from the table the key belongs to the glyph itself
  // and not to a button.
  EXPECT_FALSE(on<QWidget>(first, QStringLiteral("book-reader-pin-s1"))) << "not an area";
  // An area's pin away from the table: the face and what it says, no menu.
  auto* pin = on<QWidget>(second, QStringLiteral("book-reader-pin-s2"));
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->toolTip(), QStringLiteral("No pin yet"));
  // The scope has no tab here, so the glyph's constructor returned before making a menu.
  EXPECT_FALSE(second.findChild<PinGlyph*>()->menuButton());
  EXPECT_TRUE(on(second, QStringLiteral("book-reader-edit-section-s2")));
}

TEST_F(PageMarks, ButtonsFadeInForTheBlockUnderThePointerOrWithTheFocusAndStayPressable) {
  BookPageView page(container, 3, PageSide::left, scopeOf(true, true));
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  PageMarksFade* text = marksOf(page, QStringLiteral("t"));
  PageMarksFade* heading = marksOf(page, QStringLiteral("s1"));
  ASSERT_TRUE(text && heading);
  EXPECT_EQ(text->opacity(), 0.0);
  // Transparent, yet the button under the pointer is the eye.
  EXPECT_EQ(page.childAt(text->geometry().center()), on(page, QStringLiteral("book-reader-reveal-t")));

  // View 1 is the block's first paragraph; view 0 is the heading.
  QWidget* paragraph = page.unitViews()[1];
  // Sent straight to the widgets, so the steps don't depend on where the real pointer is. The same
  // two events serve throughout the test.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(paragraph, &enter);
  EXPECT_EQ(page.hovered(), QStringLiteral("t"));
  EXPECT_TRUE(text->shown());
  // The limit of 1000 ms is far above the 120 ms fade, and under reduced motion the condition
  // holds at once.
  EXPECT_TRUE(waitUntil([&] { return text->opacity() == 1.0; }, std::chrono::milliseconds(1000)));
  testing_support::saveSnapshot(page, QStringLiteral("book-page-marks-hovered"));
  // Onto the next block: the first fades out, the next in.
  QCoreApplication::sendEvent(paragraph, &leave);
  // The leave of the old view comes before the enter of the new one, so the page passes through a
  // moment with nothing hovered.
  QCoreApplication::sendEvent(page.unitViews()[3], &enter);
  // `shown` turns at once while the opacity follows over the fade, so this needs no waiting.
  EXPECT_FALSE(text->shown());
  EXPECT_TRUE(marksOf(page, QStringLiteral("m"))->shown());
  // Onto the first block's buttons: they show again and stay.
  QCoreApplication::sendEvent(page.unitViews()[3], &leave);
  // The event goes to the group of buttons, not to a paragraph: being over the marks has to count
  // as being over their block, or they would fade away just as the pointer reached them.
  QCoreApplication::sendEvent(text, &enter);
  EXPECT_TRUE(text->shown());
  EXPECT_TRUE(waitUntil([&] { return text->opacity() == 1.0; }, std::chrono::milliseconds(1000)));
  QCoreApplication::sendEvent(text, &leave);
  // With the pointer off both the paragraph and its marks, no block is left as hovered.
  EXPECT_EQ(page.hovered(), std::nullopt);

  // The keyboard: the heading's edit button takes the focus, its row shows with no pointer near.
  BrindleIconButton* edit = on(page, QStringLiteral("book-reader-edit-section-s1"));
  // The focus goes to a button inside the group, and the page has to trace it back to the section
  // the group is marked with.
  edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(page.focused(), QStringLiteral("s1"));
  EXPECT_TRUE(heading->shown());
  EXPECT_EQ(heading->focusPolicy(), Qt::NoFocus) << "the wrapper is no stop";
  edit->clearFocus();
  EXPECT_EQ(page.focused(), std::nullopt);
  // Neither focus nor pointer holds the row now, so it hides; either one alone is enough to show
  // it.
  EXPECT_FALSE(heading->shown());
  // A heading under the pointer shows its row as well.
  QCoreApplication::sendEvent(page.unitViews()[0], &enter);
  EXPECT_TRUE(heading->shown());
  EXPECT_TRUE(waitUntil([&] { return heading->opacity() == 1.0; }, std::chrono::milliseconds(1000)));
  QCoreApplication::sendEvent(page.unitViews()[0], &leave);
  EXPECT_FALSE(heading->shown());
}

TEST(PinGlyphMenu, OffersGoToPinByWhereThePinLies) {
  // The pin belongs to the area "s2" and lies on the scene "crypt"; the cases below vary only what
  // is shown and which scenes are known.
  const AreaPin pin(QStringLiteral("p1"), QStringLiteral("s2"), QStringLiteral("crypt"), QStringLiteral("B3"), 10, 20);
  const std::vector<SceneInfo> scenes{
      SceneInfo(QStringLiteral("hall"), QStringLiteral("c1"), QStringLiteral("Hall"), std::nullopt, 10, 10, 0, {}),
      SceneInfo(QStringLiteral("crypt"), QStringLiteral("c1"), QStringLiteral("Crypt"), std::nullopt, 10, 10, 1, {})};
  // Leaves out the pin's scene, so the search runs to the end of the list.
  const std::vector<SceneInfo> withoutIt{scenes[0]};
  // A divider has no item behind it, so it becomes a dash; its place in the menu is then checked
  // along with the labels.
  const auto labels = [](const std::vector<BrindleMenuEntry>& entries) {
    QStringList out;
    for (const BrindleMenuEntry& entry : entries) {
      const BrindleMenuItem* item = brindleMenuItemOf(entry);
      out << (item ? item->label : QStringLiteral("—"));
    }
    return out;
  };
  // Without a pin the scenes and the scene shown play no part.
  EXPECT_EQ(labels(PinGlyph::entriesOf(std::nullopt, &scenes, QStringLiteral("hall"))), QStringList{QStringLiteral("Place pin")});
  struct Case {
    const char* where;
    const std::vector<SceneInfo>* scenes;
    std::optional<QString> shown;
    QString go;
    PinGlyph::GoTo::Kind kind;
  };
  // With "crypt" shown the ids match before the list is searched. With "hall" shown the search
  // finds Crypt and its name enters the label. Without Crypt in the list the entry keeps the plain
  // label and leads nowhere.
  const Case cases[] = {
      {"on the scene shown", &scenes, QStringLiteral("crypt"), QStringLiteral("Go to pin"), PinGlyph::GoTo::Kind::lookAtPin},
      {"on another known scene", &scenes, QStringLiteral("hall"), QStringLiteral("Go to pin on Crypt"), PinGlyph::GoTo::Kind::openScene},
      {"on a scene not in the list", &withoutIt, QStringLiteral("hall"), QStringLiteral("Go to pin"), PinGlyph::GoTo::Kind::nowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(labels(PinGlyph::entriesOf(pin, c.scenes, c.shown)),
              (QStringList{c.go, QStringLiteral("Move it here"), QStringLiteral("—"), QStringLiteral("Remove pin")}));
    const PinGlyph::GoTo to = PinGlyph::goToOf(pin, c.scenes, c.shown);
    EXPECT_EQ(to.kind, c.kind);
    // The scene is set for this kind only and is null for the other two, so it is read behind the
    // check.
    if (c.kind == PinGlyph::GoTo::Kind::openScene) EXPECT_EQ(to.scene->id(), QStringLiteral("crypt"));
  }
  EXPECT_EQ(PinGlyph::tooltipOf(pin, QStringLiteral("Crypt")), QStringLiteral("Pinned on Crypt"));
  // An unknown scene name still yields a whole sentence, through the "a scene" fallback.
  EXPECT_EQ(PinGlyph::tooltipOf(pin, std::nullopt), QStringLiteral("Pinned on a scene"));
}

}  // namespace
}  // namespace app
