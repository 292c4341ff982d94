#pragma once
// The state of the scene's initiative order as the table's top bar shows it: `InitiativeTitle` works it out
// from the session's campaign state and the scene on the table (and titles the floating panel), and
// `InitiativeChip` draws it, opening or closing the panel on a tap.
//
//   InitiativeTitle title(game, session);          // dispose() before the game or session goes
//   auto* chip = new InitiativeChip(title, open, turned, [&] { toggle(); }, bar);
//
// UI thread only.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"

namespace app {

class BrindleChip;
class CampaignSession;
class TabletopGame;

// Compared by value: an event that changes only an entry's initiative leaves it equal.
struct InitiativeState {
  std::optional<std::string> activeName;  // only once started and only when that entry exists
  std::int64_t round = 0;
  bool started = false;
  friend bool operator==(const InitiativeState&, const InitiativeState&) = default;
};

class InitiativeTitle {
 public:
  // Listens at once and works out the first state.
  InitiativeTitle(TabletopGame& game, CampaignSession& session);
  InitiativeTitle(const InitiativeTitle&) = delete;
  InitiativeTitle& operator=(const InitiativeTitle&) = delete;
  ~InitiativeTitle();

  // None when the scene on the table has no encounter, or no scene is loaded.
  const std::optional<InitiativeState>& state() const { return _state; }
  // "Initiative", "Initiative · Round <n>" once started, else "Initiative · Not started".
  QString value() const;
  [[nodiscard]] platform::Subscription listen(std::function<void()> changed) const {
    return _changes.add(std::move(changed));
  }
  // Stops listening; listeners hear nothing more.
  void dispose();

 private:
  void refresh();

  TabletopGame* _game;
  CampaignSession* _session;
  std::optional<InitiativeState> _state;
  std::vector<platform::Subscription> _listening;
  mutable platform::ChangeNotice _changes;
  bool _disposed = false;
};

// "Round <n> · <name>", "Round <n>" or "Not started".
QString initiativeChipLabel(const InitiativeState& state);
// "Initiative order, round <n>, <name>'s turn", without the name part when none has the turn, or
// "Initiative order, not started".
QString initiativeChipSpoken(const InitiativeState& state);

class InitiativeChip final : public QWidget {
 public:
  // Below this window width only the icon shows.
  static constexpr int wideWindow = 1100;
  static constexpr int labelWidth = 160;
  static constexpr int dotSize = 7;
  static constexpr int dotOutside = 3;

  // The title, the flags and the action must outlive the chip.
  InitiativeChip(const InitiativeTitle& title, const platform::ObservableValue<bool>& open,
                 const platform::ObservableValue<bool>& turned, std::function<void()> toggle,
                 QWidget* parent = nullptr);
  ~InitiativeChip() override;

  BrindleChip* chip() const { return _chip; }
  QWidget* dot() const { return _dot; }
  QWidget* label() const { return _label; }
  bool iconOnly() const { return _iconOnly; }
  // How often the chip was built again; an equal state does not build it.
  int rebuilds() const { return _rebuilds; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void placeDot();
  void watchWindow();

  const InitiativeTitle& _title;
  const platform::ObservableValue<bool>& _open;
  const platform::ObservableValue<bool>& _turned;
  BrindleChip* _chip = nullptr;
  QWidget* _icon = nullptr;
  QWidget* _label = nullptr;
  QWidget* _dot = nullptr;
  QPointer<QWidget> _window;
  bool _iconOnly = false;
  int _rebuilds = 0;
  std::vector<platform::Subscription> _listening;
};

}  // namespace app
