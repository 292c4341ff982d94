/*
 * Turns a book into leaves with a coroutine that measures and paginates one chapter after another.
 * layout() saves the request and starts flow(), which has measureMissing() fill the height cache,
 * reads the heights back for pagination and publishes the leaves to the listeners. Core is shared
 * by the controller and its running coroutines, so a waiting run can outlive the controller. Each
 * run carries the generation it was started with, and once a measurement returns it stops if that
 * number is no longer the newest.
 */
#include "vtt_app/book/reader/book_layout_controller.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "base/hash.h"
#include "platform/state/change_notice.h"
#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

// A measured height belongs to one unit's identity and content at one text area.
struct HeightKey {
  QString id;
  // An edited unit can keep its id, so the content hash is what makes it miss the cache.
  std::size_t hash = 0;
  double textWidth = 0;
  double textHeight = 0;

  friend bool operator==(const HeightKey&, const HeightKey&) = default;
};

struct HeightKeyHash {
  std::size_t operator()(const HeightKey& key) const {
    // Mixes the same four fields that operator== compares, so equal keys get equal hashes.
    return base::hashCombine(base::hashValues(key.hash, key.textWidth, key.textHeight), qHash(key.id, 0));
  }
};

// The spread flag is not part of the key, so a single page and a spread with the same text area
// share heights.
HeightKey keyOf(const FlowUnit& unit, const BookPageMetrics& metrics) {
  return {unit.id(), unit.contentHash(), metrics.textWidth(), metrics.textHeight()};
}

// NaN, infinite and negative heights become 0, which still counts as measured, so such a unit is
// not measured again at this text area.
double storedHeight(double height) { return std::isfinite(height) && height > 0 ? height : 0; }

// The very same book: the same lists (not only equal ones) and the same header.
bool isSameBook(const Book& a, const Book& b) {
  // Comparing addresses is cheap but strict: an equal book with lists of its own is flowed again,
  // though its heights are then found in the cache.
  return &a.nodes() == &b.nodes() && &a.blocks() == &b.blocks() && &a.pins() == &b.pins() &&
         a.exists() == b.exists() && a.header() == b.header();
}

// How many cut-off sections a warning names, and how much of each title and id.
constexpr int kCutOffNamed = 20;
constexpr qsizetype kCutOffTitleLength = 60;

}  // namespace

struct BookLayoutController::Core {
  PictureAspect aspectOf;
  std::shared_ptr<UnitMeasurer> measurer;
  DebugConsole console;
  RowTexts rowTexts;

  // Besides being the result, its metrics tell flow() whether to publish chapter by chapter.
  std::optional<BookPages> pages;
  std::optional<Book> book;
  std::optional<BookPageMetrics> metrics;
  SceneNames sceneNames;
  int generation = 0;
  bool disposed = false;
  // Entries go only when layout() drops their text area, so heights of earlier contents remain and
  // undoing an edit needs no measuring.
  std::unordered_map<HeightKey, double, HeightKeyHash> heights;
  // Never emptied, so a picture that failed once is not asked for again by this controller.
  QHash<QString, std::optional<double>> aspects;  // null: the picture's aspect can't be known
  platform::ChangeNotice changes;

  QStringList cutOffWarned;  // the sections last named as on no page, so a resize doesn't name them again

  bool outdated(int g) const { return disposed || generation != g; }

  // None means not measured at this text area, which is different from a stored 0.
  std::optional<double> heightOf(const FlowUnit& unit, const BookPageMetrics& at) const {
    const auto found = heights.find(keyOf(unit, at));
    if (found == heights.end()) return std::nullopt;
    return found->second;
  }
};

BookPages::BookPages(std::vector<BookLeaf> leaves, BookPageMetrics metrics, bool complete)
    : _leaves(std::move(leaves)), _metrics(metrics), _complete(complete) {}

std::optional<std::size_t> BookPages::leafOf(const QString& nodeId) const {
  for (std::size_t i = 0; i < _leaves->size(); ++i) {
    // Other kinds of leaf are skipped but still counted, so the result is an index into all leaves
    // and can be passed to placeOf().
    const auto* leaf = std::get_if<ChapterLeaf>(&(*_leaves)[i]);
    if (!leaf) continue;
    for (const PlacedUnit& placed : leaf->page.units()) {
      if (const auto* heading = unitAs<HeadingUnit>(*placed.unit); heading && heading->node().id() == nodeId) return i;
      if (const auto* opener = unitAs<ChapterOpenerUnit>(*placed.unit); opener && opener->chapter().id() == nodeId) return i;
    }
  }
  return std::nullopt;
}

