#pragma once
// The two faces of the book's cover: a dark board with a thin gold frame and the title block, and the
// campaign's cover picture cropped to the page with the title over its darkened lower part. The cover page
// (`BookCoverBoard`) shows the board and, once the picture's bytes are there, the picture over it, fading
// in over 150 ms (at once with reduced motion).
//
//   auto* cover = new BookCoverBoard(container, campaignId, campaign.name(), book.header());
//   BookCoverBoard::levelLine(header);   // "Levels 3–5 · 4 players"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/palette.h"

class QGraphicsOpacityEffect;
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

// The picture cropped to fill the box, a gradient that darkens its lower part and the title block near the
// bottom; a picture that cannot be decoded shows the board instead.
class BookCoverPicture final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 150;
  static constexpr int kBottomPadding = 48;

  BookCoverPicture(const QByteArray& bytes, const QString& title, const std::optional<QString>& line,
               QWidget* parent = nullptr);

  bool decoded() const { return !_picture.isNull(); }
  qsizetype byteCount() const { return _bytes; }
  bool isFading() const;
  // Starts the fade in, or shows at once with reduced motion.
  void reveal();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage _picture;
  // The picture as drawn at the current size (scaled, cropped and shaded), made again only when the size or
  // the pixel ratio changes: scaling a large picture costs more than a frame, and the fade draws every frame.
  QImage _drawn;
  qsizetype _bytes;
  QWidget* _title = nullptr;
  QWidget* _board = nullptr;
  QGraphicsOpacityEffect* _opacity = nullptr;
  QVariantAnimation* _fade = nullptr;
};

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
  // The picture over the board, once its bytes are known; null before and without one.
  BookCoverPicture* picture() const { return _picture; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showCover(const std::optional<QByteArray>& bytes);

  QString _title;
  std::optional<QString> _line;
  CoverBoard* _board = nullptr;
  BookCoverPicture* _picture = nullptr;
  QWidget* _spine = nullptr;
  platform::Subscription _cover;
  bool _built = false;
};

}  // namespace app
