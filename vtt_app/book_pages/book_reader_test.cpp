/*
 * Checks the reader from its position arithmetic up to the full-screen route. The plain tests call
 * static functions with tables of cases, while the fixtures sign a Game Master in to a local
 * service, store a book there and open a real reader in a test window. Loading and layout run on
 * the event loop and are awaited with `waitUntil`; where a fixture has an `AnimationClock`, turns
 * are stepped with `clock.advance`. `GatedReaderMeasurer` decides how far a book has flowed when a
 * check is made, and `ReaderTestPlace` plays the host.
 */
#include "vtt_app/book_pages/book_reader.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>
#include <variant>

#include "base/errors.h"
#include "platform/state/change_notice.h"
#include "testing/animation_clock.h"
#include "testing/book_layout_fakes.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "platform/state/detached_task.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_frame.h"
#include "vtt_app/book_pages/book_reader_screen.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// ---- positions and pictures ----

TEST(BookReaderPositions, MapLeavesToPositionsInBothModes) {
  struct Case {
    std::size_t leaves;
    bool spread;
    int positions;
    int position;
    // The left leaf, then the right one. The cover and a single page stand in the right half, with
    // the left empty.
    LeafPair shown;
  };
  // Seven leaves as spreads are the cover, 1–2, 3–4 and 5–6, so four positions. Six leaves need
  // four as well, the last holding leaf 5 with nothing beside it. Single pages leave out leaf 1,
  // so three leaves give two positions and twelve give eleven. A book without leaves still has one
  // position, which shows nothing.
  const Case cases[] = {
      {7, true, 4, 0, {std::nullopt, 0}},
      {7, true, 4, 1, {1, 2}},
      {7, true, 4, 3, {5, 6}},
      {6, true, 4, 3, {5, std::nullopt}},
      {3, false, 2, 0, {std::nullopt, 0}},
      {3, false, 2, 1, {std::nullopt, 2}},
      {12, false, 11, 4, {std::nullopt, 5}},
      {0, true, 1, 0, {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookReader::positionCount(c.leaves, c.spread), c.positions) << c.leaves << (c.spread ? " spread" : " single");
    EXPECT_EQ(BookReader::leavesAt(c.position, c.leaves, c.spread), c.shown) << c.leaves << " at " << c.position;
  }
  // The way back from a leaf to its position. In spreads leaf 5 is 2n − 1 with n = 3; as single
  // pages it is n + 1 with n = 4.
  EXPECT_EQ(BookReader::positionOfLeaf(5, true), 3);
  EXPECT_EQ(BookReader::positionOfLeaf(5, false), 4);
  EXPECT_EQ(BookReader::positionOfLeaf(1, true), 1);
  EXPECT_EQ(BookReader::positionOfLeaf(1, false), 0) << "single pages skip the inside cover";
  EXPECT_EQ(BookReader::positionOfLeaf(0, true), 0);
}

TEST(BookReaderPagesLabel, NamesThePageNumbersAPositionShows) {
  struct Case {
    int position;
    std::size_t leaves;
    bool spread;
    bool complete;
    const char* label;
  };
  // Position 4 as a spread shows leaves 7 and 8, which are pages 6 and 7, and 14 leaves less two
  // give the total of 12. Position 1 shows leaves 1 and 2, but the inside cover has no number, so
  // only page 1 is named. With six leaves, position 3 holds leaf 5 alone: page 4 of 4. The total
  // is left out while the pages are incomplete.
  const Case cases[] = {
      {4, 14, true, true, "Pages 6\u2013""7 of 12"},
      {3, 14, true, true, "Pages 4\u2013""5 of 12"},
      {5, 14, true, true, "Pages 8\u2013""9 of 12"},
      {4, 14, true, false, "Pages 6\u2013""7"},
      {1, 14, true, true, "Page 1 of 12"},
      {0, 14, true, true, "Cover"},
      {3, 6, true, true, "Page 4 of 4"},
      {1, 14, false, true, "Page 1 of 12"},
      {0, 14, false, false, "Cover"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookReader::pagesLabelOf(c.position, c.leaves, c.spread, c.complete), QString::fromUtf8(c.label))
        << c.position << " of " << c.leaves;
  }
}

TEST(BookReaderPictures, AnAspectComesFromThePicturesHeaderAlone) {
  const QByteArray png = testing_support::encodedImage(testing_support::filledImage(200, 100, Qt::red), "PNG");
  // 100 high over 200 wide gives 0.5; the inverse ratio would be 2.
  EXPECT_DOUBLE_EQ(*BookReader::pictureAspectOf(png), 0.5);
  // The chunks before the pixels, none of the pixels.
  const qsizetype pixels = png.indexOf("IDAT");
  ASSERT_GT(pixels, 0);
  // The cut falls straight after the four letters of the chunk's name. The size stands in the
  // PNG's first chunk, so it is still there, while a full decode would have nothing to work on.
  EXPECT_DOUBLE_EQ(*BookReader::pictureAspectOf(png.left(pixels + 4)), 0.5);
  EXPECT_THROW(BookReader::pictureAspectOf(QByteArray("not a picture")), base::FormatError);
}

// ---- the reader over the local service ----

// Lets its first `allowed` calls through at once and holds the later ones until `allowed` grows, so a book
// can be caught part way through its flow.
class GatedReaderMeasurer final : public UnitMeasurer {
 public:
  // Each call takes its number before it waits, so raising `allowed` by one frees exactly the next
  // call in line. The wait polls every 5 ms, so a test only has to change `allowed` and keep the
  // event loop running.
  QCoro::Task<std::vector<double>> measure(std::vector<FlowUnitPtr> units, BookPageMetrics metrics,
                                           std::function<bool()> stopped) override {
    const int call = ++calls;
    while (call > allowed) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    auto measured = inner.measure(std::move(units), metrics, std::move(stopped));
    co_return co_await std::move(measured);
  }

  // The default is far above what these small books ask for, so it acts as no gate. Tests set 0 to
  // hold everything back or 1 to stop after the first chapter, and return to 1000 to let the rest
  // flow.
  int allowed = 1000;
  // Counts on across readers that share the measurer, so a test that opens a second reader must
  // set `allowed` relative to it.
  int calls = 0;
  testing_support::EstimatingUnitMeasurer inner;
};

// The host's place: a node id that the host can move and that records the reader's moves.
class ReaderTestPlace final : public BookPlace {
 public:
  std::optional<QString> nodeId() const override { return _node; }
  // The request is recorded before the comparison, so `moves` also holds requests for the node
  // already set, while the listeners hear of changes only.
  void move(std::optional<QString> nodeId) override {
    moves.push_back(nodeId);
    if (nodeId == _node) return;
    _node = std::move(nodeId);
    _changes.notify();
  }
  platform::Subscription listen(std::function<void()> onChange) const override { return _changes.add(std::move(onChange)); }
  // Leaves `moves` alone, so that list holds what the reader asked for and nothing the host did.
  // It notifies even when the node is the same.
  void hostMoves(const QString& nodeId) {
    _node = nodeId;
    _changes.notify();
  }

  std::vector<std::optional<QString>> moves;

 private:
  std::optional<QString> _node;
  mutable platform::ChangeNotice _changes;
};

// One sentence repeated, so the length of a section's text grows evenly with the count.
std::string readerFiller(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) {
    text += "The tide climbs the abbey steps at dusk, and the brothers carry their lamps along the flooded north walk. ";
  }
  return text;
}