std::optional<QString> BookPages::placeOf(std::size_t index) const {
  if (index >= _leaves->size()) return std::nullopt;
  const auto* leaf = std::get_if<ChapterLeaf>(&(*_leaves)[index]);
  if (!leaf) return std::nullopt;
  return leaf->page.sectionId() ? leaf->page.sectionId() : leaf->page.chapter().id();
}

BookLayoutController::BookLayoutController(PictureAspect aspectOf, std::shared_ptr<UnitMeasurer> measurer,
                                           DebugConsole console, RowTexts rowTexts)
    : _core(std::make_shared<Core>()) {
  _core->aspectOf = std::move(aspectOf);
  _core->measurer = std::move(measurer);
  // An empty function is replaced as well, because flow() calls the console without testing it.
  _core->console = console ? std::move(console) : DebugConsole(&printToDebugConsole);
  _core->rowTexts = std::move(rowTexts);
}

// Waiting runs hold Core themselves, and this flag is how they learn that the controller is gone.
BookLayoutController::~BookLayoutController() { _core->disposed = true; }

void BookLayoutController::layout(Book book, BookPageMetrics metrics, SceneNames sceneNames) {
  Core& core = *_core;
  if (core.disposed) return;
  if (core.book && isSameBook(*core.book, book) && core.metrics == metrics && core.sceneNames == sceneNames) return;
  // Copied before it is overwritten, since the pruning below needs the text area being left.
  const std::optional<BookPageMetrics> previous = core.metrics;
  core.book = std::move(book);
  core.metrics = metrics;
  core.sceneNames = std::move(sceneNames);
  if (previous && *previous != metrics) {
    // The heights of the two latest text areas stay, so going back and forth between two sizes (a spread
    // and a single page, the panel and the full screen) measures nothing again.
    const auto keeps = [&](const HeightKey& key, const BookPageMetrics& at) {
      return key.textWidth == at.textWidth() && key.textHeight == at.textHeight();
    };
    // Going through areas A, B and C, the step to C keeps B and C and drops A.
    std::erase_if(core.heights, [&](const auto& entry) { return !keeps(entry.first, metrics) && !keeps(entry.first, *previous); });
  }
  start();
}

// Goes around the same-book test in layout(), which would see an unchanged request. No height is
// cleared: a row with new texts has another content hash and so misses the cache.
void BookLayoutController::rowTextsChanged() {
  if (_core->disposed || !_core->book) return;
  start();
}

// Needs a saved book and metrics, as both are dereferenced unchecked. Raising the generation first
// makes every earlier run outdated before the new one begins.
void BookLayoutController::start() {
  Core& core = *_core;
  ++core.generation;
  platform::detach(flow(_core, core.generation, *core.book, *core.metrics, core.sceneNames), "Laying out the book",
                   AppLog::shared().failureSink(QStringLiteral("book.reader")));
}

void BookLayoutController::warnOfCutOffSections(Core& core, const BookFlowIndex& index) {
  QStringList named;
  for (std::size_t at : index.cutOff()) {
    const BookNode& section = index.book().nodes()[at];
    named.append(QStringLiteral("\"%1\" (%2)").arg(section.heading().left(kCutOffTitleLength), section.id().left(kCutOffTitleLength)));
  }
  // Compared before the list is shortened, so a change beyond the first 20 counts too. An empty
  // list is also remembered, which lets the same sections be named again if they come back.
  if (named == core.cutOffWarned) return;
  core.cutOffWarned = named;
  if (named.isEmpty()) return;
  // With 25 sections the first 20 are named, followed by "and 5 more".
  if (named.size() > kCutOffNamed) {
    const qsizetype more = named.size() - kCutOffNamed;
    named.resize(kCutOffNamed);
    named.append(QStringLiteral("and %1 more").arg(more));
  }
  AppLog::warn(QStringLiteral("book.reader"),
               QStringLiteral("Sections on no page of the book and not in its contents, as their parents are missing "
                              "or run in a circle: ") +
                   named.join(QStringLiteral(", ")));
}

