/*
 * Provides the show-on-table button, the title a block's picture is shown under, and a square
 * handout thumbnail. The thumbnail listens for its image bytes, and take decodes and crops them
 * once into _picture, so painting only draws the result or a placeholder.
 */
#include "vtt_app/book_pages/handout_view_stand_ins.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "vtt_app/book/book.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

ShowOnTableButton::ShowOnTableButton(QString title, std::function<void()> action, QWidget* parent)
    : BrindleIconButton(icons::showOnTable, parent) {
  setObjectName(QStringLiteral("show-on-table"));
  setIconSize(18);
  setBoxSize(28);
  setColor(palette::secondary);
  setTitle(std::move(title));
  setAction(std::move(action));
}

void ShowOnTableButton::setTitle(QString title) {
  _title = std::move(title);
  setAccessibleName(QStringLiteral("Show on the table: ") + _title);
}

void ShowOnTableButton::setAction(std::function<void()> action) {
  // The tooltip is chosen before the action is moved into setOnPressed, since a moved-from
  // function can no longer be tested reliably.
  setTooltip(action ? QStringLiteral("Show on the table: everyone sees it in place of the map")
                    : QStringLiteral("Add a picture to show it on the table"));
  setAccessibleName(QStringLiteral("Show on the table: ") + _title);
  setOnPressed(std::move(action));
}

QString tableTitleOf(const Book& book, const BookBlock& block) {
  const QString caption = block.caption().trimmed();
  if (!caption.isEmpty()) return caption;
  const std::optional<BookNode> node = book.node(block.nodeId());
  // A block whose node is not found is treated like one with a blank title.
  const QString title = node ? node->title().trimmed() : QString();
  return title.isEmpty() ? QStringLiteral("Untitled section") : title;
}

}  // namespace app

namespace app {

HandoutThumb::HandoutThumb(platform::ProviderContainer* container, QString campaignId, std::optional<QString> assetId,
                           int side, QWidget* parent)
    : QWidget(parent), _side(side) {
  setObjectName(QStringLiteral("handout-thumb"));
  setFixedSize(side, side);
  if (!assetId || !container) return;
  // With fireImmediately, take may run inside this constructor, so _side and the fixed size are
  // set beforehand.
  _bytes = container->listen(
      handoutImageProvider(HandoutImageKey{*assetId, campaignId}),
      [this](const platform::AsyncValue<QByteArray>& bytes) {
        // An update without a value is passed over, so a picture already taken stays.
        if (bytes.value()) take(*bytes.value());
      },
      platform::ListenOptions{.fireImmediately = true});
}

// Works in device pixels: a side of 45 at a ratio of 1.5 gives 67.5, rounded to 68. Bytes that do
// not decode leave the current picture or placeholder in place.
void HandoutThumb::take(const QByteArray& bytes) {
  const int pixels = static_cast<int>(std::lround(_side * devicePixelRatioF()));
  QImage decoded = decodePicture(bytes);
  if (decoded.isNull()) return;
  // Cropped to fill the square, then scaled to the drawn size.
  const int edge = std::min(decoded.width(), decoded.height());
  // Takes the centred square: from 300 by 200 it copies 200 by 200 starting at x 50, y 0. As the
  // copy is already square, ignoring the aspect ratio distorts nothing.
  decoded = decoded.copy((decoded.width() - edge) / 2, (decoded.height() - edge) / 2, edge, edge)
                .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Marks the image as high-density, so its size in logical units matches the widget's side.
  decoded.setDevicePixelRatio(devicePixelRatioF());
  _picture = std::move(decoded);
  update();
}

void HandoutThumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 6, 6);
  // Set before either branch, so the picture and the placeholder get the same rounded corners.
  painter.setClipPath(clip);
  if (!_picture.isNull()) {
    painter.drawImage(QRectF(rect()), _picture);
    return;
  }
  painter.fillRect(rect(), palette::surfaceContainerLowest);
  // Centres a 20-unit icon: with a side of 48 it starts at 14.
  const QRectF icon(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
  paintIcon(painter, icons::handout, icon, palette::secondary);
}

}  // namespace app