// The parent settles both kind and link: without one the node is a chapter, with one a section.
// The parent needn't exist in the book, which the outline test uses for a node under "gone".
base::Json readerTestNode(const char* id, const char* parent, const char* anchor, const char* title, int order) {
  base::Json node = {{"id", id}, {"kind", parent ? "SECTION" : "CHAPTER"}, {"anchor", anchor}, {"title", title}, {"sortOrder", order}};
  // Both arms are made `Json` on purpose. `parent ? parent : nullptr` would be a `const char*`
  // either way, and a chapter's null would no longer be a JSON null.
  node["parentId"] = parent ? base::Json(parent) : base::Json(nullptr);
  return node;
}

// Two chapters of two sections, each section about five pages long.
base::Json readerTestBook(bool withSection2 = true, bool withChapter1 = true) {
  // Leaving out section 2 removes s2 alone. Leaving out chapter 1 removes c1, s1 and s2 together,
  // whatever `withSection2` says; c2 with s3 and s4 is in every variant.
  base::Json nodes = base::Json::array();
  base::Json blocks = base::Json::array();
  // Adds a node and six text blocks under it, with ids from "s1-b0" to "s1-b5" for s1. The blocks
  // go to an array of their own, so the node just added stays last in `nodes`.
  const auto section = [&](const char* id, const char* parent, const char* anchor, const char* title, int order) {
    nodes.push_back(readerTestNode(id, parent, anchor, title, order));
    for (int i = 0; i < 6; ++i) {
      blocks.push_back({{"id", std::string(id) + "-b" + std::to_string(i)},
                        {"nodeId", id},
                        {"type", "TEXT"},
                        {"sortOrder", i},
                        {"body", {{"markdown", readerFiller(14)}}}});
    }
  };
  if (withChapter1) {
    nodes.push_back(readerTestNode("c1", nullptr, "tide", "The Tide Gate", 0));
    section("s1", "c1", "cloister", "The Flooded Cloister", 0);
    // `nodes.back()` is s1 here, so this must come before s2 is added. The key makes s1 the target
    // of the link `area:B1` and appears before its title in the contents select.
    nodes.back()["sectionKind"] = "AREA";
    nodes.back()["areaKey"] = "B1";
    if (withSection2) section("s2", "c1", "crypt", "The Crypt Stair", 1);
  }
  nodes.push_back(readerTestNode("c2", nullptr, "deep", "The Deep", 1));
  section("s3", "c2", "bones", "The Bone Hall", 0);
  section("s4", "c2", "well", "The Well", 1);
  return {{"exists", true}, {"nodes", nodes}, {"blocks", blocks}, {"pins", base::Json::array()}};
}

class BookReaderOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The campaign comes first because the service keeps a book under the campaign's id. A test that
  // wants another book replaces this one before it opens a reader.
  BookReaderOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("The Sunken Abbey")).id();
    local.setBook(campaign, readerTestBook());
  }
  platform::ProviderContainer& gm() { return signedIn(QStringLiteral("Game Master")); }

  BookReader* openReader(std::shared_ptr<UnitMeasurer> measurer, std::optional<QString> backLabel = std::nullopt,
                         bool asPanel = false) {
    BookReaderActions actions{.edit = [this](const std::optional<QString>& nodeId) { edits.push_back(nodeId); },
                              .close = [this] { ++closed; },
                              .emptied = [this] { ++emptied; },
                              .backLabel = std::move(backLabel)};
    // Set only on request, since an empty function means the host has no side panel and the header
    // then has no button for it.
    if (asPanel) actions.showAsPanel = [this] { ++panels; };
    auto reader = std::make_unique<BookReader>(gm(), BookReaderOptions{.campaignId = campaign,
                                                                       .title = QStringLiteral("The Sunken Abbey"),
                                                                       .place = &place,
                                                                       .actions = std::move(actions),
                                                                       .measurer = std::move(measurer)});
    // The route takes ownership in the next step. The plain pointer stays good only as long as the
    // route keeps its page, so a test mustn't use it after the pop.
    BookReader* raw = reader.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(reader)));
    clock.advance(1000);  // the route's own transition
    return raw;
  }
  BookReader* openComplete() {
    BookReader* reader = openReader(measurer);
    // `EXPECT` and not `ASSERT`: a fatal assertion returns without a value, which a function with
    // a result can't do. Tests start from complete pages here, so position counts and leaf numbers
    // no longer shift.
    EXPECT_TRUE(waitUntil([&] { return reader->layout().pages() && reader->layout().pages()->complete(); }));
    return reader;
  }
  static bool published(const BookReader& reader) { return reader.layout().pages().has_value(); }
  static std::size_t leafOf(const BookReader& reader, const char* nodeId) {
    // A node without a leaf gives 9999, which makes the comparison fail with a plain number
    // instead of throwing. The pages must be published, because the optional is dereferenced
    // unchecked.
    return reader.layout().pages()->leafOf(QString::fromLatin1(nodeId)).value_or(9999);
  }
  static bool openingShown(const BookReader& reader) {
    auto* opening = reader.findChild<QWidget*>(QStringLiteral("book-reader-opening"));
    // An opening view that was never made and one that is hidden both count as not shown.
    return opening && opening->isVisible();
  }
  // Storing the book changes only the service; the reload makes the client fetch it. When this
  // returns the new book is loaded but perhaps not yet laid out, so callers still wait for the
  // effect they check.
  void reloadBook(const base::Json& book) {
    local.setBook(campaign, book);
    await(gm().read(bookProvider(campaign).notifier()).reload());
  }
  // Sends the event straight to the reader, so no keyboard focus is needed and the result can be
  // checked on the next line.
  static void press(BookReader& reader, int key, Qt::KeyboardModifiers held = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, held);
    QCoreApplication::sendEvent(&reader, &event);
  }

  // Members are destroyed in reverse order, so the clock, declared first, is still there when the
  // window and the widgets in it go.
  testing_support::AnimationClock clock;
  ReaderTestPlace place;  // outlives the reader, which listens to it
  // Wide enough for two-page spreads, which the first test confirms. The resize tests narrow it to
  // 760 to get single pages.
  KitTestWindow kit{{1400, 1000}};
  QString campaign;
  std::shared_ptr<GatedReaderMeasurer> measurer = std::make_shared<GatedReaderMeasurer>();
  std::vector<std::optional<QString>> edits;
  int closed = 0;
  int emptied = 0;
  int panels = 0;
};

