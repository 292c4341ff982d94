#pragma once
// A book picture (a campaign asset of kind HANDOUT) as the book, the chat's cards and the handouts show it:
// a tile while there is no picture or it cannot be read, a thin bar while it loads, else the picture fitted
// in the view's width without cropping, decoded at the drawn width only; its caption under it. An openable
// picture takes the focus, opens on a click, Enter or Space, and shows a "View full size" button while
// hovered or focused.
//
//   auto* picture = new BookImageView(&container, {.campaignId = id, .assetId = block.assetId(),
//                                                  .caption = block.caption(), .heightLimit = 480});
//   QString name = bookPictureName(block).value_or(QString());
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/ui/brindle_rich_size.h"

class QLabel;

namespace app {

class BookBlock;
class BrindleIconButton;

// One picture of a campaign: its asset and its campaign.
struct HandoutImageKey {
  QString assetId;
  QString campaignId;
  friend bool operator==(const HandoutImageKey&, const HandoutImageKey&) = default;
};

// The bytes of the asset's file "image", through the campaign's asset cache (downloaded on a miss); held
// while anything watches it.
extern const platform::AsyncFamily<QByteArray, HandoutImageKey> handoutImageProvider;

// The caption trimmed when not blank, else the alternative text trimmed when not blank, else none.
std::optional<QString> bookPictureName(const BookBlock& block);
// The picture's name, else the section title as it stands when it is not blank, else "Untitled section".
QString bookPictureTitle(const BookBlock& block, const QString& sectionTitle);

// The width a picture is decoded at for an available width: ⌈ratio × width ÷ 256⌉ × 256 device pixels, so
// a small change of width keeps the decoded picture; 0 (full size) when that comes out below 1.
int bookDecodeWidth(double availableWidth, double pixelRatio);

struct BookImageOptions {
  QString campaignId = {};
  std::optional<QString> assetId = std::nullopt;
  QString caption = {};
  QString alt = {};
  BrindleRichSize size = BrindleRichSize::medium;
  // Opens the picture full size; completes when that view has closed. None: not openable.
  std::function<QCoro::Task<void>()> open = {};
  std::optional<QString> openLabel = std::nullopt;  // none: the alternative text
  std::optional<QString> openKey = std::nullopt;
  double heightLimit = 480;
  // A picture that cannot be loaded shows nothing instead of the failure tile.
  bool quiet = false;
};

struct BookImageStyle {
  QColor tileFill;
  QColor tileBorder;
  QColor focusFrame;
  QColor buttonFill;  // the open button's box
  double radius = 6;
  int largeTile = 160;
  int tile = 120;
  int loadingHeight = 120;
  int captionGap = 6;
  int openMotion = 120;  // ms

  static const BookImageStyle& standard();
};

class BookImageView final : public QWidget {
  Q_OBJECT

 public:
  enum class Shown { none, loading, failed, picture };

  // `container` may be none (nothing loads; a picture shows as failed). It must outlive the view.
  BookImageView(platform::ProviderContainer* container, BookImageOptions options, QWidget* parent = nullptr);

  // The alternative text the picture is announced with (and the open label when none was given).
  void setAlt(const QString& alt);

  Shown shown() const { return _shown; }
  const BookImageOptions& options() const { return _options; }
  // The width the shown picture was decoded at, in device pixels (0 before it was drawn).
  int decodedWidth() const;
  // The openable picture's press, while there is one.
  QWidget* openable() const { return _openable; }
  QLabel* captionLabel() const { return _caption; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show(Shown shown, const QByteArray& bytes = {});
  int partHeight(int width) const;
  void place();

  BookImageOptions _options;
  Shown _shown = Shown::none;
  QWidget* _part = nullptr;      // the tile, the loading box or the picture
  QWidget* _picture = nullptr;   // the picture itself
  QWidget* _openable = nullptr;  // the press around it
  QLabel* _caption = nullptr;
  platform::Subscription _bytes;
};

}  // namespace app
