/*
 * Lays out the chat panel and carries what the user types, picks or drops to the campaign's chat.
 * Provider changes lead to `refreshComposer` or `refreshBody`, which set the widgets from the
 * container's current values; the recipient and the roll visibility live in providers, not in the
 * chips. `submit` parses the box's text, awaits the sender or the roller and adds the answer to
 * the log or the history. A dropped card goes from `ChatDropTarget` to `share`. Both coroutines
 * may outlive the panel, so after an await they check a `QPointer` before touching it.
 */
#include "vtt_app/chat/chat_panel.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/chat/chat_card_drop.h"
#include "vtt_app/chat/chat_input.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/chat/chat_log_tiles.h"
#include "vtt_app/chat/chat_log_view.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/chat/chat_recipients.h"
#include "vtt_app/chat/chat_share.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int kChatBoxLines = 4;

QString chatRollsLabel(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::gm: return QStringLiteral("Rolls: GMs");
    case protocol::RollVisibility::self: return QStringLiteral("Rolls: only you");
    case protocol::RollVisibility::public_: break;
  }
  // Stands after the switch so that a value outside the enum also gets a label.
  return QStringLiteral("Rolls: everyone");
}

// The message box: Enter sends (Shift+Enter breaks the line), one to four lines high, at most 2000
// characters (further typing is refused).
class ChatMessageBox final : public QPlainTextEdit {
 public:
  ChatMessageBox(std::function<void()> send, QWidget* parent) : QPlainTextEdit(parent), _send(std::move(send)) {
    setObjectName(QStringLiteral("chat-input"));
    setAccessibleName(QStringLiteral("Message"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(4);
    // The text is cut before the height is measured, so that the box isn't sized for lines that
    // are about to go. The panel connects its own handler to the same signal later, so that one
    // runs after this.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      keepWithinLimit();
      fitHeight();
    });
    fitHeight();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Both Enter keys send. With Shift the event goes on to the base class, which breaks the line.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
      event->accept();
      _send();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // A new width changes how the text wraps, and with it the number of lines.
    fitHeight();
  }

 private:
  // Cuts the end of the text, wherever the cursor is. `setPlainText` puts the cursor at the start,
  // so its place is taken first and limited to what remains: after a paste that ends at 2003 it
  // goes to 2000. The blocker keeps `setPlainText` from emitting `textChanged` and so from calling
  // this again. Replacing the text also empties the undo history.
  void keepWithinLimit() {
    const QString text = toPlainText();
    if (text.size() <= ChatPanel::maxLength) return;
    const int position = std::min(textCursor().position(), static_cast<int>(ChatPanel::maxLength));
    QSignalBlocker quiet(this);
    setPlainText(text.left(ChatPanel::maxLength));
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
  }
  // Counts wrapped lines and not paragraphs, and stops at four, since more can't change the
  // height. A block that has no layout yet reports no lines and counts as one. With a line spacing
  // of 16, two lines give 32 + 8 for the margins + 6 = 46 pixels.
  void fitHeight() {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < kChatBoxLines; block = block.next()) {
      lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, 1, kChatBoxLines);
    const int height = fontMetrics().lineSpacing() * lines + 2 * static_cast<int>(document()->documentMargin()) + 6;
    // `setFixedHeight` leads to `resizeEvent`, which calls this again; the comparison ends that
    // circle.
    if (height != this->height()) setFixedHeight(height);
  }

  std::function<void()> _send;
};

}  // namespace

// The chip.

ChatMenuChip::ChatMenuChip(std::optional<char32_t> icon, QWidget* parent)
    : BrindleMenuButton(QString(), {}, parent), _icon(icon) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// `refreshComposer` calls this at each change, mostly with the same face, so an equal one costs no
// new layout. A new label changes `sizeHint`, hence `updateGeometry`.
void ChatMenuChip::setFace(QString label, bool highlighted) {
  if (label == _label && highlighted == _highlighted) return;
  _label = std::move(label);
  _highlighted = highlighted;
  setAccessibleName(_label);
  updateGeometry();
  update();
}

// The sum mirrors `paintPress`: left edge, icon with its gap, label, gap, arrow, right edge. An
// icon and a label of 60 pixels give 8 + 20 + 60 + 4 + 16 + 6 = 114. Change the two together, or
// the label is elided at its preferred width.
QSize ChatMenuChip::sizeHint() const {
  const QFontMetrics metrics(appTheme().text.labelMedium.font());
  return {8 + (_icon ? 20 : 0) + metrics.horizontalAdvance(_label) + 4 + 16 + 6, chipHeight};
}

