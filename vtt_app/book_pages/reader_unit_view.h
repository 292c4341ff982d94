#pragma once
// One flow unit of the printed book drawn at the width of a page's text area: the chapter's opener, a
// section heading, a paragraph (alone or as one piece of a box broken across pages), a whole box or row
// through the book block view, a picture. The very same view is laid out off screen to learn the unit's
// height and then drawn on the page, so its height depends only on the unit, the metrics and its data,
// never on where it stands.
//
//   auto* view = new ReaderUnitView(container, {.unit = unit, .metrics = metrics, .campaignId = id,
//                                               .layout = &layout, .actions = {.source = "book-reader"}});
//   int h = readerPlacedHeight(*view, readerTextWidth(metrics));   // what the page gives it
#include <QMargins>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/rich_text/book_link.h"
#include "platform/state/state.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book/reader/book_page_metrics.h"
#include "vtt_app/book/reader/flow_units.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/text_style.h"

namespace app {

// The reader's two text colours with a meaning: real titles, and placeholders and secondary lines.
inline constexpr QColor kReaderTitleColor = argb(0xFFE6DCC8);
inline constexpr QColor kReaderMutedColor = argb(0xFFB3A893);

// The whole pixels a unit view is laid out at: the text width, cut to a pixel the same way everywhere.
int readerTextWidth(const BookPageMetrics& metrics);
// The height a layout gives `view` at `width`: its height for that width, else its size hint, within its
// minimum and maximum. The measurer's column and the page place views by it alike.
int readerPlacedHeight(QWidget& view, int width);

// Plain text wrapped at the widget's width in at most `maxLines` lines, the last one ended with an ellipsis
// when the text goes on; each line aligned as asked.
class ClampedText final : public QWidget {
  Q_OBJECT

 public:
  ClampedText(QString text, TextStyle style, int maxLines, Qt::Alignment alignment, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  const TextStyle& style() const { return _style; }
  // The lines drawn at `width`.
  int linesAt(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Laid {
    int width = -1;
    std::shared_ptr<QTextLayout> layout;
    int count = 0;
  };
  const Laid& laidAt(int width) const;

  QString _text;
  TextStyle _style;
  int _maxLines;
  Qt::Alignment _alignment;
  mutable Laid _laid;
};

// One paragraph of a read-aloud or sidebar box, drawn so that consecutive pieces join into one box, also
// across a page turn: only the first has the rounded top, the top inset and (in a sidebar) the title line,
// only the last the rounded bottom and the bottom inset.
class BoxPiece final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kReadAloudLeft = 19;
  static constexpr int kSidebarLeft = 16;
  static constexpr int kRight = 16;
  static constexpr int kEndInset = 12;
  static constexpr int kTitleGap = 6;
  static constexpr double kRadius = 6;

  // Takes `child`, the view of the piece's text.
  BoxPiece(std::shared_ptr<const ParagraphUnit> unit, QWidget* child, QWidget* parent = nullptr);

  const ParagraphUnit& unit() const { return *_unit; }
  bool readAloud() const;
  bool roundTop() const { return _unit->first(); }
  bool roundBottom() const { return _unit->last(); }
  QMargins insets() const;
  static QMargins insetsOf(const ParagraphUnit& unit);
  // The sidebar's title line on its first piece ("Tip", "Wolves · Lore"); empty for none.
  QString titleLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const ParagraphUnit> _unit;
};

// A picture of the book at the height the layout gives it, with its caption under it.
class ReaderImage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCaptionGap = 6;

  ReaderImage(platform::ProviderContainer& container, std::shared_ptr<const ImageUnit> unit, QString campaignId,
              double height, QWidget* parent = nullptr);

  // The picture's box, exactly the height it was given.
  QWidget* pictureBox() const { return _box; }

 protected:
  bool event(QEvent* event) override;

 private:
  // The picture view, made when the image is first polished or shown outside the off-stage column: its box
  // alone decides the height, and off stage the view would only load a picture nobody sees.
  void makePicture();

  platform::ProviderContainer* _container;
  std::shared_ptr<const ImageUnit> _unit;
  QString _campaignId;
  QWidget* _box = nullptr;
  QWidget* _picture = nullptr;
};

struct ReaderUnitViewOptions {
  FlowUnitPtr unit;
  BookPageMetrics metrics = BookPageMetrics(QSizeF(600, 828), false);
  QString campaignId = {};
  // Asked for picture heights; none: the height of a picture whose aspect is unknown.
  const BookLayoutController* layout = nullptr;
  BookBlockActions actions = {.source = QStringLiteral("book-reader")};
  // The handler of links in the text; none while measuring.
  std::function<void(const base::BookLink&)> follow = {};
};

class ReaderUnitView final : public QWidget {
  Q_OBJECT

 public:
  // The heading keeps this much free at its end for its buttons.
  static constexpr int kHeadingEndSpace = 64;
  static constexpr int kOpenerTitleSize = 30;
  static constexpr int kOpenerTitleLines = 3;

  // The container must outlive the view.
  ReaderUnitView(platform::ProviderContainer& container, ReaderUnitViewOptions options, QWidget* parent = nullptr);

  const FlowUnit& unit() const { return *_options.unit; }
  // The view drawn for the unit's kind.
  QWidget* content() const { return _content; }

  // "+2 levels at the end", "+1 level at the end".
  static QString levelUpLine(int levels);
  // The heading's subtitle: "Area · pinned on <scene>" for an area section whose pin lies on a known
  // scene, else the section's kind label, "General" without one.
  static QString headingSubtitle(const HeadingUnit& heading);

 private:
  QWidget* opener(const ChapterOpenerUnit& unit);
  QWidget* heading(const HeadingUnit& unit);
  QWidget* paragraph(const std::shared_ptr<const ParagraphUnit>& unit);

  ReaderUnitViewOptions _options;
  QWidget* _content = nullptr;
};

}  // namespace app
