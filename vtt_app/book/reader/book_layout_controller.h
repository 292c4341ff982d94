#pragma once
// The whole book as the leaves of a printed book for one page size: the cover, the inside of the cover, the
// contents pages and every chapter's pages. Chapters are flowed one after another on the UI thread; only
// units whose height is not known yet are measured (heights are kept per unit identity, content and text
// area, for the two latest text areas), and outdated work stops at its next wait when a newer request
// comes (another page size, an edited book, a moved pin).
//
//   BookLayoutController layout(aspectOf, measurer);
//   platform::Subscription redraw = layout.listen([&] { show(*layout.pages()); });
//   layout.layout(book, BookPageMetrics::fit(body.size()), sceneNames);   // returns at once
//
// For new metrics the leaves are published chapter by chapter, so the first pages show while later ones are
// measured; when only the content changed, the old pages stay until the new ones are complete. Each flowed
// chapter writes "Flowed a chapter: <n> units, <p> pages, <ms>ms" to the debug console. Sections that no
// chapter reaches (parents in a circle or missing) are on no page and in no contents row, and are named in a
// warning of the log.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "base/shared.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/reader/book_page_metrics.h"
#include "vtt_app/book/reader/flow_units.h"
#include "vtt_app/book/reader/pagination.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

// Lays units out at a page's text width to learn their drawn heights.
class UnitMeasurer {
 public:
  virtual ~UnitMeasurer() = default;
  // One height per unit, in the order of `units`. `stopped` is asked before each batch; once it answers
  // true the work is abandoned and every unit not measured yet gets 0.
  virtual QCoro::Task<std::vector<double>> measure(std::vector<FlowUnitPtr> units, BookPageMetrics metrics,
                                                   std::function<bool()> stopped) = 0;
};

// A picture's height divided by its width, learned from its file; none (or a failure) when it can't be read.
using PictureAspect = std::function<QCoro::Task<std::optional<double>>(QString assetId)>;

// The leaves of a printed book, in this order: the front cover, its inside, one or more contents pages,
// the chapters' pages.
struct CoverLeaf {
  friend bool operator==(const CoverLeaf&, const CoverLeaf&) = default;
};
struct InsideCoverLeaf {
  friend bool operator==(const InsideCoverLeaf&, const InsideCoverLeaf&) = default;
};
struct ContentsLeaf {
  std::vector<ContentsRow> rows;
  bool first = false;  // the first contents page, below the "Contents" title
};
struct ChapterLeaf {
  ChapterPage page;
};
using BookLeaf = std::variant<CoverLeaf, InsideCoverLeaf, ContentsLeaf, ChapterLeaf>;

// One publication of the controller.
class BookPages {
 public:
  BookPages(std::vector<BookLeaf> leaves, BookPageMetrics metrics, bool complete);

  const std::vector<BookLeaf>& leaves() const { return *_leaves; }
  const BookPageMetrics& metrics() const { return _metrics; }
  // Every chapter is in `leaves`; false while more leaves will follow.
  bool complete() const { return _complete; }
  // The first chapter leaf holding that section's heading or that chapter's opener; none when no laid-out
  // page holds it.
  std::optional<std::size_t> leafOf(const QString& nodeId) const;
  // A chapter leaf's reading place: its page's section, else its chapter; none for other leaves and past
  // the end.
  std::optional<QString> placeOf(std::size_t index) const;

 private:
  base::Shared<std::vector<BookLeaf>> _leaves;
  BookPageMetrics _metrics;
  bool _complete;
};

class BookLayoutController {
 public:
  // A picture is this high while its aspect is unknown; never more than this share of the text area.
  static constexpr double kUnknownPictureHeight = 160;
  static constexpr double kPictureShare = 0.6;

  // `rowTexts` gives what rows show from elsewhere (see `RowUnit`), none when not given.
  BookLayoutController(PictureAspect aspectOf, std::shared_ptr<UnitMeasurer> measurer,
                       DebugConsole console = &printToDebugConsole, RowTexts rowTexts = {});
  ~BookLayoutController();
  BookLayoutController(const BookLayoutController&) = delete;
  BookLayoutController& operator=(const BookLayoutController&) = delete;

  // Asks for the leaves of this book at these metrics; returns at once. The very same book with equal
  // metrics and scene names does nothing.
  void layout(Book book, BookPageMetrics metrics, SceneNames sceneNames);
  // What rows show from elsewhere changed (a creature loaded, a scene or table renamed): flows the last
  // request again, measuring only the rows whose texts changed.
  void rowTextsChanged();

  // The height a picture unit is drawn at: 160 without a picture or a known aspect, else the text width
  // times the aspect, at most 60 % of the text height.
  double pictureHeight(const ImageUnit& unit, const BookPageMetrics& metrics) const;

  // The last publication; none until the first.
  const std::optional<BookPages>& pages() const;
  const std::optional<Book>& book() const;
  const std::optional<BookPageMetrics>& metrics() const;
  const SceneNames& sceneNames() const;
  // Raised by one at every accepted request; a flow run of an older generation is outdated.
  int generation() const;
  bool disposed() const;

  // Told after each publication.
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

  // Stops every run at its next check; nothing is published any more.
  void dispose();

 private:
  struct Core;
  static QCoro::Task<> flow(std::shared_ptr<Core> core, int generation, Book book, BookPageMetrics metrics,
                            SceneNames sceneNames);
  static QCoro::Task<> measureMissing(std::shared_ptr<Core> core, std::vector<FlowUnitPtr> units,
                                      BookPageMetrics metrics, int generation);
  void start();
  // Names in the log the sections that no chapter reaches (`BookFlowIndex::cutOff`), once for each new list.
  static void warnOfCutOffSections(Core& core, const BookFlowIndex& index);

  std::shared_ptr<Core> _core;
};

}  // namespace app
