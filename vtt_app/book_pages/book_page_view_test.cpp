/*
 * Checks how a laid-out book is turned into widgets, from single units up to whole pages and
 * spreads. The first tests build units, leaves and page sets by hand with exact positions, so the
 * expected geometry can be worked out from the numbers given. Others draw covers and dot leaders
 * and compare the pixels with a plain reference drawing, or feed small inputs to the key, level
 * line and cover address functions. The last group signs in to a local service, where covers
 * arrive asynchronously and a measurer made of real views decides the page breaks, so those tests
 * wait for a condition before they look.
 */
#include "vtt_app/book_pages/book_page_view.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <memory>
#include <variant>

#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/cover_images.h"
#include "vtt_app/book/reader/book_cover.h"
#include "vtt_app/book_pages/book_cover_views.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/book_pages/widget_unit_measurer.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A node without a parent is a chapter. The fields are initialised in the order written, so
// `parent` has been moved from when `!parent` is read; that still works because a moved-from
// optional keeps its engaged state. `id` is copied, not moved, since the anchor needs it again: id
// "s1" gets the anchor "a-s1", which later appears in the names of contents rows.
BookNode pageTestNode(QString id, std::optional<QString> parent, QString title, std::optional<SectionKind> kind = std::nullopt) {
  return BookNode({.id = id, .parentId = std::move(parent), .isChapter = !parent, .sectionKind = kind,
                   .anchor = QStringLiteral("a-") + id, .title = std::move(title)});
}

// ---- unit views ----

class ReaderUnitViews : public ::testing::Test {
 protected:
  // The unit is taken by value, so the view shares ownership and a caller may pass a part of a
  // temporary box. The view is made under `host`, which deletes it; tests keep plain pointers that
  // hold until the fixture goes. The campaign id and the layout are left at their defaults.
  ReaderUnitView* viewOf(FlowUnitPtr unit) {
    auto* view = new ReaderUnitView(container, {.unit = std::move(unit), .metrics = metrics}, &host);
    return view;
  }
  QString labelText(QWidget* view, const char* name) {
    auto* label = view->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
  }

  // Declared before `host` because members are destroyed in reverse order: the views under `host`
  // go first, while the container they were given still exists.
  platform::ProviderContainer container;
  QWidget host;
  // The text width that follows from this page is 528, as the geometry checked in the page tests
  // shows: 600 less side margins of 32 and 40.
  BookPageMetrics metrics{QSizeF(600, 828), false};
};

TEST_F(ReaderUnitViews, OpenersAndHeadingsSayTheirLevelUpsAndSubtitles) {
  // The same fields are changed between the views below. Each BookNode is built from a copy, so a
  // view made earlier keeps the values it was made with.
  BookNodeFields chapter{.id = QStringLiteral("c"), .isChapter = true, .title = QStringLiteral("Into the Dark"),
                         .levelUp = LevelUp(2)};
  ReaderUnitView* two = viewOf(std::make_shared<ChapterOpenerUnit>(BookNode(chapter)));
  EXPECT_EQ(labelText(two, "book-reader-opener-level-up"), QStringLiteral("+2 levels at the end"));
  // One level must read "+1 level" and two "+2 levels", so both sides of the plural are covered.
  // Clearing the title in the same step also checks the placeholder.
  chapter.levelUp = LevelUp(1);
  chapter.title.clear();
  ReaderUnitView* one = viewOf(std::make_shared<ChapterOpenerUnit>(BookNode(chapter)));
  EXPECT_EQ(labelText(one, "book-reader-opener-level-up"), QStringLiteral("+1 level at the end"));
  // The placeholder is told from a real title by its colour as well as its words, so the style is
  // checked along with the text.
  auto* untitled = one->findChild<ClampedText*>(QStringLiteral("book-reader-opener-title"));
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->text(), QStringLiteral("Untitled chapter"));
  EXPECT_EQ(untitled->style().color, kReaderMutedColor);
  chapter.levelUp.reset();
  EXPECT_EQ(labelText(viewOf(std::make_shared<ChapterOpenerUnit>(BookNode(chapter))), "book-reader-opener-level-up"),
            QStringLiteral("<none>"));

  // The subtitle is the section kind, followed by the pinned map's name when there is one. Without
  // a name the separator has to go too, leaving just "Area".
  const BookNode area = pageTestNode(QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("Wine racks"), SectionKind::area);
  EXPECT_EQ(labelText(viewOf(std::make_shared<HeadingUnit>(area, 1, QStringLiteral("Cellar"))), "book-reader-heading-subtitle"),
            QStringLiteral("Area \u00B7 pinned on Cellar"));
  EXPECT_EQ(labelText(viewOf(std::make_shared<HeadingUnit>(area, 2, std::nullopt)), "book-reader-heading-subtitle"),
            QStringLiteral("Area"));
  // A section with neither kind nor title falls back twice: to "General" for the subtitle and
  // "Untitled section" for the title.
  const BookNode plain = pageTestNode(QStringLiteral("g"), QStringLiteral("c"), QString());
  ReaderUnitView* general = viewOf(std::make_shared<HeadingUnit>(plain, 3, std::nullopt));
  EXPECT_EQ(labelText(general, "book-reader-heading-subtitle"), QStringLiteral("General"));
  EXPECT_EQ(labelText(general, "book-reader-heading-title"), QStringLiteral("Untitled section"));
  EXPECT_EQ(general->content()->layout()->contentsMargins().right(), 64);
}

TEST_F(ReaderUnitViews, ALongChapterTitleIsCutAtThreeLines) {
  // Forty wide letters in a row and a tail of short words need far more than three lines at a
  // width of 160, so the limit of 3 is what decides the result there.
  const ClampedText title(QString(40, u'W') + QStringLiteral(" of the long and winding road under the hill"),
                          AppFonts::title(30, kReaderTitleColor), 3, Qt::AlignHCenter);
  EXPECT_EQ(title.linesAt(160), 3);
  // The height is rounded up after multiplying. Rounding the line height first could give a
  // different total, and rounding down could cut the last line by a fraction of a pixel.
  EXPECT_EQ(title.heightForWidth(160), static_cast<int>(std::ceil(3 * title.style().lineHeight())));
  // The limit is a ceiling and not a fixed size: with room enough the title takes a single line.
  EXPECT_EQ(title.linesAt(4000), 1);
}