QSize ChatMenuChip::minimumSizeHint() const { return {48, chipHeight}; }

void ChatMenuChip::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved in by half a pixel so that the one-pixel border falls on whole pixels and isn't cut at
  // the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor content = state.enabled ? palette::onSurface : palette::disabledContent;
  if (_highlighted) {
    QColor border = QColor::fromRgba(WhisperTint::border);
    border.setAlphaF(static_cast<float>(WhisperTint::borderOpacity));
    painter.setPen(QPen(border, 1));
    painter.setBrush(QColor::fromRgba(WhisperTint::band));
    if (state.enabled) content = QColor::fromRgba(WhisperTint::text);
  } else {
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.setBrush(palette::surfaceContainerLow);
  }
  painter.drawRoundedRect(box, 6, 6);
  double x = 8;
  if (_icon) {
    paintIcon(painter, *_icon, QRectF(x, (height() - 16) / 2.0, 16, 16), content);
    x += 20;
  }
  const QFont font = appTheme().text.labelMedium.font();
  painter.setFont(font);
  painter.setPen(content);
  const double arrow = 16;
  // At the minimum width of 48 a chip with an icon has 48 - 28 - 16 - 6 = -2 pixels left for its
  // label, so the width is held at 0.
  const QRectF text(x, 0, std::max(0.0, width() - x - arrow - 6), height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(_label, Qt::ElideRight, static_cast<int>(text.width())));
  paintIcon(painter, icons::chevronDown, QRectF(width() - arrow - 4, (height() - arrow) / 2.0, arrow, arrow), content);
  BrindlePressable::paintPress(painter, state);
}

// The drop target.

ChatDropTarget::ChatDropTarget(ChatPanel& panel, QWidget* parent) : QWidget(parent), _panel(panel) {
  setObjectName(QStringLiteral("chat-drop"));
  setAcceptDrops(true);
  _highlight = new QWidget(this);
  _highlight->setObjectName(QStringLiteral("chat-drop-target"));
  // The overlay lies over the log, so it must let mouse events through.
  _highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
  _highlight->setAttribute(Qt::WA_StyledBackground);
  _highlight->setStyleSheet(QStringLiteral("#chat-drop-target { border: 2px dashed %1; border-radius: 10px; background: %2; }")
                                .arg(palette::primary.name(), palette::focus.name(QColor::HexArgb)));
  auto* centre = new QVBoxLayout(_highlight);
  _highlightText = styledLabel({}, appTheme().text.titleSmall.withColor(palette::onPrimaryContainer), _highlight);
  _highlightText->setAlignment(Qt::AlignCenter);
  _highlightText->setWordWrap(true);
  centre->addWidget(_highlightText);
  _highlight->hide();
}

bool ChatDropTarget::highlighted() const { return _highlight->isVisible(); }

// The body takes ownership of the effect. It stays disabled except while a card hovers, because an
// enabled effect makes Qt draw the whole body through an extra pixmap.
void ChatDropTarget::setBody(QWidget* body) {
  _body = body;
  _dim = new QGraphicsOpacityEffect(body);
  _dim->setOpacity(1.0);
  _dim->setEnabled(false);
  body->setGraphicsEffect(_dim);
}

// No value means that nothing hovers; an empty name means a card without one, which reads as "Show
// it to everyone".
void ChatDropTarget::setHovering(std::optional<QString> name) {
  if (_dim) {
    _dim->setOpacity(name ? 0.4 : 1.0);
    _dim->setEnabled(name.has_value());
  }
  if (name) {
    _highlightText->setText(_panel.dropText(name->isEmpty() ? QStringLiteral("it") : *name));
    _highlight->setGeometry(rect().adjusted(6, 6, -6, -6));
    _highlight->show();
    // The body was added after the overlay and so lies above it; without `raise` the overlay would
    // stay hidden behind the log.
    _highlight->raise();
  } else {
    _highlight->hide();
  }
}

