/*
 * Shows a row's description in a card beside the list, driven by the Enter and Leave events that
 * an event filter sees on the row and on the card. entered() and left() each put a delayed call
 * into the single _pending timer, so a new event replaces the delay before it. show() and hide()
 * skip the delays, and _pinned keeps left() from scheduling a hide. The card is handed to the
 * overlay, so hideCard() and the destructor both have to take it out again.
 */
#include "vtt_app/tabletop/tokens/quick_hover_card.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/ui/sheet/description_text.h"
#include "vtt_app/tabletop/tokens/see_through_scroll.h"
#include "vtt_app/ui/brindle_anchored_surface.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

RaisedShadow quickCardShadow(const QuickHoverCardStyle& style) {
  return RaisedShadow{.color = style.shadow, .offset = style.shadowOffset, .blur = style.shadowBlur};
}

QLabel* quickCardLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // names come from content and other users
  label->setWordWrap(true);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color);
  label->setPalette(colours);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

}  // namespace

const QuickHoverCardStyle& QuickHoverCardStyle::standard() {
  static const QuickHoverCardStyle style{.fill = palette::canvas,
                                         .border = palette::outlineVariant,
                                         .shadow = palette::raisedShadow,
                                         .muted = palette::secondary,
                                         .partName = palette::onSurface,
                                         .title = appTheme().text.titleSmall,
                                         .kind = appTheme().text.bodySmall.withColor(palette::secondary),
                                         .name = appTheme().text.labelMedium.withColor(palette::onSurface)};
  return style;
}

QuickCardView::QuickCardView(const SheetDescription& description, const QuickHoverCardStyle& style)
    : _style(style) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
  const QMargins shadow = shadowMargins();
  const int inner = _style.width - 2 * _style.padding;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(shadow + QMargins(_style.padding, _style.padding, _style.padding, _style.padding));
  column->setSpacing(0);
  column->addWidget(quickCardLabel(description.title, _style.title, this));
  if (!description.kind.isEmpty()) column->addWidget(quickCardLabel(description.kind, _style.kind, this));
  column->addSpacing(_style.gap);

  auto* parts = new QWidget;
  auto* partsColumn = new QVBoxLayout(parts);
  partsColumn->setContentsMargins(0, 0, 0, 0);
  partsColumn->setSpacing(4);
  for (const SheetDescriptionPart& part : description.shown()) {
    if (part.name) partsColumn->addWidget(quickCardLabel(*part.name, _style.name, parts));
    partsColumn->addWidget(new DescriptionText(part.text, parts));
  }
  parts->setFixedWidth(inner);
  // The height is summed by hand because the scroll area leaves its widget at the size it was
  // given. Wrapped text answers through heightForWidth(): a width of 320 with padding 10 leaves
  // 300, and parts of 40, 20 and 60 with spacing 4 give 40 + 4 + 20 + 4 + 60 = 128.
  int partsHeight = 0;
  for (int i = 0; i < partsColumn->count(); ++i) {
    QWidget* part = partsColumn->itemAt(i)->widget();
    partsHeight += (i > 0 ? partsColumn->spacing() : 0) +
                   (part->hasHeightForWidth() ? part->heightForWidth(inner) : part->sizeHint().height());
  }
  parts->setFixedHeight(partsHeight);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(parts);
  scroll->setFixedHeight(std::min(partsHeight, _style.partsHeight));
  if (partsHeight <= _style.partsHeight) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  showThroughScrollArea(*scroll);  // the card's fill shows through the scrolling parts
  column->addWidget(scroll);
  setFixedWidth(_style.width + shadow.left() + shadow.right());
}

QMargins QuickCardView::shadowMargins() const { return quickCardShadow(_style).margins(); }

QRect QuickCardView::boxRect() const { return rect().marginsRemoved(shadowMargins()); }

void QuickCardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, the 1 px border falls on whole pixels and stays sharp.
  const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  quickCardShadow(_style).paint(painter, box, _style.radius);
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(_style.fill);
  painter.drawRoundedRect(box, _style.radius, _style.radius);
}

QuickHoverCard::QuickHoverCard(QString id, SheetDescription description, QWidget* row, QWidget* list,
                               BrindleAnchoredSurface* popover, std::shared_ptr<platform::Clock> clock,
                               const QuickHoverCardStyle& style)
    : QObject(row),
      _style(style),
      _id(std::move(id)),
      _description(std::move(description)),
      _row(row),
      _list(list),
      _popover(popover),
      _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()),
      _hasCard(!_description.shown().empty()) {
  if (_hasCard) row->installEventFilter(this);
}

// The card belongs to the overlay rather than to this object, so it would outlive the row unless
// it is removed here.
QuickHoverCard::~QuickHoverCard() {
  _pending = {};
  if (_card) {
    if (Overlay* overlay = Overlay::of(_card)) {
      overlay->remove(_card);
    } else {
      _card->deleteLater();
    }
  }
}

// A card that hovering already opened is kept and only becomes pinned; clearing the timer drops a
// hide that may be due.
void QuickHoverCard::show() {
  _pending = {};
  if (!_hasCard) return;
  _pinned = true;
  if (!_card) showCard();
}

void QuickHoverCard::hide() {
  _pending = {};
  _pinned = false;
  if (_card && _row) hideCard();
}

// Going from the row to the card is a Leave, which schedules a hide, and then an Enter on the
// card, which cancels it if it comes within the delay. The list is watched only while a card is
// up. Returning false lets the watched widgets handle their events as usual.
bool QuickHoverCard::eventFilter(QObject* watched, QEvent* event) {
  const bool ours = watched == _row || (_card && watched == _card);
  if (ours && event->type() == QEvent::Enter) {
    if (watched == _row) {
      entered();
    } else {
      _pending = {};
    }
  } else if (ours && event->type() == QEvent::Leave) {
    left();
  } else if (watched == _list && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    reposition();
  }
  return false;
}