TEST_F(ReaderUnitViews, ABoxBrokenIntoPiecesJoinsIntoOneBoxWhileAWholeBoxIsTheBlockView) {
  // Blank lines divide the markdown into three paragraphs, and the box gives one part for each.
  // Three is the smallest number that has a first, a middle and a last piece.
  const BookBlock tip(QStringLiteral("b"), QStringLiteral("s"), BlockType::sidebar,
                      {{"variant", "TIP"}, {"markdown", "One.\n\nTwo.\n\nThree."}}, 0);
  const BoxUnit box(tip);
  ASSERT_EQ(box.parts().size(), 3u);
  std::vector<BoxPiece*> pieces;
  // The cast gives null when the content is another kind of widget, so the assertion below must
  // come before any piece is used.
  for (const auto& part : box.parts()) pieces.push_back(qobject_cast<BoxPiece*>(viewOf(part)->content()));
  ASSERT_TRUE(pieces[0] && pieces[1] && pieces[2]);
  // The untitled box is headed by its variant, "TIP" shown as "Tip". Later pieces have no title
  // line, or the heading would appear again on each page the box runs on to.
  EXPECT_EQ(pieces[0]->titleLine(), QStringLiteral("Tip"));
  EXPECT_EQ(pieces[1]->titleLine(), QString());
  EXPECT_EQ(pieces[2]->titleLine(), QString());
  EXPECT_TRUE(pieces[0]->findChild<QWidget*>(QStringLiteral("sidebar-title")));
  EXPECT_FALSE(pieces[1]->findChild<QWidget*>(QStringLiteral("sidebar-title")));
  // Outer corners are rounded at the two ends of the box and square where pieces meet, so that
  // pieces placed one under another look like one box.
  EXPECT_EQ((std::vector<bool>{pieces[0]->roundTop(), pieces[1]->roundTop(), pieces[2]->roundTop()}),
            (std::vector<bool>{true, false, false}));
  EXPECT_EQ((std::vector<bool>{pieces[0]->roundBottom(), pieces[1]->roundBottom(), pieces[2]->roundBottom()}),
            (std::vector<bool>{false, false, true}));
  // The vertical padding of 12 is split the same way as the corners: above the first piece, below
  // the last and none at a join. Any padding at a join would show as a gap between two paragraphs
  // of one box.
  EXPECT_EQ(pieces[0]->insets(), QMargins(16, 12, 16, 0));
  EXPECT_EQ(pieces[1]->insets(), QMargins(16, 0, 16, 0));
  EXPECT_EQ(pieces[2]->insets(), QMargins(16, 0, 16, 12));
  // The insets are also the layout's margins. If the two differed, text would sit elsewhere than
  // the insets say.
  EXPECT_EQ(pieces[2]->layout()->contentsMargins(), pieces[2]->insets());

  // With a title of its own the box shows title and variant together, "Wolves" and "Lore", where
  // the untitled one above shows the variant alone.
  const BookBlock titled(QStringLiteral("w"), QStringLiteral("s"), BlockType::sidebar,
                         {{"variant", "LORE"}, {"title", "Wolves"}, {"markdown", "A."}}, 0);
  EXPECT_EQ(qobject_cast<BoxPiece*>(viewOf(BoxUnit(titled).parts()[0])->content())->titleLine(), QStringLiteral("Wolves \u00B7 Lore"));

  const BookBlock readAloud(QStringLiteral("r"), QStringLiteral("s"), BlockType::readAloud, {{"markdown", "Dust.\n\nDark."}}, 0);
  // Given the whole BoxUnit the view shows the ordinary block view; given one of its parts it
  // shows a BoxPiece. The kind of unit passed decides, even when both come from the same block.
  ReaderUnitView* whole = viewOf(std::make_shared<BoxUnit>(readAloud));
  EXPECT_TRUE(qobject_cast<BookBlockView*>(whole->content()));
  EXPECT_FALSE(whole->findChild<BoxPiece*>());
  auto* piece = qobject_cast<BoxPiece*>(viewOf(BoxUnit(readAloud).parts()[0])->content());
  ASSERT_TRUE(piece);
  // A read-aloud piece has a left inset of 19 against 16 for a sidebar, with the same 12 above a
  // first piece, so its text is 3 narrower. It never gets a title line here.
  EXPECT_EQ(piece->insets(), QMargins(19, 12, 16, 0));
  EXPECT_EQ(piece->titleLine(), QString());
}

TEST_F(ReaderUnitViews, APictureIsExactlyItsLayoutHeightWithItsCaptionBelow) {
  const BookBlock bare(QStringLiteral("i"), QStringLiteral("s"), BlockType::image, {{"assetId", "a1"}}, 0);
  ReaderUnitView* picture = viewOf(std::make_shared<ImageUnit>(bare));
  // The first view was made before this call, so showing the host shows it as well. Qt does not do
  // that for children added to a parent already visible, which is why the second view needs its
  // own show().
  host.show();
  // No layout controller was handed to the view, so nothing tells it the picture's proportions and
  // it takes the height kept for an unknown picture.
  EXPECT_EQ(readerPlacedHeight(*picture, readerTextWidth(metrics)), BookLayoutController::kUnknownPictureHeight);
  const BookBlock captioned(QStringLiteral("j"), QStringLiteral("s"), BlockType::image, {{"assetId", "a1"}, {"caption", "The gate"}}, 0);
  ReaderUnitView* withCaption = viewOf(std::make_shared<ImageUnit>(captioned));
  withCaption->show();
  auto* image = qobject_cast<ReaderImage*>(withCaption->content());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pictureBox()->maximumHeight(), 160);
  // The height exceeds 160 plus the gap by the height of the caption's text. The comparison is
  // left open because that part depends on the font.
  EXPECT_GT(readerPlacedHeight(*withCaption, readerTextWidth(metrics)), 160 + ReaderImage::kCaptionGap);
}

// ---- page views ----

