/*
 * Builds the whole card in its constructor and leaves the later work to sizing and painting. The
 * title wraps, so the height depends on the width and is asked of the layout. The frame is painted
 * by the card itself, and its labels and thumbnail are child widgets that Qt draws over it.
 */
#include "vtt_app/book/handout_chat_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/handout_thumb.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int handoutCardPadding = 12;
constexpr int handoutCardThumbGap = 10;

}  // namespace

HandoutChatCard::HandoutChatCard(platform::ProviderContainer* container, QString campaignId,
                                 protocol::HandoutCard card, std::function<void()> onOpen, QWidget* parent)
    : BrindlePress(parent), _card(std::move(card)) {
  setObjectName(QStringLiteral("handout-card-") + QString::fromStdString(_card.id()));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Read from _card, because the parameter was moved from in the initialiser list. The label and
  // the accessible text share this result, so an untitled handout is named alike in both.
  const QString title = handoutTitleOr(_card.title());
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(handoutCardPadding, handoutCardPadding, handoutCardPadding, handoutCardPadding);
  row->setSpacing(handoutCardThumbGap);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  const TextTheme& text = appTheme().text;
  QLabel* kind = styledLabel(QStringLiteral("Handout"), text.bodySmall.withColor(palette::secondary), this);
  kind->setObjectName(QStringLiteral("handout-card-kind"));
  // Without this the label would take the mouse events, and a press on the text would miss the
  // card. The title and the thumbnail need it too.
  kind->setAttribute(Qt::WA_TransparentForMouseEvents);
  _title = styledLabel(title, text.titleSmall.withColor(palette::onSurface), this);
  _title->setObjectName(QStringLiteral("handout-card-title"));
  _title->setWordWrap(true);
  _title->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(kind);
  column->addWidget(_title);
  row->addLayout(column, 1);
  row->setAlignment(column, Qt::AlignVCenter);
  if (const std::optional<std::string>& asset = _card.imageAssetId()) {
    _thumb = new HandoutThumb(container, std::move(campaignId), QString::fromStdString(*asset), thumbSide, this);
    _thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_thumb, 0, Qt::AlignVCenter);
  }
  // Tested before onOpen is moved. Cursor, focus and tap are set together, so a card without an
  // action neither looks pressable nor takes part in keyboard focus.
  if (onOpen) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Open the handout"));
    setOnTap(std::move(onOpen));
    setSemantics(BrindleSemantics{.label = QStringLiteral("Handout: ") + title, .tooltip = QStringLiteral("Open the handout")});
  } else {
    setSemantics(BrindleSemantics{.label = QStringLiteral("Handout: ") + title, .button = false});
  }
}

int HandoutChatCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize HandoutChatCard::sizeHint() const {
  // A zero width gives no usable height for wrapped text, so 320 is assumed.
  const int width = this->width() > 0 ? this->width() : 320;
  return {layout()->sizeHint().width(), heightForWidth(width)};
}

void HandoutChatCard::paintPress(QPainter& painter, const BrindlePressState& state) {
  const BrindleDialogStyle& style = BrindleDialogStyle::standard();
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen one pixel wide is centred on its path. Moving in by half a pixel puts it on whole
  // pixels: a 56 pixel side runs from 0.5 to 55.5, and the line is not clipped.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, style.radius, style.radius);
  painter.fillPath(shape, style.box);
  // The wash goes over the fill but under the border, which keeps its colour while pressed.
  const QColor wash = state.wash();
  if (wash.alpha() > 0) painter.fillPath(shape, wash);
  painter.setPen(QPen(style.border, 1));
  painter.drawPath(shape);
}

}  // namespace app
