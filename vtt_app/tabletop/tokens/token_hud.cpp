/*
 * Shows one view at a time for the current selection: a drawings, group, prop or one-token HUD,
 * the door row or a quick bar. Changes of selection, scene, settings flag or link all lead to
 * `choose`, which picks the view, and `show` swaps it in. `_key` names what is shown. It lets
 * `choose` refresh a matching view in place, and the static casts rely on it, so a key must stay
 * tied to one view class.
 */
#include "vtt_app/tabletop/tokens/token_hud.h"

#include <QEvent>
#include <QHBoxLayout>
#include <algorithm>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/one_token_hud.h"
#include "vtt_app/tabletop/tokens/token_hud_views.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/walls/door_row.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr QColor hiddenTint = argb(0xFF8FB3D9);

}  // namespace

// Gives the character's id only if the link's current characters include it; a null link or an
// unset `characters` counts as not linked.
std::optional<std::string> tokenHudLinked(const tabletop::TokenModel& token, const TokenHudLink* link) {
  if (!token.characterId() || !link || !link->characters) return std::nullopt;
  return link->characters().contains(*token.characterId()) ? token.characterId() : std::nullopt;
}

HideButton::HideButton(bool hidden, std::function<void(bool)> onChanged, QWidget* parent)
    : BrindleIconButton(icons::eye, parent), _onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("hide-from-players"));
  // Starts from the opposite state so that the setter's early return does not skip the first icon,
  // colour and tooltip.
  _hidden = !hidden;
  setHiddenFromPlayers(hidden);
  setOnPressed([this] {
    // Reports the wanted state without changing the button; the look changes when
    // `setHiddenFromPlayers` is called.
    if (_onChanged) _onChanged(!_hidden);
  });
  setFocusPolicy(Qt::NoFocus);
}

void HideButton::setHiddenFromPlayers(bool hidden) {
  if (hidden == _hidden) return;
  _hidden = hidden;
  // The icon shows the present state, while the tooltip says what a press will do.
  setIcon(hidden ? icons::eyeOff : icons::eye);
  setColor(hidden ? std::optional(hiddenTint) : std::nullopt);
  setTooltip(hidden ? QStringLiteral("Show to players") : QStringLiteral("Hide from players"));
}