// A book of one chapter "Ch" with a section "S1" (a child "Deep" three levels below it) and the leaves
// of a cover, its inside, two contents pages and ten pages of the chapter.
class BookPageViews : public ::testing::Test {
 protected:
  BookPageViews() {
    // The parents form a chain c, s1, s2, s3, so "Deep" is at depth 3 counted from the chapter.
    // Later tests refer to these nodes by their index in this order.
    nodes = {pageTestNode(QStringLiteral("c"), std::nullopt, QStringLiteral("Ch")),
             pageTestNode(QStringLiteral("s1"), QStringLiteral("c"), QStringLiteral("S1")),
             pageTestNode(QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("S2")),
             pageTestNode(QStringLiteral("s3"), QStringLiteral("s2"), QStringLiteral("Deep"))};
    book = Book(true, BookHeader(), nodes, {}, {});
  }
  // Builds the leaves by index: 0 cover, 1 inside cover, 2 and 3 contents, 4 the chapter's opening
  // and 5 to 13 its other pages. Numbering starts at leaf 2, so a page number is the leaf index
  // less 1, and the 14 leaves give 12 numbered pages. Without the chapter the set ends at leaf 3,
  // as when nothing has been laid out yet.
  BookPages pagesOf(bool complete, bool withChapter = true) {
    // Each contents entry pairs a node with its depth, which sets the row's indent. The second
    // contents leaf has no rows but still takes a page number.
    std::vector<BookLeaf> leaves{CoverLeaf{}, InsideCoverLeaf{},
                                 ContentsLeaf{{{nodes[0], 0}, {nodes[1], 1}, {nodes[2], 2}, {nodes[3], 3}}, true},
                                 ContentsLeaf{{}, false}};
    if (withChapter) {
      auto opener = std::make_shared<ChapterOpenerUnit>(nodes[0]);
      auto heading = std::make_shared<HeadingUnit>(nodes[1], 1, std::nullopt);
      // The numbers after a unit are its top and height within the text area, so the heading at
      // 336 appears lower on the page by the top margin.
      leaves.push_back(ChapterLeaf{ChapterPage(nodes[0], {PlacedUnit{opener, 184, 120}, PlacedUnit{heading, 336, 50}}, QStringLiteral("s1"))});
      for (int i = 1; i < 10; ++i) {
        // These pages hold no units, just the section they are in. The last one, leaf 13, names a
        // section that the book does not have.
        leaves.push_back(ChapterLeaf{ChapterPage(nodes[0], {}, i == 9 ? std::optional<QString>(QStringLiteral("gone")) : QStringLiteral("s1"))});
      }
    }
    return BookPages(std::move(leaves), metrics, complete);
  }
  ReaderPageScope scopeOf(BookPages pages) {
    // The callback captures the fixture and records ids in `turnedTo`, so a scope or a page made
    // from it must not be used after the test's fixture is gone.
    return {.campaignId = QStringLiteral("c1"), .title = QStringLiteral("Ash"), .book = book, .pages = std::move(pages),
            .turnToNode = [this](const QString& id) { turnedTo.push_back(id); }};
  }

  platform::ProviderContainer container;
  BookPageMetrics metrics{QSizeF(600, 828), true};
  std::vector<BookNode> nodes;
  Book book;
  std::vector<QString> turnedTo;
};

TEST_F(BookPageViews, NumberedPagesAreAnnouncedWithTheirTotalOnceComplete) {
  // Leaf 2 is page 1 and leaf 13 is page 12, which makes both ends of the numbering visible.
  const ReaderPageScope complete = scopeOf(pagesOf(true));
  BookPageView first(container, 2, PageSide::right, complete);
  EXPECT_EQ(first.objectName(), QStringLiteral("book-reader-page-1"));
  EXPECT_EQ(first.accessibleName(), QStringLiteral("Page 1 of 12"));
  EXPECT_EQ(first.size(), QSize(600, 828));
  BookPageView last(container, 13, PageSide::left, complete);
  EXPECT_EQ(last.accessibleName(), QStringLiteral("Page 12 of 12"));
  // The same 14 leaves, but not marked complete. More pages may still come, so the total is left
  // out while the page's own number is already known.
  BookPageView flowing(container, 13, PageSide::left, scopeOf(pagesOf(false)));
  EXPECT_EQ(flowing.accessibleName(), QStringLiteral("Page 12"));
  EXPECT_EQ(flowing.findChild<QLabel*>(QStringLiteral("book-reader-page-number"))->text(), QStringLiteral("12"));

  // Cover and inside cover come before the numbering, so they have no number, and the inside cover
  // has no number label or spoken page name either.
  BookPageView cover(container, 0, PageSide::right, complete);
  BookPageView inside(container, 1, PageSide::left, complete);
  EXPECT_EQ(cover.number(), std::nullopt);
  EXPECT_EQ(inside.number(), std::nullopt);
  EXPECT_TRUE(cover.findChild<BookCoverBoard*>(QStringLiteral("book-reader-cover")));
  EXPECT_EQ(inside.objectName(), QStringLiteral("book-reader-inside-cover"));
  EXPECT_TRUE(inside.accessibleName().isEmpty());
  EXPECT_FALSE(inside.findChild<QLabel*>(QStringLiteral("book-reader-page-number")));
  EXPECT_EQ(cover.findChild<BookCoverBoard*>()->accessibleName(), QStringLiteral("Cover: Ash"));
}

TEST_F(BookPageViews, RunningHeadsFollowTheSideAndTheSection) {
  const ReaderPageScope scope = scopeOf(pagesOf(true));
  BookPageView opening(container, 4, PageSide::right, scope);
  // The page that opens a chapter already carries its title in the opener, so it has no running
  // head above it.
  EXPECT_EQ(opening.runningHead(), std::nullopt);
  EXPECT_EQ(opening.unitViews().size(), 2u);
  // On a right page the text starts at x 32 and is 528 wide, leaving 40 on the outer side. The top
  // is the unit's 336 plus the 44 above the text area, giving 380.
  EXPECT_EQ(opening.unitViews()[1]->geometry(), QRect(32, 336 + 44, 528, opening.unitViews()[1]->height()));
  BookPageView left(container, 5, PageSide::left, scope);
  // A left page names the chapter and a right page the section, each aligned to its outer edge.
  // The label's name carries the page number: leaf 5 is page 4.
  EXPECT_EQ(left.runningHead(), QStringLiteral("Ch"));
  auto* head = left.findChild<QLabel*>(QStringLiteral("book-reader-head-4"));
  ASSERT_TRUE(head);
  // The left page mirrors the margins, so its head starts at 40 where the text of a right page
  // starts at 32.
  EXPECT_EQ(head->geometry().topLeft(), QPoint(40, 16));
  EXPECT_TRUE(head->alignment() & Qt::AlignLeft);
  BookPageView right(container, 6, PageSide::right, scope);
  EXPECT_EQ(right.runningHead(), QStringLiteral("S1"));
  EXPECT_TRUE(right.findChild<QLabel*>(QStringLiteral("book-reader-head-5"))->alignment() & Qt::AlignRight);
  // Shown as a right page on purpose, since that side looks up the section. An id that is not
  // found gives no head at all.
  BookPageView gone(container, 13, PageSide::right, scope);
  EXPECT_EQ(gone.runningHead(), std::nullopt) << "its section is not in the book";
  BookPageView contents(container, 2, PageSide::right, scope);
  EXPECT_EQ(contents.runningHead(), std::nullopt);
}

