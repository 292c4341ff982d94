// The live table's side of the adventure book (SceneTableScreen): the revealed book and the shown handouts
// mirrored from the session, the pins of the scene on show, the Book tab's steps, and the names and colours
// of other users at the table. The GM's book, its tab, the reader and the journal come with their own parts;
// until then the GM's table draws no pins and the Book tab has nothing to step through.
#include "vtt_app/scenes/table_book.h"

#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

std::vector<tabletop::MapPin> revealedPinsOn(const table_state::RevealedBook& book, std::string_view sceneId) {
  std::vector<tabletop::MapPin> pins;
  for (const auto& [id, pin] : book.pins()) {
    if (pin.sceneId() != sceneId) continue;
    pins.emplace_back(pin.id(), tabletop::WorldPoint(pin.x(), pin.y()), pin.areaKey(), pin.title(), true);
  }
  return pins;
}

void SceneTableScreen::installBook() {
  _game->activity().nameOf = [this](const std::string& userId) { return nameOf(userId); };
  _game->activity().colourOf = [this](const std::string& userId) { return colorOf(userId); };
  _subscriptions.push_back(_session->state().listen([this](const table_state::CampaignState&) { revealsChanged(); }));
  _subscriptions.push_back(_revealed->listen([this](const table_state::RevealedBook&) { showPins(); }));
  // The pins follow the scene on show, not every change within it.
  _subscriptions.push_back(_store->listen([this](const std::optional<tabletop::SceneModel>& now) {
    const std::optional<QString> id = now ? std::optional<QString>(QString::fromStdString(now->id())) : std::nullopt;
    if (id != _pinsScene) showPins();
  }));
  revealsChanged();
  showPins();
}

void SceneTableScreen::revealsChanged() {
  if (!*_alive) return;
  const table_state::CampaignState& state = _session->state().value();
  if (!state.loaded()) return;
  _revealed->set(state.book());
  _shownHandouts->set(state.handouts());
  // The journal takes its baseline from the first state it sees; it comes with its own part.
  _revealsSeen = true;
}

void SceneTableScreen::showPins() {
  if (!*_alive) return;
  const std::optional<tabletop::SceneModel>& scene = _store->value();
  _pinsScene = scene ? std::optional<QString>(QString::fromStdString(scene->id())) : std::nullopt;
  // The GM's pins are the book's own, which comes with the book; a player sees what was revealed.
  if (!scene || isGm()) {
    _game->pins().pins.set({});
    return;
  }
  _game->pins().pins.set(revealedPinsOn(_revealed->value(), scene->id()));
}

void SceneTableScreen::stepBook(int) {
  // Only while the Book tab shows and the book is loaded; the book comes with its own part, so until then
  // there is nothing to step through.
  if (!*_alive || _tab != QStringLiteral("Book")) return;
}

std::string SceneTableScreen::nameOf(const std::string& userId) const {
  if (_members) {
    for (const CampaignMember& member : *_members) {
      if (member.userId().toStdString() == userId && !member.displayName().isEmpty()) {
        return member.displayName().toStdString();
      }
    }
  }
  return "Someone";
}

QColor SceneTableScreen::colorOf(const std::string& userId) const {
  if (_members) {
    for (const CampaignMember& member : *_members) {
      if (member.userId().toStdString() != userId) continue;
      if (!member.tableColor()) break;
      const std::string pick = member.tableColor()->toStdString();
      return ActivityColors::of(userId, pick);
    }
  }
  return ActivityColors::of(userId);
}

}  // namespace app