TEST_F(BookReaderOnLocalService, OpensOnTheCoverOrWaitsOverItForTheStoredPlaceThenTurnsThere) {
  BookReader* plain = openComplete();
  EXPECT_EQ(plain->position(), 0);
  EXPECT_TRUE(plain->spread());
  EXPECT_FALSE(openingShown(*plain));
  ASSERT_TRUE(plain->pageTurn());
  auto* cover = qobject_cast<BookPageView*>(plain->pageTurn()->pageAt(PageSide::right));
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->index(), 0u);
  EXPECT_TRUE(place.moves.empty()) << "opening moves no place";
  // The first reader is taken off the stack before the place moves, so the moves below concern the
  // second reader alone.
  kit.stack().pop();
  clock.advance(1000);

  // s3 lies in the second chapter, so its leaf is still unknown when the first chapter is
  // published.
  place.hostMoves(QStringLiteral("s3"));
  // Counted from the calls already made: had the first reader used two, the third would pass and
  // the fourth would wait.
  measurer->allowed = measurer->calls + 1;  // the first chapter only
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] { return published(*reader); }));
  EXPECT_FALSE(reader->layout().pages()->complete());
  // No position can be named yet, because the leaf of s3 isn't laid out; −1 says that the reader
  // waits for the place itself.
  EXPECT_EQ(reader->pending(), -1);
  EXPECT_EQ(reader->position(), 0);
  EXPECT_TRUE(openingShown(*reader)) << "the opening view over the cover until the place is laid out";
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-opening-over-cover"));

  measurer->allowed = 1000;
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages()->complete(); }));
  EXPECT_EQ(reader->pending(), std::nullopt);
  EXPECT_FALSE(openingShown(*reader));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "s3"), true));
  // The clock hasn't moved since the landing, so the turn is caught at its start. `position()`
  // already gives the target while the pages are still turning.
  ASSERT_TRUE(reader->pageTurn()->turning()) << "an animated turn to the place";
  EXPECT_EQ(reader->pageTurn()->from(), 0);
  EXPECT_EQ(reader->pageTurn()->duration(), PageTurn::kTurnMs);
}