// The request comes by value because layout() may overwrite Core's copy while this run waits.
QCoro::Task<> BookLayoutController::flow(std::shared_ptr<Core> core, int g, Book book, BookPageMetrics metrics,
                                         SceneNames sceneNames) {
  const BookFlowIndex index(book);
  warnOfCutOffSections(*core, index);
  // The cover and contents leaves need no measured heights, so they can be shown before the first
  // wait.
  std::vector<BookLeaf> fixed{CoverLeaf{}, InsideCoverLeaf{}};
  bool first = true;
  for (std::vector<ContentsRow>& rows : contentsPages(index, metrics)) {
    fixed.push_back(ContentsLeaf{std::move(rows), first});
    first = false;
  }
  const std::vector<BookNode> chapters = book.chapters();
  std::vector<BookLeaf> chapterLeaves;
  // Builds the whole list anew each time, so leaves already published by this run keep their
  // indexes. The check is needed even without a wait in between, as a listener may ask for another
  // layout while it is being notified.
  const auto publish = [&](bool complete) {
    if (core->outdated(g)) return;
    std::vector<BookLeaf> leaves;
    leaves.reserve(fixed.size() + chapterLeaves.size());
    leaves.insert(leaves.end(), fixed.begin(), fixed.end());
    leaves.insert(leaves.end(), chapterLeaves.begin(), chapterLeaves.end());
    core->pages.emplace(std::move(leaves), metrics, complete);
    core->changes.notify();
  };

  // Must be read before the first publish, which stores pages with these metrics and would turn
  // the test false.
  const bool early = !core->pages || core->pages->metrics() != metrics;
  // Without chapters the fixed leaves are the complete book, and the loop below never gets to
  // publish.
  if (early) publish(chapters.empty());

  // A unit counts as 0 high if the measurer returned too few heights to cover it.
  const UnitHeight heightOf = [&](const FlowUnit& unit) { return core->heightOf(unit, metrics).value_or(0); };
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::vector<FlowUnitPtr> units = flowUnits(index, chapters[c].id(), sceneNames, core->rowTexts);
    // Each task is made before it is awaited: arguments built inside a co_await expression are destroyed
    // twice by the compiler this builds with.
    QCoro::Task<> measuring = measureMissing(core, units, metrics, g);
    co_await std::move(measuring);
    if (core->outdated(g)) co_return;
    // A box taller than a page flows as its parts, which are measured too.
    std::vector<FlowUnitPtr> parts;
    for (const FlowUnitPtr& unit : units) {
      const auto* box = unitAs<BoxUnit>(*unit);
      // At a text height of 736 a box of 900 hands over its parts, while one of exactly 736 stays
      // whole.
      if (!box || heightOf(*unit) <= metrics.textHeight()) continue;
      parts.insert(parts.end(), box->parts().begin(), box->parts().end());
    }
    if (!parts.empty()) {
      QCoro::Task<> measuringParts = measureMissing(core, std::move(parts), metrics, g);
      co_await std::move(measuringParts);
      if (core->outdated(g)) co_return;
    }
    // Gets the original units with the tall boxes still among them; the heights of their parts are
    // in the cache that heightOf reads.
    const std::vector<ChapterPage> pages = paginate(chapters[c], units, heightOf, metrics);
    for (const ChapterPage& page : pages) chapterLeaves.push_back(ChapterLeaf{page});
    core->console(QStringLiteral("Flowed a chapter: %1 units, %2 pages, %3ms")
                      .arg(units.size())
                      .arg(pages.size())
                      .arg(stopwatch.elapsed()));
    if (early) publish(c + 1 == chapters.size());
  }
  // Without early publishing the new pages replace the old ones in one step.
  if (!early) publish(true);
}

