// The live table's sidebar tabs (SceneTableScreen): which tabs the GM and the players get, what shows,
// presses and toggles them, and the dice panel with its toggle. Panels that come with later parts (the Book
// and Journal panels) keep their tab's place, icon, label and badges and show an empty panel until then.
#include <QPointer>

#include "tabletop_core/floating_kind.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/content/homebrew_link_change.h"
#include "vtt_app/dice/dice_panel.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/party_panel.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/token_library_panel.h"
#include "vtt_app/scenes/table_palette.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// The Party tab's panel; it goes with the page's sidebar, before the table.
QWidget* tablePartyPanel(SceneTableScreen& screen) {
  // The callbacks below hold a QPointer, which turns null when the screen is destroyed, so a late
  // press in the panel does nothing instead of reaching a dead table.
  const QPointer<SceneTableScreen> self = &screen;
  return new PartyPanel({.game = screen.game(),
                         .link = screen.link(),
                         .placement = [&screen]() -> TokenPlacement& { return screen.placement(); },
                         .campaignId = screen.campaign().id(),
                         .userId = screen.userId(),
                         .gm = screen.isGm(),
                         .container = &screen.container(),
                         .showToken =
                             [self](const tabletop::TokenModel& token) {
                               if (self) showTableToken(*self, token);
                             },
                         .toggleGiven =
                             [self](const tabletop::TokenModel& token) {
                               if (self) self->characters().toggleGiven(token.id());
                             }});
}

}  // namespace

// Made on first use and kept, so later calls get the same controller. The store is picked in that
// first call alone, so whether this is a test player's table must be settled before anything asks
// for the sidebar.
SidebarController& SceneTableScreen::sidebarController() {
  if (!_sidebarController) {
    // A test player's table keeps its sidebar in memory, away from the GM's file.
    _sidebarController = std::make_unique<SidebarController>(
        testPlayer() ? std::make_shared<MemorySidebarStore>() : _container.read(tableSidebarStoreProvider));
  }
  return *_sidebarController;
}

// Builds the list in sidebar order: Chat, Party, Library and Journal for a player, with Book and
// Scene added for the GM. The panels are made only when a builder is called, while the GM check
// for the last two is made here. The labels double as keys: showTab, tabShown and tabPressed
// compare them as plain text, so a renamed label has to change there too.
std::vector<SidebarTab> SceneTableScreen::tabs() {
  // The Book and Journal panels come with the book's own views; until then their tabs show an empty panel.
  const TableBookViews& views = _container.read(tableBookViewsProvider);
  // A view that isn't set gives an empty builder, not one that returns null. A set one is copied
  // into the lambda, so the builder doesn't lean on the views reference after this method returns.
  const auto bookPanel = [this](const std::function<QWidget*(SceneTableScreen&)>& make) -> std::function<QWidget*()> {
    if (!make) return nullptr;
    return [this, make] { return make(*this); };
  };
  std::vector<SidebarTab> tabs{
      {.label = QStringLiteral("Chat"),
       .icon = icons::chat,
       .builder =
           [this] {
             const QPointer<SceneTableScreen> self = this;
             return new ChatPanel(_container, {.campaignId = _campaign.id(),
                                               .openInJournal =
                                                   [self](const QString& id) {
                                                     if (self) self->book().openInJournal(id);
                                                   },
                                               .openHandout =
                                                   [self](const QString& id) {
                                                     if (self) self->book().openHandout(id);
                                                   },
                                               .emptyText = QStringLiteral("No messages yet"),
                                               .showRollVisibility = true});
           },
       .unread = _unreadChat},
      {.label = QStringLiteral("Party"), .icon = icons::players, .builder = [this] { return tablePartyPanel(*this); }},
      {.label = QStringLiteral("Library"), .icon = icons::library, .builder =
           [this] {
             // Runs when the panel is built, so the guide line and the GM's parts reflect the
             // table at that moment. A player gets null for images and for linkHomebrew, and the
             // header is null when there is no guide.
             const QPointer<SceneTableScreen> self = this;
             return new LibraryPanel({.campaignId = _campaign.id(),
                                      .game = game(),
                                      .request = libraryRequest(),
                                      .drops = drops(),
                                      .container = _container,
                                      // The GM's guide reminds of its monsters step above the list.
                                      .header = prepGuide() ? new PrepGuideLine(prepGuide(), std::nullopt, true)
                                                            : nullptr,
                                      .images = isGm() ? std::function<QWidget*()>([this] { return tokenLibrary(); }) : nullptr,
                                      .showError = [self](std::exception_ptr error) {
                                        if (self) self->showError(error);
                                      },
                                      .linkHomebrew = isGm() ? std::function<QCoro::Task<>(QString)>(
                                                                [&container = _container, campaign = _campaign](QString owner) {
                                                                  // Works from its own copy of the campaign and a
                                                                  // reference to the container, not through the
                                                                  // screen, so the container has to outlive the
                                                                  // callback.
                                                                  return changeHomebrewLink(container, campaign, std::move(owner),
                                                                                            HomebrewLinkChange::link);
                                                                })
                                                          : nullptr});
           }},
      {.label = QStringLiteral("Journal"), .icon = icons::scroll, .builder = bookPanel(views.journalTab),
       .attention = _book->journalAttention()},
  };
  // Appended after the shared tabs, so those four keep the same positions for the GM and the
  // players.
  if (isGm()) {
    tabs.push_back({.label = QStringLiteral("Book"), .icon = icons::book, .builder = bookPanel(views.bookTab)});
    tabs.push_back({.label = QStringLiteral("Scene"), .icon = icons::scene, .builder = [this] { return sceneTabPanels(); }});
  }
  return tabs;
}

