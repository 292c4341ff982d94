#pragma once
// A shown handout to read: its picture and its text laid out to suit the picture's shape and the room on
// screen, the picture openable full size. `showHandoutDialog` opens it in a kit dialog with the title and
// "Close"; the players' Journal and the chat's handout cards open it.
//
//   platform::detach(showHandoutDialog(this, container, campaignId, handout), "Opening a handout", {});
//   HandoutReaderLayout layout = HandoutReaderLayout::of(true, QSizeF(1000, 1500), QSizeF(1920, 1080));
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <limits>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_protocol/handout_messages.h"

class QScrollArea;

namespace app {

class BookImageView;
class BrindleRichView;

// Where the picture goes relative to the text.
enum class HandoutReaderMode { sideBySide, stacked, pictureOnly, textOnly, empty };

// The reader's sizes for one window, in logical pixels.
class HandoutReaderLayout {
 public:
  // `picture` is the picture's pixel size, none without a picture; `available` the whole window's size;
  // `roomHeight` the height the reader's place actually offers (not finite: none).
  static HandoutReaderLayout of(bool hasText, std::optional<QSizeF> picture, QSizeF available,
                                std::optional<double> roomHeight = std::nullopt);

  HandoutReaderMode mode() const { return _mode; }
  double width() const { return _width; }
  // The most height the reader may take.
  double height() const { return _height; }
  // The size the picture is drawn at, never above its own; none without a picture.
  const std::optional<QSizeF>& pictureSize() const { return _pictureSize; }
  // The text column's width; none without text.
  const std::optional<double>& textWidth() const { return _textWidth; }

  friend bool operator==(const HandoutReaderLayout&, const HandoutReaderLayout&) = default;

 private:
  HandoutReaderLayout(HandoutReaderMode mode, double width, double height, std::optional<QSizeF> pictureSize,
                      std::optional<double> textWidth)
      : _mode(mode), _width(width), _height(height), _pictureSize(pictureSize), _textWidth(textWidth) {}

  HandoutReaderMode _mode;
  double _width;
  double _height;
  std::optional<QSizeF> _pictureSize;
  std::optional<double> _textWidth;
};

// The handout's picture and text in the layout of the window it is shown in; laid out again when the
// window's size, the picture's size or its bytes change, keeping the picture and the text (and the text's
// selection and scroll) across layouts.
class HandoutReader final : public QWidget {
  Q_OBJECT

 public:
  // `container` must outlive the reader.
  HandoutReader(platform::ProviderContainer& container, QString campaignId, protocol::ShownHandoutDto handout,
                QWidget* parent = nullptr);
  ~HandoutReader() override;

  const protocol::ShownHandoutDto& handout() const { return _handout; }
  // The layout in force (with the room the reader's place offers).
  const HandoutReaderLayout& readerLayout() const { return _layout; }
  // The window whose size the layout follows: the reader's window unless one was set (tests).
  void setWindowSize(std::optional<QSizeF> size);
  // The height the reader's place offers (the dialog's room); none: no limit beyond the window's.
  void setRoomHeight(std::optional<double> height);
  // What the reader's place takes of the window's height around it (the dialog's margins, title and
  // actions): the room is the window's height less this. A room height set wins.
  void setRoomReserve(std::optional<int> reserve);

  BookImageView* picture() const { return _picture; }
  BrindleRichView* text() const { return _text; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // As high as its content, up to the layout's height, whatever the width: its width is its own.
  bool hasHeightForWidth() const override { return false; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QSizeF windowSize() const;
  void relayout();
  void arrange();
  int contentHeight() const;

  platform::ProviderContainer& _container;
  QString _campaignId;
  protocol::ShownHandoutDto _handout;
  HandoutReaderLayout _layout;
  std::optional<QSizeF> _windowSize;
  std::optional<double> _roomHeight;
  std::optional<int> _roomReserve;
  int _width = 0;
  bool _built = false;
  std::optional<QSizeF> _pictureSize;
  bool _pictureLoaded = false;
  QWidget* _pictureBox = nullptr;
  BookImageView* _picture = nullptr;
  QWidget* _textBox = nullptr;
  BrindleRichView* _text = nullptr;
  QWidget* _arranged = nullptr;  // what holds the parts in the current mode
  QPointer<QWidget> _watchedWindow;
  platform::Subscription _size;
  platform::Subscription _bytes;
};

// Opens the handout in a dialog keyed "handout-dialog-<id>": its title (or "Untitled handout"), the reader
// and "Close", which has the focus. Completes when the dialog has closed. `container` must outlive it.
QCoro::Task<void> showHandoutDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    protocol::ShownHandoutDto handout);

}  // namespace app