TEST_F(BookReaderOnLocalService, KeysTurnCloseAndEdit) {
  BookReader* reader = openComplete();
  const int last = reader->positionCount() - 1;
  ASSERT_GT(last, 4);
  struct Case {
    int key;
    Qt::KeyboardModifiers held;
    int position;
  };
  // The rows are one sequence, each starting where the row before ended. Left on the cover stays
  // at 0 and Right on the last position stays there, so neither end wraps round. The last row
  // shows that Right with Alt held isn't taken as a turn.
  const Case cases[] = {
      {Qt::Key_Right, Qt::NoModifier, 1},        {Qt::Key_PageDown, Qt::NoModifier, 2},
      {Qt::Key_Left, Qt::NoModifier, 1},         {Qt::Key_PageUp, Qt::NoModifier, 0},
      {Qt::Key_Left, Qt::NoModifier, 0},         {Qt::Key_Space, Qt::NoModifier, 1},
      {Qt::Key_Space, Qt::ShiftModifier, 0},     {Qt::Key_BracketRight, Qt::ControlModifier, 1},
      {Qt::Key_BracketRight, Qt::ControlModifier, 2}, {Qt::Key_BracketLeft, Qt::ControlModifier, 1},
      {Qt::Key_End, Qt::NoModifier, last},       {Qt::Key_Right, Qt::NoModifier, last},
      {Qt::Key_Home, Qt::NoModifier, 0},         {Qt::Key_Right, Qt::AltModifier, 0},
  };
  // The clock stands still between the presses, so each key after the first can arrive during a
  // turn; the position must still follow every one at once.
  for (const Case& c : cases) {
    press(*reader, c.key, c.held);
    EXPECT_EQ(reader->position(), c.position) << "key " << c.key << " with " << c.held.toInt();
  }

  press(*reader, Qt::Key_E, Qt::ControlModifier);
  // Position 1 holds the contents, where no section is open. Turning to s2 afterwards gives the
  // editor a node to open at.
  reader->turnTo(1);
  press(*reader, Qt::Key_E, Qt::ControlModifier);
  reader->turnToNode(QStringLiteral("s2"));
  press(*reader, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(edits, (std::vector<std::optional<QString>>{std::nullopt, std::nullopt, QStringLiteral("s2")}))
      << "the cover and the contents open the editor without a node";
  EXPECT_EQ(closed, 0);
  press(*reader, Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
}

TEST_F(BookReaderOnLocalService, TheHeaderAndThePageBarFollowTheHostAndThePosition) {
  BookReader* linked = openComplete();
  (void)linked;
  kit.stack().pop();
  clock.advance(1000);

  BookReader* routed = openReader(measurer, QStringLiteral("The Sunken Abbey"));
  ASSERT_TRUE(waitUntil([&] { return routed->layout().pages() && routed->layout().pages()->complete(); }));
  // Given a back label, the header holds this link where the close button would be. The side-panel
  // button is missing too, because `openReader` was not asked for it.
  auto* back = routed->findChild<BrindleButton*>(QStringLiteral("book-reader-back-link"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->label(), QStringLiteral("The Sunken Abbey"));
  EXPECT_FALSE(routed->findChild<QWidget*>(QStringLiteral("book-reader-close")));
  EXPECT_FALSE(routed->findChild<QWidget*>(QStringLiteral("book-reader-show-as-panel")));
  back->press();
  EXPECT_EQ(closed, 1);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(routed, &escape);
  EXPECT_EQ(closed, 2) << "Esc still closes";

  auto* select = routed->findChild<BrindleSelect*>(QStringLiteral("book-reader-select"));
  ASSERT_TRUE(select);
  EXPECT_TRUE(select->isVisibleTo(routed));
  EXPECT_EQ(select->value(), QVariant(QStringLiteral("cover")));
  ASSERT_TRUE(select->menu().entries().size() >= 4);
  // `choose` is what the select calls with a picked value. The select itself isn't touched here,
  // so its new value shows that it follows the reader's position.
  routed->choose(QStringLiteral("s1"));
  EXPECT_EQ(routed->placeId(), QStringLiteral("s1"));
  EXPECT_EQ(select->value(), QVariant(QStringLiteral("s1")));
  EXPECT_EQ(select->shownText(), QStringLiteral("B1 \u00B7 The Flooded Cloister")) << "an area's key before its title";
  routed->choose(QStringLiteral("contents"));
  EXPECT_EQ(routed->position(), 1);
  EXPECT_EQ(select->value(), QVariant(QStringLiteral("contents")));
  routed->choose(QStringLiteral("cover"));
  EXPECT_EQ(routed->position(), 0);

  auto* label = routed->findChild<QLabel*>(QStringLiteral("book-reader-pages"));
  auto* previous = routed->findChild<BrindleButton*>(QStringLiteral("book-reader-back"));
  auto* next = routed->findChild<BrindleButton*>(QStringLiteral("book-reader-next"));
  ASSERT_TRUE(label && previous && next);
  EXPECT_EQ(label->text(), QStringLiteral("Cover"));
  EXPECT_FALSE(previous->isEnabledPress());
  EXPECT_EQ(previous->semantics()->label, QStringLiteral("Back"));
  // The spoken label names what the button leads to, with the page label in lower case: "Page 1 of
  // 12" becomes "Next: page 1 of 12".
  EXPECT_EQ(next->semantics()->label, QStringLiteral("Next: ") + routed->pagesLabel(1).toLower());
  next->press();
  EXPECT_EQ(routed->position(), 1);
  EXPECT_EQ(label->text(), routed->pagesLabel(1));
  EXPECT_TRUE(previous->isEnabledPress());
  routed->turnTo(routed->positionCount() - 1);
  EXPECT_FALSE(next->isEnabledPress()) << "the last position of complete pages";
  // There is no further position to name, so the label falls back to the bare word.
  EXPECT_EQ(next->semantics()->label, QStringLiteral("Next"));
  auto* edit = routed->findChild<BrindleButton*>(QStringLiteral("book-reader-edit"));
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->isVisibleTo(routed));
  edit->press();
  EXPECT_EQ(edits.size(), 1u);
  clock.advance(1000);  // the turn ends and the header takes the select's new width
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-last-spread"));
  kit.stack().pop();
  clock.advance(1000);

  local.setBook(campaign, {{"exists", true}, {"nodes", base::Json::array()}, {"blocks", base::Json::array()}});
  await(gm().read(bookProvider(campaign).notifier()).reload());
  // `openReader` passes an `emptied` that only counts, so the book without nodes leaves this
  // reader open to be looked at.
  BookReader* table = openReader(measurer, std::nullopt, true);
  ASSERT_TRUE(waitUntil([&] { return table->book() != nullptr; }));
  auto* panel = table->findChild<BrindleIconButton*>(QStringLiteral("book-reader-show-as-panel"));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(table->findChild<QWidget*>(QStringLiteral("book-reader-close")));
  // The edit button and the select exist but are hidden, so they are looked up and asked for their
  // visibility. `isVisibleTo` leaves aside whether the reader itself is on screen.
  EXPECT_FALSE(table->findChild<QWidget*>(QStringLiteral("book-reader-edit"))->isVisibleTo(table)) << "a book without nodes";
  EXPECT_FALSE(table->findChild<QWidget*>(QStringLiteral("book-reader-select"))->isVisibleTo(table));
  panel->press();
  EXPECT_EQ(panels, 1);
}

// The book frame follows the position: page edges by how far the reader is, and edge taps that turn.
TEST_F(BookReaderOnLocalService, TheFrameShowsHowFarTheReaderIsAndItsEdgesTurn) {
  measurer->allowed = 0;  // nothing laid out yet: the closed book with the opening view
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] { return openingShown(*reader); }));
  // The frame is made around published pages, so there is none while the measurer holds the first
  // batch.
  EXPECT_FALSE(reader->frame());
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-opening"));
  measurer->allowed = 1000;
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages() && reader->layout().pages()->complete(); }));
  BookFrame* frame = reader->frame();
  ASSERT_TRUE(frame);
  const int leaves = static_cast<int>(reader->layout().pages()->leaves().size());
  // The strips below depend on how much of the book lies on each side, so the book has to be long
  // enough to fill a side.
  ASSERT_GE(leaves, 20);
  EXPECT_EQ(frame->leftStrips(), 0) << "the closed cover";
  EXPECT_EQ(frame->rightStrips(), 4);
  EXPECT_FALSE(frame->canTurn(-1));
  EXPECT_EQ(frame->child(), reader->pageTurn());

  // The pointer over the closed cover's left zone, which has no way back: no lift, the normal cursor.
  QWidget* spine = frame->zone(-1);
  // The points are mapped to the window and the events sent to its native window, so they pass
  // through the normal search for the widget under the pointer, as real ones do.
  const QPoint onSpine = spine->mapTo(&kit.window(), QPoint(10, spine->height() - 12));
  QTest::mouseMove(kit.window().windowHandle(), onSpine + QPoint(0, 1));
  QTest::mouseMove(kit.window().windowHandle(), onSpine);
  // The zone under the pointer is recorded even where no turn is possible. What must stay off is
  // its effect: the lift and the cursor.
  EXPECT_EQ(frame->hover(), -1);
  // Gives a lift time to appear. Without this step the opacity would be 0 even if an animation had
  // been started.
  clock.advance(200);
  EXPECT_EQ(frame->lift(-1)->opacity(), 0.0);
  EXPECT_FALSE(frame->testAttribute(Qt::WA_SetCursor));

  // A tap on the cover's right edge turns, through the page under it.
  QWidget* edge = frame->zone(+1);
  const QPoint onEdge = edge->mapTo(&kit.window(), QPoint(20, edge->height() / 2));
  QTest::mouseMove(kit.window().windowHandle(), onEdge);
  QTest::mouseClick(kit.window().windowHandle(), Qt::LeftButton, {}, onEdge);
  // The position is waited for, not read at once, so the click may take its way through the event
  // loop.
  ASSERT_TRUE(waitUntil([&] { return reader->position() == 1; }));
  EXPECT_EQ(frame->leftStrips(), 1);
  EXPECT_TRUE(frame->canTurn(-1));

  reader->turnTo(reader->positionCount() - 1);
  // The strips move from right to left with the reading: 0 and 4 on the cover, 1 on the left after
  // one turn, and 4 and 1 at the end. One strip stays on the right even at the last position.
  EXPECT_EQ(frame->leftStrips(), 4);
  EXPECT_EQ(frame->rightStrips(), 1) << "near the end";
  EXPECT_FALSE(frame->canTurn(+1)) << "the last position of complete pages";
}

