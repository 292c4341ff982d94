/*
 * Turns one block of the chat log into the widget that shows it, choosing by the kind of block: a
 * run of talk, a notice, a single shared message or a roll. Talk and shared messages start with
 * the same sender line and are wrapped in a tinted band when whispered. Below that line a shared
 * message shows its attached card if one can be read, else its library entry, else its plain body.
 * The context supplies the user, the names, the library and optional callbacks, and Qt parents own
 * the widgets.
 */
#include "vtt_app/chat/chat_log_tiles.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/handout_chat_card.h"
#include "vtt_app/chat/chat_roll_card.h"
#include "vtt_app/chat/text_card.h"
#include "vtt_app/content/content_card.h"
#include "vtt_app/content/folded_text.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/book_reveal.h"
#include "vtt_protocol/handout_messages.h"

namespace app {

namespace {

QString tileText(const std::string& value) { return QString::fromStdString(value); }

const QColor whisperText = QColor::fromRgba(WhisperTint::text);

// A one-line plain text cut with an ellipsis at the widget's width.
class ElidedLine final : public QWidget {
 public:
  // The Ignored width policy keeps a long text from widening its row: the layout hands over the
  // room that is left, with a minimum of 16 pixels, and painting cuts the text to fit. The
  // accessible name still carries the whole text.
  ElidedLine(QString text, TextStyle style, QWidget* parent) : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
    setAccessibleName(_text);
    setMinimumWidth(16);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(_style.lineHeight())));
  }
  QSize sizeHint() const override {
    return {QFontMetrics(_style.font()).horizontalAdvance(_text) + 1, static_cast<int>(std::ceil(_style.lineHeight()))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    const QFontMetrics metrics(_style.font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  TextStyle _style;
};

QLabel* bodyLabel(const QString& body, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(body, style, parent);
  label->setObjectName(QStringLiteral("message-body"));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// In a whisper the recipients take the spare width and are cut if too long; otherwise a stretch
// fills it. Either way the time ends up at the right edge.
QWidget* senderLine(const protocol::ChatMessage& message, const ChatLogContext& context, QWidget* parent) {
  const TextTheme& theme = appTheme().text;
  const bool whisper = message.isWhisper();
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("sender-line"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 2);
  row->setSpacing(6);
  QLabel* author = styledLabel(senderName(message, context.me),
                               theme.labelLarge.withColor(whisper ? whisperText : palette::onSurface), line);
  author->setObjectName(QStringLiteral("sender-name"));
  row->addWidget(author);
  if (whisper) {
    row->addWidget(new BrindleIconMark(icons::chat, whisperText, 14, line), 0, Qt::AlignVCenter);
    auto* to = new ElidedLine(whisperToText(message, context), theme.bodySmall.withColor(whisperText), line);
    to->setObjectName(QStringLiteral("whisper-to"));
    row->addWidget(to, 1);
  } else {
    row->addStretch(1);
  }
  QLabel* time = styledLabel(chatTime(message.createdAt()),
                             theme.bodySmall.withColor(whisper ? whisperText : palette::secondary), line);
  time->setObjectName(QStringLiteral("message-time"));
  row->addWidget(time);
  return line;
}

QWidget* inBandIfWhisper(QWidget* tile, bool whisper, QWidget* parent) {
  if (!whisper) return tile;
  return new WhisperBand(tile, parent);
}

QWidget* column(QWidget* parent, QVBoxLayout*& layout) {
  auto* box = new QWidget(parent);
  layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  return box;
}

// The block must hold at least one message, since the first is dereferenced at once. Its sender,
// time and whisper state stand for the whole run; the later messages add only their bodies.
QWidget* talkRun(const TalkBlock& block, const ChatLogContext& context, QWidget* parent) {
  const protocol::ChatMessage& first = *block.messages.front();
  const bool whisper = first.isWhisper();
  QVBoxLayout* layout = nullptr;
  QWidget* run = column(parent, layout);
  run->setObjectName(QStringLiteral("talk-run"));
  layout->addWidget(senderLine(first, context, run));
  const TextStyle body = appTheme().text.bodyMedium.withColor(palette::onSurface);
  for (const protocol::ChatMessage* message : block.messages) layout->addWidget(bodyLabel(tileText(message->body()), body, run));
  return inBandIfWhisper(run, whisper, parent);
}

// A missing card and one that fromJson rejects with a standard exception both give nullopt. The
// caller can therefore try one card type after another on the same JSON, and a malformed card
// falls back to other content instead of failing the tile.
template <class Card>
std::optional<Card> readCard(const std::optional<base::Json>& card) {
  if (!card) return std::nullopt;
  try {
    return Card::fromJson(*card);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QWidget* messageTile(const protocol::ChatMessage& message, const ChatLogContext& context, QWidget* parent) {
  QVBoxLayout* layout = nullptr;
  QWidget* tile = column(parent, layout);
  tile->setObjectName(QStringLiteral("message-tile"));
  layout->addWidget(senderLine(message, context, tile));
  const TextTheme& theme = appTheme().text;
  const QString body = tileText(message.body());
  const rules::ContentEntry* entry =
      context.library && message.contentId() ? context.library->byId(*message.contentId()) : nullptr;
  // The order matters: the first type that parses wins, and the library entry or the body is
  // reached only when all three give nothing.
  if (auto book = readCard<protocol::BookCard>(message.card())) {
    const QString blockId = tileText(book->block().id());
    std::function<void()> open;
    // The lambda holds its own copies of the callback and the id, so a later click does not depend
    // on the context still being alive. Without a callback, open stays empty and the card receives
    // an empty function.
    if (context.openInJournal) open = [open = context.openInJournal, blockId] { open(blockId); };
    layout->addWidget(new BookChatCard(context.container, context.campaignId, book->block(), std::move(open), tile));
  } else if (auto handout = readCard<protocol::HandoutCard>(message.card())) {
    std::function<void()> open;
    if (context.openHandout) open = [open = context.openHandout, id = tileText(handout->id())] { open(id); };
    layout->addWidget(new HandoutChatCard(context.container, context.campaignId, *handout, std::move(open), tile));
  } else if (auto card = readCard<protocol::TextCard>(message.card())) {
    auto* view = new TextChatCard(std::move(*card), tile);
    view->setObjectName(QStringLiteral("text-card-") + tileText(message.id()));
    layout->addWidget(view);
  } else if (!entry) {
    layout->addWidget(bodyLabel(body, theme.bodyMedium.withColor(palette::onSurface), tile));
  } else {
    // The body gets a line only when it adds something: for an entry named Fireball, the body
    // "Fireball" gives none, while "Fireball at level 5" is shown above the card.
    if (body != tileText(entry->name())) {
      auto* cast = new ElidedLine(body, theme.bodySmall.withColor(message.isWhisper() ? whisperText : palette::secondary), tile);
      cast->setObjectName(QStringLiteral("message-cast-line"));
      layout->addWidget(cast);
    }
    layout->addWidget(new ContentCard(*entry, context.rollerFor ? context.rollerFor(*entry) : std::function<void()>(), tile));
  }
  return inBandIfWhisper(tile, message.isWhisper(), parent);
}

}  // namespace

// Only the user's own whispers read "You". Their public messages keep the author's name, as do all
// messages when the user is not known.
QString senderName(const protocol::ChatMessage& message, const std::optional<QString>& me) {
  if (message.isWhisper() && me && tileText(message.authorId()) == *me) return QStringLiteral("You");
  return tileText(message.authorName());
}

// Names follow the order of whisperTo. The user is checked before the name table, so their own
// entry there is not used, and an id without a name reads "someone", as in "to Ada, you, someone".
QString whisperToText(const protocol::ChatMessage& message, const ChatLogContext& context) {
  QStringList names;
  for (const std::string& id : message.whisperTo()) {
    const QString user = tileText(id);
    if (context.me && user == *context.me) {
      names << QStringLiteral("you");
    } else if (auto found = context.names.constFind(user); found != context.names.constEnd()) {
      names << *found;
    } else {
      names << QStringLiteral("someone");
    }
  }
  return QStringLiteral("to ") + names.join(QStringLiteral(", "));
}

QString chatTime(base::Timestamp at) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime();
  return QLocale::system().toString(local.time(), QLocale::ShortFormat);
}

WhisperBand::WhisperBand(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("whisper-band"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  // The child may arrive with another parent; from here on the band owns it and deletes it along
  // with itself.
  child->setParent(this);
  layout->addWidget(child);
}

void WhisperBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor border = QColor::fromRgba(WhisperTint::border);
  border.setAlphaF(WhisperTint::borderOpacity);
  painter.setPen(QPen(border, 1));
  painter.setBrush(QColor::fromRgba(WhisperTint::band));
  // A pen one unit wide is centred on its path, so the half-unit inset keeps the stroke inside the
  // widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), WhisperTint::radius, WhisperTint::radius);
}

// The text before the first " joined" or " left" is taken as the name, so "Ada joined" gives 3.
// The word boundary rejects longer words such as "leftover", and without a match the result is 0.
int NoticeLine::nameLength(const QString& body) {
  static const QRegularExpression pattern(QStringLiteral(" (joined|left)\\b"));
  const QRegularExpressionMatch match = pattern.match(body);
  return match.hasMatch() ? static_cast<int>(match.capturedStart()) : 0;
}

NoticeLine::NoticeLine(const protocol::ChatMessage& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat-notice-") + tileText(message.id()));
  const TextStyle muted = appTheme().text.bodySmall.withColor(palette::secondary);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new BrindleIconMark(icons::info, palette::secondary, 14, this), 0, Qt::AlignTop);
  const QString body = tileText(message.body());
  auto* line = new FoldedText(body, muted, 1000, FoldedText::Cut::ellipsis, this);
  line->setObjectName(QStringLiteral("notice-body"));
  line->setEmphasis(nameLength(body));
  row->addWidget(line, 1);
  row->addWidget(styledLabel(chatTime(message.createdAt()), muted, this), 0, Qt::AlignTop);
}

QWidget* makeChatBlockWidget(const ChatLogBlock& block, const ChatLogContext& context, QWidget* parent) {
  if (const TalkBlock* talk = block.talk()) return talkRun(*talk, context, parent);
  if (const NoticeBlock* notice = block.notice()) return new NoticeLine(*notice->message, parent);
  if (const SharedBlock* shared = block.shared()) return messageTile(*shared->message, context, parent);
  // What remains after the three tests is taken to be a roll, so a new kind of block needs its own
  // branch above this line. The card is told only whether a roller exists and does not receive the
  // roller here.
  return new RollCard(context.container, context.campaignId, *block.roll()->roll, context.me,
                      static_cast<bool>(context.roller), parent);
}

}  // namespace app
