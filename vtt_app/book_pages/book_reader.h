#pragma once
// One campaign's adventure book read as a printed book: the layout controller flows the book into leaves
// and the reader shows them a page at a time or as two-page spreads, whichever the space allows, turning
// with `PageTurn`. It keeps a reading place (the chapter or section being read) in step with its host's
// `BookPlace` and lands on that place again whenever the pages are laid out anew.
//
//   auto* reader = new BookReader(container, {.campaignId = id, .title = name, .place = &place,
//                                             .actions = {.edit = openEditor, .close = leave}});
//   reader->returnedTo(nodeTheEditorClosedOn);
//
// A position shows, with L leaves: single page, position 0 the cover and n ≥ 1 leaf n + 1 (the inside
// cover is skipped); spread, position 0 the cover alone on the right and n ≥ 1 leaves 2n − 1 and 2n.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/rich_text/book_link.h"
#include "platform/state/observable_value.h"
#include "platform/state/state.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book/reader/book_place.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/page_turn.h"

class QLabel;

namespace rules {
class ContentEntry;
}

namespace app {

class BookFrame;
class BrindleButton;
class BrindleSelect;

struct BookReaderActions {
  // Opens the book editor, at the node when one is given.
  std::function<void(const std::optional<QString>& nodeId)> edit = {};
  std::function<void()> close = {};
  // Switches the host to its side-panel view of the book; none in the full-screen route.
  std::function<void()> showAsPanel = {};
  // Called once when the book has no chapters or sections; none: `close` is called instead.
  std::function<void()> emptied = {};
  std::function<void(const rules::ContentEntry&)> showStatBlock = {};
  // The Book tab's table actions and controller; only at the table.
  const BookTabActions* tab = nullptr;
  BookTabController* tabController = nullptr;
  // When set, the header shows a back link with this label in place of the close button.
  std::optional<QString> backLabel = std::nullopt;
};

struct BookReaderOptions {
  QString campaignId;
  QString title;  // the campaign's name
  BookPlace* place = nullptr;
  BookReaderActions actions = {};
  // What players may see; none in the full-screen route (nothing is revealed there).
  std::shared_ptr<const platform::ObservableValue<table_state::RevealedBook>> revealed = {};
  // Whether the campaign's realtime connection is live; none counts as online.
  std::shared_ptr<const platform::ObservableValue<bool>> online = {};
  // None: the reader measures with its own views, off screen in its overlay.
  std::shared_ptr<UnitMeasurer> measurer = {};
};

class BookReader final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 52;
  static constexpr int kBarHeight = 56;
  static constexpr int kMetricsSettleMs = 200;
  // Units laid out per batch by the reader's own measurer: the later chapters are measured while pages turn,
  // and a batch this small lays out beside a turning frame within the frame, also at 4K.
  static constexpr std::size_t kMeasureBatch = 8;

  // The container must outlive the reader; so must the place, until `setPlace` moves the reader off it.
  BookReader(platform::ProviderContainer& container, BookReaderOptions options, QWidget* parent = nullptr);
  ~BookReader() override;

  // The editor closed on this node: the reader turns to it.
  void returnedTo(const std::optional<QString>& nodeId);
  // The host's place was replaced: the reader listens to the new one.
  void setPlace(BookPlace* place);

  // Turning. `turnTo` beyond the laid-out pages while the book still flows waits for them.
  void turnTo(int position);
  void step(int delta) { turnTo(_position + delta); }
  void turnToNode(const QString& nodeId);
  void follow(const Book& book, const base::BookLink& link);
  // Opens the editor at the node, else at the open section (none on the cover and the contents).
  void edit(const std::optional<QString>& nodeId = std::nullopt);
  void key(TurnKey key);
  // What the contents select chose: "cover" turns to 0, "contents" to 1, a node id to that node.
  void choose(const QString& value);

  // The reading place of a position: its first section heading, else its first chapter page's place.
  std::optional<QString> placeAt(int position) const;
  std::optional<QString> openSection() const;
  int positionCount() const;
  // Whether the published pages stand as spreads; true while nothing is published.
  bool spread() const;

