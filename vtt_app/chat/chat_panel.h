#pragma once
// The campaign chat as one narrow card: "Chat" with an optional trailing view, the chat log with paging (or
// the first page's failure, or a spinner), and the composer: who the message goes to, who sees the rolls
// (optional), the message box with its send button and the input error under it. Typed input is parsed
// here (`ChatInput`), messages are sent and rolls made one at a time, and library entries dropped on the
// log are shared to the chosen recipients.
//
//   auto* chat = new app::ChatPanel(container, {.campaignId = id, .emptyText = QStringLiteral("No messages yet"),
//                                               .showRollVisibility = true});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_rules/content_entry.h"

class QGraphicsOpacityEffect;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace app {

class BrindleIconButton;
class ChatDropTarget;
class ChatLogView;

struct ChatPanelConfig {
  QString campaignId;
  std::function<void(QString blockId)> openInJournal = {};
  std::function<void(QString handoutId)> openHandout = {};
  // Shown at the right end of the header (the panel takes it); also puts the empty text in place of the
  // spinner while the feed loads.
  QWidget* trailing = nullptr;
  QString emptyText = {};
  bool showRollVisibility = false;
};

// The compact face of the chat's two menus: an optional icon, the label cut with an ellipsis and a drop-down
// arrow, 28 high; highlighted it takes the whisper tint.
class ChatMenuChip final : public BrindleMenuButton {
  Q_OBJECT

 public:
  static constexpr int chipHeight = 28;

  ChatMenuChip(std::optional<char32_t> icon, QWidget* parent = nullptr);

  void setFace(QString label, bool highlighted);
  const QString& label() const { return _label; }
  bool highlighted() const { return _highlighted; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  std::optional<char32_t> _icon;
  QString _label;
  bool _highlighted = false;
};

class ChatPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 280;
  static constexpr int maxLength = 2000;

  ChatPanel(platform::ProviderContainer& container, ChatPanelConfig config, QWidget* parent = nullptr);
  ~ChatPanel() override;

  // Submits the box's text, as Enter and the send button do.
  void submitBox();
  QCoro::Task<> submit(QString text);
  // Shares a dropped entry to the chosen recipients.
  QCoro::Task<> share(rules::ContentEntry entry);

  bool sending() const { return _sending; }
  std::optional<QString> inputError() const;
  // "everyone", "the GMs", a member's name, or "someone".
  QString recipientsLabel() const;
  // "Show <name> to <recipients>", what the drop highlight says.
  QString dropText(const QString& name) const;
  bool canSend() const;

  QPlainTextEdit* box() const { return _box; }
  ChatMenuChip* toMenu() const { return _to; }
  ChatMenuChip* rollVisibilityMenu() const { return _rolls; }
  ChatLogView* log() const { return _log; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class ChatDropTarget;
  const std::vector<CampaignMember>& members() const;
  std::vector<CampaignMember> others() const;
  QString validChoice() const;
  void refreshBody();
  void refreshComposer();
  void setInputError(std::optional<QString> error);
  void setSending(bool sending);
  void loadOlder();

  platform::ProviderContainer& _container;
  ChatPanelConfig _config;
  std::vector<platform::Subscription> _watching;
  bool _sending = false;
  bool _clearingError = false;

  ChatDropTarget* _drop = nullptr;
  QStackedLayout* _bodyStack = nullptr;
  ChatLogView* _log = nullptr;
  QLabel* _failure = nullptr;
  QLabel* _waiting = nullptr;
  ChatMenuChip* _to = nullptr;
  ChatMenuChip* _rolls = nullptr;
  QPlainTextEdit* _box = nullptr;
  BrindleIconButton* _send = nullptr;
  QLabel* _error = nullptr;
  QLabel* _noChannel = nullptr;
};

// The body's drop target ("chat-drop"): takes the app's own chat card payloads while the chat can send,
// dims the log under a framed highlight ("chat-drop-target") while one hovers, and shares it on drop.
class ChatDropTarget final : public QWidget {
  Q_OBJECT

 public:
  ChatDropTarget(ChatPanel& panel, QWidget* parent);
  bool highlighted() const;
  QWidget* highlight() const { return _highlight; }
  void setBody(QWidget* body);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setHovering(std::optional<QString> name);

  ChatPanel& _panel;
  QWidget* _body = nullptr;
  QGraphicsOpacityEffect* _dim = nullptr;
  QWidget* _highlight = nullptr;
  QLabel* _highlightText = nullptr;
};

}  // namespace app
