/*
 * Builds a fixed square that can be pressed and paints either the option's text or a picture whose
 * state decides between the image and an icon. setPicture and setFailed store the outcome and ask
 * for a repaint; paintPress draws from what they stored and decodes nothing itself.
 */
#include "vtt_app/assets/token_image_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/theme.h"

namespace app {

TokenImageTile::TokenImageTile(TokenImageTileOptions options, QWidget* parent)
    : BrindlePress(parent), _options(std::move(options)) {
  setFixedSize(_options.size, _options.size);
  setOnTap(_options.onTap);
  if (_options.tooltip) setToolTip(*_options.tooltip);
  if (_options.text) setAccessibleName(*_options.text);
  if (_options.onDelete) {
    _delete = new BrindleIconButton(icons::close, this);
    _delete->setObjectName(QStringLiteral("delete-image"));
    _delete->setTooltip(QStringLiteral("Delete image"));
    _delete->setIconSize(14);
    _delete->setBoxSize(22);
    _delete->setOnPressed(_options.onDelete);
    // The fixed size set above already holds, so width() is final: a tile of 72 puts the button at
    // x = 50, flush with the right edge.
    _delete->move(width() - 22, 0);
  }
}

void TokenImageTile::setPicture(const QByteArray& bytes) {
  // Device pixels, so the picture stays sharp on dense screens: 72 - 8 = 64, which at a ratio of 2
  // gives 128.
  const int side = static_cast<int>((_options.size - 8) * devicePixelRatioF());
  QImage decoded = decodePicture(bytes, side);
  if (decoded.isNull()) {
    setFailed();
    return;
  }
  // A tall picture can still exceed the square in height: with a side of 64, one of 64 by 128
  // becomes 32 by 64.
  if (decoded.height() > side) decoded = decoded.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Set last, because paintPress reads the logical size from it: 128 pixels at a ratio of 2 are
  // drawn 64 wide.
  decoded.setDevicePixelRatio(devicePixelRatioF());
  _image = std::move(decoded);
  _picture = Picture::shown;
  update();
}

void TokenImageTile::setFailed() {
  _image = QImage();
  _picture = Picture::failed;
  update();
}

void TokenImageTile::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(_options.selected ? QPen(palette::primary, 2) : QPen(palette::outlineVariant, 1));
  painter.setBrush(state.hovered || state.focused ? palette::surfaceContainerHigh : palette::surfaceContainerLowest);
  painter.drawRoundedRect(box, 8, 8);
  const QRectF inner = box.adjusted(4, 4, -4, -4);
  // The text wins over the picture state, so a "None" tile, which stays in `loading`, shows no
  // loading icon.
  if (_options.text) {
    painter.setPen(palette::onSurface);
    painter.setFont(appTheme().text.labelLarge.font());
    painter.drawText(inner, Qt::AlignCenter, *_options.text);
    return;
  }
  if (_picture == Picture::shown) {
    // Drawn at its own logical size around the centre and not stretched to `inner`, which would
    // distort pictures that are not square.
    const QSizeF shown = _image.deviceIndependentSize();
    const QRectF target(inner.center().x() - shown.width() / 2, inner.center().y() - shown.height() / 2, shown.width(),
                        shown.height());
    painter.drawImage(target, _image);
    return;
  }
  const QRectF glyph(inner.center().x() - 12, inner.center().y() - 12, 24, 24);
  paintIcon(painter, _picture == Picture::failed ? icons::errorMark : icons::loading, glyph,
            _picture == Picture::failed ? palette::error : palette::secondary);
}

}  // namespace app