TEST_F(BookReaderOnLocalService, TheContentsSelectIndentsEachNodeByItsAncestors) {
  base::Json book = readerTestBook();
  // Two shapes the standard book lacks: s5 is a section inside the section s4, and s9 names a
  // parent that isn't in the book.
  book["nodes"].push_back(readerTestNode("s5", "s4", "shaft", "The Shaft", 0));
  book["nodes"].push_back(readerTestNode("s9", "gone", "lost", "The Lost Room", 0));
  local.setBook(campaign, book);
  BookReader* reader = openComplete();
  auto* select = reader->findChild<BrindleSelect*>(QStringLiteral("book-reader-select"));
  ASSERT_TRUE(select);
  struct Shown {
    int indent;
    bool titled;
  };
  std::map<QString, Shown> shown;
  for (const BrindleMenuEntry& entry : select->menu().entries()) {
    // Entries that aren't items yield null and are passed over; the rest are kept by the value
    // they would hand to `choose`.
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) shown[item->value.toString()] = {item->outline.indent, item->outline.titled};
  }
  // Each level adds 12: s4 stands under one ancestor and gets 12, s5 under two and gets 24. The
  // orphan s9 is indented by 12 like a first-level section and doesn't pass for a chapter. Only
  // chapters are titled.
  const std::pair<const char*, Shown> expected[] = {
      {"cover", {0, false}}, {"contents", {0, false}}, {"c1", {0, true}},  {"s1", {12, false}},
      {"c2", {0, true}},     {"s4", {12, false}},      {"s5", {24, false}}, {"s9", {12, false}},
  };
  for (const auto& [value, want] : expected) {
    // Must come before the lookups, because `operator[]` adds a missing key with zeros. A missing
    // "cover" would then match its expected 0 and false.
    ASSERT_TRUE(shown.count(QString::fromLatin1(value))) << value;
    EXPECT_EQ(shown[QString::fromLatin1(value)].indent, want.indent) << value;
    EXPECT_EQ(shown[QString::fromLatin1(value)].titled, want.titled) << value;
  }
  kit.click(select->mapTo(&kit.window(), select->rect().center()));
  ASSERT_TRUE(waitUntil([&] { return select->menu().list() != nullptr; }));
  clock.advance(400);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-select"));
}

TEST_F(BookReaderOnLocalService, TurningAheadOfAFlowingBookWaitsForItsPagesAndEndDoesNothing) {
  measurer->allowed = 1;
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] { return published(*reader); }));
  ASSERT_FALSE(reader->layout().pages()->complete());
  press(*reader, Qt::Key_End);
  // While later chapters are still to come the last position isn't known, so End neither turns nor
  // leaves a position waiting.
  EXPECT_EQ(reader->position(), 0) << "End while the pages are still incomplete";
  // The last position laid out so far. Turning to it is an ordinary turn and brings up no opening
  // view.
  const int laidOut = reader->positionCount() - 1;
  reader->turnTo(laidOut);
  EXPECT_EQ(reader->position(), laidOut);
  EXPECT_FALSE(openingShown(*reader));
  // One step past the laid-out pages. The reader stays where it is, notes the wanted position as
  // pending and covers the pages until it exists.
  press(*reader, Qt::Key_Right);
  EXPECT_EQ(reader->position(), laidOut);
  EXPECT_EQ(reader->pending(), laidOut + 1);
  EXPECT_TRUE(openingShown(*reader));

  measurer->allowed = 1000;
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages()->complete(); }));
  EXPECT_EQ(reader->position(), laidOut + 1);
  EXPECT_EQ(reader->pending(), std::nullopt);
  EXPECT_FALSE(openingShown(*reader));
  // Reached after waiting, it is remembered as any turn is.
  EXPECT_EQ(reader->placeId(), reader->placeAt(laidOut + 1));
  ASSERT_FALSE(place.moves.empty());
  EXPECT_EQ(place.moves.back(), reader->placeAt(laidOut + 1));
}

TEST_F(BookReaderOnLocalService, ChapterPagesShownStandWhileLaterChaptersArePublishedUntilTheCountIsKnown) {
  // A third chapter gives a publication in the middle: with two calls let through, c2 is laid out
  // while c3 is still held. With two chapters the second publication would already be the complete
  // one.
  base::Json book = readerTestBook();
  book["nodes"].push_back(readerTestNode("c3", nullptr, "shore", "The Shore", 2));
  book["nodes"].push_back(readerTestNode("s5", "c3", "strand", "The Strand", 0));
  book["blocks"].push_back({{"id", "s5-b0"}, {"nodeId", "s5"}, {"type", "TEXT"}, {"sortOrder", 0}, {"body", {{"markdown", readerFiller(14)}}}});
  local.setBook(campaign, book);
  measurer->allowed = 1;
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] { return published(*reader); }));
  // The pages draw on the scenes too, so their arrival could rebuild the views. It is awaited
  // before the views are counted.
  await(gm().read(scenesProvider(campaign).future()));
  reader->turnToNode(QStringLiteral("s2"));
  // Ends the turn, so the two views taken below are the settled pages and not those of a turn in
  // progress.
  clock.advance(1000);
  ASSERT_FALSE(reader->pageTurn()->turning());
  QWidget* left = reader->pageTurn()->pageAt(PageSide::left);
  QWidget* right = reader->pageTurn()->pageAt(PageSide::right);
  ASSERT_TRUE(left && right);
  // The count of views made so far. Together with the pointers it shows whether a page was kept or
  // replaced by one that looks the same.
  const int built = reader->pageTurn()->builtViews();
  const QString announced = right->accessibleName();
  // The announced name gives no total yet, since the number of pages is unknown.
  EXPECT_FALSE(announced.contains(QStringLiteral(" of "))) << announced.toStdString();

  measurer->allowed = 2;
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages()->leafOf(QStringLiteral("s3")).has_value(); }));
  ASSERT_FALSE(reader->layout().pages()->complete());
  EXPECT_EQ(reader->pageTurn()->builtViews(), built) << "the pages shown are the very same chapter pages";
  EXPECT_EQ(reader->pageTurn()->pageAt(PageSide::left), left);
  EXPECT_EQ(reader->pageTurn()->pageAt(PageSide::right), right);

  measurer->allowed = 1000;
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages()->complete(); }));
  ASSERT_TRUE(reader->pageTurn()->pageAt(PageSide::right));
  // Both visible pages are built again, once each, because each now names the total. With 14
  // leaves " of 12" would be added.
  EXPECT_EQ(reader->pageTurn()->builtViews(), built + 2) << "the complete book numbers its pages anew";
  EXPECT_EQ(reader->pageTurn()->pageAt(PageSide::right)->accessibleName(),
            announced + QStringLiteral(" of ") + QString::number(reader->layout().pages()->leaves().size() - 2));
}

