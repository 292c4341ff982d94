/*
 * Drives a real outline widget inside a test window and checks its rows, menus, drops and rebuilds
 * against one small sample book. The fixture hands the outline callbacks that merely record node
 * ids, so a selection, move or drop never changes the book; the tree stays as it was until a test
 * calls setBook itself. Input is sent to the widgets as synthetic Qt events, and the event loop is
 * then run where layout or popups have to catch up. Rows are looked up by anchor, while the
 * recorded results hold node ids, so "guard-room" in a test shows up as "s1" in the lists.
 */
#include "vtt_app/book_pages/book_outline.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// Whether the node is a chapter follows from its id: no parent and an id starting with 'c', so
// "c1" is a chapter while "loose", also without a parent, is a section. The parent is moved out
// before it is tested, which works because a moved-from optional still reports that it holds a
// value.
BookNode outlineNode(const char* id, const char* anchor, std::optional<QString> parent, int order, const char* title = "") {
  return BookNode(BookNodeFields{.id = id,
                                 .parentId = std::move(parent),
                                 .isChapter = !parent && QString(id).startsWith('c'),
                                 .anchor = anchor,
                                 .title = QString::fromUtf8(title),
                                 .sortOrder = order});
}

// Nodes are changed by copying their fields, editing the copy and building a new node from it. The
// change runs before this returns, so a lambda may capture the caller's locals by reference.
BookNode outlineWith(const BookNode& node, const std::function<void(BookNodeFields&)>& change) {
  BookNodeFields fields = node.fields();
  change(fields);
  return BookNode(std::move(fields));
}

// A parentless section first, the chapter "The Keep" (one level up) with an area "B3 Guard room" (pinned)
// and sections below it to depth 3, an untitled appendix (two levels up) with one section, and a section whose
// parent is gone.
Book outlineBook(const QString& keepTitle = QStringLiteral("The Keep")) {
  // The position in this list and sortOrder disagree on purpose: "loose" stands first here but has
  // order 2, after c1 (0) and c2 (1). Rows follow the list, while the first and last sibling, and
  // so the move choices, follow sortOrder.
  std::vector<BookNode> nodes{
      outlineNode("loose", "loose", std::nullopt, 2, "Loose notes"),
      outlineWith(outlineNode("c1", "keep", std::nullopt, 0),
                  [&](BookNodeFields& f) {
                    f.title = keepTitle;
                    f.levelUp = LevelUp(1, QStringLiteral("Rest at the inn"));
                  }),
      outlineWith(outlineNode("s1", "guard-room", QString("c1"), 0, "Guard room"),
                  [](BookNodeFields& f) {
                    f.sectionKind = SectionKind::area;
                    f.areaKey = QStringLiteral("B3");
                  }),
      outlineNode("s2", "closet", QString("s1"), 0),
      outlineWith(outlineNode("s3", "nook", QString("s2"), 0, "Hidden nook"),
                  [](BookNodeFields& f) { f.sectionKind = SectionKind::npc; }),
      outlineNode("s5", "yard", QString("c1"), 1, "Yard"),
      outlineWith(outlineNode("c2", "appendix", std::nullopt, 1),
                  [](BookNodeFields& f) {
                    f.chapterKind = ChapterKind::appendix;
                    f.levelUp = LevelUp(2);
                  }),
      outlineNode("s4", "lone", QString("c2"), 0, "Lone section"),
      outlineNode("orphan", "orphan", QString("gone"), 0, "Orphan"),
  };
  // The pin names s1, which makes "guard-room" the one pinned row; the other rows have no pin
  // mark.
  return Book(true, BookHeader(), std::move(nodes), {}, {AreaPin("p1", "s1", "hall", "B3", 10, 20)});
}

// One line of a row's menu, flattened so a whole menu can be compared at once.
struct OutlineMenuLine {
  QString label;
  bool enabled;
};

// Holds the outline in a window with reduced motion and records each callback. The raw pointers
// own nothing: the route takes the host, and the host's layout makes the outline its child.
class BookOutlineOnScreen : public ::testing::Test {
 protected:
  BookOutlineOnScreen() : kit({480, 560}, ReduceMotion::on) {
    host = new QWidget;
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(12, 12, 12, 12);
    outline = new BookOutline({.onSelect = [this](const BookNode& node) { selected.push_back(node.id()); },
                               .onAction = [this](const BookNode& node,
                                                  OutlineAction action) { actions.emplace_back(node.id(), action); },
                               .onDrop = [this](const BookNode& dragged,
                                                const BookNode& target) { drops.emplace_back(dragged.id(), target.id()); },
                               .onAddChapter = [this] { ++addedChapters; }});
    outline->setFixedWidth(300);
    column->addWidget(outline, 0, Qt::AlignLeft);
    column->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
    outline->setBook(outlineBook(), QString("s5"));
    settle();
  }