TEST_F(BookPageViews, ContentsRowsShowTheirPageOnceTheirChapterIsPublished) {
  // No chapter leaf exists yet, so the section has no page and its row shows an ellipsis, in the
  // spoken label as well.
  BookPageView waiting(container, 2, PageSide::right, scopeOf(pagesOf(false, false)));
  EXPECT_TRUE(waiting.findChild<QWidget*>(QStringLiteral("book-reader-contents")));
  auto* pending = waiting.findChild<ContentsRowView*>(QStringLiteral("book-reader-contents-a-s1"));
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->pageLabel(), QStringLiteral("\u2026"));
  EXPECT_EQ(pending->semantics()->label, QStringLiteral("S1, page \u2026"));

  BookPageView published(container, 2, PageSide::right, scopeOf(pagesOf(true)));
  // Heights and positions are read below, and a layout is not applied to a widget that has not
  // been shown.
  published.show();
  auto* row = published.findChild<ContentsRowView*>(QStringLiteral("book-reader-contents-a-s1"));
  ASSERT_TRUE(row);
  // The section's heading is on leaf 4, which is page 3.
  EXPECT_EQ(row->pageLabel(), QStringLiteral("3"));
  EXPECT_EQ(row->height(), 28);
  auto* chapter = published.findChild<ContentsRowView*>(QStringLiteral("book-reader-contents-a-c"));
  EXPECT_EQ(chapter->height(), 36);
  EXPECT_EQ(chapter->indent(), 4);
  auto* deep = published.findChild<ContentsRowView*>(QStringLiteral("book-reader-contents-a-s3"));
  EXPECT_EQ(deep->indent(), 52);
  EXPECT_EQ(deep->findChild<QLabel*>(QStringLiteral("book-reader-contents-heading"))->x(), 52);
  // The callback gets the node's id "s1" and not the anchor "a-s1" that the row is named after.
  row->press();
  EXPECT_EQ(turnedTo, (std::vector<QString>{QStringLiteral("s1")}));

  // Centres run from right to left. For a width of 40 the first is 40 - 8 - 1.5 = 30.5 and the
  // next 24.5; they stop before coming within 8 of the left end.
  const std::vector<double> dots = ContentsLeaders::dotCentres(40);
  ASSERT_FALSE(dots.empty());
  EXPECT_DOUBLE_EQ(dots.front(), 40 - 8 - 1.5);
  EXPECT_DOUBLE_EQ(dots[1], dots[0] - 6);
  EXPECT_GT(dots.back(), 8);
  // Here the first centre would be 16 - 8 - 1.5 = 6.5, inside the 8 kept free on the left, so
  // there are no dots.
  EXPECT_TRUE(ContentsLeaders::dotCentres(16).empty());
}

// The leaders copy one drawn dot to each centre: the same pixels as filling each dot's ellipse, at the
// pixel ratios a screen has, over any ground.
TEST(ContentsLeadersDrawing, PaintsTheDotsAsTheirEllipsesFilledOneByOne) {
  for (const double ratio : {1.0, 2.0, 1.5}) {
    // The smallest width would put its first centre at 7.5, inside the free space on the left; the
    // others have room for dots.
    for (const int width : {17, 40, 123, 301}) {
      const auto ground = [&] {
        // The image is sized in device pixels and then given its ratio, so that painters work in
        // logical units. At 1.5 a width of 17 is 25.5 and rounds to 26.
        QImage image((QSizeF(width, ContentsLeaders::kHeight) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0x2A, 0x22, 0x1C));
        return image;
      };
      QImage shown = ground();
      QPainter onto(&shown);
      // The painter is passed without any render hints, so paint() has to bring its own smoothing
      // to match the antialiased reference.
      ContentsLeaders::paint(onto, width);
      onto.end();
      QImage expected = ground();
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(kReaderMutedColor);
      for (const double x : ContentsLeaders::dotCentres(width)) {
        // A radius of 0.9 with the centre 0.9 above the bottom makes each dot just touch the lower
        // edge.
        painter.drawEllipse(QPointF(x, ContentsLeaders::kHeight - 0.9), 0.9, 0.9);
      }
      painter.end();
      int worst = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          const QRgb a = shown.pixel(x, y);
          const QRgb b = expected.pixel(x, y);
          // Keeps the greatest difference of any colour channel over the whole image. A difference
          // of 1 is allowed because blending a ready-made dot may round differently from filling
          // an ellipse in place.
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
      }
      EXPECT_LE(worst, 1) << width << " wide at " << ratio;
      // The picture must differ from the bare ground exactly when there are centres, so a width
      // without room has to leave the ground untouched.
      EXPECT_EQ(shown != ground(), !ContentsLeaders::dotCentres(width).empty());
    }
  }
}