TEST_F(BookReaderOnLocalService, ADeletedPlaceLandsOnItsChapterThenOnTheContents) {
  place.hostMoves(QStringLiteral("s2"));
  BookReader* reader = openComplete();
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "s2"), true));
  // The chapter is remembered beside the section. Once s2 is deleted, the new book can no longer
  // tell which chapter it belonged to.
  EXPECT_EQ(reader->chapterId(), QStringLiteral("c1"));

  reloadBook(readerTestBook(false));
  ASSERT_TRUE(waitUntil([&] { return reader->placeId() == QStringLiteral("c1"); }));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "c1"), true));
  // The host's place is waited for separately, because it may follow the reader's own place with a
  // delay.
  ASSERT_TRUE(waitUntil([&] { return !place.moves.empty() && place.moves.back() == QStringLiteral("c1"); }));

  // Now c1 and everything under it are gone, so no chapter is left to fall back on. The reader
  // lands on position 1, the contents, and has no place.
  reloadBook(readerTestBook(false, false));
  // Waits for the layout to hold the new book first. The old one still has c1, and checks against
  // it would prove nothing about the landing.
  ASSERT_TRUE(waitUntil([&] { return reader->layout().book() && !reader->layout().book()->node(QStringLiteral("c1")); }));
  ASSERT_TRUE(waitUntil([&] { return reader->position() == 1 && !reader->placeId(); }));
  EXPECT_FALSE(openingShown(*reader));
  ASSERT_TRUE(waitUntil([&] { return place.moves.back() == std::nullopt; })) << "the host's place is cleared";
}

TEST_F(BookReaderOnLocalService, AResizeFromSpreadToSingleWaitsForTheSizeAndKeepsTheSection) {
  BookReader* reader = openComplete();
  reader->turnToNode(QStringLiteral("s1"));
  const std::size_t heading = leafOf(*reader, "s1");
  // s1 runs over several pages, so the next spread has no heading of its own and the place stays
  // s1. How far the reader is past the heading is kept as the offset.
  reader->step(+1);
  ASSERT_EQ(reader->placeId(), QStringLiteral("s1")) << "the next spread still reads the same section";
  const int offset = reader->placeOffset();
  EXPECT_GT(offset, 0);

  kit.window().resize(760, 1000);
  // Delivers the resize but takes far less than the 200 ms the size needs to settle, so the new
  // metrics are caught while they wait beside the old ones.
  QCoreApplication::processEvents();
  ASSERT_TRUE(reader->nextMetrics());
  EXPECT_FALSE(reader->nextMetrics()->spread());
  EXPECT_TRUE(reader->metrics()->spread()) << "new metrics wait until the size has settled";
  // Asks for the pages before their metrics, as there may be none for a while during the new
  // layout.
  ASSERT_TRUE(waitUntil([&] {
    return reader->layout().pages() && !reader->layout().pages()->metrics().spread() && reader->layout().pages()->complete();
  }));
  const std::size_t single = leafOf(*reader, "s1");
  // `false` stands for single pages, where the leaf shown is the second of the pair and the first
  // is empty.
  const LeafPair shown = BookReader::leavesAt(reader->position(), reader->layout().pages()->leaves().size(), false);
  ASSERT_TRUE(shown.second);
  EXPECT_EQ(reader->layout().pages()->placeOf(*shown.second), QStringLiteral("s1"));
  // The offset is counted in leaves from the heading. With the heading on leaf 4 of the new layout
  // and an offset of 2, leaf 6 must be shown; landing on the heading itself would lose the
  // reader's page.
  EXPECT_EQ(*shown.second, single + static_cast<std::size_t>(offset));
  (void)heading;
  clock.advance(600);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-single"));
}

TEST_F(BookReaderOnLocalService, TheEditorAndTheHostTurnToTheirNodesAndLinksFollowAnchorsAndAreas) {
  BookReader* reader = openComplete();
  // Unlike a move by the host, this turn starts at the reader, so it also has to reach the host's
  // place.
  reader->returnedTo(QStringLiteral("s3"));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "s3"), true));
  EXPECT_EQ(place.moves.back(), QStringLiteral("s3"));
  // The editor closed on no node: the reader stays on s3.
  reader->returnedTo(std::nullopt);
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "s3"), true));
  place.hostMoves(QStringLiteral("s4"));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(leafOf(*reader, "s4"), true));
  const Book book = *reader->book();
  // `area:B1` finds the section by its area key and "deep" finds the chapter c2 by its anchor.
  // "nowhere" matches neither, and the place stays as it was.
  reader->follow(book, base::BookLink("area:B1"));
  EXPECT_EQ(reader->placeId(), QStringLiteral("s1"));
  reader->follow(book, base::BookLink("deep"));
  EXPECT_EQ(reader->placeId(), QStringLiteral("c2"));
  reader->follow(book, base::BookLink("nowhere"));
  EXPECT_EQ(reader->placeId(), QStringLiteral("c2"));
}

