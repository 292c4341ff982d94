#pragma once
// One leaf of the printed book at the page size of the published pages: the cover, the inside of the
// cover, a contents page or a chapter page. A text page layers its background, the spine shade, the
// running head, its content (contents rows, or the chapter's placed units and slices) and the page
// number; each numbered page is announced as "Page <n>" or "Page <n> of <total>" under
// "book-reader-page-<n>". Also the keys that turn pages (`turnKeyOf`).
//
//   auto* page = new BookPageView(container, 5, PageSide::left, scope);   // page 4
//   if (std::optional<TurnKey> turn = turnKeyOf(*event, false)) step(*turn);
#include <QHash>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/rich_text/book_link.h"
#include "platform/state/state.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/ui/brindle_press.h"

class QEvent;
class QLabel;

namespace table_state {
class RevealedBook;
}

class QPainter;

namespace app {

struct BookTabActions;
class PageMarksFade;

// Where a page stands: the left or right page of a spread, or a page alone (drawn as a right page).
enum class PageSide { left, right, single };

// What every page view receives from the reader.
struct ReaderPageScope {
  QString campaignId;
  QString title;  // the book's title: the campaign's name
  Book book;
  std::optional<BookPages> pages;  // the published pages
  const BookLayoutController* layout = nullptr;
  std::shared_ptr<const table_state::RevealedBook> revealed;  // what players may see, where it is known
  BookBlockActions blockActions = {.source = QStringLiteral("book-reader")};
  const BookTabActions* tab = nullptr;  // at the table only
  bool online = false;
  std::function<void(const QString& nodeId)> turnToNode = {};
  std::function<void(const std::optional<QString>& nodeId)> edit = {};
  std::function<void(const base::BookLink&)> follow = {};
  std::function<void(const QString& nodeId)> removePin = {};
};

enum class TurnKey { next, back, first, last };

// The turn a key asks for: only key presses and repeats count. With the command modifier (Meta when
// `apple`, else Control) "]" and "[" turn; otherwise, with no Alt, Meta or Control, the arrows, Page Up and
// Down, Space (Shift+Space back), Home and End.
std::optional<TurnKey> turnKeyOf(const QEvent& event, bool apple);

// The dotted line between a contents row's heading and its page: dots of radius 0.9 every 6 from the
// right end along the bottom of a strip 4 high inset 8. It depends only on its size.
class ContentsLeaders final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 4;
  static constexpr int kInset = 8;

  explicit ContentsLeaders(QWidget* parent = nullptr);
  // The dots' centres across a strip of `width`, right to left.
  static std::vector<double> dotCentres(double width);
  // The strip's dots at `painter`'s origin, as the strip paints them.
  static void paint(QPainter& painter, int width);

  QSize sizeHint() const override { return {2 * kInset, kHeight}; }
  QSize minimumSizeHint() const override { return {0, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One line of the contents: the node's heading, the leaders and its page ("…" while it is not laid out
// yet); pressing it turns to the node.
class ContentsRowView final : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int kChapterHeight = 36;
  static constexpr int kSectionHeight = 28;
  static constexpr int kIndentPerDepth = 16;
  static constexpr int kEndInset = 4;

  ContentsRowView(ContentsRow row, const ReaderPageScope& scope, QWidget* parent = nullptr);

  const ContentsRow& row() const { return _row; }
  QString pageLabel() const { return _pageLabel; }
  int indent() const { return kIndentPerDepth * _row.depth + kEndInset; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ContentsRow _row;
  QString _pageLabel;
  QLabel* _heading = nullptr;
  ContentsLeaders* _leaders = nullptr;
  QLabel* _page = nullptr;
};

class BookPageView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpineShade = 24;
  static constexpr int kHeadTop = 16;
  static constexpr int kNumberBottom = 20;
  static constexpr int kHeadTooltipMs = 600;
  static constexpr int kContentsTitleHeight = 84;

  // Draws leaf `index` of `scope.pages`; nothing but the background past the end. The container must
  // outlive the view.
  BookPageView(platform::ProviderContainer& container, std::size_t index, PageSide side, ReaderPageScope scope,
               QWidget* parent = nullptr);

  std::size_t index() const { return _index; }
  PageSide side() const { return _side; }
  // The printed number: none for the cover and its inside.
  std::optional<int> number() const;
  // The running head's text; none on pages without one.
  std::optional<QString> runningHead() const;
  // The unit views on the page, top to bottom (a slice's view inside its clip).
  const std::vector<QWidget*>& unitViews() const { return _units; }
  // The x of the text area's left edge: 40 on a left page, 32 on the others.
  int textLeft() const;

  // The marks: the block or section under the pointer, and the one whose button has the keyboard focus.
  // A block's or section's buttons show while either names it.
  const std::optional<QString>& hovered() const { return _hovered; }
  const std::optional<QString>& focused() const { return _focused; }
  bool shows(const QString& id) const { return _hovered == id || _focused == id; }
  void hover(const std::optional<QString>& id);
  void focus(const QString& id, bool focused);
  // The mark groups on the page (each block's buttons beside its first piece, each heading's row).
  const std::vector<PageMarksFade*>& marks() const { return _marks; }
  // Where the bars of revealed blocks stand, one per piece.
  std::vector<QRect> revealedBars() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildTextPage(platform::ProviderContainer& container, const BookLeaf& leaf);
  void buildRunningHead(const ChapterPage& page);
  void buildContents(const ContentsLeaf& leaf);
  void buildUnits(platform::ProviderContainer& container, const ChapterPage& page);
  void placeUnit(QWidget* view, std::size_t at);
  void buildMarks(platform::ProviderContainer& container, const PlacedUnit& placed, QWidget* region);
  void blockMarks(const PlacedUnit& placed, const BookBlock& block, int x, int y);
  void headingActions(platform::ProviderContainer& container, const BookNode& section,
                      const std::optional<QString>& sceneName, int x, int y);
  // Makes `button` report its keyboard focus for `id`.
  void reportsFocus(QWidget* button, const QString& id);
  void showMarksOf(const std::optional<QString>& id);

  std::size_t _index;
  PageSide _side;
  ReaderPageScope _scope;
  bool _textPage = false;
  std::optional<QString> _head;
  QLabel* _headLabel = nullptr;
  QTimer _headTip;
  std::vector<QWidget*> _units;
  std::vector<PlacedUnit> _placed;

  std::vector<QWidget*> _revealedPieces;  // the pieces of revealed blocks, each with its bar
  QHash<QObject*, QString> _hoverIds;  // regions and mark groups, by the id they show
  QHash<QObject*, QString> _focusIds;  // mark buttons, by the id they show
  std::vector<PageMarksFade*> _marks;
  std::optional<QString> _hovered;
  std::optional<QString> _focused;
};

}  // namespace app