void ChatDropTarget::dragEnterEvent(QDragEnterEvent* event) {
  // The cast succeeds only for the app's own drag object. Text or files dragged from elsewhere are
  // ignored, even if their data looks similar.
  const auto* card = qobject_cast<const ChatCardDrop*>(event->mimeData());
  if (!card || !_panel.canSend()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setHovering(card->hoverName());
}

void ChatDropTarget::dragMoveEvent(QDragMoveEvent* event) {
  // Asked again at each move, because the connection can go while the card is held over the panel.
  if (qobject_cast<const ChatCardDrop*>(event->mimeData()) && _panel.canSend()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ChatDropTarget::dragLeaveEvent(QDragLeaveEvent* event) {
  setHovering(std::nullopt);
  event->accept();
}

void ChatDropTarget::dropEvent(QDropEvent* event) {
  // Comes before the checks, since no leave event follows a drop: a refused card must also take
  // the highlight away.
  setHovering(std::nullopt);
  const auto* card = qobject_cast<const ChatCardDrop*>(event->mimeData());
  if (!card || !_panel.canSend()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // `share` takes the entry by value, so the coroutine has its own once the drag's data is gone.
  platform::detach(_panel.share(card->entry()), "Sharing in chat", {});
}

void ChatDropTarget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_highlight->isVisible()) _highlight->setGeometry(rect().adjusted(6, 6, -6, -6));
}

// The panel.

ChatPanel::ChatPanel(platform::ProviderContainer& container, ChatPanelConfig config, QWidget* parent)
    : QWidget(parent), _container(container), _config(std::move(config)) {
  setObjectName(QStringLiteral("chat-panel"));
  const AppTheme& theme = appTheme();
  const QString id = _config.campaignId;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->addWidget(styledLabel(QStringLiteral("Chat"), theme.text.titleMedium, this), 1);
  if (_config.trailing) {
    _config.trailing->setParent(this);
    header->addWidget(_config.trailing, 0, Qt::AlignVCenter);
  }
  column->addLayout(header);

  _drop = new ChatDropTarget(*this, this);
  auto* dropLayout = new QVBoxLayout(_drop);
  dropLayout->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(_drop);
  dropLayout->addWidget(body);
  _bodyStack = new QStackedLayout(body);
  _log = new ChatLogView(_container,
                         {.campaignId = id,
                          .openInJournal = _config.openInJournal,
                          .openHandout = _config.openHandout,
                          .emptyText = _config.emptyText},
                         body);
  // Replaces the handler that `ChatLogView` set in its constructor, so that a failed load is shown
  // to the user over the panel.
  _log->list()->setOnLoadOlder([this] { loadOlder(); });
  _bodyStack->addWidget(_log);
  _failure = styledLabel({}, theme.text.bodySmall.withColor(palette::secondary), body);
  _failure->setObjectName(QStringLiteral("chat-failure"));
  _failure->setWordWrap(true);
  _failure->setAlignment(Qt::AlignCenter);
  _bodyStack->addWidget(_failure);
  _waiting = styledLabel(_config.emptyText, theme.text.bodySmall.withColor(palette::secondary), body);
  _waiting->setObjectName(QStringLiteral("chat-waiting"));
  _waiting->setWordWrap(true);
  _waiting->setAlignment(Qt::AlignCenter);
  _bodyStack->addWidget(_waiting);
  _drop->setBody(body);
  column->addWidget(_drop, 1);

  auto* composer = new QWidget(this);
  composer->setObjectName(QStringLiteral("chat-composer"));
  auto* lines = new QVBoxLayout(composer);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(6);
  auto* menus = new QHBoxLayout;
  menus->setSpacing(6);
  _to = new ChatMenuChip(icons::chat, composer);
  _to->setObjectName(QStringLiteral("chat-to"));
  _to->setTooltip(QStringLiteral("Who your message goes to"));
  _to->setOnSelected([this, id](const QVariant& value) { _container.read(chatToProvider(id).notifier()).pick(value.toString()); });
  menus->addWidget(_to, 1);
  // Without this option there is no chip, and `refreshComposer` tests `_rolls` for that reason. A
  // roll still uses the provider's visibility.
  if (_config.showRollVisibility) {
    _rolls = new ChatMenuChip(icons::dice, composer);
    _rolls->setObjectName(QStringLiteral("chat-roll-visibility"));
    _rolls->setTooltip(QStringLiteral("Who sees your rolls"));
    _rolls->setMaximumWidth(170);
    std::vector<BrindleMenuEntry> entries;
    // The enum's number is the menu value; `setOnSelected` turns it back into the enum, and
    // `refreshComposer` marks the current entry with the same number.
    for (protocol::RollVisibility visibility :
         {protocol::RollVisibility::public_, protocol::RollVisibility::gm, protocol::RollVisibility::self}) {
      entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(visibility), .label = chatRollsLabel(visibility)});
    }
    _rolls->menu().setEntries(std::move(entries));
    _rolls->setOnSelected([this, id](const QVariant& value) {
      _container.read(rollVisibilityProvider(id).notifier()).pick(static_cast<protocol::RollVisibility>(value.toInt()));
    });
    menus->addWidget(_rolls, 1);
  } else {
    menus->addStretch(0);
  }
  lines->addLayout(menus);

  auto* boxRow = new QHBoxLayout;
  boxRow->setSpacing(4);
  _box = new ChatMessageBox([this] { submitBox(); }, composer);
  connect(_box, &QPlainTextEdit::textChanged, this, [this] {
    // An edit takes the old error away. The flag leaves out the one change that isn't the user's,
    // the clearing after a send in `submit`.
    if (!_clearingError) setInputError(std::nullopt);
  });
  boxRow->addWidget(_box, 1);
  _send = new BrindleIconButton(icons::arrow, composer);
  _send->setObjectName(QStringLiteral("chat-send"));
  _send->setTooltip(QStringLiteral("Send"));
  _send->setOnPressed([this] { submitBox(); });
  boxRow->addWidget(_send, 0, Qt::AlignBottom);
  lines->addLayout(boxRow);

  _error = styledLabel({}, theme.text.bodySmall.withColor(palette::error), composer);
  _error->setObjectName(QStringLiteral("chat-input-error"));
  _error->setWordWrap(true);
  _error->setMaximumHeight(_error->fontMetrics().lineSpacing() * 3 + 2);
  _error->hide();
  lines->addWidget(_error);
  _noChannel = styledLabel(QStringLiteral("Chat needs the realtime channel."), theme.text.bodySmall.withColor(palette::secondary),
                           composer);
  _noChannel->setObjectName(QStringLiteral("chat-no-channel"));
  _noChannel->setWordWrap(true);
  lines->addWidget(_noChannel);
  column->addWidget(composer);

  const auto composerChanged = [this](const auto&) { refreshComposer(); };
  _watching.push_back(_container.listen(chatSenderProvider, composerChanged));
  _watching.push_back(_container.listen(membersProvider(id), composerChanged));
  _watching.push_back(_container.listen(authProvider, composerChanged));
  _watching.push_back(_container.listen(chatToProvider(id), composerChanged));
  if (_config.showRollVisibility) _watching.push_back(_container.listen(rollVisibilityProvider(id), composerChanged));
  _watching.push_back(_container.listen(chatLogProvider(id), [this](const auto&) { refreshBody(); }));
  // The listeners don't ask to fire at once, so both halves are filled here. All widgets they
  // touch must exist by now.
  refreshComposer();
  refreshBody();
}