  // Positions and leaves.
  static int positionCount(std::size_t leaves, bool spread);
  static LeafPair leavesAt(int position, std::size_t leaves, bool spread);
  static int positionOfLeaf(std::size_t leaf, bool spread);

  int position() const { return _position; }
  const std::optional<QString>& placeId() const { return _placeId; }
  int placeOffset() const { return _placeOffset; }
  const std::optional<QString>& chapterId() const { return _chapterId; }
  // −1 while waiting to land on the place, a position ≥ 0 requested beyond the laid-out pages.
  std::optional<int> pending() const { return _pending; }
  const std::optional<BookPageMetrics>& metrics() const { return _metrics; }
  const std::optional<BookPageMetrics>& nextMetrics() const { return _nextMetrics; }
  const BookLayoutController& layout() const { return *_layout; }
  // The page turn once pages are published, and the book frame around it; none before.
  PageTurn* pageTurn() const { return _turn; }
  BookFrame* frame() const { return _frame; }
  const BookBlockActions& blockActions() const { return _blockActions; }
  const BookReaderActions& actions() const { return _options.actions; }
  const QString& campaignId() const { return _options.campaignId; }
  const QString& title() const { return _options.title; }
  // The book shown: the last value, also while it reloads or after a failed reload.
  const Book* book() const;

  // "Cover", "Page <n>[ of <t>]" or "Pages <a>–<b>[ of <t>]" for the page numbers a position shows (leaf
  // b ≥ 2 is page b − 1; the total of L − 2 pages only once the pages are complete).
  static QString pagesLabelOf(int position, std::size_t leaves, bool spread, bool complete);
  QString pagesLabel(int position) const;

  // A picture's height / width from its header alone; none when its width is 0. Throws when the header
  // can't be read.
  static std::optional<double> pictureAspectOf(const QByteArray& bytes);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static QCoro::Task<std::optional<double>> aspectOf(QPointer<BookReader> reader, QString assetId);

  void buildHeader();
  void buildBar();
  void updateBar();
  void rebuild();
  void rebuildBody();
  void placeBody();
  void requestLayout();
  void metricsFor(QSizeF size);
  void flowed();
  void land();
  void remember();
  void placeMoved();
  void movePlaceLater(std::optional<QString> nodeId);
  std::optional<QString> chapterOf(const QString& nodeId) const;
  ReaderPageScope scope() const;
  const std::optional<BookPages>& pages() const { return _layout->pages(); }
  void recomputeBlockActions();

  platform::ProviderContainer& _container;
  BookReaderOptions _options;
  std::unique_ptr<BookLayoutController> _layout;
  std::vector<platform::Subscription> _watching;
  platform::Subscription _placeListener;
  platform::Subscription _flowListener;

  int _position = 0;
  std::optional<QString> _placeId;
  int _placeOffset = 0;
  std::optional<QString> _chapterId;
  std::optional<BookPageMetrics> _metrics;
  std::optional<BookPageMetrics> _nextMetrics;
  QTimer _metricsTimer;
  std::optional<int> _pending;
  bool _emptiedCalled = false;
  bool _layoutQueued = false;
  bool _focusTaken = false;
  BookBlockActions _blockActions{.source = QStringLiteral("book-reader")};
  // Raised whenever what the pages draw from besides the publication changes (the book, the scenes, what is
  // revealed, the connection); the pages last given to the turn and the value then.
  int _pageInputs = 0;
  std::optional<BookPages> _shownPages;
  int _shownInputs = -1;

  QWidget* _header = nullptr;
  BrindleButton* _editButton = nullptr;
  BrindleSelect* _select = nullptr;
  std::optional<Book> _selectBook;  // the book the select's items were made from
  BrindleButton* _backButton = nullptr;
  BrindleButton* _nextButton = nullptr;
  QLabel* _pagesLabel = nullptr;
  QWidget* _bar = nullptr;
  QWidget* _body = nullptr;
  BookFrame* _frame = nullptr;
  PageTurn* _turn = nullptr;  // the frame's child
  QWidget* _closed = nullptr;   // the closed book with the opening or failure view
  QWidget* _opening = nullptr;  // the opening view over the pages while a landing waits
  enum class Closed { none, opening, failed };
  Closed _closedShows = Closed::none;
};

}  // namespace app
