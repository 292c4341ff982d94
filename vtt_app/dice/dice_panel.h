#pragma once
// The dice panel of one campaign ("dice-panel"): who sees the rolls, a modifier for the grid, a grid of dice
// to press (seven rows, d4 to d100, moved through with the arrow keys), an expression line and a status line
// with the last roll made here, the failure of the last attempt, "Rolling…" for a slow roll or a hint. Rolls
// go through the one roll function and land in the campaign's roll history, and from there in the chat.
//
//   auto* dice = new app::DicePanel(container, campaignId, session->status(), parent);
//
// It watches only the modifier, the last roll, the error and the rolling flag of its state, so typing in the
// expression line (which stores the text on every change) leaves the panel as it is and redraws the status
// line alone.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/clock.h"
#include "platform/state/observable_value.h"
#include "platform/state/state.h"
#include "vtt_app/dice/dice_panel_state.h"
#include "vtt_app/realtime/realtime_client.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVariantAnimation;

namespace app {

class BrindleButton;
class BrindleIconButton;
class BrindleSegmented;
class DiceGridView;
class DiceModifierBox;

class DicePanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int slowRollMs = 300;
  static constexpr int fadeMs = 600;

  DicePanel(platform::ProviderContainer& container, QString campaignId,
            std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status, QWidget* parent = nullptr);
  ~DicePanel() override;

  // A roll function exists and the realtime status is live or syncing.
  bool connected() const;
  // Connected and no roll on its way.
  bool canRoll() const;
  // How often the panel was brought up to date with its state (typing does not count).
  int rebuilds() const { return _rebuilds; }
  // A roll has been on its way longer than 300 ms.
  bool slow() const { return _slow; }
  // The fade of the last total is running.
  bool fading() const;
  DiceGridView* grid() const { return _grid; }

  // Grid and keyboard rolls; the modifier is read from the state at that moment.
  void rollCell(const DiceCell& cell);
  void rollCustom();

 private:
  DicePanelNotifier& notifier() const;
  const DicePanelState& state() const;
  void stateChanged();
  void refresh();
  void refreshStatus();
  void showLastRoll(const protocol::DiceRoll& roll);
  void startSlowWait();
  std::optional<QString> customProblem() const;

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> _status;
  std::vector<platform::Subscription> _watching;
  platform::Timer _slowTimer;
  bool _slow = false;
  bool _wasRolling = false;
  int _rebuilds = 0;
  // What the panel last showed of its state.
  std::optional<int> _shownModifier;
  std::optional<std::string> _shownLast;
  std::optional<QString> _shownError;
  bool _shownRolling = false;
  bool _shownConnected = false;
  std::string _fadedFor;

  BrindleSegmented* _visibility = nullptr;
  BrindleIconButton* _lower = nullptr;
  DiceModifierBox* _modifier = nullptr;
  BrindleIconButton* _raise = nullptr;
  BrindleButton* _reset = nullptr;
  DiceGridView* _grid = nullptr;
  QLineEdit* _custom = nullptr;
  BrindleIconButton* _rollCustom = nullptr;
  QStackedLayout* _statusStack = nullptr;
  QLabel* _statusText = nullptr;
  QWidget* _statusError = nullptr;
  QLabel* _statusErrorText = nullptr;
  QWidget* _lastLine = nullptr;
  QLabel* _lastExpression = nullptr;
  QLabel* _lastTotal = nullptr;
  QVariantAnimation* _fade = nullptr;
};

// The grid: one row per die, spoken as "Dice", focusable while the panel is connected.
class DiceGridView final : public QWidget {
  Q_OBJECT

 public:
  explicit DiceGridView(DicePanel& panel, QWidget* parent = nullptr);

  int focusedRow() const { return _row; }
  int focusedColumn() const { return _column; }
  // The key of the focused cell ("dice-d20").
  QString focusedKey() const;
  void setConnected(bool connected);
  void setModifier(int modifier);
  void focusCell(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class DiceCellButton;
  DicePanel& _panel;
  std::vector<std::vector<QWidget*>> _cells;
  int _row = 5;
  int _column = 0;
  bool _connected = false;
};

}  // namespace app
