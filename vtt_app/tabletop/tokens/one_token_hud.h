#pragma once
// The HUD of one selected token on the token layer: the token's quick bar, then the main row (name, hit
// points, armour class, speed, initiative, conditions, light, wild shape, sheet, and for the GM hide and
// more), the dead row while it is marked dead, and the GM's extras row while the more-settings flag is on
// (hit point visibility, vision and senses, light presets, character, owners, duplicate). What each user
// sees follows the GM flag and how the token relates to them: a character they play, a monster given to
// them, or a token they may merely move.
//
//   auto* one = new OneTokenHud(game, token, link, bar, moreSettings, [&hud] { hud.toggleMoreSettings(); });
//   one->refresh(token, moreSettings);   // the token as it is now: updated in place
//
// Kept for one token id: its text fields and the initiative chip stay, so a field being typed keeps its
// text and focus across another user's change; every other control is made again at each refresh. No edit
// writes scene data: they go through the token edits or the link.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tabletop_core/token_model.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"
#include "vtt_app/tabletop/tokens/token_hud_views.h"

class QLabel;
class QVBoxLayout;

namespace app {

class RollChip;
class TabletopGame;
class WrapLayout;

namespace hud {

class SensesButton;

// The initiative modifier and its roll (the chip's key "token-initiative"); one roll at a time.
class InitiativeChip final : public QWidget {
 public:
  explicit InitiativeChip(QWidget* parent = nullptr);
  void refresh(int modifier, bool waiting, std::function<QCoro::Task<>()> onRoll);
  // Rolls unless a roll is running; a failure reaches the caller and leaves the chip ready again.
  QCoro::Task<> roll();
  RollChip& chip() const { return *_chip; }

 private:
  RollChip* _chip = nullptr;
  std::function<QCoro::Task<>()> _onRoll;
  bool _rolling = false;
};

// The hit point bar, 40 wide: current ÷ maximum, green while twice the current is above the maximum.
class HpBar final : public QWidget {
 public:
  explicit HpBar(double fraction, QColor color, QWidget* parent = nullptr);
  double fraction() const { return _fraction; }
  QColor color() const { return _color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _fraction;
  QColor _color;
};

// The speed line ("30 ft · Fly 60") and its spoken label and tooltip; none without entries.
struct SpeedTexts {
  QString line, spoken, tooltip;
};
std::optional<SpeedTexts> speedTexts(const MovementSpeeds& speeds, const rules::ConditionEffects& effects);

// The highest level of the token's exhaustion; none without one.
std::optional<int> exhaustionLevel(const tabletop::TokenModel& token);

}  // namespace hud

class OneTokenHud final : public HudCard {
 public:
  OneTokenHud(TabletopGame& game, const tabletop::TokenModel& token, const TokenHudLink* link, QWidget* quickBar,
              bool moreSettings, std::function<void()> toggleMoreSettings, QWidget* parent = nullptr);
  ~OneTokenHud() override;

  // The same token (by id) as it is now.
  void refresh(const tabletop::TokenModel& token, bool moreSettings);
  // Takes `bar` (none: no bar) in place of the quick bar shown.
  void setQuickBar(QWidget* bar);
  const std::string& tokenId() const { return _token.id(); }

 private:
  struct Build;
  void rebuild();
  void mainRow(const Build& build, std::vector<QWidget*>& out);
  void hitPoints(const Build& build, std::vector<QWidget*>& out);
  void armorClass(const Build& build, std::vector<QWidget*>& out);
  void deadRow(const Build& build, std::vector<QWidget*>& out);
  void extrasRow(const Build& build, std::vector<QWidget*>& out);
  QWidget* lightControl(const Build& build);
  QWidget* hpVisibilityMenu();
  QWidget* characterPicker(const Build& build);
  QWidget* ownersPicker();
  void fill(WrapLayout* row, const std::vector<QWidget*>& widgets);
  void edit(const tabletop::TokenModel& changed);
  // The kept control of this key, made by `make` the first time (or when `shape` changed).
  template <class Widget, class Make>
  Widget* kept(const QString& key, const QString& shape, Make make);

  TabletopGame& _game;
  tabletop::TokenModel _token;
  const TokenHudLink* _link;
  bool _moreSettings;
  std::function<void()> _toggleMoreSettings;
  QVBoxLayout* _column = nullptr;
  QPointer<QWidget> _quickBar;
  QWidget* _main = nullptr;
  QWidget* _dead = nullptr;
  QWidget* _extras = nullptr;
  WrapLayout* _mainRow = nullptr;
  WrapLayout* _deadRow = nullptr;
  WrapLayout* _extrasRow = nullptr;
  struct Kept {
    QString key, shape;
    QPointer<QWidget> widget;
  };
  std::vector<Kept> _kept;
};

}  // namespace app