// Each call makes a new uploads object, which the panel shares in owning, while _pictures is the
// table's own and is handed to each of them.
QWidget* SceneTableScreen::tokenLibrary() {
  auto uploads = std::make_shared<SceneUploads>(_campaign.id(), _container.read(assetRepositoryProvider),
                                                _container.read(httpClientProvider), _pictures);
  return new TokenLibraryPanel({.game = game(), .uploads = std::move(uploads), .container = _container});
}

// Records the shown tab for tabPressed and passes it on to the book and, if there is one, the
// guide. Showing Chat sets the unread count to 0, so a badge of 3 clears at once. An empty label
// matches no tab and leaves the count alone.
void SceneTableScreen::tabShown(const std::optional<QString>& label) {
  _tab = label;
  _book->tabShown(label);
  if (_prepGuide) _prepGuide->tabShown(label);
  if (label == QStringLiteral("Chat")) _unreadChat->set(0);
}

void SceneTableScreen::showTab(const QString& label, bool remember) {
  // Once the flag is false the call does nothing, so neither the library request nor the sidebar
  // is touched.
  if (!*_alive) return;
  if (label == QStringLiteral("Library")) _libraryRequest->show();
  sidebarController().show(label, remember);
}

// Returns true when the press has been dealt with here and the caller must leave the sidebar as it
// is, false when the usual toggle should follow.
bool SceneTableScreen::tabPressed(const QString& label) {
  // With the book read full, "Book" opens it over the table, unless the Book panel is open: then the press
  // closes the panel as any other press on the open tab does.
  if (label != QStringLiteral("Book") || !_book->readsFull()) return false;
  if (_tab == label) return false;
  _book->openBookFull();
  return true;
}

// A full book gets the press first and the sidebar isn't toggled here. Otherwise tabPressed may
// take it, and only what it declines toggles the tab. With the book read full and Chat shown, a
// press on "Book" opens the book over the table; the next press on any tab then goes to
// pressedOverBook.
void SceneTableScreen::pressTab(const QString& label) {
  if (_book->bookFull()) {
    _book->pressedOverBook(label);
    return;
  }
  if (!tabPressed(label)) sidebarController().toggle(label);
}

// While the book is open over the table, this closes the book and leaves the panel as it was; it
// takes another call to toggle the panel itself.
void SceneTableScreen::togglePanel() {
  if (_book->bookFull()) {
    _book->closeBookFull();
    return;
  }
  sidebarController().togglePanel();
}

void SceneTableScreen::toggleDice() {
  FloatingPanels& panels = floating();
  // Read before the change, because the raise below depends on the old state: a panel that wasn't
  // floating is floated and brought to the front, one that was is only put back.
  const bool floated = panels.floats(tabletop::FloatingKind::dice);
  panels.setFloats(tabletop::FloatingKind::dice, !floated);
  if (!floated) panels.raise(QStringLiteral("dice"));
}

// No parent is given here, so the caller has to place the new panel under a widget or delete it.
// The session's status is handed over when the panel is built.
QWidget* tableDicePanel(SceneTableScreen& screen) {
  return new DicePanel(screen.container(), screen.campaign().id(), screen.session().status());
}

}  // namespace app