// The listeners capture `this`, so they go before the other members are destroyed.
ChatPanel::~ChatPanel() { _watching.clear(); }

QSize ChatPanel::sizeHint() const { return {panelWidth, QWidget::sizeHint().height()}; }

void ChatPanel::paintEvent(QPaintEvent*) {
  const CardStyle card = cardStyleFor(this);
  QPainter painter(this);
  paintCard(painter, QRectF(rect()).adjusted(card.margin, card.margin, -card.margin, -card.margin), card);
}

// An empty list while the members load or when reading them failed. The reference points at the
// provider's own data, so `submit` takes a copy before it waits for an answer.
const std::vector<CampaignMember>& ChatPanel::members() const {
  static const std::vector<CampaignMember> none;
  const auto& members = _container.read(membersProvider(_config.campaignId));
  return members.value() && !members.hasError() ? *members.value() : none;
}

// When nobody is signed in there is no one to leave out, and the whole list comes back.
std::vector<CampaignMember> ChatPanel::others() const {
  const std::optional<QString> me = signedInUserId(_container);
  std::vector<CampaignMember> others;
  for (const CampaignMember& member : members()) {
    if (!me || member.userId() != *me) others.push_back(member);
  }
  return others;
}

// The stored choice can outlast the member it names, so callers use this and not the provider's
// raw value. Empty means everyone, `chatToGms` the GMs, and anything else is a user id.
QString ChatPanel::validChoice() const {
  return validTo(_container.read(chatToProvider(_config.campaignId)), members(), others());
}