TEST_F(BookPageViews, ASliceShowsItsBandOfTheWholeDrawing) {
  QString text;
  // The text is long enough to be taller than a page, which the height check at the end confirms.
  for (int i = 0; i < 60; ++i) text += QStringLiteral("The tunnel runs on under the hill, cold and wet. ");
  const BookBlock block(QStringLiteral("p"), QStringLiteral("s1"), BlockType::text, {{"markdown", text.toStdString()}}, 0);
  auto paragraph = std::make_shared<ParagraphUnit>(block, text, ParagraphUnit::Place{});
  // One contents leaf here instead of two, so the chapter page is leaf 3.
  std::vector<BookLeaf> leaves{CoverLeaf{}, InsideCoverLeaf{}, ContentsLeaf{{}, true},
                               ChapterLeaf{ChapterPage(nodes[0], {PlacedUnit{paragraph, 0, 696, 168, true}}, QStringLiteral("s1"))}};
  BookPageView page(container, 3, PageSide::right, scopeOf(BookPages(std::move(leaves), metrics, true)));
  page.show();
  // Lets pending layout and show events run before positions are read.
  QCoreApplication::processEvents();
  ASSERT_EQ(page.unitViews().size(), 1u);
  QWidget* view = page.unitViews()[0];
  // The paragraph's view sits inside a band that is its parent. The band has the slice's place and
  // size and clips the rest, since a Qt child is not painted outside its parent.
  EXPECT_EQ(view->parentWidget()->objectName(), QStringLiteral("book-reader-slice-p:p:0"));
  EXPECT_EQ(view->parentWidget()->geometry(), QRect(32, 44, 528, 696));
  // The whole paragraph is moved up by the slice's offset of 168, so the band shows the part from
  // 168 to 168 + 696 = 864. The view keeps its full height, which must exceed 864 for the band to
  // be filled to its end.
  EXPECT_EQ(view->y(), -168);
  EXPECT_EQ(view->height(), readerPlacedHeight(*view, 528));
  EXPECT_GT(view->height(), 864);
  testing_support::saveSnapshot(page, QStringLiteral("book-page-slice"));
}

// `picture` drawn straight over black, covering a box of `size`.
QImage coverDrawnDirectly(const QImage& picture, const QSize size) {
  QImage expected(size, QImage::Format_RGB32);
  // A new QImage holds uninitialised memory, so without the fill any pixel left unpainted would be
  // random.
  expected.fill(Qt::black);
  QPainter painter(&expected);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  paintPictureCovering(painter, picture, QRectF(QPointF(0, 0), QSizeF(size)));
  return expected;
}

// The picture is kept as drawn for one size: after a resize it must be drawn again for the new box, the same
// as drawing it straight away would.
TEST(BookCoverPictureDrawing, CoversItsBoxAsADirectDrawingWouldAtEverySize) {
  QImage picture(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    // Colours change with both x and y and jump where they wrap, such as green between rows 85 and
    // 86 (255, then 2). A shifted or wrongly scaled drawing therefore shows up in many pixels.
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x + y) % 256));
  }
  const QByteArray bytes = testing_support::encodedImage(picture, "PNG");
  BookCoverPicture cover(bytes, QStringLiteral("Ash"), std::nullopt);
  ASSERT_TRUE(cover.decoded());
  // The third size repeats the first, so a drawing left over from the size in between would be
  // caught.
  for (const QSize size : {QSize(200, 300), QSize(320, 240), QSize(200, 300)}) {
    cover.resize(size);
    // The loop reads one image pixel for each unit of the widget's size, so it relies on the grab
    // having a pixel ratio of 1.
    const QImage shown = cover.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = coverDrawnDirectly(picture, size);
    // Above the shade (which starts at 45 % of the height) and the title: the picture alone.
    int differing = 0;
    // Four tenths stays above the shade: at a height of 300 the rows compared are 0 to 119, and
    // the shade starts at 135.
    for (int y = 0; y < size.height() * 4 / 10; ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = shown.pixel(x, y);
        const QRgb b = expected.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << size.width() << "x" << size.height();
  }
}

// A box too large to draw in a paint is drawn by a worker: until that lands the view shows the earlier
// drawing stretched (or nothing before the first), then the picture as a direct drawing would show it.
TEST(BookCoverPictureDrawing, ALargeBoxIsDrawnByAWorkerAsADirectDrawingWould) {
  QImage picture(240, 160, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb((x * 2) % 256, (y * 5) % 256, (x ^ y) % 256));
  }
  BookCoverPicture cover(testing_support::encodedImage(picture, "PNG"), QStringLiteral("Ash"), std::nullopt);
  const auto pictureOnly = [&](const QSize size) {
    const QImage shown = cover.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = coverDrawnDirectly(picture, size);
    // Above the shade and the title.
    const QRect above(0, 0, size.width(), size.height() * 4 / 10);
    // QImage compares formats as well as pixels, which is why the grab is converted to RGB32
    // first. Unlike the test above, no difference is allowed.
    return shown.copy(above) == expected.copy(above);
  };
  for (const QSize size : {QSize(1000, 700), QSize(760, 900), QSize(1000, 700)}) {
    // Guards the test itself: if the limit were raised above 1000 x 700 = 700000 or 760 x 900 =
    // 684000, the drawing would not go to a worker and the checks below would test something else.
    // The product is widened before multiplying.
    ASSERT_GT(qsizetype{size.width()} * size.height(), BookCoverPicture::kDrawnAtOnce);
    cover.resize(size);
    // Asks for the drawing at the new size without waiting for a paint. The result must not be
    // there yet on the next line.
    cover.prepare();
    EXPECT_FALSE(cover.drawnForSize()) << "no drawing at that size is made in the interface's turn";
    ASSERT_TRUE(waitUntil([&] { return cover.drawnForSize(); }));
    EXPECT_TRUE(pictureOnly(size)) << size.width() << "x" << size.height();
  }
}

TEST(BookCoverLevelLine, SaysOneNumberOrARange) {
  // Equal bounds collapse to one number and also choose "Level" over "Levels". The two cases swap
  // which pair is equal, so levels and players are seen to be decided apart.
  EXPECT_EQ(BookCoverBoard::levelLine(BookHeader({.levelMin = 1, .levelMax = 1, .playersMin = 4, .playersMax = 6})),
            QStringLiteral("Level 1 \u00B7 4\u20136 players"));
  EXPECT_EQ(BookCoverBoard::levelLine(BookHeader({.levelMin = 3, .levelMax = 5, .playersMin = 4, .playersMax = 4})),
            QStringLiteral("Levels 3\u20135 \u00B7 4 players"));
}

