// The live table's sidebar tabs (SceneTableScreen): which tabs the GM and the players get, what shows,
// presses and toggles them, and the dice panel with its toggle. Panels that come with later parts (party,
// library, journal, book) keep their tab's place, icon, label and badges and show an empty panel until then.
#include "tabletop_core/floating_kind.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/dice/dice_panel.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table_library_monsters.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

SidebarController& SceneTableScreen::sidebarController() {
  if (!_sidebarController) {
    // A test player's table keeps its sidebar in memory, away from the GM's file.
    _sidebarController = std::make_unique<SidebarController>(
        testPlayer() ? std::make_shared<MemorySidebarStore>() : _container.read(tableSidebarStoreProvider));
  }
  return *_sidebarController;
}

std::vector<SidebarTab> SceneTableScreen::tabs() {
  std::vector<SidebarTab> tabs{
      {.label = QStringLiteral("Chat"),
       .icon = icons::chat,
       .builder =
           [this] {
             return new ChatPanel(_container, {.campaignId = _campaign.id(),
                                               .emptyText = QStringLiteral("No messages yet"),
                                               .showRollVisibility = true});
           },
       .unread = _unreadChat},
      {.label = QStringLiteral("Party"), .icon = icons::players},
      {.label = QStringLiteral("Library"), .icon = icons::library,
       .builder = isGm() ? std::function<QWidget*()>([this] { return tableLibraryMonsters(*this); }) : nullptr},
      {.label = QStringLiteral("Journal"), .icon = icons::scroll},
  };
  if (isGm()) {
    tabs.push_back({.label = QStringLiteral("Book"), .icon = icons::book});
    tabs.push_back({.label = QStringLiteral("Scene"), .icon = icons::scene, .builder = [this] { return sceneTabPanels(); }});
  }
  return tabs;
}

void SceneTableScreen::tabShown(const std::optional<QString>& label) {
  _tab = label;
  if (label == QStringLiteral("Chat")) _unreadChat->set(0);
}

void SceneTableScreen::showTab(const QString& label, bool remember) {
  if (!*_alive) return;
  sidebarController().show(label, remember);
}

bool SceneTableScreen::tabPressed(const QString&) {
  // The GM's book shown full over the table comes with the book; until then every press toggles its tab.
  return false;
}

void SceneTableScreen::pressTab(const QString& label) {
  if (!tabPressed(label)) sidebarController().toggle(label);
}

void SceneTableScreen::togglePanel() { sidebarController().togglePanel(); }

void SceneTableScreen::toggleDice() {
  FloatingPanels& panels = floating();
  const bool floated = panels.floats(tabletop::FloatingKind::dice);
  panels.setFloats(tabletop::FloatingKind::dice, !floated);
  if (!floated) panels.raise(QStringLiteral("dice"));
}

QWidget* tableDicePanel(SceneTableScreen& screen) {
  return new DicePanel(screen.container(), screen.campaign().id(), screen.session().status());
}

}  // namespace app
