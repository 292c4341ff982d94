/*
 * Lays out a text card and decides at each width whether its text needs folding. The constructor
 * builds the labels and the press around the text, then calls fit, which resizeEvent calls again;
 * fit switches the press between a plain holder and a button. A tap runs toggle, which changes the
 * folding, the chevron and the spoken label together.
 */
#include "vtt_app/chat/text_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/content/folded_text.h"
#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int cardPadding = 10;
constexpr int chevronRoom = 22;

}  // namespace

TextChatCard::TextChatCard(protocol::TextCard card, QWidget* parent) : QWidget(parent), _card(std::move(card)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Wrapped labels grow taller as the card gets narrower, so the parent layout has to ask for the
  // height at a given width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const TextTheme& theme = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
  column->setSpacing(2);
  QLabel* title = styledLabel(QString::fromStdString(_card.title()), theme.titleSmall, this);
  title->setWordWrap(true);
  column->addWidget(title);
  if (!_card.source().empty()) {
    QLabel* source = styledLabel(QString::fromStdString(_card.source()), theme.bodySmall.withColor(palette::secondary), this);
    source->setWordWrap(true);
    column->addWidget(source);
  }
  _fold = new BrindlePress(this);
  _turn = new BrindleChevronTurn(_fold, 140);
  _fold->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.fillRect(box, state.wash());
    if (!_foldable) return;
    painter.save();
    // The centre lies 11 from the right edge, so the 18 wide icon has 2 to spare on each side of
    // the 22 that fit keeps free of text.
    const QPointF centre(box.right() - chevronRoom / 2.0, box.bottom() - 10);
    painter.translate(centre);
    // The turn's value scales a half circle: 0 points down, 0.5 is a quarter turn and 1 points up.
    painter.rotate(180 * _turn->value());
    paintIcon(painter, icons::chevronDown, QRectF(-9, -9, 18, 18), palette::secondary);
    painter.restore();
  });
  auto* inside = new QHBoxLayout(_fold);
  inside->setContentsMargins(0, 2, 0, 0);
  _text = new FoldedText(QString::fromStdString(_card.text()), theme.bodySmall.withColor(palette::onSurface), 4,
                         FoldedText::Cut::ellipsis, _fold);
  inside->addWidget(_text);
  column->addWidget(_fold);
  fit();
}

int TextChatCard::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void TextChatCard::resizeEvent(QResizeEvent*) { fit(); }

void TextChatCard::fit() {
  const int inner = std::max(1, width() - 2 * cardPadding);
  // Measured without the chevron's room, so the answer depends only on the card's width and not on
  // the present state. A card 300 wide tests the text at 280.
  const bool foldable = !_text->fitsAt(inner);
  // The press has no object name until the first pass, so that pass always sets things up, even
  // when the text fits and _foldable is already false.
  if (foldable == _foldable && !_fold->objectName().isEmpty()) return;
  _foldable = foldable;
  // The cast holds because the constructor gives the press a QHBoxLayout.
  auto* inside = static_cast<QHBoxLayout*>(_fold->layout());
  if (_foldable) {
    _fold->setObjectName(QStringLiteral("text-card-fold"));
    _text->setObjectName(QString());
    inside->setContentsMargins(0, 2, chevronRoom, 0);
    _fold->setOnTap([this] { toggle(); });
    _fold->setSemantics(BrindleSemantics{.label = _expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"),
                                         .expanded = _expanded});
  } else {
    _fold->setObjectName(QStringLiteral("text-card-press"));
    _text->setObjectName(QStringLiteral("text-card-text"));
    inside->setContentsMargins(0, 2, 0, 0);
    // Clearing the tap handler keeps toggle from running on a text that is shown whole.
    _fold->setOnTap({});
    _fold->setSemantics(BrindleSemantics{.button = false});
  }
  // _expanded is kept while the text fits, so a card opened by the user is still open when it
  // becomes narrow again.
  _text->setFolded(_foldable && !_expanded);
  updateGeometry();
}

void TextChatCard::toggle() {
  _expanded = !_expanded;
  _text->setFolded(!_expanded);
  _turn->turnTo(_expanded);
  _fold->setSemantics(BrindleSemantics{.label = _expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"),
                                       .expanded = _expanded});
  // The text's height has changed, so the parent layout must ask for the card's size again.
  updateGeometry();
}

void TextChatCard::paintEvent(QPaintEvent*) {
  // Full width where it stands: the card's box without its margin.
  QPainter painter(this);
  paintCard(painter, QRectF(rect()), appTheme().card);
}

}  // namespace app