// Leaves its results in Core's caches and returns nothing, so the caller must check for an
// outdated run before relying on them.
QCoro::Task<> BookLayoutController::measureMissing(std::shared_ptr<Core> core, std::vector<FlowUnitPtr> units,
                                                   BookPageMetrics metrics, int g) {
  // Picture heights follow their aspects, so those are known before any picture is measured.
  std::vector<QString> assets;
  for (const FlowUnitPtr& unit : units) {
    const auto* image = unitAs<ImageUnit>(*unit);
    if (!image) continue;
    const std::optional<QString> asset = image->block().assetId();
    // contains() is also true for a picture noted as unreadable, and the search drops repeats, so
    // a picture used twice in a chapter is asked for once.
    if (!asset || core->aspects.contains(*asset) || std::find(assets.begin(), assets.end(), *asset) != assets.end()) continue;
    assets.push_back(*asset);
  }
  if (!assets.empty()) {
    std::vector<QCoro::Task<std::optional<double>>> asked;
    asked.reserve(assets.size());
    for (const QString& asset : assets) {
      // All aspects are asked for before the first is awaited, so the loads can overlap. Without
      // aspectOf the list stays empty and each picture is noted as unknown below.
      if (core->aspectOf) asked.push_back(core->aspectOf(asset));
    }
    for (std::size_t i = 0; i < assets.size(); ++i) {
      std::optional<double> aspect;
      try {
        if (i < asked.size()) aspect = co_await std::move(asked[i]);
      } catch (...) {
        aspect.reset();  // an unreadable picture is drawn at the stand-in height
      }
      if (aspect && (!std::isfinite(*aspect) || *aspect <= 0)) aspect.reset();
      // Stored even for an outdated run, because an aspect belongs to the picture and holds at
      // every page size.
      core->aspects.insert(assets[i], aspect);
    }
  }
  if (core->outdated(g)) co_return;

  std::vector<FlowUnitPtr> missing;
  for (const FlowUnitPtr& unit : units) {
    if (!core->heightOf(*unit, metrics)) missing.push_back(unit);
  }
  if (missing.empty()) co_return;
  // Holds Core weakly, so the callback alone does not keep it alive; a vanished Core counts as
  // stopped.
  std::function<bool()> stopped = [watched = std::weak_ptr<Core>(core), g] {
    const std::shared_ptr<Core> alive = watched.lock();
    return !alive || alive->outdated(g);
  };
  QCoro::Task<std::vector<double>> measuring = core->measurer->measure(missing, metrics, std::move(stopped));
  const std::vector<double> heights = co_await std::move(measuring);
  // Must come before the storing: a stopped measurer fills up with zeros, which would enter the
  // cache as real heights.
  if (core->outdated(g)) co_return;
  // Keeps the index within both lists if the measurer answers with another number of heights than
  // asked.
  const std::size_t count = std::min(heights.size(), missing.size());
  for (std::size_t i = 0; i < count; ++i) core->heights[keyOf(*missing[i], metrics)] = storedHeight(heights[i]);
}

// Usable while units are being measured, since measureMissing() stores the aspects first. With a
// text area of 528 by 736 an aspect of 0.5 gives 264, while an aspect of 2 would give 1056 and is
// held to 441.6.
double BookLayoutController::pictureHeight(const ImageUnit& unit, const BookPageMetrics& metrics) const {
  const std::optional<QString> asset = unit.block().assetId();
  if (!asset) return kUnknownPictureHeight;
  const auto found = _core->aspects.constFind(*asset);
  // A picture not asked about yet and one whose aspect can't be known get the same height.
  if (found == _core->aspects.constEnd() || !*found) return kUnknownPictureHeight;
  return std::min(metrics.textWidth() * **found, metrics.textHeight() * kPictureShare);
}

const std::optional<BookPages>& BookLayoutController::pages() const { return _core->pages; }
const std::optional<Book>& BookLayoutController::book() const { return _core->book; }
const std::optional<BookPageMetrics>& BookLayoutController::metrics() const { return _core->metrics; }
const SceneNames& BookLayoutController::sceneNames() const { return _core->sceneNames; }
int BookLayoutController::generation() const { return _core->generation; }
bool BookLayoutController::disposed() const { return _core->disposed; }

platform::Subscription BookLayoutController::listen(std::function<void()> onChange) const {
  return _core->changes.add(std::move(onChange));
}

// The last pages stay readable, and later calls to layout() are ignored.
void BookLayoutController::dispose() { _core->disposed = true; }

}  // namespace app
