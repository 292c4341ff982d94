/*
 * Lays out the chip as one row and keeps it in step with the record and the preview state. The
 * constructor builds the widgets first and then calls the same two methods that later changes go
 * through, so button state and title are set in one place. The title takes a fixed width measured
 * from its text, and the lead text gives way first when the bar is narrow. Presses are handed to
 * the two callbacks; the chip does not change its own state on a press.
 */
#include "vtt_app/book/on_table_chip.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "vtt_app/book/handout_thumb.h"
#include "vtt_app/book/on_table_title.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

BrindleIconButton* onTableChipButton(char32_t icon, const char* key, QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setIconSize(18);
  button->setBoxSize(28);
  return button;
}

}  // namespace

OnTableChip::OnTableChip(platform::ProviderContainer* container, QString campaignId, protocol::OnTableDto record,
                         bool previewing, std::function<void()> onTogglePreview, std::function<void()> onTakeDown,
                         QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _record(std::move(record)),
      _previewing(previewing),
      _onTogglePreview(std::move(onTogglePreview)),
      _onTakeDown(std::move(onTakeDown)) {
  setObjectName(QStringLiteral("on-table-chip"));
  setFixedHeight(chipHeight);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The 2 pixels above and below leave 28 of the chip's 32, the box size of the buttons.
  row->setContentsMargins(4, 2, 2, 2);
  row->setSpacing(6);
  _thumb = new HandoutThumb(_container, _campaignId, QString::fromStdString(_record.assetId()), 24, this);
  _thumb->setIconShown(false);
  _thumb->setRadius(4);
  _lead = styledLabel(QStringLiteral("On the table: "), appTheme().text.bodySmall.withColor(palette::secondary), this);
  _lead->setObjectName(QStringLiteral("on-table-lead"));
  // Ignored policy and no minimum let the lead shrink to nothing, while its stretch of 1 gives it
  // the room left over. The layout then counts its width as zero, which `sizeHint()` makes up for.
  _lead->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _lead->setMinimumWidth(0);
  _title = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::onSurface).withWeight(500), this);
  _title->setObjectName(QStringLiteral("on-table-title"));
  _preview = onTableChipButton(icons::eye, "on-table-preview", this);
  _preview->setOnPressed([this] {
    // Called through a local copy, because the callback may lead to this chip being deleted, and
    // the member with it, while the function is still running.
    std::function<void()> toggle = _onTogglePreview;
    if (toggle) toggle();
  });
  _takeDown = onTableChipButton(icons::takeDown, "on-table-take-down", this);
  _takeDown->setTooltip(QStringLiteral("Take down from the table"));
  _takeDown->setOnPressed([this] {
    std::function<void()> takeDown = _onTakeDown;
    if (takeDown) takeDown();
  });
  row->addWidget(_thumb);
  row->addWidget(_lead, 1);
  row->addWidget(_title);
  row->addSpacing(2);
  row->addWidget(_preview);
  row->addWidget(_takeDown);
  // The member already holds this value; the call is for the button's tooltip and selected look,
  // so it must follow the button's creation.
  setPreviewing(_previewing);
  refreshTitle();
}

void OnTableChip::setRecord(protocol::OnTableDto record) {
  // Compared before the move below overwrites the old record.
  const bool newAsset = record.assetId() != _record.assetId();
  _record = std::move(record);
  if (newAsset) {
    // A thumbnail is tied to its asset when built, so another picture needs another widget, with
    // the constructor's settings applied again. A record with the same asset keeps its thumbnail
    // and the decoded picture.
    auto* thumb = new HandoutThumb(_container, _campaignId, QString::fromStdString(_record.assetId()), 24, this);
    thumb->setIconShown(false);
    thumb->setRadius(4);
    layout()->replaceWidget(_thumb, thumb);
    delete _thumb;
    _thumb = thumb;
  }
  refreshTitle();
}

void OnTableChip::setPreviewing(bool previewing) {
  _previewing = previewing;
  // The tooltip says what the next press will do, not the present state.
  _preview->setTooltip(previewing ? QStringLiteral("Back to your map") : QStringLiteral("See what players see"));
  _preview->setSelected(previewing);
}

void OnTableChip::refreshTitle() {
  const QString title = onTableTitleOf(_record);
  // The tooltip and the accessible name carry the whole title, since the label may show it cut
  // short.
  _title->setToolTip(title);
  _title->setAccessibleName(title);
  const QFontMetrics metrics(_title->font());
  const QString shown = metrics.elidedText(title, Qt::ElideRight, titleWidth);
  _title->setText(shown);
  // Fits the label to its text with a pixel to spare: 100 wide gives 101, while a cut title of 240
  // stays at 240.
  _title->setFixedWidth(std::min(titleWidth, metrics.horizontalAdvance(shown) + 1));
  // The chip's size hint depends on the title's width, so the layout around it has to ask again.
  updateGeometry();
}

QSize OnTableChip::sizeHint() const {
  QSize hint = layout()->sizeHint();
  // The lead text is laid out at its whole width when there is room, and clipped when there is not.
  hint.rwidth() += _lead->sizeHint().width();
  return {hint.width(), chipHeight};
}

// The lead counts for nothing here, so at its narrowest the chip still holds the thumbnail, the
// title and both buttons.
QSize OnTableChip::minimumSizeHint() const { return {layout()->minimumSize().width(), chipHeight}; }

void OnTableChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(palette::surfaceContainerLowest);
  // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it inside the
  // widget. The radius comes to 32 / 2 - 2 = 14.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, chipHeight / 2.0 - 2, chipHeight / 2.0 - 2);
}

void OnTableChip::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

}  // namespace app
