#pragma once
// The two faces of the book's cover: a dark board with a thin gold frame and the title block, and the
// campaign's cover picture cropped to the page with the title over its darkened lower part. The cover page
// (`BookCoverBoard`) shows the board and, once the picture's bytes are there and a worker has decoded and
// drawn them for the page, the picture over it: fading in over 150 ms on a page already painted, at once on
// one not yet painted or with reduced motion.
//
//   auto* cover = new BookCoverBoard(container, campaignId, campaign.name(), book.header());
//   BookCoverBoard::levelLine(header);   // "Levels 3–5 · 4 players"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/palette.h"

class QPainter;
class QVariantAnimation;

namespace app {

// The closed book's colour: the cover board and the reader's placeholder while the book opens.
inline constexpr QColor kClosedBookColor = argb(0xFF201915);

// The title block: the title in the title font at 34 (at most 3 lines, keyed "book-reader-cover-name"), the
// name rule and the level line when there is one, centred, as tall as its content.
class CoverTitle final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleSize = 34;
  static constexpr int kTitleLines = 3;

  CoverTitle(const QString& title, const std::optional<QString>& line, QWidget* parent = nullptr);
};

// The board: the title block centred across, 40 % of the free height down.
class CoverBoard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrameInset = 16;
  static constexpr int kSidePadding = 40;

  CoverBoard(const QString& title, const std::optional<QString>& line, QWidget* parent = nullptr);

  QWidget* titleBlock() const { return _title; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* _title;
};

// The picture scaled to cover `pixels` (at `ratio`), centred and cropped, its lower part darkened by the
// cover's shade: what the cover page copies at each paint.
QImage drawCoverPicture(const QImage& picture, QSize pixels, double ratio);

// The picture cropped to fill the box, a gradient that darkens its lower part and the title block near the
// bottom; a picture that cannot be decoded shows the board instead.
class BookCoverPicture final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 150;
  static constexpr int kBottomPadding = 48;
  // Up to this many device pixels the picture is drawn for a new size in the paint that needs it; a larger
  // one is drawn by a worker, the last drawing stretched over the box until it lands.
  static constexpr qsizetype kDrawnAtOnce = 800 * 600;

  // Decodes `bytes` here.
  BookCoverPicture(const QByteArray& bytes, const QString& title, const std::optional<QString>& line,
                   QWidget* parent = nullptr);
  // A picture decoded already, from bytes `byteCount` long.
  BookCoverPicture(QImage picture, qsizetype byteCount, const QString& title, const std::optional<QString>& line,
                   QWidget* parent = nullptr);

  bool decoded() const { return !_picture.isNull(); }
  qsizetype byteCount() const { return _bytes; }
  bool isFading() const;
  // Starts the fade in, or shows at once with reduced motion.
  void reveal();
  // Whether the picture is drawn for the view's size as it is now (not a stretched earlier drawing).
  bool drawnForSize() const;
  // Draws the picture for the view's size, here or on a worker by its size; `done` runs once it is drawn
  // (at once when it is already), and again after each later drawing a worker brings.
  void prepare(std::function<void()> done = {});

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize devicePixels() const;
  void drawn(QImage drawing);
  void paintPicture(QPainter& painter) const;
  const QImage& titledForFade();
  void updateOpaque();

  QImage _picture;
  // The picture as drawn at the current size (scaled, cropped and shaded), made again only when the size or
  // the pixel ratio changes: scaling a large picture costs more than a frame, and the fade draws every frame.
  QImage _drawn;
  // The device size a worker is drawing for, if any; one drawing is on its way at a time.
  std::optional<QSize> _drawing;
  std::function<void()> _onDrawn;
  qsizetype _bytes;
  QWidget* _title = nullptr;
  QWidget* _board = nullptr;
  // The fade's opacity, the picture painted with it. Through the fade the title is hidden and its picture
  // over the picture's own where it stands (`_titled`, made once per drawing) is painted instead, so the two
  // fade as one, with no offscreen picture of the whole page each frame.
  double _fadeOpacity = 1;
  QImage _titled;
  std::pair<QRect, qint64> _titledFor;
  QVariantAnimation* _fade = nullptr;
};

// A cover picture decoded, with the bytes it came from.
struct DecodedCover;

class BookCoverBoard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpineWidth = 6;

  // `header` none: the book is not started yet and has no level line. The container must outlive the view.
  BookCoverBoard(platform::ProviderContainer& container, QString campaignId, QString title,
                 std::optional<BookHeader> header, QWidget* parent = nullptr);

  // "Level 1 · 4–6 players", "Levels 3–5 · 4 players".
  static QString levelLine(const BookHeader& header);

  CoverBoard* board() const { return _board; }
  // The picture over the board, once its bytes are decoded and drawn for the page; null before and without
  // one.
  BookCoverPicture* picture() const { return _picture; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showCover(const std::optional<QByteArray>& bytes);
  void decoded(std::shared_ptr<const DecodedCover> cover, int generation);
  void takeIncoming();

  QString _title;
  std::optional<QString> _line;
  CoverBoard* _board = nullptr;
  BookCoverPicture* _picture = nullptr;
  // The next picture while it is drawn for the page, hidden; it replaces `_picture` once drawn.
  BookCoverPicture* _incoming = nullptr;
  // The decoded picture the views draw from, kept while they live.
  std::shared_ptr<const DecodedCover> _decoded;
  // The size in bytes of the picture being decoded, if any.
  std::optional<qsizetype> _decoding;
  std::shared_ptr<int> _generation = std::make_shared<int>(0);
  QWidget* _spine = nullptr;
  platform::Subscription _cover;
};

}  // namespace app