TEST_F(BookReaderOnLocalService, ABookThatCantBeLoadedShowsTheFailureAndAFailedReloadKeepsThePages) {
  // A pin whose point is no number fails the whole book in the client.
  const base::Json badPins = base::Json::array({{{"id", "p1"}, {"nodeId", "s1"}, {"sceneId", "x"}, {"areaKey", "B1"}, {"x", "left"}, {"y", 0}}});
  // Only the pins are given. The nodes stored by the fixture remain, as the later turn to s3
  // shows, so the pin is the one thing that makes the load fail.
  local.setBook(campaign, {{"pins", badPins}});
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] {
    auto* failed = reader->findChild<QWidget*>(QStringLiteral("book-reader-error"));
    return failed && failed->isVisible();
  }));
  EXPECT_FALSE(openingShown(*reader));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-failed"));
  // The service is put right before the retry, so pressing the button loads a valid book.
  local.setBook(campaign, {{"pins", base::Json::array()}});
  auto* retry = reader->findChild<BrindleButton*>(QStringLiteral("book-reader-retry"));
  ASSERT_TRUE(retry);
  retry->press();
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages() && reader->layout().pages()->complete(); }));
  // The failure view is removed from the reader once the book loads, not merely hidden.
  EXPECT_FALSE(reader->findChild<QWidget*>(QStringLiteral("book-reader-error")));
  reader->turnToNode(QStringLiteral("s3"));
  const int shown = reader->position();

  local.setBook(campaign, {{"pins", badPins}});
  // The failed reload reaches its caller as an exception, while the reader goes on showing the
  // last value it had.
  EXPECT_ANY_THROW(await(gm().read(bookProvider(campaign).notifier()).reload()));
  // Lets the reader handle whatever the failure has queued. Otherwise the checks might pass only
  // because it hadn't reacted yet.
  QCoreApplication::processEvents();
  ASSERT_TRUE(reader->book());
  EXPECT_TRUE(reader->book()->node(QStringLiteral("s3"))) << "the earlier book stays";
  EXPECT_FALSE(reader->findChild<QWidget*>(QStringLiteral("book-reader-error")));
  EXPECT_EQ(reader->position(), shown);
  ASSERT_TRUE(reader->pageTurn());
  EXPECT_TRUE(reader->pageTurn()->isVisible());
}

TEST_F(BookReaderOnLocalService, AnEmptyBookCallsEmptiedOnce) {
  local.setBook(campaign, {{"exists", true}, {"nodes", base::Json::array()}, {"blocks", base::Json::array()}});
  BookReader* reader = openReader(measurer);
  ASSERT_TRUE(waitUntil([&] { return emptied == 1; }));
  // Brings the same empty book a second time. A reader that reacted to each load would raise the
  // count to 2, and the events processed afterwards give a late call the chance to show.
  await(gm().read(bookProvider(campaign).notifier()).reload());
  QCoreApplication::processEvents();
  EXPECT_EQ(emptied, 1);
  EXPECT_EQ(closed, 0) << "emptied, given, takes the place of close";
  (void)reader;
}

// The sample book, laid out by the reader's own measurer, while the GM's other client edits its outline.
TEST_F(BookReaderOnLocalService, StaysOnItsPlaceWhileAnotherClientAddsAndRenamesSections) {
  campaign = await(gm().read(campaignRepositoryProvider)->create("The Sample")).id();
  local.writeSampleBook(campaign);
  // No measurer is passed, so the units are measured with the reader's real views; the waits
  // therefore allow up to 20 seconds.
  BookReader* reader = openReader(nullptr);
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages() && reader->layout().pages()->complete(); }, std::chrono::seconds(20)));
  // A copy, as the reload below replaces the reader's book while the test still needs the old
  // chapters and titles.
  const Book before = *reader->book();
  ASSERT_GE(before.sections().size(), 2u);
  const BookNode first = before.sections().front();
  // The last section of the book: both edits fall before it and can push it to a later leaf.
  const QString read = before.sections().back().id();
  reader->turnToNode(read);
  const int shownBefore = reader->position();

  platform::ProviderContainer& other = signedIn(QStringLiteral("Game Master"), QStringLiteral("Game Master"));  // the same GM, another client
  keepWatching(other, bookProvider(campaign));
  await(other.read(bookProvider(campaign).future()));
  BookController& editing = other.read(bookProvider(campaign).notifier());
  // Two changes ahead of the place: a new section in the first chapter, and a longer title that
  // may take more room.
  const BookNode added = await(editing.addSection(before.chapters().front().id()));
  await(editing.rename(added, QStringLiteral("The Smugglers' Cave")));
  await(editing.rename(first, first.title() + QStringLiteral(" Beneath the Old Chapel of the Drowned Saints")));

  // What the table does when the session says "BOOK_CHANGED".
  await(gm().read(bookProvider(campaign).notifier()).reload());
  // Looks at the layout's book and not at the reader's, because the loaded book can be ahead of
  // the pages. The title is checked as well as the node, so a layout made before the rename
  // doesn't count.
  ASSERT_TRUE(waitUntil([&] {
    const auto& laidOut = reader->layout().book();
    return laidOut && laidOut->node(added.id()) && laidOut->node(added.id())->title() == QStringLiteral("The Smugglers' Cave") &&
           reader->layout().pages()->complete();
  }, std::chrono::seconds(20)));
  EXPECT_EQ(reader->placeId(), read);
  const std::size_t holding = leafOf(*reader, read.toLatin1().constData());
  // The place is the same node but perhaps another leaf, so the expected position is worked out
  // from the new pages.
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(holding, reader->spread()));
  EXPECT_GE(reader->position(), shownBefore) << "a section added before it moves the place on, not the reader off it";
}

// Frames in mid-turn over real pages, laid out by the reader's own measurer.
TEST_F(BookReaderOnLocalService, MidTurnFramesArePictured) {
  BookReader* reader = openReader(nullptr);
  ASSERT_TRUE(waitUntil([&] { return reader->layout().pages() && reader->layout().pages()->complete(); }, std::chrono::seconds(20)));
  reader->turnTo(1);
  // By the pictures' names 120 ms is a quarter of the turn and 120 + 240 = 360 ms three quarters,
  // so a turn takes 480 ms. The next 200 ms bring it to 560, past the end.
  clock.advance(120);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-turn-spread-0.25"));
  clock.advance(240);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-turn-spread-0.75"));
  clock.advance(200);
  ASSERT_FALSE(reader->pageTurn()->turning());
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-contents-spread"));
  reader->turnToNode(QStringLiteral("s1"));
  clock.advance(600);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-chapter-spread"));

  kit.window().resize(760, 1000);
  ASSERT_TRUE(waitUntil([&] { return !reader->layout().pages()->metrics().spread() && reader->layout().pages()->complete(); },
                        std::chrono::seconds(20)));
  clock.advance(600);
  reader->step(+1);
  // 240 of 480 ms: the middle of the turn, here with single pages.
  clock.advance(240);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-turn-single-0.5"));
  clock.advance(300);
}