void QuickHoverCard::entered() {
  _pending = {};
  if (_card) return;
  _pending = _clock->singleShot(std::chrono::milliseconds(_style.showDelay), [this] {
    // The row may have been hidden while the delay ran.
    if (_row && _row->isVisible()) showCard();
  });
}

// This also drops a show that is still waiting, so a pointer that leaves after 250 of the 400 ms
// opens nothing; the hide scheduled then finds no card.
void QuickHoverCard::left() {
  _pending = {};
  if (_pinned) return;
  _pending = _clock->singleShot(std::chrono::milliseconds(_style.hideDelay), [this] { hideCard(); });
}

QPoint QuickHoverCard::place(const QRect& list, const QRect& row, const QSize& card, const QSize& overlaySize,
                             const QuickHoverCardStyle& style) {
  // QRect::right() is the last pixel inside, hence the + 1. A list at x 500 and 300 wide gives 799
  // + 1 + 4 = 804; a card of 320 would end at 1124, past 992 in an overlay of 1000, so it goes
  // left to 500 - 4 - 320 = 176. With no room on either side it stops at the margin and may cover
  // the list.
  int x = list.right() + 1 + style.listGap;
  if (x + card.width() > overlaySize.width() - style.margin)
    x = std::max(style.margin, list.left() - style.listGap - card.width());
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow, when the card is taller than the overlay.
  const int y = std::clamp(row.top(), style.margin, std::max(style.margin, overlaySize.height() - card.height() - style.margin));
  return {x, y};
}

void QuickHoverCard::showCard() {
  if (_card || !_row || !_list) return;
  Overlay* overlay = Overlay::of(_list);
  if (!overlay || !_list->isVisible() || !_row->isVisible()) return;
  auto* card = new QuickCardView(_description, _style);
  card->setObjectName(QStringLiteral("quick-card-") + _id);
  _card = card;
  // A press on the row itself does not count as outside. A hovered card ignores outside presses,
  // since leaving takes it away.
  overlay->insert(card, OverlayEntry{.tapRegion = {_row}, .onOutsidePress = [this] {
                                       if (_pinned) hide();
                                     }});
  if (_popover && _popover->surface()) overlay->extendTapRegion(_popover->surface(), card);
  card->installEventFilter(this);
  _list->installEventFilter(this);
  reposition();
  card->show();
  if (BrindleMotion::reduced(_list)) return;
  _fade = new QGraphicsOpacityEffect(card);
  _fade->setOpacity(0);
  card->setGraphicsEffect(_fade);
  _arrival = new QVariantAnimation(card);
  _arrival->setStartValue(0.0);
  _arrival->setEndValue(1.0);
  _arrival->setDuration(_style.fadeDuration);
  _arrival->setEasingCurve(QEasingCurve::OutCubic);
  // The offset starts from _place, not from the current position, so a reposition during the
  // arrival is taken up by the next step. With a slide of 4 the card starts 4 px higher, is 2 px
  // off at t = 0.5 and lands at t = 1.
  connect(_arrival, &QVariantAnimation::valueChanged, card, [this](const QVariant& value) {
    if (!_card) return;
    const double t = value.toDouble();
    if (_fade) _fade->setOpacity(t);
    _card->move(_place + QPoint(0, static_cast<int>(std::lround(-(1 - t) * _style.slide))));
  });
  connect(_arrival, &QVariantAnimation::finished, card, [this] {
    if (_card) _card->setGraphicsEffect(nullptr);  // a still card needs no effect
    // Replacing the effect deleted it, and the animation deletes itself once stopped, so neither
    // pointer may be kept.
    _fade = nullptr;
    _arrival = nullptr;
  });
  _arrival->start(QAbstractAnimation::DeleteWhenStopped);
}

void QuickHoverCard::reposition() {
  if (!_card || !_row || !_list) return;
  Overlay* overlay = Overlay::of(_list);
  if (!overlay) return;
  const QMargins shadow = _card->shadowMargins();
  const QSize overlaySize = overlay->size();
  const int boxWidth = std::min(_style.width, overlaySize.width() - 2 * _style.margin);
  const int boxHeight = std::clamp(_card->sizeHint().height() - shadow.top() - shadow.bottom(), 0,
                                   std::max(0, overlaySize.height() - 2 * _style.margin));
  // Placing works on the visible box, and the shadow is added round it afterwards: a box at (404,
  // 100) with shadow margins of 12 on the left and 8 on top puts the widget at (392, 92).
  const QPoint box = place(overlay->rectOf(_list), overlay->rectOf(_row), QSize(boxWidth, boxHeight), overlaySize, _style);
  _card->setFixedSize(boxWidth + shadow.left() + shadow.right(), boxHeight + shadow.top() + shadow.bottom());
  _place = box - QPoint(shadow.left(), shadow.top());
  _card->move(_place);
}

void QuickHoverCard::hideCard() {
  _pending = {};
  _pinned = false;
  if (!_card) return;
  QuickCardView* card = _card;
  // Forgotten before the overlay is called, so a call that comes back here finds no card. The
  // effect and the animation are the card's own and go with it.
  _card = nullptr;
  _fade = nullptr;
  _arrival = nullptr;
  if (_list) _list->removeEventFilter(this);
  if (Overlay* overlay = Overlay::of(card)) {
    overlay->remove(card);
  } else {
    card->deleteLater();
  }
}

}  // namespace app
