/*
 * Turns a revealed block into a chat card and folds long bodies. The card's constructor rebuilds a
 * BookBlock from the copy, stacks the section line over a body chosen by block type, and becomes
 * one press when it is given an open action. BookFold works in two steps: arrange places child,
 * clip and chevrons from the current `_tall` and `_expanded`, then a deferred measure compares the
 * child's height with the limit and arranges again only when the answer changed. Both classes
 * answer heightForWidth, so the height a fold wants passes through the card to the layout around
 * it.
 */
#include "vtt_app/book/book_chat_card.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/book/book.h"
#include "vtt_app/book/book_boxes.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BookChatCardStyle& BookChatCardStyle::standard() {
  // The values are the defaults in the struct. Being static, the object outlives the cards and
  // folds, which keep only a reference to it.
  static const BookChatCardStyle style{};
  return style;
}

// ---- folding ----

BookFold::BookFold(QWidget* child, int limit, QWidget* parent, const BookChatCardStyle& style)
    : QWidget(parent), _child(child), _limit(limit), _style(style) {
  setObjectName(QStringLiteral("book-card-fold-box"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth, and wrapped text would get the
  // height of the size hint instead.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  _clip = new QWidget(this);
  child->setParent(_clip);
  // The child's own size changes reach its parent, the clip, as a layout request.
  _clip->installEventFilter(this);
  const auto chevron = [this](char32_t icon, const char* key, const char* tooltip) {
    auto* button = new BrindleIconButton(icon, this);
    button->setObjectName(QString::fromLatin1(key));
    button->setTooltip(QString::fromLatin1(tooltip));
    button->setIconSize(_style.chevronIcon);
    button->setBoxSize(_style.chevronBox);
    button->setOnPressed([this] {
      _expanded = !_expanded;
      // Focus is read before arrange, because hiding the focused button takes its focus away. It
      // then goes to the chevron that replaced it, so a keyboard user can press again at once.
      const bool focused = (_unfold && _unfold->hasFocus()) || (_foldBack && _foldBack->hasFocus());
      arrange();
      updateGeometry();
      if (focused) (_expanded ? _foldBack : _unfold)->setFocus(Qt::OtherFocusReason);
    });
    button->hide();
    return button;
  };
  _unfold = chevron(icons::chevronDown, "book-card-unfold", "Show all");
  _foldBack = chevron(icons::chevronUp, "book-card-fold", "Show less");
  // Both chevrons must exist by now, since arrange uses them without a null check.
  arrange();
  measureLater();
}

QWidget* BookFold::chevron() const {
  if (!_tall) return nullptr;
  return _expanded ? _foldBack : _unfold;
}

int BookFold::childHeight(int width) const {
  // A plain widget without a layout hints a height of -1, which is raised to 0 and then clamped to
  // the widget's own bounds. A child fixed at 96 px thus yields 96, although its hint says
  // nothing.
  const int wanted = _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
  return std::clamp(std::max(wanted, 0), _child->minimumHeight(), _child->maximumHeight());
}

int BookFold::heightForWidth(int width) const {
  if (!_tall) return childHeight(width);
  // The chevron gets a row of its own below the text. With the card's limit of 96 and a chevron of
  // 28, a folded child takes 124 px; unfolded, a 97 px child takes 125.
  return (_expanded ? childHeight(width) : _limit) + _style.chevronBox;
}

QSize BookFold::sizeHint() const {
  // The height depends on the width, so the current width is used once there is one, and the
  // child's hinted width before that.
  const int width = this->width() > 0 ? this->width() : _child->sizeHint().width();
  return {_child->sizeHint().width(), heightForWidth(width)};
}

bool BookFold::eventFilter(QObject* watched, QEvent* event) {
  // The child's own size changed (new text, a picture that loaded): lay it out again and measure after.
  if (watched == _clip && event->type() == QEvent::LayoutRequest) {
    arrange();
    updateGeometry();
    measureLater();
  }
  return QWidget::eventFilter(watched, event);
}

void BookFold::resizeEvent(QResizeEvent*) {
  arrange();
  measureLater();
}

void BookFold::arrange() {
  const int width = this->width();
  const int full = childHeight(width);
  _child->setGeometry(0, 0, width, full);
  // The child keeps its full height even while folded and only the clip is cut. That lets measure
  // compare the real height with the limit; a child shrunk to the limit would never measure as
  // tall.
  const int shown = _tall && !_expanded ? _limit : full;
  _clip->setGeometry(0, 0, width, shown);
  _unfold->setVisible(_tall && !_expanded);
  _foldBack->setVisible(_tall && _expanded);
  if (_tall) (_expanded ? _foldBack : _unfold)->move(width - _style.chevronBox, shown);
}

void BookFold::measureLater() {
  // Several requests in one pass of the event loop share a single measurement. The flag is cleared
  // at the start of measure, so a change that comes later can queue another.
  if (_measuring) return;
  _measuring = true;
  // A zero timer runs after the current layout has finished. Passing `this` as context drops the
  // call if the fold is destroyed first.
  QTimer::singleShot(0, this, [this] { measure(); });
}

void BookFold::measure() {
  _measuring = false;
  // A child exactly as high as the limit still shows whole: 96 is not tall, 97 is.
  const bool tall = _child->height() > _limit;
  if (tall == _tall) return;
  // `_expanded` is left alone, so a child that shrinks and grows tall again comes back folded or
  // unfolded as it last was.
  _tall = tall;
  arrange();
  updateGeometry();
}

// ---- the card ----

namespace {

BookBlock blockOfCopy(const protocol::RevealedBlockDto& copy) {
  // A body that is not a JSON object is replaced by an empty one, so the block is always built on
  // an object. The copy carries no node, hence the empty node id.
  const base::Json body = copy.body().is_object() ? copy.body() : base::Json::object();
  return BookBlock(QString::fromStdString(copy.id()), QString(), blockTypeOf(copy.type()), body, 0);
}

BrindleRichView* cardText(const QString& markdown, bool italic, bool open, QWidget* parent) {
  auto* view = new BrindleRichView(markdown.toStdString(), BrindleRichSize::small, parent);
  view->setItalic(italic);
  // A card that opens the Journal takes every click itself, so links inside do nothing.
  if (open) view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

}  // namespace

BookChatCard::BookChatCard(platform::ProviderContainer* container, QString campaignId,
                           protocol::RevealedBlockDto block, std::function<void()> onOpen, QWidget* parent,
                           const BookChatCardStyle& style)
    : BrindlePress(parent), _block(std::move(block)), _style(style) {
  setObjectName(QStringLiteral("book-card-") + QString::fromStdString(_block.id()));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Taken before `onOpen` is moved into the press further down, since a moved-from function no
  // longer tells whether there was one.
  const bool open = static_cast<bool>(onOpen);
  const BookBlock shown = blockOfCopy(_block);
  const QString section = QString::fromStdString(_block.sectionLine());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(_style.padding, _style.padding - 2, _style.padding, _style.padding - 2);
  column->setSpacing(0);
  QLabel* line = styledLabel(section, appTheme().text.bodySmall.withColor(palette::secondary), this);
  line->setObjectName(QStringLiteral("book-card-section"));
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(_style.sectionGap);

  const QString markdown = shown.markdown();
  switch (shown.type()) {
    case BlockType::readAloud:
      // The text view is made without a parent because the box's layout adopts it. `_fold` stays
      // null here, so read-aloud text shows at full height.
      _body = new ReadAloudBox(BookSurface::page, cardText(markdown, true, open, nullptr), this);
      break;
    case BlockType::image: {
      auto* picture = new BookImageView(container,
                                        {.campaignId = std::move(campaignId),
                                         .assetId = shown.assetId(),
                                         .caption = shown.caption(),
                                         .alt = shown.alt(),
                                         .size = BrindleRichSize::small,
                                         .heightLimit = double(_style.pictureHeight),
                                         .quiet = true},
                                        this);
      if (open) picture->setAttribute(Qt::WA_TransparentForMouseEvents);
      _body = picture;
      break;
    }
    case BlockType::sidebar: {
      const QString title = shown.sidebarTitle();
      // An empty title becomes a null widget, which makes the box show its label alone, without
      // the dot.
      auto* box = new SidebarBox(label(shown.variant()), title.isEmpty() ? nullptr : sidebarTitleLine(title),
                                 cardText(markdown, false, open, nullptr));
      _fold = new BookFold(box, _style.foldLimit, this, _style);
      _body = _fold;
      break;
    }
    default:
      // Other types land here too: one without markdown, such as a table, gives an empty text
      // view.
      _fold = new BookFold(cardText(markdown, false, open, nullptr), _style.foldLimit, this, _style);
      _body = _fold;
      break;
  }
  column->addWidget(_body);

  if (open) {
    setOnTap(std::move(onOpen));
    setToolTip(QStringLiteral("Open in your Journal"));
    setSemantics(BrindleSemantics{.label = section, .tooltip = QStringLiteral("Open in your Journal")});
  } else {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }
}

int BookChatCard::heightForWidth(int width) const {
  const QMargins margins = layout()->contentsMargins();
  const int inner = width - margins.left() - margins.right();
  int height = margins.top() + margins.bottom();
  for (int index = 0; index < layout()->count(); ++index) {
    QLayoutItem* item = layout()->itemAt(index);
    // Spacers count as layout items, so the gap under the section line is included. The column's
    // spacing is 0; any other value would have to be added here. At a width of 328 with 12 px of
    // padding, the items are asked for 304.
    height += item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
  }
  return height;
}

void BookChatCard::paintPress(QPainter& painter, const BrindlePressState& state) {
  const CardStyle& card = appTheme().card;
  const QRectF box(rect());
  paintCard(painter, box, card);
  // The press wash goes over the finished card with the card's own radius, so it does not spill
  // past the corners. A fully transparent wash is skipped.
  const QColor wash = state.wash();
  if (wash.alpha() == 0) return;
  QPainterPath shape;
  shape.addRoundedRect(box, card.radius, card.radius);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, wash);
}

}  // namespace app