TEST(BookTurnKeys, MapPressesToTurns) {
  // `turn` is empty where the event must not turn a page: an arrow held with Control, Home with
  // Alt, an unrelated key, and a release, which would otherwise turn a second time after its
  // press.
  struct Case {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers held;
    std::optional<TurnKey> turn;
  };
  const Case cases[] = {
      {QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, TurnKey::next},
      {QEvent::KeyPress, Qt::Key_BracketLeft, Qt::ControlModifier, TurnKey::back},
      {QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, std::nullopt},
      {QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, TurnKey::next},
      {QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, TurnKey::next},
      {QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, TurnKey::back},
      {QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier, TurnKey::back},
      {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, TurnKey::next},
      {QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, TurnKey::back},
      {QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, TurnKey::first},
      {QEvent::KeyPress, Qt::Key_End, Qt::NoModifier, TurnKey::last},
      {QEvent::KeyPress, Qt::Key_Home, Qt::AltModifier, std::nullopt},
      {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, std::nullopt},
      {QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, std::nullopt},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(c.type, c.key, c.held);
    EXPECT_EQ(turnKeyOf(event, false), c.turn) << c.key << " " << c.held.toInt();
  }
  // A held key goes on turning pages: auto-repeat is not filtered out.
  const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
  EXPECT_EQ(turnKeyOf(repeat, false), TurnKey::next);
  // With the second argument true, the bracket shortcut moves from Control to Meta, and the
  // Control form stops working.
  EXPECT_EQ(turnKeyOf(QKeyEvent(QEvent::KeyPress, Qt::Key_BracketRight, Qt::MetaModifier), true), TurnKey::next);
  EXPECT_EQ(turnKeyOf(QKeyEvent(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier), true), std::nullopt);
  // The function takes any QEvent, so it has to check the type before reading a key.
  EXPECT_EQ(turnKeyOf(QEvent(QEvent::FocusIn), false), std::nullopt);
}

TEST(BookCoverAnswers, NameAPictureOnlyWithBothKeys) {
  // An absent picture and a malformed answer are kept apart. A missing or null key just means no
  // cover, while an array in place of the object, or a number as the asset id, throws a
  // FormatError.
  EXPECT_EQ(coverAddressOf(base::Json::object()), std::nullopt);
  EXPECT_EQ(coverAddressOf({{"assetId", "a1"}}), std::nullopt) << "no url, no download";
  EXPECT_EQ(coverAddressOf({{"assetId", "a1"}, {"url", nullptr}}), std::nullopt);
  const std::optional<CoverAddress> both = coverAddressOf({{"assetId", "a1"}, {"url", "https://x/a1"}});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->assetId, QStringLiteral("a1"));
  EXPECT_EQ(both->url, QStringLiteral("https://x/a1"));
  EXPECT_THROW(coverAddressOf(base::Json::array()), base::FormatError);
  EXPECT_THROW(coverAddressOf({{"assetId", 3}, {"url", "https://x"}}), base::FormatError);
}

// ---- on the local service: the cover, and pages laid out by the real measurer ----

// A picture with something to see: a dusk gradient over a hill.
QByteArray duskCoverPicture() {
  QImage image(900, 1240, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0, QColor(0x2B, 0x3A, 0x5C));
  sky.setColorAt(0.6, QColor(0xC9, 0x7B, 0x4A));
  sky.setColorAt(1, QColor(0x3A, 0x2A, 0x1C));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0x1E, 0x18, 0x12));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(300, 1300), 700, 420);
  painter.end();
  return testing_support::encodedImage(image, "PNG");
}

class BookPagesOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  BookPagesOnLocalService() {
    // The campaign must exist on the service before any test asks for its cover, so the
    // constructor waits for it to be created.
    campaign = await(gm().read(campaignRepositoryProvider)->create("The Sunken Abbey")).id();
    // Gives the kit's stack a route with an empty page.
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  // Both pages of a spread side by side on the kit page, for a picture of them.
  QWidget* spreadOf(BookPageView* left, BookPageView* right) {
    auto* spread = new QWidget;
    auto* row = new QHBoxLayout(spread);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left);
    if (right) row->addWidget(right);
    spread->show();
    // Called after show(), so the spread shrinks or grows to the pages' real sizes before its
    // picture is taken.
    spread->adjustSize();
    return spread;
  }

  // Reduced motion holds for widgets placed under this window. A board made without a parent does
  // not see it, and the cover tests use that to get both behaviours.
  KitTestWindow kit{{1400, 1000}, ReduceMotion::on};
  QString campaign;
};

