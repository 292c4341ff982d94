#pragma once
// The widgets of the chat log's blocks: a talk run under one sender line, a shared message's tile (a book
// or handout card, a text card, a library entry's card, or the plain body), a notice line and a roll card.
// Whispers sit in the whisper band. Every text that members wrote is shown as plain text.
//
//   QWidget* block = makeChatBlockWidget(blocks[i], context, parent);
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/chat/chat_log_blocks.h"
#include "platform/state/state.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

// The whisper tint of every whisper in the chat.
struct WhisperTint {
  static constexpr QRgb text = 0xFFCFE0F2;
  static constexpr QRgb band = 0xFF22303F;
  static constexpr QRgb border = 0xFF8FB3D9;
  static constexpr double borderOpacity = 0.45;
  static constexpr double radius = 6;
};

// What the tiles need of the log around them.
struct ChatLogContext {
  platform::ProviderContainer* container = nullptr;  // where the tiles' actions run
  QString campaignId;
  std::optional<QString> me;
  QHash<QString, QString> names;  // user id → display name
  std::function<void(QString blockId)> openInJournal;  // none: the book card has no open action
  std::function<void(QString handoutId)> openHandout;  // none: the handout card has no open action
  std::optional<rules::ContentLibrary> library;
  // The roll action of a shared spell's card, or none (no "Roll" button).
  std::function<std::function<void()>(const rules::ContentEntry& entry)> rollerFor;
  // The roll function; none when rolling is unavailable (no damage buttons then).
  DiceRoller roller;
};

// "You" for the user's own whisper, else the author's name as sent.
QString senderName(const protocol::ChatMessage& message, const std::optional<QString>& me);
// "to " and each recipient: "you" for the user, the member's name, else "someone"; joined with ", ".
QString whisperToText(const protocol::ChatMessage& message, const ChatLogContext& context);
// Hours and minutes in local time, in the platform's 12- or 24-hour form.
QString chatTime(base::Timestamp at);

// The child inside a band in the whisper tint ("whisper-band").
class WhisperBand : public QWidget {
 public:
  explicit WhisperBand(QWidget* child, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class NoticeLine : public QWidget {
 public:
  NoticeLine(const protocol::ChatMessage& message, QWidget* parent = nullptr);
  // The length of the member's name at the start of a notice: the text before the first " joined" or
  // " left" (as a whole word); 0 when neither occurs.
  static int nameLength(const QString& body);
};

// The block's widget; the caller owns it.
QWidget* makeChatBlockWidget(const ChatLogBlock& block, const ChatLogContext& context, QWidget* parent);

}  // namespace app