  // Runs three rounds because handling one batch of events can post further ones, such as a layout
  // request followed by a resize.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Gives null for an unknown anchor, and callers dereference the result directly, so the anchor
  // has to belong to the book now shown.
  BookOutlineRow* row(const char* anchor) {
    return outline->findChild<BookOutlineRow*>(QStringLiteral("book-outline-node-") + anchor);
  }
  // An entry that is not an item is listed as a disabled dash, which keeps the groups visible in a
  // full comparison and lets enabledOf drop them without a special case.
  static std::vector<OutlineMenuLine> menuOf(BookOutlineRow& row) {
    std::vector<OutlineMenuLine> lines;
    for (const BrindleMenuEntry& entry : row.menuButton()->menu().entries()) {
      if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) {
        lines.push_back({item->label, item->enabled});
      } else {
        lines.push_back({QStringLiteral("—"), false});
      }
    }
    return lines;
  }
  static QStringList enabledOf(BookOutlineRow& row) {
    QStringList out;
    for (const OutlineMenuLine& line : menuOf(row)) {
      if (line.enabled) out << line.label;
    }
    return out;
  }
  // The enter event goes straight to the widget and no leave event follows, so the target stays
  // hovered while the test goes on.
  static void hover(QWidget& target) {
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), target.mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(&target, &enter);
  }
  // The handle of `from` pressed, moved onto the middle of `over` and, when `release`, let go there.
  void drag(BookOutlineRow& from, QWidget& over, bool release = true) {
    QWidget* handle = from.handle();
    const QPoint start(handle->width() / 2, handle->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // The aim is the horizontal middle of the target but 12 pixels below its top, which stays on
    // the title line even in a row made taller by a level-up line. The point is converted to the
    // handle's coordinates because the handle gets all events of the drag, wherever the pointer
    // is.
    const QPoint target = handle->mapFrom(outline, over.mapTo(outline, QPoint(over.width() / 2, 12)));
    // The first move goes 12 pixels down, past Qt's default drag distance of 10, and the second
    // jumps onto the target.
    for (const QPoint& point : {start + QPoint(0, 12), target}) {
      QMouseEvent move(QEvent::MouseMove, point, handle->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(handle, &move);
    }
    // Without a release the drag stays under way, so the chip and the drop line can be inspected;
    // a later call begins with a new press.
    if (!release) return;
    QMouseEvent let(QEvent::MouseButtonRelease, target, handle->mapToGlobal(target), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(handle, &let);
  }
  void snapshot(const QString& name) {
    QTest::qWait(60);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  QWidget* host = nullptr;
  BookOutline* outline = nullptr;
  std::vector<QString> selected;
  std::vector<std::pair<QString, OutlineAction>> actions;
  std::vector<std::pair<QString, QString>> drops;
  int addedChapters = 0;
};

TEST(BookKindIcon, EachKindHasItsGlyphAndAMissingKindCountsAsChapterOrGeneral) {
  const std::pair<ChapterKind, char32_t> chapters[] = {{ChapterKind::intro, 0xE081},
                                                       {ChapterKind::chapter, 0xE015},
                                                       {ChapterKind::epilogue, 0xE044},
                                                       {ChapterKind::appendix, 0xE047}};
  for (const auto& [kind, glyph] : chapters) EXPECT_EQ(kindIcon(kind), glyph) << app::label(kind).toStdString();
  const std::pair<SectionKind, char32_t> sections[] = {
      {SectionKind::general, 0xE03B}, {SectionKind::features, 0xE042}, {SectionKind::approach, 0xE082},
      {SectionKind::area, 0xE084},    {SectionKind::event, 0xE06B},    {SectionKind::npc, 0xE05C},
      {SectionKind::ending, 0xE051}};
  for (const auto& [kind, glyph] : sections) EXPECT_EQ(kindIcon(kind), glyph) << app::label(kind).toStdString();
  // Neither node sets a kind here, so the fallback is what gets compared: the glyphs of chapter
  // and general from the tables above.
  EXPECT_EQ(kindIcon(BookNode(BookNodeFields{.id = "c", .isChapter = true})), 0xE015u);
  EXPECT_EQ(kindIcon(BookNode(BookNodeFields{.id = "s", .parentId = QString("c")})), 0xE03Bu);
  // This node has no parent and still counts as a section, since isChapter decides and not the
  // missing parent.
  EXPECT_EQ(kindIcon(BookNode(BookNodeFields{.id = "s", .sectionKind = SectionKind::npc})), icons::person);

  EXPECT_EQ(levelUpLine(LevelUp(1)), "+1 level at the end");
  EXPECT_EQ(levelUpLine(LevelUp(2)), "+2 levels at the end");
}

TEST_F(BookOutlineOnScreen, RowsFollowTheStoredOrderWithTheirDepthsMenusAndLines) {
  QStringList keys;
  for (BookOutlineRow* each : outline->rows()) keys << each->objectName();
  EXPECT_EQ(keys, (QStringList{"book-outline-node-loose", "book-outline-node-keep", "book-outline-node-guard-room",
                               "book-outline-node-closet", "book-outline-node-nook", "book-outline-node-yard",
                               "book-outline-node-appendix", "book-outline-node-lone", "book-outline-node-orphan"}));
  // The orphan's depth is 1 although its parent "gone" is not in the book: the named parent counts
  // as a level even when it can't be found.
  const std::pair<const char*, int> depths[] = {{"loose", 0}, {"keep", 0}, {"guard-room", 1}, {"closet", 2},
                                                {"nook", 3},  {"yard", 1}, {"orphan", 1}};
  for (const auto& [anchor, depth] : depths) {
    EXPECT_EQ(row(anchor)->facts().depth, depth) << anchor;
    // Each level indents by 16 pixels after a margin of 2, so "nook" at depth 3 has its handle at
    // 50.
    EXPECT_EQ(row(anchor)->handle()->x(), 16 * depth + 2) << anchor;
  }
  EXPECT_GT(row("keep")->height(), BookOutlineRow::rowHeight) << "a level-up line below";
  EXPECT_EQ(row("yard")->height(), BookOutlineRow::rowHeight);
  EXPECT_EQ(row("closet")->shownTitle(), "Untitled section");
  EXPECT_EQ(row("appendix")->shownTitle(), "Untitled chapter");
  EXPECT_TRUE(row("guard-room")->facts().pinned);
  EXPECT_TRUE(row("yard")->facts().selected);
  EXPECT_FALSE(row("keep")->facts().selected);
  ASSERT_TRUE(row("yard")->semantics());
  EXPECT_EQ(row("yard")->semantics()->selected, true);
  EXPECT_EQ(row("guard-room")->semantics()->label, "B3 · Guard room");
  EXPECT_EQ(row("guard-room")->semantics()->tooltip, "Drag to reorder (Alt+↑ ↓)");
  EXPECT_EQ(row("guard-room")->handle()->toolTip(), "Drag to reorder (Alt+↑ ↓)");

  EXPECT_EQ(row("keep")->menuButton()->toolTip(), "Chapter actions");
  EXPECT_EQ(row("nook")->menuButton()->toolTip(), "Section actions");
  const std::vector<QString> area = {"Add section", "Rename", "Kind…", "Area key…", "—", "Move up", "Move down", "—", "Delete"};
  std::vector<QString> shown;
  for (const OutlineMenuLine& line : menuOf(*row("guard-room"))) shown.push_back(line.label);
  EXPECT_EQ(shown, area);
  // The parentless section is a sibling of the chapters, after both; the lone section has no moves.
  const std::pair<const char*, QStringList> enabled[] = {
      {"keep", {"Add section", "Rename", "Kind…", "Move down", "Delete"}},
      {"loose", {"Add section", "Rename", "Kind…", "Move up", "Delete"}},
      {"guard-room", {"Add section", "Rename", "Kind…", "Area key…", "Move down", "Delete"}},
      {"lone", {"Add section", "Rename", "Kind…", "Delete"}},
      {"nook", {"Rename", "Kind…", "Delete"}},
  };
  // Among the top-level nodes "keep" is first by sortOrder and can only move down, and "loose" is
  // last and can only move up, though its row is at the top. "Area key…" appears just for
  // "guard-room", the one area among these rows.
  for (const auto& [anchor, labels] : enabled) EXPECT_EQ(enabledOf(*row(anchor)), labels) << anchor;
  // At depth 3 the line stays in the menu, disabled, and its label gives the reason.
  EXPECT_EQ(menuOf(*row("nook"))[0].label, "Add section (three levels at most)");

  EXPECT_EQ(outline->addChapterButton()->objectName(), "book-add-chapter");
  EXPECT_EQ(outline->addChapterButton()->label(), "Chapter");
  outline->addChapterButton()->press();
  EXPECT_EQ(addedChapters, 1);

  // The guide note first, the handout and table groups after the button.
  auto* header = new QLabel(QStringLiteral("How the book works"));
  auto* extras = new QLabel(QStringLiteral("Handouts"));
  outline->setHeader(header);
  outline->setExtras(extras);
  settle();
  EXPECT_LT(header->geometry().bottom(), outline->rows().front()->y());
  // QRect::bottom() is the last pixel inside the row, so 1 leads to the first pixel below it and 8
  // is the gap before the button.
  EXPECT_EQ(outline->addChapterButton()->y(), outline->rows().back()->geometry().bottom() + 1 + 8);
  EXPECT_GT(extras->y(), outline->addChapterButton()->geometry().bottom());
  snapshot("book-outline");
}

TEST_F(BookOutlineOnScreen, APinnedSectionsPinMarkSaysItIsPinnedOnTheMap) {
  BookOutlineRow& pinned = *row("guard-room");
  const QRectF mark = pinned.pinMark();
  ASSERT_FALSE(mark.isEmpty());
  EXPECT_TRUE(row("yard")->pinMark().isEmpty()) << "no pin, no mark";
  // Returns an empty string when no tip is showing. Tooltips are shared by the whole application,
  // so this reads whichever tip is up and not necessarily one from this row.
  const auto tipAt = [&](QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, pinned.mapToGlobal(at));
    QApplication::sendEvent(&pinned, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // The title is probed before the mark: in the other order the mark's tip could still be visible
  // and be read as the title's.
  EXPECT_NE(tipAt(QPoint(static_cast<int>(mark.left()) - 40, BookOutlineRow::rowHeight / 2)), "Pinned on the map")
      << "over the title its own timer decides";
  EXPECT_EQ(tipAt(mark.center().toPoint()), "Pinned on the map");
  // Hidden here so that the tip does not stay up into the next test.
  QToolTip::hideText();
}

TEST_F(BookOutlineOnScreen, ATapSelectsAltArrowsMoveAndTheMenuOpensOnARightClickAnywhere) {
  BookOutlineRow* nook = row("nook");
  // The point lies at half the row's height and to the right of the handle, which starts at 50 for
  // this row, so the row itself gets the click.
  QTest::mouseClick(nook, Qt::LeftButton, {}, QPoint(120, 16));
  EXPECT_EQ(selected, (std::vector<QString>{"s3"}));
  EXPECT_TRUE(nook->hasFocus());
  // "nook" has no siblings and its menu offers no moves, yet all three key presses are reported.
  // The row passes the keys on without checking whether a move is possible.
  QTest::keyClick(nook, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(nook, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(nook, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(actions, (std::vector<std::pair<QString, OutlineAction>>{
                         {"s3", OutlineAction::moveUp}, {"s3", OutlineAction::moveDown}, {"s3", OutlineAction::moveDown}}));
  actions.clear();

  // Neither hovered nor selected: the button is there but shows no glyph, and a right click still opens it.
  BookOutlineRow* lone = row("lone");
  EXPECT_FALSE(lone->menuShown());
  // QTest sends a mouse press and release but no context menu event, so the menu has to open from
  // the mouse input alone.
  QTest::mouseClick(lone, Qt::RightButton, {}, QPoint(120, 16));
  settle();
  EXPECT_TRUE(lone->menuButton()->menu().isOpen());
  EXPECT_TRUE(lone->menuShown());
  EXPECT_TRUE(selected.size() == 1) << "a right click selects nothing";
  snapshot("book-outline-menu-open");
  lone->menuButton()->menu().close();
  // Gives the closed menu time to go before the glyph is checked.
  QTest::qWait(150);
  EXPECT_FALSE(lone->menuShown()) << "the glyph goes with the menu";

  hover(*row("keep"));
  EXPECT_TRUE(row("keep")->hovered());
  EXPECT_TRUE(row("keep")->menuShown());
  snapshot("book-outline-hovered");
}

TEST_F(BookOutlineOnScreen, ADropIsOfferedOnlyWhereTheNodeCanGo) {
  BookOutlineRow* keep = row("keep");
  BookOutlineRow* guard = row("guard-room");
  hover(*keep);
  drag(*keep, *guard, false);
  ASSERT_NE(outline->dragChip(), nullptr);
  EXPECT_FALSE(guard->dropLine()) << "a chapter only on a chapter";
  drag(*keep, *row("appendix"), false);
  EXPECT_TRUE(row("appendix")->dropLine());
  EXPECT_FALSE(guard->dropLine());
  snapshot("book-outline-drop-line");
  // Same refused target as at first, now with a release: the chip goes away and no drop is
  // reported.
  drag(*keep, *guard);
  EXPECT_EQ(outline->dragChip(), nullptr);
  EXPECT_TRUE(drops.empty());

  // The parent chain of "nook" is s2, s1, c1; it contains the dragged s1, so the drop would put a
  // section below itself and is refused.
  drag(*guard, *row("nook"));   // its own sub-section
  drag(*guard, *guard);         // itself
  EXPECT_TRUE(drops.empty());
  drag(*guard, *keep);          // its parent chapter
  // Still the same "guard-room" under c1, since the previous drop was recorded and not carried
  // out.
  drag(*guard, *row("lone"));   // a section elsewhere
  drag(*row("nook"), *row("loose"));
  EXPECT_EQ(drops, (std::vector<std::pair<QString, QString>>{{"s1", "c1"}, {"s1", "s4"}, {"s3", "loose"}}));
  for (BookOutlineRow* each : outline->rows()) EXPECT_FALSE(each->dropLine()) << each->objectName().toStdString();

  // A row that goes during the drag ends it.
  drag(*row("lone"), *keep, false);
  ASSERT_NE(outline->dragChip(), nullptr);
  Book without = outlineBook();
  std::vector<BookNode> nodes = without.nodes();
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](const BookNode& n) { return n.id() == "s4"; }), nodes.end());
  // The dragged node s4 is missing from this book, so its row goes while the drag is unfinished.
  // Both the chip and the line on the target have to go with it, without any release event.
  outline->setBook(Book(true, BookHeader(), nodes, {}, without.pins()), QString("s5"));
  EXPECT_EQ(outline->dragChip(), nullptr);
  EXPECT_FALSE(keep->dropLine());
}

TEST_F(BookOutlineOnScreen, ARebuildTouchesOnlyTheRowsWhoseNodeChanged) {
  // A copy is needed: rows() returns a reference to the outline's own list, which would later be
  // compared with itself.
  std::vector<BookOutlineRow*> before = outline->rows();
  hover(*row("guard-room"));
  outline->setBook(outlineBook(QStringLiteral("The Old Keep")), QString("s5"));
  // Just c1 has a new title; the other eight rows get equal facts and are left alone.
  EXPECT_EQ(outline->lastRebuiltRows(), 1);
  EXPECT_EQ(outline->rows(), before) << "rows kept by id";
  EXPECT_TRUE(row("guard-room")->hovered()) << "the hover survives";
  EXPECT_EQ(row("keep")->semantics()->label, "The Old Keep");

  outline->setBook(outlineBook(QStringLiteral("The Old Keep")), QString("s1"));
  EXPECT_EQ(outline->lastRebuiltRows(), 2) << "the old and the new selection";
  // Clearing the selection changes one row, s1, as no other row becomes selected.
  outline->setBook(outlineBook(QStringLiteral("The Old Keep")), std::nullopt);
  EXPECT_EQ(outline->lastRebuiltRows(), 1);
  EXPECT_EQ(outline->rows(), before);

  // A circle of parents from a service answer ends the walk.
  std::vector<BookNode> nodes = outlineBook().nodes();
  nodes.push_back(outlineNode("loopA", "loop-a", QString("loopB"), 0, "Loop A"));
  nodes.push_back(outlineNode("loopB", "loop-b", QString("loopA"), 0, "Loop B"));
  outline->setBook(Book(true, BookHeader(), nodes, {}, {}), std::nullopt);
  // The walk from loopA reaches loopB and stops where it would come back to loopA, so the chain
  // has one entry and the depth is 1.
  EXPECT_EQ(row("loop-a")->facts().depth, 1);
  EXPECT_FALSE(row("loop-a")->accepts(row("loop-b")->node())) << "each is the other's parent";
}

}  // namespace
}  // namespace app