TEST_F(BookPagesOnLocalService, TheCoverShowsTheCampaignsPictureOverItsBoardOrTheBoardAlone) {
  auto* plain = new BookCoverBoard(gm(), campaign, QStringLiteral("The Sunken Abbey"), std::nullopt);
  plain->resize(420, 580);
  plain->show();
  // Waits for an answer and then checks that it is empty: the campaign has no cover yet. Checking
  // the board at once would pass even if a picture were still to come.
  ASSERT_TRUE(waitUntil([&] { return gm().read(bookCoverProvider(campaign)).hasValue(); }));
  EXPECT_EQ(*gm().read(bookCoverProvider(campaign)).value(), std::nullopt);
  EXPECT_FALSE(plain->picture());
  EXPECT_TRUE(plain->findChild<ClampedText*>(QStringLiteral("book-reader-cover-name")));
  // No header was given, so the board shows its name but no level line.
  EXPECT_FALSE(plain->findChild<QLabel*>(QStringLiteral("book-reader-cover-level-line")));
  testing_support::saveSnapshot(*plain, QStringLiteral("book-cover-board-plain"));
  delete plain;

  const QByteArray picture = duskCoverPicture();
  const QString asset = local.setCampaignCover(campaign, picture);
  // Without reduced motion (no view settings above it) the picture fades in.
  BookCoverBoard fading(gm(), campaign, QStringLiteral("The Sunken Abbey"), std::nullopt);
  fading.resize(200, 280);
  fading.show();
  ASSERT_TRUE(waitUntil([&] { return fading.picture() != nullptr; }));
  EXPECT_TRUE(fading.picture()->isFading());
  // Built under the kit's stack, so reduced motion applies, and after `fading` has already fetched
  // the same bytes.
  auto* covered = new BookCoverBoard(gm(), campaign, QStringLiteral("The Sunken Abbey"),
                                     BookHeader({.levelMin = 3, .levelMax = 5, .playersMin = 3, .playersMax = 5}), &kit.stack());
  covered->resize(420, 580);
  covered->show();
  ASSERT_TRUE(waitUntil([&] { return covered->picture() != nullptr; }));
  EXPECT_EQ(covered->picture()->objectName(), QStringLiteral("book-reader-cover-image"));
  // The count is that of the encoded PNG, not of its decoded pixels.
  EXPECT_EQ(covered->picture()->byteCount(), picture.size());
  EXPECT_FALSE(covered->picture()->isFading()) << "bytes held when it is built, and reduced motion, show it at once";
  // Once there is a picture, the level line is looked up inside the picture widget and not on the
  // bare board.
  EXPECT_EQ(covered->picture()->findChild<QLabel*>(QStringLiteral("book-reader-cover-level-line"))->text(),
            QStringLiteral("Levels 3\u20135 \u00B7 3\u20135 players"));
  // Two boards have shown this cover, yet the store holds one entry for the asset.
  EXPECT_EQ(gm().read(coverImagesProvider)->assetIds(), (std::vector<QString>{asset}));
  testing_support::saveSnapshot(*covered, QStringLiteral("book-cover-picture"));
  // No campaign has this id, so the request fails. The name and level line come from the arguments
  // and still have to show.
  auto* board = new BookCoverBoard(gm(), QStringLiteral("elsewhere"), QStringLiteral("A Board With A Level Line"),
                                   BookHeader({.levelMin = 1, .levelMax = 1, .playersMin = 4, .playersMax = 6}));
  board->resize(420, 580);
  board->show();
  ASSERT_TRUE(waitUntil([&] { return gm().read(bookCoverProvider(QStringLiteral("elsewhere"))).hasError(); }));
  EXPECT_FALSE(board->picture()) << "a failed answer leaves the board";
  testing_support::saveSnapshot(*board, QStringLiteral("book-cover-board-level-line"));
  delete board;
  delete covered;
}

// The cover's bytes are decoded and drawn by workers while the board shows; the picture fades in onto a
// page on screen. A second cover page of the same bytes draws from the picture decoded already, so one
// built before it shows has its picture at once, never fading.
TEST_F(BookPagesOnLocalService, TheCoverPictureLandsFromAWorkerAndADecodedOneShowsAtOnce) {
  const QByteArray picture = duskCoverPicture();
  local.setCampaignCover(campaign, picture);
  BookCoverBoard shown(gm(), campaign, QStringLiteral("The Sunken Abbey"), std::nullopt);
  shown.resize(300, 420);
  shown.show();
  ASSERT_TRUE(waitUntil([&] { return shown.picture() != nullptr; }));
  EXPECT_TRUE(shown.picture()->isFading()) << "onto a page on screen, without reduced motion";
  // The picture is put in place once it is drawn for the board's size, so the fade never starts on
  // an empty box.
  EXPECT_TRUE(shown.picture()->drawnForSize());
  EXPECT_EQ(shown.picture()->byteCount(), picture.size());

  BookCoverBoard again(gm(), campaign, QStringLiteral("The Sunken Abbey"), std::nullopt);
  // Checked straight after construction, with no waiting: the picture must come from the
  // constructor itself. That is what lets it appear without a fade when the page is shown later.
  ASSERT_TRUE(again.picture()) << "the bytes held and decoded already: drawn as the page is made";
  EXPECT_FALSE(again.picture()->isFading());
  again.resize(300, 420);
  again.show();
  // The new size needs its own drawing, so this part may take a moment although the decoded
  // picture was there from the start.
  ASSERT_TRUE(waitUntil([&] { return again.picture()->drawnForSize(); }));
  EXPECT_FALSE(again.picture()->isFading()) << "ready before its page showed";
}

