// The live table's side of the adventure book (SceneTableScreen): the revealed book and the shown handouts
// mirrored from the session, the pins of the scene on show, the GM's book shown full over the table, the
// Book tab's steps, the chat's book and handout cards (TableBook), and the names and colours of other users
// at the table.
#include "vtt_app/scenes/table_book.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/scenes/table_commands.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/table_pins.h"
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

TableBook::TableBook(SceneTableScreen& table) : _table(table), _alive(table._alive) {}

TableBook::~TableBook() { dispose(); }

void TableBook::install() {
  SceneTableScreen& table = _table;
  TabletopGame& game = *table._game;
  game.activity().nameOf = [&table](const std::string& userId) { return table.nameOf(userId); };
  game.activity().colourOf = [&table](const std::string& userId) { return table.colorOf(userId); };
  _subscriptions.push_back(
      table._session->state().listen([this](const table_state::CampaignState&) { revealsChanged(); }));
  _subscriptions.push_back(table._revealed->listen([this](const table_state::RevealedBook&) { showPins(); }));
  // The pins follow the scene on show, not every change within it.
  _subscriptions.push_back(table._store->listen([this](const std::optional<tabletop::SceneModel>& now) {
    const std::optional<QString> id = now ? std::optional<QString>(QString::fromStdString(now->id())) : std::nullopt;
    if (id != _pinsScene->value()) showPins();
  }));
  // The sidebar opening (a whisper, a tab key) takes the full book away.
  _subscriptions.push_back(table.sidebarController().listen([this] {
    if (_bookFull && _table.sidebarController().open()) closeBookFull();
  }));
  revealsChanged();
  showPins();
}

void TableBook::dispose() {
  _subscriptions.clear();
  // The layer's keys listen to the game's pins: it goes while the game is still there.
  delete _bookLayer;
  _bookLayer = nullptr;
  _fullBook = nullptr;
  if (!_table._game) return;
  _table._game->activity().nameOf = nullptr;
  _table._game->activity().colourOf = nullptr;
}

void TableBook::revealsChanged() {
  if (!*_alive) return;
  const table_state::CampaignState& state = _table._session->state().value();
  if (!state.loaded()) return;
  _table._revealed->set(state.book());
  _table._shownHandouts->set(state.handouts());
  // The journal takes its baseline from the first state it sees; it comes with its own part.
  _revealsSeen = true;
}

void TableBook::showPins() {
  if (!*_alive) return;
  const std::optional<tabletop::SceneModel>& scene = _table._store->value();
  _pinsScene->set(scene ? std::optional<QString>(QString::fromStdString(scene->id())) : std::nullopt);
  TablePins& pins = _table._game->pins();
  // The GM's pins are the book's own, which comes with the book; a player sees what was revealed.
  if (!scene || _table.isGm()) {
    pins.pins.set({});
    return;
  }
  pins.pins.set(revealedPinsOn(_table._revealed->value(), scene->id()));
}

void TableBook::stepBook(int) {
  // Only while the Book tab shows and the book is loaded; the book comes with its own part, so until then
  // there is nothing to step through.
  if (!*_alive || _table._tab != QStringLiteral("Book")) return;
}

void TableBook::openBookFull() {
  if (!*_alive || !_table.isGm()) return;
  _table.sidebarController().hide();
  setBookFull(true);
}

void TableBook::closeBookFull() {
  if (_bookFull) setBookFull(false);
}

void TableBook::setBookFull(bool full) {
  _bookFull = full;
  if (_table._sidebar) _table._sidebar->setOverBook(full ? std::optional<QString>(QStringLiteral("Book")) : std::nullopt);
  placeFullBook();
  _table.refreshBody();
}

bool TableBook::readsFull() const {
  // The reader's preferences come with the reader; until then the book reads in its panel.
  return false;
}

void TableBook::pressedOverBook(const std::optional<QString>& label) {
  closeBookFull();
  if (label && *label != QStringLiteral("Book")) _table.showTab(*label, true);
}

void TableBook::placeFullBook() {
  if (!_bookFull) {
    if (_fullBook) {
      _fullBook->hide();
      _fullBook->deleteLater();
      _fullBook = nullptr;
    }
    if (_bookLayer) _bookLayer->hide();
    return;
  }
  if (!_bookLayer) {
    _bookLayer = new QWidget(&_table);
    _bookLayer->setObjectName(QStringLiteral("table-full-book"));
    auto* layout = new QVBoxLayout(_bookLayer);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table's keys work inside the book as well.
    new TableKeyBindings(*_bookLayer, [&table = _table] { return tableCommands(table); }, &_table._game->pins());
  }
  const auto& make = _table._container.read(tableBookViewsProvider).fullBook;
  if (!_fullBook && make) {
    _fullBook = make(_table);
    if (_fullBook) _bookLayer->layout()->addWidget(_fullBook);
  }
  // Without a reader there is nothing to cover the table with.
  if (!_fullBook) return;
  _bookLayer->setGeometry(0, 0, std::max(0, _table.width() - TableSidebar::stripWidth), _table.height());
  _bookLayer->show();
  _bookLayer->raise();
}

void TableBook::openInJournal(const QString& id) {
  if (!*_alive) return;
  const table_state::RevealedBook& book = _table._revealed->value();
  const std::string key = id.toStdString();
  const bool shown = _table.isGm() ? book.isRevealed(key) : book.blocks().contains(key);
  if (!shown) return;
  _table.showTab(QStringLiteral("Journal"), true);
}

void TableBook::openHandout(const QString& handoutId) {
  if (!*_alive) return;
  const protocol::ShownHandoutDto* handout = _table._shownHandouts->value().find(handoutId.toStdString());
  if (!handout) return;
  if (const auto& open = _table._container.read(tableBookViewsProvider).handoutDialog) {
    open(&_table, _table._campaign.id(), *handout);
  }
}

bool TableBook::reveal() {
  if (!*_alive || _table._game->capturedComponent() != nullptr) return false;
  return _table.sidebarController().reveal();
}

// The table's own.

void SceneTableScreen::showPins() { _book->showPins(); }

void SceneTableScreen::stepBook(int delta) { _book->stepBook(delta); }

void SceneTableScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_book && _book->bookFull()) _book->placeFullBook();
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