// Keeps the game by reference and the link as a bare pointer, so both must outlive the HUD.
TokenHud::TokenHud(TabletopGame& game, const TokenHudLink* link, TokenHudQuickBar quickBar, QWidget* parent)
    : QWidget(parent), _game(game), _link(link), _quickBar(std::move(quickBar)) {
  setObjectName(QStringLiteral("token-hud"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  _selectionListening = _game.toolContext().selection.listen([this](const auto&) { choose(); });
  _sceneListening = _game.scene().listen([this](const auto&) { choose(); });
  _flagListening = _moreSettings.listen([this](const auto&) { choose(); });
  if (_link && _link->listen) {
    _linkListening = _link->listen([this] {
      // The quick bars read the link at build: they are made again; the one-token HUD reads it at each
      // refresh, so a field being typed there stays.
      if (_key == "quick") show(nullptr, {});
      if (auto* one = _key.starts_with("token:") ? static_cast<OneTokenHud*>(_view) : nullptr) {
        const auto& scene = _game.scene().value();
        const tabletop::TokenModel* token = scene ? scene->tokens().find(one->tokenId()) : nullptr;
        if (token) one->setQuickBar(_quickBar ? _quickBar(this, *token, false) : nullptr);
      }
      choose();
    });
  }
  choose();
}

TokenHud::~TokenHud() = default;

void TokenHud::toggleMoreSettings() { _moreSettings.set(!_moreSettings.value()); }

QSize TokenHud::sizeHint() const {
  // A view may hide itself, as the door row does, and then takes no room.
  if (!_view || _view->isHidden()) return {0, 0};
  return _view->sizeHint();
}

bool TokenHud::event(QEvent* event) {
  // The base class handles the layout request first, so listeners of `shapeChanged` hear of it
  // afterwards.
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::LayoutRequest) emit shapeChanged();
  return handled;
}

// The order of the cases matters: selected drawings win over a group of tokens, and the empty
// selection is settled before a single token is looked up. Several tokens selected by a player
// match no case and show nothing.
void TokenHud::choose() {
  const std::vector<std::string>& ids = _game.toolContext().selection.value().ids();
  const auto& scene = _game.scene().value();
  const bool gm = _game.gm();

  if (scene && !ids.empty()) {
    const auto selected = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::vector<tabletop::Drawing> drawings;
    for (const tabletop::Drawing& drawing : *scene->drawings())
      if (selected(drawing.id())) drawings.push_back(drawing);
    if (!drawings.empty()) {
      // A player's drawings HUD leaves selected tokens out.
      std::vector<tabletop::TokenModel> tokens;
      if (gm)
        for (const std::string& id : ids)
          if (const tabletop::TokenModel* token = scene->tokens().find(id)) tokens.push_back(*token);
      auto* shown = dynamic_cast<DrawingsHud*>(_view);
      // An equal set of drawings and tokens keeps its view, so unrelated scene changes do not
      // rebuild it.
      if (_key != "drawings" || !shown || !shown->sameAs(drawings, tokens)) {
        show(nullptr, {});
        show(new DrawingsHud(_game, drawings, tokens, _link), "drawings");
      }
      return;
    }
  }
  if (ids.size() > 1 && gm && scene) {
    // The key records whether the initiative callback is set, so setting or clearing it leads to a
    // new view at the next `choose`.
    const std::string key = _game.onAddToInitiative ? "selection+initiative" : "selection";
    if (_key != key) show(new SelectionHud(_game), key);
    // The separate key makes the next `choose` build the group HUD again.
    if (!static_cast<SelectionHud*>(_view)->refresh(*scene, ids)) show(nullptr, "selection-empty");
    return;
  }
  if (ids.empty()) {
    if (gm) {
      // The door row shows itself only while a door is chosen.
      if (_key != "door") show(new DoorRow(_game, this), "door");
    } else if (_key != "quick") {
      QWidget* bar = _quickBar ? _quickBar(this, std::nullopt, true) : nullptr;
      // Without a bar the key stays empty, so the next `choose` asks again.
      show(bar, bar ? "quick" : "");
    }
    return;
  }
  const tabletop::TokenModel* token = ids.size() == 1 && scene ? scene->tokens().find(ids.front()) : nullptr;
  if (!token) {
    show(nullptr, {});
    return;
  }
  if (token->layer() == tabletop::SceneLayer::map || token->layer() == tabletop::SceneLayer::overhead) {
    if (!gm) {
      show(nullptr, {});
      return;
    }
    const std::string key = "prop:" + token->id();
    if (_key == key)
      static_cast<PropHud*>(_view)->refresh(*token);
    else
      show(new PropHud(_game, *token), key);
    return;
  }
  // Without a link only the GM gets this HUD; with one, so does a user who plays the linked
  // character or may move the token.
  bool allowed = gm;
  if (_link) {
    const std::optional<std::string> linked = tokenHudLinked(*token, _link);
    allowed = gm || (linked && _link->plays && _link->plays(*linked)) || _game.tokenInteraction().canMove(*token);
  }
  if (!allowed) {
    show(nullptr, {});
    return;
  }
  const std::string key = "token:" + token->id();
  if (_key == key) {
    static_cast<OneTokenHud*>(_view)->refresh(*token, _moreSettings.value());
    return;
  }
  QWidget* bar = _quickBar ? _quickBar(this, *token, false) : nullptr;
  show(new OneTokenHud(_game, *token, _link, bar, _moreSettings.value(), [this] { toggleMoreSettings(); }), key);
}

void TokenHud::show(QWidget* view, std::string key) {
  // Repeated calls with nothing to show end here and send no `shapeChanged`.
  if (view == _view && key == _key) return;
  _key = std::move(key);
  if (_view) {
    layout()->removeWidget(_view);
    _view->hide();
    // It goes once the running event (maybe its own press) has ended.
    _view->deleteLater();
  }
  _view = view;
  if (_view) {
    // Read before `addWidget`, which makes this HUD the parent. A view built as its child, such as
    // the door row, keeps control of its own visibility; the others are shown here.
    const bool own = _view->parentWidget() == this;
    layout()->addWidget(_view);
    if (!own) _view->show();
  }
  updateGeometry();
  emit shapeChanged();
}

}  // namespace app