TEST_F(BookPagesOnLocalService, ABookLaidOutByTheRealMeasurerBreaksBoxesAcrossPages) {
  const std::string longText =
      "The abbey's lower cloister floods at every high tide. Brother Aldous keeps the lamps lit along the north "
      "walk, and the pilgrims who come for the relic wade through water to their knees. ";
  std::string body;
  for (int i = 0; i < 9; ++i) body += longText;
  // Gives the layout one of each case: a long text before the boxes, a read-aloud of five
  // paragraphs, a sidebar of four, an untitled section nested in another, and a second chapter
  // without blocks.
  base::Json bookJson = {
      {"exists", true},
      {"header", {{"levelMin", 3}, {"levelMax", 5}, {"playersMin", 3}, {"playersMax", 5}, {"playersRecommended", 4}, {"advancement", "MILESTONE"}}},
      {"nodes",
       {{{"id", "c1"}, {"kind", "CHAPTER"}, {"anchor", "tide"}, {"title", "The Tide Gate"}, {"sortOrder", 0}, {"levelUp", {{"levels", 2}, {"note", nullptr}}}},
        {{"id", "s1"}, {"kind", "SECTION"}, {"parentId", "c1"}, {"anchor", "cloister"}, {"title", "The Flooded Cloister"}, {"sectionKind", "AREA"}, {"areaKey", "B1"}, {"sortOrder", 0}},
        {{"id", "s2"}, {"kind", "SECTION"}, {"parentId", "c1"}, {"anchor", "crypt"}, {"title", "The Crypt Stair"}, {"sortOrder", 1}},
        {{"id", "s3"}, {"kind", "SECTION"}, {"parentId", "s2"}, {"anchor", "bones"}, {"title", ""}, {"sortOrder", 0}},
        {{"id", "c2"}, {"kind", "CHAPTER"}, {"anchor", "later"}, {"title", "Chapter Not Flowed Yet"}, {"sortOrder", 1}}}},
      {"blocks",
       {{{"id", "b1"}, {"nodeId", "s1"}, {"type", "TEXT"}, {"sortOrder", 0}, {"body", {{"markdown", body + "\n\n" + longText}}}},
        {{"id", "b2"}, {"nodeId", "s1"}, {"type", "READ_ALOUD"}, {"sortOrder", 1},
         {"body", {{"markdown", longText + "\n\n" + longText + longText + "\n\n" + longText + "\n\n" + longText + longText + "\n\n" + longText}}}},
        {{"id", "b3"}, {"nodeId", "s2"}, {"type", "SIDEBAR"}, {"sortOrder", 0},
         {"body", {{"variant", "TIP"}, {"title", ""}, {"markdown", longText + longText + "\n\n" + longText + longText + "\n\n" + longText + longText + "\n\n" + longText}}}},
        {{"id", "b4"}, {"nodeId", "s3"}, {"type", "TEXT"}, {"sortOrder", 0}, {"body", {{"markdown", longText}}}}}},
      {"pins", base::Json::array()}};
  const Book book = Book::fromJson(bookJson);
  // The same proportions as the 600 by 828 page, 1.38 times as high as wide, but smaller, so the
  // boxes run over a page end with less text.
  const BookPageMetrics metrics(QSizeF(460, 634.8), true);
  // Declared before it is filled because controller and measurer need each other: the controller
  // takes the measurer, whose factory hands the controller to the views it makes. The factory
  // captures this variable by reference and reads it on each call, so it gets the controller and
  // not the null held while the measurer is built.
  std::unique_ptr<BookLayoutController> layout;
  auto measurer = std::make_shared<WidgetUnitMeasurer>(
      [this] { return kit.stack().overlay(); },
      [&](const FlowUnitPtr& unit, const BookPageMetrics& at) -> QWidget* {
        return new ReaderUnitView(gm(), {.unit = unit, .metrics = at, .campaignId = campaign, .layout = layout.get()});
      });
  layout = std::make_unique<BookLayoutController>(PictureAspect(), measurer, [](const QString&) {});
  layout->layout(book, metrics, {{QStringLiteral("s1"), QStringLiteral("Cellar")}});
  // Pages are published as the layout goes on and are null before the first time, so both
  // conditions are tested, in this order.
  ASSERT_TRUE(waitUntil([&] { return layout->pages() && layout->pages()->complete(); }));
  const BookPages& pages = *layout->pages();
  const ReaderPageScope scope{.campaignId = campaign, .title = QStringLiteral("The Sunken Abbey"), .book = book, .pages = pages, .layout = layout.get()};

  // Which leaves hold pieces of each box.
  std::map<QString, std::vector<std::size_t>> piecesOn;
  for (std::size_t i = 0; i < pages.leaves().size(); ++i) {
    if (const auto* chapter = std::get_if<ChapterLeaf>(&pages.leaves()[i])) {
      for (const PlacedUnit& placed : chapter->page.units()) {
        // Takes paragraphs that belong to a box and skips ordinary text such as b1. Leaves are
        // visited in order, so the first entry of a list is where the box starts and the last
        // where it ends.
        if (const auto* part = unitAs<ParagraphUnit>(*placed.unit); part && part->inBox()) piecesOn[part->block().id()].push_back(i);
      }
    }
  }
  // Looking up an unknown id adds an empty list, and front() or back() on that is undefined. The
  // lists are therefore asserted to be filled before the ends are compared.
  ASSERT_FALSE(piecesOn[QStringLiteral("b2")].empty()) << "the read-aloud box is broken into its paragraphs";
  ASSERT_FALSE(piecesOn[QStringLiteral("b3")].empty()) << "the sidebar is broken into its paragraphs";
  // Different first and last leaves prove that the box runs over at least one page end.
  EXPECT_NE(piecesOn[QStringLiteral("b2")].front(), piecesOn[QStringLiteral("b2")].back());
  EXPECT_NE(piecesOn[QStringLiteral("b3")].front(), piecesOn[QStringLiteral("b3")].back());

  // The contents with the next chapter still to come, as while the book flows.
  std::vector<BookLeaf> flowing(pages.leaves().begin(), pages.leaves().begin() + 3);
  BookPageView contents(gm(), 2, PageSide::right, {.campaignId = campaign, .book = book, .pages = BookPages(flowing, metrics, false)});
  QWidget* shot = spreadOf(new BookPageView(gm(), 1, PageSide::left, scope), new BookPageView(gm(), 2, PageSide::right, scope));
  testing_support::saveSnapshot(*shot, QStringLiteral("book-contents-spread"));
  shot->deleteLater();
  contents.show();
  EXPECT_EQ(contents.findChild<ContentsRowView*>(QStringLiteral("book-reader-contents-cloister"))->pageLabel(), QStringLiteral("\u2026"));
  testing_support::saveSnapshot(contents, QStringLiteral("book-contents-flowing"));

  // A chapter without a leaf would make this dereference invalid; it holds here because the layout
  // was waited for until complete.
  const std::size_t opening = *pages.leafOf(QStringLiteral("c1"));
  shot = spreadOf(new BookPageView(gm(), opening, PageSide::right, scope), nullptr);
  EXPECT_FALSE(shot->findChild<BookPageView*>()->runningHead());
  testing_support::saveSnapshot(*shot, QStringLiteral("book-chapter-first-page"));
  shot->deleteLater();

  const std::size_t b2 = piecesOn[QStringLiteral("b2")].back();
  // Left pages have odd leaf indexes, since the cover at 0 is a right page. Leaf 7 stays 7, and
  // leaf 8 gives 7, so both open the spread 7 and 8. The subtraction cannot wrap below zero, as
  // chapter leaves come after the cover.
  const std::size_t leftOfB2 = b2 % 2 == 1 ? b2 : b2 - 1;
  shot = spreadOf(new BookPageView(gm(), leftOfB2, PageSide::left, scope), new BookPageView(gm(), leftOfB2 + 1, PageSide::right, scope));
  // The left page was added to the spread first, so it is the first child found, and a left page's
  // head is the chapter's title.
  EXPECT_EQ(shot->findChildren<BookPageView*>().front()->runningHead(), QStringLiteral("The Tide Gate"));
  testing_support::saveSnapshot(*shot, QStringLiteral("book-read-aloud-broken"));
  shot->deleteLater();

  const std::size_t b3 = piecesOn[QStringLiteral("b3")].back();
  const std::size_t leftOfB3 = b3 % 2 == 1 ? b3 : b3 - 1;
  shot = spreadOf(new BookPageView(gm(), leftOfB3, PageSide::left, scope), new BookPageView(gm(), leftOfB3 + 1, PageSide::right, scope));
  testing_support::saveSnapshot(*shot, QStringLiteral("book-sidebar-broken"));
  shot->deleteLater();
}

}  // namespace
}  // namespace app