QString ChatPanel::recipientsLabel() const {
  const QString to = validChoice();
  if (to.isEmpty()) return QStringLiteral("everyone");
  if (to == chatToGms) return QStringLiteral("the GMs");
  for (const CampaignMember& member : members()) {
    if (member.userId() == to) return member.displayName();
  }
  return QStringLiteral("someone");
}

QString ChatPanel::dropText(const QString& name) const {
  return QStringLiteral("Show ") + name + QStringLiteral(" to ") + recipientsLabel();
}

bool ChatPanel::canSend() const { return static_cast<bool>(_container.read(chatSenderProvider)); }

std::optional<QString> ChatPanel::inputError() const {
  // Asks `isHidden` and not `isVisible`, which would be false for a set error as long as the panel
  // itself isn't shown.
  if (_error->isHidden()) return std::nullopt;
  return _error->text();
}

void ChatPanel::setInputError(std::optional<QString> error) {
  _error->setText(error.value_or(QString()));
  _error->setVisible(error.has_value());
}

// The button needs both a sender and no send under way; `refreshComposer` applies the same rule,
// so a provider change during a send doesn't enable it early.
void ChatPanel::setSending(bool sending) {
  _sending = sending;
  _send->setEnabled(canSend() && !_sending);
}

// Sets the whole composer anew from the providers, whichever of them changed. It leaves the typed
// text and the error line alone, so a lost connection doesn't cost the user a draft.
void ChatPanel::refreshComposer() {
  const bool send = canSend();
  const QString to = validChoice();
  const QString label = recipientsLabel();
  const bool whispering = !to.isEmpty();

  std::vector<BrindleMenuEntry> entries;
  entries.emplace_back(BrindleMenuItem{.value = QString(), .label = QStringLiteral("To everyone"), .key = QStringLiteral("chat-to-everyone")});
  const std::vector<CampaignMember> rest = others();
  // `rest` leaves out the user, so a lone GM isn't offered a whisper to the GMs.
  if (std::ranges::any_of(rest, [](const CampaignMember& m) { return m.role() == CampaignRole::gm; })) {
    entries.emplace_back(BrindleMenuItem{.value = chatToGms, .label = QStringLiteral("Whisper to the GMs"), .key = QStringLiteral("chat-to-gms")});
  }
  for (const CampaignMember& member : rest) {
    entries.emplace_back(BrindleMenuItem{.value = member.userId(),
                                         .label = QStringLiteral("Whisper to ") + member.displayName(),
                                         .key = QStringLiteral("chat-to-") + member.userId()});
  }
  _to->menu().setEntries(std::move(entries));
  _to->setValue(QVariant(to));
  _to->setEnabledButton(send);
  _to->setFace(QStringLiteral("To ") + label, whispering);

  if (_rolls) {
    const protocol::RollVisibility visibility = _container.read(rollVisibilityProvider(_config.campaignId));
    _rolls->setValue(QVariant(static_cast<int>(visibility)));
    _rolls->setFace(chatRollsLabel(visibility), false);
  }

  _box->setEnabled(send);
  QString hint;
  if (send) {
    if (whispering) {
      hint = QStringLiteral("Whisper to ") + label + QStringLiteral("…");
    } else {
      hint = _config.showRollVisibility ? QStringLiteral("Message everyone, or /r 1d20+5") : QStringLiteral("Message, /r 1d20, /w Name …");
    }
  }
  _box->setPlaceholderText(hint);
  _send->setEnabled(send && !_sending);
  _noChannel->setVisible(!send);
}

void ChatPanel::refreshBody() {
  const auto& log = _container.read(chatLogProvider(_config.campaignId));
  // The value is asked first: a log that has entries stays on screen even if a later read fails.
  // The failure text is only for a log that never loaded.
  if (log.hasValue()) {
    _bodyStack->setCurrentWidget(_log);
  } else if (log.hasError()) {
    _failure->setText(describeError(log.exception()));
    _bodyStack->setCurrentWidget(_failure);
  } else {
    _bodyStack->setCurrentWidget(_config.trailing ? static_cast<QWidget*>(_waiting) : _log);
  }
}

