#pragma once
// The one strip of controls at the bottom of the table view that acts on what is selected: the drawings
// HUD when a drawing is among the selected things, the GM's selection HUD for several tokens, the GM's prop
// HUD for one prop, the one-token HUD for a token the user plays or may move, and with nothing selected the
// GM's door row or a player's own quick bar. It works its view out again whenever the selection, the scene,
// the link or the more-settings flag changes; the same view for the same token is updated in place, so a
// field being typed keeps its text and focus.
//
//   auto* hud = new TokenHud(game, link, quickBar, map);   // link: none on a table without a campaign
//
// No view writes scene data: edits go through the token edits, the game's hooks or the link.
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {

class TabletopGame;

// The quick bar for a token, or for the user's own character with no token (standalone); none: no bar.
using TokenHudQuickBar =
    std::function<QWidget*(QWidget* context, const std::optional<tabletop::TokenModel>& token, bool standalone)>;

// The token's linked character id: only a known, non-draft character of the campaign counts.
std::optional<std::string> tokenHudLinked(const tabletop::TokenModel& token, const TokenHudLink* link);

// The show-or-hide-from-players button the HUD views share (key "hide-from-players"). It keeps no state:
// the owner passes a new hidden flag back.
class HideButton final : public BrindleIconButton {
  Q_OBJECT

 public:
  HideButton(bool hidden, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  void setHiddenFromPlayers(bool hidden);
  bool hiddenFromPlayers() const { return _hidden; }

 private:
  bool _hidden = false;
  std::function<void(bool)> _onChanged;
};

class TokenHud final : public QWidget {
  Q_OBJECT

 public:
  // `link` outlives the HUD; none without a campaign.
  TokenHud(TabletopGame& game, const TokenHudLink* link, TokenHudQuickBar quickBar, QWidget* parent = nullptr);
  ~TokenHud() override;

  // The view shown now; none while the HUD shows nothing.
  QWidget* view() const { return _view; }
  // Whether the GM has the extra settings of the one-token HUD open; it outlives a change of selection.
  const platform::ObservableValue<bool>& moreSettings() const { return _moreSettings; }
  // What the one-token HUD's more-settings button calls.
  void toggleMoreSettings();

  QSize sizeHint() const override;

 signals:
  // The shown view or its size changed: the table view places the HUD again.
  void shapeChanged();

 protected:
  bool event(QEvent* event) override;

 private:
  void choose();
  void show(QWidget* view, std::string key);

  TabletopGame& _game;
  const TokenHudLink* _link;
  TokenHudQuickBar _quickBar;
  platform::ObservableValue<bool> _moreSettings{false};
  QWidget* _view = nullptr;
  std::string _key;
  platform::Subscription _selectionListening;
  platform::Subscription _sceneListening;
  platform::Subscription _linkListening;
  platform::Subscription _flagListening;
};

}  // namespace app
