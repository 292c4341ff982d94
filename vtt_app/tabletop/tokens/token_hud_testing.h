#pragma once
// For the token HUD's tests: a GM's or player's table game over a scene, with its TokenHud on a kit page.
//
//   struct Table : CampaignFake, TokenHudTestPage {
//     Table() : TokenHudTestPage(scene(), &link, /*gm=*/true) {}
//   };
//   table.select({"g1"});
//   table.find<QLabel>("selection-hud-count");
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {

struct TokenHudTestPage {
  // The GM is "gm", a player "u1"; `link` outlives the page (none: no campaign).
  TokenHudTestPage(tabletop::SceneModel scene, const TokenHudLink* link, bool gm, TokenHudQuickBar quickBar = {})
      : store(std::make_shared<SceneStore>(std::move(scene))),
        game(TabletopGameOptions{.gm = gm, .scene = store, .userId = gm ? "gm" : "u1"}),
        kit({1280, 720}, ReduceMotion::on) {
    game.tools();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    hud = new TokenHud(game, link, std::move(quickBar));
    column->addWidget(hud, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    counting = store->listen([this](const auto&) { ++storeChanges; });
    QTest::qWait(1);
  }

  void select(const std::vector<std::string>& ids) {
    tabletop::Selection selection;
    for (const std::string& id : ids) selection = selection.add(id);
    game.toolContext().selection.set(selection);
    QTest::qWait(1);
  }
  QString viewKey() const { return hud->view() ? hud->view()->objectName() : QString(); }
  // The shown control of this key: one a refresh took away is hidden until it goes.
  template <class T = QWidget>
  T* find(const QString& key) const {
    if (!hud->view()) return nullptr;
    for (T* found : hud->view()->findChildren<T*>(key))
      if (!found->isHidden()) return found;
    return nullptr;
  }
  QString text(const QString& key) const {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QString();
  }
  const tabletop::TokenModel& token(const std::string& id) const { return *store->value()->tokens().find(id); }

  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  KitTestWindow kit;
  TokenHud* hud = nullptr;
  int storeChanges = 0;
  platform::Subscription counting;
};

}  // namespace app