void ChatPanel::loadOlder() {
  QPointer<ChatPanel> self = this;
  platform::detach(
      [](QPointer<ChatPanel> panel, platform::ProviderContainer* container, QString id) -> QCoro::Task<> {
        try {
          co_await container->read(chatLogProvider(id).notifier()).loadOlder();
        } catch (...) {
          if (panel) showError(panel, std::current_exception());
        }
      }(self, &_container, _config.campaignId),
      "Loading older chat", {});
}

void ChatPanel::submitBox() { platform::detach(submit(_box->toPlainText()), "Sending to chat", {}); }

QCoro::Task<> ChatPanel::submit(QString text) {
  // Pressing Enter again before the answer comes does nothing; the box stays enabled during a
  // send, so the button's state alone wouldn't stop it.
  if (_sending) co_return;
  QPointer<ChatPanel> self = this;
  // Taken out of the panel now, because `_container` and `_config` can't be reached through `this`
  // once the panel is deleted during an await.
  platform::ProviderContainer& container = _container;
  const QString id = _config.campaignId;
  const std::vector<CampaignMember> members = this->members();
  const std::optional<QString> me = signedInUserId(container);
  std::vector<QString> recipients;
  try {
    recipients = chatRecipients(container.read(chatToProvider(id)), members, me);
  } catch (...) {
    // Nothing has been awaited yet, so the panel is still there and can be used without asking
    // `self`. The same goes for the parse error below; in both cases the text stays in the box.
    setInputError(describeError(std::current_exception()));
    co_return;
  }
  const ChatInput input = ChatInput::parse(text, me, members, recipients);
  if (const ChatInputError* error = input.error()) {
    setInputError(error->message);
    co_return;
  }
  setSending(true);
  setInputError(std::nullopt);
  std::optional<QString> failure;
  bool sent = false;
  try {
    if (const SendMessage* message = input.message()) {
      // A copy, kept in the coroutine's frame, so the call stays valid if the provider gets
      // another sender before the answer comes.
      const ChatSender send = container.read(chatSenderProvider);
      if (send) {
        ChatSendOptions options{.card = {}, .contentId = {}, .whisperTo = message->whisperTo};
        QCoro::Task<protocol::ChatMessage> sending = send(id, message->body, std::move(options));
        protocol::ChatMessage stored = co_await std::move(sending);
        // Lists the message at once instead of waiting for the push. The push brings the same id,
        // in either order, and the log keeps one entry.
        container.read(chatLogProvider(id).notifier()).add(protocol::ChatFeedEntry(std::move(stored)));
        sent = true;
      }
    } else if (const SendRoll* roll = input.roll()) {
      const DiceRoller roller = container.read(diceRollerProvider);
      if (roller) {
        const protocol::RollVisibility visibility =
            roll->visibility == protocol::RollVisibility::gm ? protocol::RollVisibility::gm : container.read(rollVisibilityProvider(id));
        QCoro::Task<protocol::DiceRoll> rolling = roller(id, roll->expression, visibility, std::nullopt);
        protocol::DiceRoll made = co_await std::move(rolling);
        container.read(rollHistoryProvider(id).notifier()).add(std::move(made));
        sent = true;
      }
    }
  } catch (...) {
    // Kept as text and shown further down, since the panel may be gone by now.
    failure = describeError(std::current_exception());
  }
  if (!self) co_return;
  if (failure) setInputError(failure);
  // After a failure the text stays, so the user can send it again without typing it anew.
  if (sent) {
    _clearingError = true;
    _box->clear();
    _clearingError = false;
  }
  setSending(false);
  _box->setFocus(Qt::OtherFocusReason);
}

// Separate from `submit`: it neither checks nor sets `_sending`, so a card can be shared while a
// message is under way. Errors appear on the composer's error line, and if the panel is gone they
// are dropped.
QCoro::Task<> ChatPanel::share(rules::ContentEntry entry) {
  QPointer<ChatPanel> self = this;
  platform::ProviderContainer& container = _container;
  const QString id = _config.campaignId;
  setInputError(std::nullopt);
  std::optional<QString> failure;
  try {
    QCoro::Task<> sharing = shareInChat(container, id, std::move(entry));
    co_await std::move(sharing);
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (self && failure) setInputError(failure);
}

}  // namespace app