TEST(BookReaderReducedMotion, CrossFadesATurnIn120Ms) {
  // Covered by the turn's own test; here the reader hands the turn the reduced flag of its layer.
  testing_support::AnimationClock clock;
  KitTestWindow kit{{1400, 1000}, ReduceMotion::on};
  auto page = std::make_unique<QWidget>();
  auto* turn = new PageTurn(page.get());
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  // The turn runs without a reader, taking its pairs from `leavesAt` for nine leaves as spreads:
  // position 0 is leaf 0 on the right, position 1 is leaves 1 and 2.
  const PageTurnPages pages{.pagesOf = [](int position) { return BookReader::leavesAt(position, 9, true); },
                            .pageBuilder = [](std::size_t leaf, PageSide) -> QWidget* {
                              auto* view = new QWidget;
                              view->setAutoFillBackground(true);
                              QPalette palette = view->palette();
                              // Odd leaves are light and even ones dark, so the picture shows
                              // whether both pages are mixed.
                              palette.setColor(QPalette::Window, leaf % 2 ? QColor(0xE8, 0xDF, 0xCC) : QColor(0x30, 0x28, 0x20));
                              view->setPalette(palette);
                              return view;
                            },
                            .pageSize = QSize(400, 552)};
  // The first call sets the position to start from; the second asks for another one and so starts
  // the turn.
  turn->configure(0, true, pages);
  turn->configure(1, true, pages);
  EXPECT_EQ(turn->duration(), PageTurn::kReducedMs);
  // Half of the 120 ms of a reduced turn. The frame has to be a fade here, not a page in motion.
  clock.advance(60);
  EXPECT_TRUE(turn->frame().fade);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-turn-cross-fade-0.5"));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// ---- the full-screen route ----

class BookReaderScreenOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  std::vector<platform::Override> moreOverrides() override {
    // The path is copied into the callback, so the store doesn't refer back to the fixture. The
    // file lands in the temporary folder, which is removed after the test, and the estimating
    // measurer spares the real views.
    const QString folder = support.path();
    return {platform::override(bookReaderStoreProvider,
                               std::shared_ptr<BookReaderStore>(std::make_shared<FileBookReaderStore>([folder] { return folder; }))),
            platform::override(bookReaderMeasurerProvider, std::shared_ptr<UnitMeasurer>(std::make_shared<testing_support::EstimatingUnitMeasurer>()))};
  }
  platform::ProviderContainer& gm() { return signedIn(QStringLiteral("Game Master")); }
  BookReader* openScreen() {
    // `open` completes only when its route is closed, so waiting for it here would never end. It
    // runs detached, and the reader is looked up in the stack instead.
    platform::detach(BookReaderScreen::open(host, gm(), campaign, QStringLiteral("The Sunken Abbey")), "test", {});
    BookReader* reader = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      reader = kit.stack().findChild<BookReader*>();
      return reader && reader->layout().pages() && reader->layout().pages()->complete();
    }));
    return reader;
  }
  QByteArray storedFile() const {
    QFile file(QDir(support.path()).filePath(FileBookReaderStore::fileName));
    // A file that doesn't exist yet reads as empty, so a test can poll this until the place has
    // been written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir support;
  // Reduced motion, as this fixture has no clock to step the turns with.
  KitTestWindow kit{{1400, 1000}, ReduceMotion::on};
  // A page already on the stack, from which `open` pushes its route. Each test makes one before it
  // calls `openScreen`.
  QWidget* host = nullptr;
  QString campaign;
};

TEST_F(BookReaderScreenOnLocalService, KeepsEverySectionReachedAndOpensThereNextTime) {
  campaign = await(gm().read(campaignRepositoryProvider)->create("The Sunken Abbey")).id();
  local.setBook(campaign, readerTestBook());
  auto page = std::make_unique<QWidget>();
  host = page.get();
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  BookReader* reader = openScreen();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->position(), 0) << "nothing stored: the cover";
  auto* back = reader->findChild<QWidget*>(QStringLiteral("book-reader-back-link"));
  ASSERT_TRUE(back) << "the full-screen route leads back to the campaign";
  reader->turnToNode(QStringLiteral("s3"));
  // The place is written by a detached task, so the file is polled before the route is closed.
  ASSERT_TRUE(waitUntil([&] { return storedFile().contains("\"s3\""); }));

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(reader, &escape);
  // Waits for the old reader to be deleted as well as for its route to go. `openScreen` searches
  // the whole stack and could otherwise return the old reader.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1 && !kit.stack().findChild<BookReader*>(); }))
      << "Esc closes the route";

  reader = openScreen();
  ASSERT_TRUE(reader);
  // The first reader is gone, so s3 can only have come from what was kept.
  EXPECT_EQ(reader->placeId(), QStringLiteral("s3"));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(*reader->layout().pages()->leafOf(QStringLiteral("s3")), true));
  QTest::qWait(150);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-reader-screen"));
}

TEST_F(BookReaderScreenOnLocalService, EditThenClosingTheEditorOnAnotherSectionTurnsThere) {
  campaign = await(gm().read(campaignRepositoryProvider)->create("The Sunken Abbey")).id();
  local.setBook(campaign, readerTestBook());
  auto page = std::make_unique<QWidget>();
  host = page.get();
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  BookReader* reader = openScreen();
  ASSERT_TRUE(reader);
  reader->turnToNode(QStringLiteral("s1"));
  QKeyEvent edit(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
  QCoreApplication::sendEvent(reader, &edit);
  BookEditorPage* editor = nullptr;
  // The editor must be the current page and have its book loaded, because the selection below
  // looks s4 up in that book.
  ASSERT_TRUE(waitUntil([&] {
    editor = kit.stack().current() ? qobject_cast<BookEditorPage*>(kit.stack().current()->page()) : nullptr;
    return editor && editor->book();
  }));
  editor->selectNode(*editor->book()->node(QStringLiteral("s4")));
  editor->closeButton()->press();
  // The node travels back through the page's waiting coroutine to `returnedTo`, which happens some
  // time after the press.
  ASSERT_TRUE(waitUntil([&] { return reader->placeId() == QStringLiteral("s4"); }));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(*reader->layout().pages()->leafOf(QStringLiteral("s4")), true));
}

}  // namespace
}  // namespace app
