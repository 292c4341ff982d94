/*
 * Shows the user's campaigns and characters and starts what can be done with them, such as
 * opening, creating, joining, deleting and leaving. The widgets are built first; from then on
 * changes in four providers lead to rebuild, which reads the current state again and sets texts,
 * order and visibility. Work that has to wait runs in detached coroutines, which keep a QPointer
 * to the hall and test it after waiting, since the hall may be gone by then. open and continueWith
 * share `_opening`, so a second opening is ignored while one is under way.
 */
#include "vtt_app/hall/hall_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/last_campaign.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/move_character.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/wizard/wizard_open.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/campaign_card.h"
#include "vtt_app/hall/campaign_grid.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/hall/characters_panel.h"
#include "vtt_app/hall/continue_panel.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/hall/early_access_dialog.h"
#include "vtt_app/hall/hall_bar.h"
#include "vtt_app/hall/hall_page_hooks.h"
#include "vtt_app/hall/join_campaign_views.h"
#include "vtt_app/hall/next_session_dialog.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/packs/pack_library_screen.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// A campaign without a summary is ranked by its creation time.
base::Timestamp hallActivityTime(const Campaign& campaign) {
  return campaign.summary() ? campaign.summary()->updatedAt().instant() : campaign.createdAt().instant();
}

// Empty both while the record has no value yet and when it is known that no campaign was recorded;
// callers treat the two alike.
std::optional<QString> hallLastPlayedId(const platform::AsyncValue<std::optional<LastPlayed>>& last) {
  if (!last.value() || !last.value()->has_value()) return std::nullopt;
  return (*last.value())->campaignId();
}

// A vertical scroll over the backdrop, holding an empty transparent column to fill.
QScrollArea* hallScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own between the characters and Continue
  makeScrollClear(*scroll);
  setClearScrollWidget(*scroll, new QWidget);
  return scroll;
}

QString hallKeyLabel(const QStringList& keys) { return AppShortcut::labelOf(keys, false); }

// The Tab stops inside `root` in the order the focus chain holds them now.
std::vector<QWidget*> hallTabStops(QWidget* root) {
  std::vector<QWidget*> stops;
  // The focus chain is a ring, so the walk ends when it is back at `root`. It also passes through
  // widgets outside `root`, which the ancestor test drops. Visibility is not tested, so hidden
  // stops are returned too.
  for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
    if (root->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)) stops.push_back(widget);
  }
  return stops;
}

}  // namespace

// Puts the last played campaign first and the rest by latest activity. With activity on 3, 1 and 5
// March for A, B and C, and B last played, the order is B, C, A.
std::vector<Campaign> HallScreen::ordered(std::vector<Campaign> campaigns, const std::optional<QString>& lastPlayedId) {
  // A stable sort keeps campaigns with equal times in the order they came, so cards do not swap
  // places between rebuilds.
  std::stable_sort(campaigns.begin(), campaigns.end(), [&](const Campaign& a, const Campaign& b) {
    // Must be false when both sides are the last played campaign: a sort comparison may not put an
    // element before itself.
    if (lastPlayedId && a.id() == *lastPlayedId) return b.id() != *lastPlayedId;
    if (lastPlayedId && b.id() == *lastPlayedId) return false;
    return hallActivityTime(b) < hallActivityTime(a);
  });
  return campaigns;
}

// The second paragraph appears only when characters are affected; one name takes "goes", several
// take "go".
QString HallScreen::leaveMessage(const std::vector<QString>& characterNames) {
  const QString first = QStringLiteral("You can only come back with a new invite.");
  if (characterNames.empty()) return first;
  return first + QStringLiteral("\n\n") + characters::names(characterNames) + QLatin1Char(' ') +
         (characterNames.size() == 1 ? QStringLiteral("goes") : QStringLiteral("go")) +
         QStringLiteral(" back to your roster.");
}

// The order matters: buildBody makes the widgets that rebuild fills, so it runs before the first
// rebuild and before a listener can call it.
HallScreen::HallScreen(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _services(HallServices::of(container)) {
  setObjectName(QStringLiteral("hall"));
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto& auth = container.read(authProvider);
  std::optional<UserProfile> user;
  // The user stays empty while the sign-in state has no value or nobody is signed in, and the bar
  // is built either way.
  if (auth.value() && auth.value()->has_value()) user = (*auth.value())->user();
  _bar = new HallBar(_services.http, user, page);
  _bar->setSettingsTooltip(QStringLiteral("Settings (") + AppShortcut::row(u"Settings (outside the table)").label() +
                           QStringLiteral(")"));
  _bar->setOnSettings([this] {
    QPointer<HallScreen> self = this;
    // The hook is read at the press, not when the hall is built, so it may be filled later. An
    // empty hook gives no route, and the press ends there.
    const OpenSettingsPage& open = _container.read(hallSettingsPageProvider);
    Route* settings = open ? open(this, _container) : nullptr;
    if (!settings) return;
    // Returns the keyboard to Continue once the settings page closes. With the hall as the
    // receiver, Qt drops the connection when the hall is destroyed.
    connect(settings, &Route::completed, this, [self] {
      if (self) self->focusContinue();
    });
  });
  _bar->setOnProfile([this] {
    if (const OpenProfilePage& open = _container.read(hallProfilePageProvider)) open(this, _container);
  });
  _bar->setOnHomebrew([this] { ContentLibraryScreen::openHomebrew(this, _container); });
  _bar->setOnPacks([this] { PackLibraryScreen::open(this, _container); });
  _bar->setMenuButton(new GameMenuButton(false));
  column->addWidget(_bar);
  // Holds two bodies: the usual one, built now, and the empty hall, added the first time it is
  // needed.
  _bodies = new QStackedWidget(page);
  column->addWidget(_bodies, 1);
  buildBody();

  auto* backdrop = new TitleBackdrop(page, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(backdrop);

  const auto shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* binding = new QShortcut(keys, this);
    // The keys act only while the focus is in the hall or one of its children, not anywhere in the
    // application.
    binding->setContext(Qt::WidgetWithChildrenShortcut);
    connect(binding, &QShortcut::activated, this, std::move(action));
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { create(); });
  // The character pages are not here yet; Ctrl+Shift+N is taken so that it reaches nothing else.
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [] {});
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_J), [this] {
    // The empty hall already has the join form on the page, so the dialog is not opened over it.
    if (!_empty) join();
  });

  // The listeners do not fire on being added; the one rebuild below covers the first state instead
  // of four in a row.
  const platform::ListenOptions now{.fireImmediately = false};
  // Each of the four providers is read again in rebuild, so it does not matter which of them
  // changed.
  _auth = container.listen(authProvider, [this](const auto&) { rebuild(); }, now);
  _campaigns = container.listen(campaignsProvider, [this](const auto&) { rebuild(); }, now);
  _access = container.listen(earlyAccessProvider, [this](const auto&) { rebuild(); }, now);
  _last = container.listen(lastCampaignProvider, [this](const auto&) { rebuild(); }, now);
  rebuild();
}

HallScreen::~HallScreen() = default;

// Makes the usual body once. Texts and visibility that depend on data are left to rebuild, which
// is why the count and the problem lines start out empty.
void HallScreen::buildBody() {
  const TextTheme& text = appTheme().text;
  _scroll = hallScrollArea(_bodies);
  auto* viewport = _scroll->widget();
  auto* centring = new QHBoxLayout(viewport);
  centring->setContentsMargins(24, 28, 24, 24);
  _column = new QWidget(viewport);
  // In a wider window the column stops growing at this limit, and the layout centres it.
  _column->setMaximumWidth(contentLimit);
  centring->addWidget(_column);
  auto* column = titleColumn(_column);

  _continueArea = new QWidget(_column);
  {
    auto* area = titleColumn(_continueArea);
    _gatheringSurface =
        new TitlePanelSurface(titleProgressLine(QStringLiteral("Gathering your campaigns…")), _continueArea);
    // Uses the continue panel's height constant, so the panels below need not move when that panel
    // takes its place.
    _gatheringSurface->setFixedHeight(ContinuePanel::panelHeight);
    area->addWidget(_gatheringSurface);
    area->addSpacing(24);
  }
  column->addWidget(new TitleSettleIn(_continueArea, 0, _column));

  _panels = new QWidget(_column);
  _panelsGrid = new QGridLayout(_panels);
  _panelsGrid->setContentsMargins(0, 0, 0, 0);
  _panelsGrid->setSpacing(24);

  _campaignsPanel = new TitlePanel({}, std::nullopt, 28, _panels);
  {
    auto* header = new QWidget(_campaignsPanel);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Your campaigns"), header);
    heading->setFont(AppFonts::title(22).font());
    markAsHeading(heading);
    row->addWidget(heading);
    row->addSpacing(12);
    _count = titleText({}, text.bodySmall.withColor(palette::secondary), header, false);
    _count->setObjectName(QStringLiteral("hall.count"));
    row->addWidget(_count);
    row->addStretch(1);
    _join = new BrindleButton(QStringLiteral("Join a campaign"), BrindleButtonKind::tonal, header);
    _join->setObjectName(QStringLiteral("hall.join"));
    _join->setIcon(icons::join);
    _join->setToolTip(QStringLiteral("Join with an invite (") + hallKeyLabel({"Ctrl", "J"}) + QStringLiteral(")"));
    _join->setOnPressed([this] { join(); });
    row->addWidget(_join);
    row->addSpacing(8);
    _new = new BrindleButton(QStringLiteral("New campaign"), BrindleButtonKind::tonal, header);
    _new->setObjectName(QStringLiteral("hall.new"));
    _new->setOnPressed([this] { create(); });
    row->addWidget(_new);
    _campaignsPanel->addWidget(header);
    _campaignsPanel->addSpace(18);

    _failedBlock = new QWidget(_campaignsPanel);
    auto* failed = titleColumn(_failedBlock);
    _failedLine = new PanelProblem({}, true, _failedBlock);
    _failedLine->setObjectName(QStringLiteral("hall.load-problem"));
    failed->addWidget(_failedLine);
    failed->addSpacing(14);
    _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _failedBlock);
    _retry->setObjectName(QStringLiteral("hall.retry"));
    // Invalidating starts a new read; the outcome comes back through the campaigns listener and
    // rebuild, so nothing else is updated here.
    _retry->setOnPressed([this] { _container.invalidate(campaignsProvider); });
    failed->addWidget(_retry, 0, Qt::AlignHCenter);
    _campaignsPanel->addWidget(_failedBlock);

    _gathering = titleProgressLine(QStringLiteral("Gathering your campaigns…"), _campaignsPanel);
    _campaignsPanel->addWidget(_gathering);

    _grid = new CampaignGrid(_services, _campaignsPanel);
    _grid->setOnOpen([this](const Campaign& campaign) { open(campaign); });
    _grid->setOnAction([this](const Campaign& campaign, CampaignAction action) { act(campaign, action); });
    // The choice goes back into the grid, where rebuild later reads it through selectedId to check
    // that the campaign is still listed.
    _grid->setOnSelect([this](const QString& id) { _grid->setSelectedId(id); });
    _campaignsPanel->addWidget(_grid);
    _problemLine = new PanelProblem({}, true, _campaignsPanel);
    _problemLine->setObjectName(QStringLiteral("hall.problem"));
    _campaignsPanel->addSpace(14);
    _campaignsPanel->addWidget(_problemLine);
  }
  _characters = new CharactersPanel(_container, CharactersPanelForm{.fill = false, .compact = false}, _panels);
  _characters->setOnOpen([this](const characters::MyCharacter& character) { openCharacter(character); });
  _characters->setOnAction([this](const characters::MyCharacter& character, CharacterAction action) {
    actOnCharacter(character, action);
  });
  _characters->setOnNew([this] { newCharacter(); });
  column->addWidget(new TitleSettleIn(_panels, 60, _column));
  column->addStretch(1);
  _bodies->addWidget(_scroll);
  // Until this call the grid layout is empty: placePanels is what puts both panels into it.
  placePanels(wide());
}

// Builds the page for a user with no campaigns: welcome, join form, create line and a compact
// characters panel. It is made once, on the first empty list, and rebuild fills in the welcome and
// create texts on later calls.
QWidget* HallScreen::buildEmptyHall() {
  const TextTheme& text = appTheme().text;
  QScrollArea* scroll = hallScrollArea(_bodies);
  auto* viewport = scroll->widget();
  auto* centring = new QVBoxLayout(viewport);
  centring->setContentsMargins(24, 96, 24, 24);
  auto* panel = new TitlePanel({}, std::nullopt, 36, viewport);
  panel->setObjectName(QStringLiteral("hall.empty"));
  _emptyPanel = panel;
  // The panel has to follow the width of the scroll viewport, which can change without the hall
  // itself changing; eventFilter does so.
  scroll->viewport()->installEventFilter(this);
  // Leaves the 24-pixel margins on both sides, up to 600: a hall 500 wide gives 452, one 1000 wide
  // gives 600. The lower bound of 1 keeps the width positive in a very narrow hall.
  panel->setFixedWidth(std::clamp(width() - 48, 1, 600));
  panel->addWidget(new TitleHeading(QStringLiteral("Your campaigns"), 30, palette::onSurface, panel));
  panel->addSpace(12);
  panel->addWidget(new GiltRule(panel));
  panel->addSpace(12);
  _welcome = titleText({}, text.bodyLarge, panel);
  _welcome->setObjectName(QStringLiteral("hall.welcome"));
  panel->addWidget(_welcome);
  panel->addSpace(28);
  QPointer<HallScreen> self = this;
  // A campaign joined through the form goes the same way as a pressed card, by way of open.
  _joinForm = new JoinCampaignForm(
      _container, [self](const Campaign& campaign) {
        if (self) self->open(campaign);
      },
      QStringLiteral("You're not in a campaign yet. Paste the invite your GM sent you."), panel);
  panel->addWidget(_joinForm);
  panel->addSpace(24);
  auto* createLine = new QWidget(panel);
  {
    auto* row = new QHBoxLayout(createLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    _createText = titleText({}, text.bodyMedium.withColor(palette::secondary), createLine);
    row->addWidget(_createText, 0);
    _createButton = new BrindleButton(QStringLiteral("New campaign"), BrindleButtonKind::text, createLine);
    _createButton->setObjectName(QStringLiteral("hall.empty.new"));
    _createButton->setMinimumButtonHeight(28);
    _createButton->setOnPressed([this] { create(); });
    row->addWidget(_createButton, 0);
    row->addStretch(1);
  }
  panel->addWidget(createLine);
  panel->addSpace(24);
  auto* divider = new QFrame(panel);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 30);"));
  panel->addWidget(divider);
  panel->addSpace(16);
  auto* compactCharacters = new CharactersPanel(_container, CharactersPanelForm{.fill = false, .compact = true}, panel);
  compactCharacters->setOnOpen([this](const characters::MyCharacter& character) { openCharacter(character); });
  compactCharacters->setOnAction([this](const characters::MyCharacter& character, CharacterAction action) {
    actOnCharacter(character, action);
  });
  compactCharacters->setOnNew([this] { newCharacter(); });
  panel->addWidget(compactCharacters);
  centring->addWidget(new TitleSettleIn(panel, 0, viewport), 0, Qt::AlignHCenter);
  centring->addStretch(1);
  _bodies->addWidget(scroll);
  return scroll;
}

// Measures the whole window rather than the hall, so the layout follows the window's size even
// where the hall is narrower.
bool HallScreen::wide() const {
  const QWidget* top = window();
  return (top ? top->width() : width()) >= wideWindow;
}

void HallScreen::placePanels(bool wideNow) {
  // Resizing calls this often; the grid is touched only when the window crosses the limit.
  if (_placedWide == wideNow) return;
  _placedWide = wideNow;
  // Both panels are taken out before they are placed again, so that neither keeps its old cell in
  // the grid.
  _panelsGrid->removeWidget(_campaignsPanel);
  _panelsGrid->removeWidget(_characters);
  if (wideNow) {
    _characters->setFixedWidth(sidePanelWidth);
    _characters->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    _panelsGrid->addWidget(_campaignsPanel, 0, 0, Qt::AlignTop);
    _panelsGrid->addWidget(_characters, 0, 1);
  } else {
    // setFixedWidth set the minimum and the maximum alike, so both are released here; otherwise
    // the stacked panel would keep the side panel's width.
    _characters->setMinimumWidth(0);
    _characters->setMaximumWidth(QWIDGETSIZE_MAX);
    _characters->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _panelsGrid->addWidget(_campaignsPanel, 0, 0, Qt::AlignTop);
    _panelsGrid->addWidget(_characters, 1, 0);
  }
}

void HallScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanels(wide());
}

// The filter is installed while buildEmptyHall still runs, before `_emptyHall` is set. Resizes
// that early are passed over, and the width chosen there stands until the next one.
bool HallScreen::eventFilter(QObject* watched, QEvent* event) {
  // A fixed width gives the panel its height for that width, so no wrapped line is cut.
  if (event->type() == QEvent::Resize && _emptyPanel && _emptyHall &&
      watched == static_cast<QScrollArea*>(_emptyHall)->viewport()) {
    _emptyPanel->setFixedWidth(std::clamp(static_cast<QWidget*>(watched)->width() - 48, 1, 600));
  }
  return QWidget::eventFilter(watched, event);
}

// Answers yes while the access state has no value, so the create button is not withheld on a
// guess; createTask reads the state afresh before it goes on.
bool HallScreen::mayCreate() const {
  const auto& access = _container.read(earlyAccessProvider);
  if (!access.value()) return true;
  return !access.value()->required() || access.value()->granted();
}

// Brings the hall in line with the providers and the hall's own `_problem` and `_continuing`. It
// may run any number of times, so it changes existing widgets and replaces the continue panel only
// when its content differs.
void HallScreen::rebuild() {
  const auto& auth = _container.read(authProvider);
  const auto& campaigns = _container.read(campaignsProvider);
  const auto& last = _container.read(lastCampaignProvider);
  const std::optional<QString> lastId = hallLastPlayedId(last);
  const bool known = campaigns.value().has_value();
  // Kept apart from `known`, since both are tested on their own: where both hold, the failure wins
  // and the grid gives way to the retry block.
  const bool failed = campaigns.hasError();
  _ordered = known ? ordered(*campaigns.value(), lastId) : std::vector<Campaign>();
  // Without a known list `_ordered` is empty too, so `known` is needed here to keep a loading or
  // failed list from showing the empty hall.
  _empty = known && _ordered.empty();
  const bool allowed = mayCreate();

  // The record of a campaign that left a known, non-empty list is forgotten after this frame.
  if (lastId && !_ordered.empty() && !_forgetScheduled &&
      std::none_of(_ordered.begin(), _ordered.end(), [&](const Campaign& c) { return c.id() == *lastId; })) {
    // Several rebuilds may come before the timer fires; the flag makes them share one forget.
    _forgetScheduled = true;
    QPointer<HallScreen> self = this;
    // Forgetting right here would change lastCampaignProvider while rebuild is still using what it
    // read from it, and would call rebuild again from within itself.
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->_forgetScheduled = false;
      self->_container.read(lastCampaignProvider.notifier()).forget();
    });
  }

  if (_empty) {
    // Built on first need and kept, so text typed into the join form is not lost through later
    // rebuilds.
    if (!_emptyHall) _emptyHall = buildEmptyHall();
    std::optional<QString> name;
    if (auth.value() && auth.value()->has_value()) name = (*auth.value())->user().displayName();
    // Without a name the line would read "Welcome, .", so it is hidden.
    _welcome->setVisible(name.has_value() && !name->isEmpty());
    _welcome->setText(QStringLiteral("Welcome, ") + name.value_or(QString()) + QStringLiteral("."));
    _createText->setText(allowed ? QStringLiteral("Running a game?")
                                 : QStringLiteral("Running a game? Creating campaigns needs early access."));
    _createButton->setLabel(allowed ? QStringLiteral("New campaign") : QStringLiteral("Request access"));
    _bodies->setCurrentWidget(_emptyHall);
    // The usual body is out of sight now, so its widgets are left as they are until a campaign
    // appears.
    return;
  }
  _bodies->setCurrentWidget(_scroll);

  // The continue area.
  std::optional<Campaign> first;
  if (!_ordered.empty()) first = _ordered.front();
  std::optional<base::Timestamp> playedAt;
  // The time belongs to the recorded campaign only. If another one comes first, no time is passed
  // and the label reads "Your campaign". A match with `lastId` also means that the record exists,
  // so reading through it is valid.
  if (first && lastId == first->id() && (*last.value())->playedAt()) playedAt = (*last.value())->playedAt()->instant();
  showContinue(first, first ? lastPlayedLabel(playedAt, _services.now(), _services.zone) : QString(), known, failed);

  // The campaigns panel.
  _count->setVisible(known);
  _count->setText(known ? QString::number(_ordered.size()) : QString());
  // Without access the same button offers a request instead. Its action stays create, which shows
  // the early access dialog in that case.
  _new->setKind(allowed ? BrindleButtonKind::tonal : BrindleButtonKind::text);
  _new->setLabel(allowed ? QStringLiteral("New campaign") : QStringLiteral("Request access"));
  _new->setIcon(allowed ? std::optional<char32_t>(icons::add) : std::nullopt);
  _new->setToolTip(allowed ? QStringLiteral("New campaign (") + hallKeyLabel({"Ctrl", "N"}) + QStringLiteral(")")
                           : QString());
  _failedBlock->setVisible(failed);
  if (failed) _failedLine->setText(describeError(campaigns.exception()));
  // The progress line shows only while there is neither a list nor an error.
  _gathering->setVisible(!failed && !known);
  _grid->setVisible(!failed && known);
  _problemLine->setVisible(!failed && known && _problem.has_value());
  _problemLine->setText(_problem.value_or(QString()));
  if (known) {
    _grid->setCampaigns(_ordered);
    const std::optional<QString>& selected = _grid->selectedId();
    const bool stillThere = selected && std::any_of(_ordered.begin(), _ordered.end(),
                                                    [&](const Campaign& c) { return c.id() == *selected; });
    // A selection whose campaign has left the list moves to the first card, or to none in an empty
    // list; otherwise the user's choice survives the rebuild.
    if (!stillThere) _grid->setSelectedId(_ordered.empty() ? std::nullopt : std::optional(_ordered.front().id()));
  }
  // Comes last because the cards and the continue panel may have just been made anew.
  orderTabs();
}

// Sets the Tab order to Continue, the bar, the campaign buttons, the cards and then the
// characters, whatever order the widgets were made in.
void HallScreen::orderTabs() {
  // Widgets made later (a new continue panel, new cards) join the chain at its end; this puts them back.
  std::vector<QWidget*> order;
  if (_continue) order.push_back(_continue->continueButton());
  for (QWidget* stop : hallTabStops(_bar)) order.push_back(stop);
  order.insert(order.end(), {_join, _new, _retry});
  for (QWidget* card : _grid->cards()) order.push_back(card);
  for (QWidget* stop : hallTabStops(_characters)) order.push_back(stop);
  // Cards out of the Tab order are ordered too, so the stop lands in place when the selection moves.
  std::vector<std::pair<QWidget*, Qt::FocusPolicy>> held;
  // Widgets without focus are lent a Tab policy while the chain is set, and their own policy is
  // noted in `held`.
  for (QWidget* widget : order) {
    if (widget->focusPolicy() != Qt::NoFocus) continue;
    held.emplace_back(widget, widget->focusPolicy());
    widget->setFocusPolicy(Qt::TabFocus);
  }
  // Each call puts the second widget right after the first, so the pairs run from front to back: A
  // to B, then B to C.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  // Gives the noted policies back, so the cards that were outside the Tab order are skipped again.
  for (const auto& [widget, policy] : held) widget->setFocusPolicy(policy);
}

// Shows the progress surface while the list loads, the continue panel for a first campaign, and
// nothing after a failure or for a known list without a first campaign.
void HallScreen::showContinue(const std::optional<Campaign>& first, const QString& label, bool known, bool failed) {
  _continueArea->setVisible(!failed && (!known || first));
  _gatheringSurface->setVisible(!known);
  if (!first || failed) {
    // The panel is hidden, not deleted, so it can come back unchanged if the same campaign and
    // label return.
    if (_continue) _continue->hide();
    return;
  }
  // The panel is replaced only when the campaign or its label differs from what it shows.
  // Rebuilding it each time would drop the focus and repeat the work for nothing.
  if (!_continue || !_continueShows || !(_continueShows->first == *first) || _continueShows->second != label) {
    // Must be read before the delete, as the focus goes with the old button; the new button gets
    // it back below.
    const bool hadFocus = _continue && _continue->continueButton()->hasFocus();
    delete _continue;
    _continue = new ContinuePanel(_services, *first, label, _continueArea);
    // Position 0 keeps the panel above the progress surface and the spacing that were added at
    // build time.
    static_cast<QVBoxLayout*>(_continueArea->layout())->insertWidget(0, _continue);
    // `first` refers to a local of rebuild, so the callback needs a copy that lives on.
    const Campaign target = *first;
    _continue->setOnContinue([this, target] { continueWith(target); });
    _continueShows.emplace(*first, label);
    if (hadFocus) _continue->continueButton()->setFocus(Qt::OtherFocusReason);
  }
  // Set on a kept panel as well, because `_continuing` can change while campaign and label stay
  // the same.
  _continue->setBusy(_continuing);
  _continue->show();
}

void HallScreen::focusContinue() {
  // isVisible is also false when a parent is hidden, so the focus does not go to a button on the
  // body that is not showing.
  if (_continue && _continue->isVisible()) _continue->continueButton()->setFocus(Qt::OtherFocusReason);
}

// Passing nothing clears the line. The text is kept in `_problem`, so later rebuilds show it again
// until it is reset.
void HallScreen::setProblem(std::optional<QString> problem) {
  _problem = std::move(problem);
  rebuild();
}

// Opening.

void HallScreen::open(Campaign campaign) {
  // A double press, or a card pressed while Continue is still working, would otherwise open two
  // pages.
  if (_opening) return;
  _problem.reset();
  if (_grid) _grid->setSelectedId(campaign.id());
  // Takes down the old problem and marks the chosen card before the opening starts.
  rebuild();
  _container.read(lastCampaignProvider.notifier()).remember(campaign.id());
  // Must be set before the task starts. A QCoro task runs at once up to its first wait, and
  // openTask may clear the flag in that stretch; setting it afterwards would leave the hall
  // refusing to open anything.
  _opening = true;
  platform::detach(openTask(campaign, false), "Opening a campaign", AppLog::shared().failureSink("hall"));
}

void HallScreen::openCharacter(const characters::MyCharacter& character) {
  // A character without a campaign lives in the roster. One with a campaign needs that campaign
  // from the loaded list, so the roster is taken back as the answer before the search.
  std::optional<characters::CharacterHome> home = characters::CharacterHome::inRoster();
  if (character.campaignId) {
    home.reset();
    if (const auto& campaigns = _container.read(campaignsProvider).value()) {
      for (const Campaign& campaign : *campaigns) {
        if (campaign.id() == *character.campaignId) home = characters::CharacterHome::inCampaign(campaign);
      }
    }
  }
  // A campaign not listed (yet) has no home to open the sheet in.
  if (!home) return;
  // A draft goes on in the builder; a finished character opens on its sheet.
  platform::detach(characters::openListedCharacter(this, _container, *home, character.id,
                                                   [](const std::exception_ptr& error) { return describeError(error); }),
                   "Opening a character", AppLog::shared().failureSink("hall"));
}

void HallScreen::newCharacter() {
  characters::CharacterWizardScreen::open(this, _container, characters::CharacterHome::inRoster());
}

void HallScreen::actOnCharacter(characters::MyCharacter character, CharacterAction action) {
  platform::detach(characterActionTask(std::move(character), action), "Acting on a character",
                   AppLog::shared().failureSink("hall"));
}

// Removes a character after a question, or moves it to a campaign or back to the roster, and then
// has the character list read again.
QCoro::Task<> HallScreen::characterActionTask(characters::MyCharacter character, CharacterAction action) {
  const QPointer<HallScreen> self = this;
  platform::ProviderContainer& container = _container;
  if (action == CharacterAction::remove) {
    const QString name = character.name.isEmpty() ? QStringLiteral("Unnamed") : character.name;
    QString message = name + QStringLiteral(" and everything on its sheet go for good.");
    QString title = QStringLiteral("Delete ") + name + QLatin1Char('?');
    const bool yes = co_await confirm(this, std::move(message), std::move(title));
    // Covers both a refusal and a hall that closed while the question was open.
    if (!yes || !self) co_return;
    const std::shared_ptr<characters::CharacterRepository> repository =
        container.read(characters::characterRepositoryProvider);
    // The panel's row is not the whole character that remove takes, so the character is fetched by
    // its id first. The lambda owns the repository and the id and does not touch the hall.
    std::function<QCoro::Task<>()> removal = [repository, id = character.id]() -> QCoro::Task<> {
      const characters::Character whole = co_await repository->get(id);
      co_await repository->remove(whole);
    };
    co_await guarded(this, std::move(removal));
  } else {
    // Any action other than removal ends up here, and only backToRoster sets the roster as the
    // goal.
    characters::MoveOptions options{.toRoster = action == CharacterAction::backToRoster,
                                    .onOpen = [self](const Campaign& campaign) {
                                      if (self) self->open(campaign);
                                    }};
    std::optional<QString> from = character.campaignId;
    QString id = character.id;
    QString name = character.name;
    co_await characters::moveCharacter(this, container, std::move(from), std::move(id), std::move(name),
                                       std::move(options));
  }
  // Reached after a removal or a move that returned normally; a refused question has already left
  // above.
  if (self) container.invalidate(characters::yourCharactersProvider);
}

// Does the same as open but marks the continue panel as busy and leaves the selected card alone.
void HallScreen::continueWith(Campaign campaign) {
  if (_opening) return;
  _continuing = true;
  _problem.reset();
  // Shows the busy state before the scene is looked up, which may take a while.
  rebuild();
  _container.read(lastCampaignProvider.notifier()).remember(campaign.id());
  _opening = true;
  platform::detach(openTask(campaign, true), "Continuing a campaign", AppLog::shared().failureSink("hall"));
}

// Opens the page, clears the flags that the caller set, and then stays suspended until that page
// closes, so that the hall can refresh on return.
QCoro::Task<> HallScreen::openTask(Campaign campaign, bool continuing) {
  QPointer<HallScreen> self = this;
  // A QPointer turns null if the route is destroyed, so the test further down also covers a page
  // that is already gone.
  QPointer<Route> pushed;
  try {
    // A GM's card leads to the campaign's page; Continue and a player's card go straight to the table.
    if (!continuing && campaign.role() == CampaignRole::gm) {
      pushed = CampaignScreen::open(this, _container, campaign.id());
    } else {
      std::optional<SceneInfo> scene = co_await playersSceneOf(_container, campaign);
      // The hall may have closed while the scene was looked up, and its members may not be used
      // then.
      if (self) pushed = _container.read(openTableProvider)(this, _container, campaign, std::move(scene));
    }
  } catch (...) {
    // The user may simply try again; the log keeps why it did nothing.
    AppLog::error(QStringLiteral("Opening ") + campaign.name() + QStringLiteral(" failed"), std::current_exception());
  }
  if (!self) co_return;
  // Cleared after success and failure alike, since the catch above lets control come here;
  // otherwise one failed attempt would block later ones.
  _opening = false;
  if (continuing) {
    _continuing = false;
    rebuild();
  }
  // Nothing was opened, so there is no page to wait for.
  if (!pushed) co_return;
  co_await pushed->result();
  if (self) co_await self->cameBack();
}

QCoro::Task<> HallScreen::cameBack() {
  // The focus returns before the refresh is awaited, so the keyboard works while the list loads.
  focusContinue();
  _container.invalidate(characters::yourCharactersProvider);
  co_await _container.read(campaignsProvider.notifier()).refresh();
}

// Creating and joining.

QCoro::Task<std::optional<EarlyAccess>> HallScreen::freshAccess() {
  // Drops the stored answer first, so that the read below asks anew instead of returning what was
  // known earlier.
  _container.invalidate(earlyAccessProvider);
  // Held while it is read, so that the read is not dropped as unwatched.
  platform::Subscription holding =
      _container.listen(earlyAccessProvider, [](const platform::AsyncValue<EarlyAccess>&) {});
  // Stays empty when the read fails. The callers decide what that means: createTask goes on at its
  // start but reports the refusal at its end.
  std::optional<EarlyAccess> access;
  try {
    access = co_await _container.read(earlyAccessProvider.future());
  } catch (...) {
  }
  holding.cancel();
  co_return access;
}

void HallScreen::create() { platform::detach(createTask(), "Creating a campaign", AppLog::shared().failureSink("hall")); }

// Asks for access, then for a name, and opens the campaign that was made. Access is looked at
// again if the server refuses in spite of the first answer.
QCoro::Task<> HallScreen::createTask() {
  QPointer<HallScreen> self = this;
  std::optional<EarlyAccess> access = co_await freshAccess();
  if (!self) co_return;
  // An unknown state falls through to the name dialog, so a failed check alone does not stop
  // anyone from creating a campaign.
  if (access && access->required() && !access->granted()) {
    co_await showEarlyAccessDialog(this, _container, *access, _services.zone);
    co_return;
  }
  std::optional<Campaign> made;
  std::exception_ptr refused;
  platform::ProviderContainer& container = _container;
  const QString title = QStringLiteral("New campaign");
  const QString action = QStringLiteral("Create");
  const QString hint = QStringLiteral("The Crimson Keep");
  const QString initial;
  // `made` and `refused` live in this coroutine's frame, which stays alive while it waits here, so
  // the callback can write to them by reference.
  const std::optional<QString> name = co_await askForName(
      this, title, action, hint, initial, [&container, &made, &refused](QString name) -> QCoro::Task<> {
        try {
          made = co_await container.read(campaignsProvider.notifier()).create(name);
        } catch (const ApiProblem& problem) {
          // Other problems are thrown on to askForName. A lack of early access is kept instead,
          // because it is answered by a dialog of its own after this one.
          if (!problem.needsEarlyAccess()) throw;
          refused = std::current_exception();
        }
      });
  // No name means that the dialog was left without finishing.
  if (!self || !name) co_return;
  if (made) {
    open(*made);
    co_return;
  }
  // With neither a campaign nor a refusal there is nothing left to report.
  if (!refused) co_return;
  access = co_await freshAccess();
  if (!self) co_return;
  // Without details the access dialog has nothing to show, so the server's refusal goes to the
  // problem line.
  if (!access) {
    setProblem(describeError(refused));
    co_return;
  }
  co_await showEarlyAccessDialog(this, _container, *access, _services.zone);
}

void HallScreen::join() { platform::detach(joinTask(), "Joining a campaign", AppLog::shared().failureSink("hall")); }

// A joined campaign opens right away; leaving the dialog puts the focus back on Continue.
QCoro::Task<> HallScreen::joinTask() {
  QPointer<HallScreen> self = this;
  std::optional<Campaign> joined = co_await showJoinCampaignDialog(this, _container);
  if (!self) co_return;
  if (joined) {
    open(*joined);
  } else {
    focusContinue();
  }
}

// A card's menu.

void HallScreen::act(Campaign campaign, CampaignAction action) {
  switch (action) {
    case CampaignAction::rename: {
      // The callback holds the container and a copy of the campaign rather than the hall, so it
      // does not depend on the hall while the dialog is open.
      platform::ProviderContainer& container = _container;
      const QString noHint;
      platform::detach(askForName(this, QStringLiteral("Rename campaign"), QStringLiteral("Save"), noHint, campaign.name(),
                                  [&container, campaign](QString name) -> QCoro::Task<> {
                                    co_await container.read(campaignsProvider.notifier()).rename(campaign, name);
                                  }),
                       "Renaming a campaign", AppLog::shared().failureSink("hall"));
      return;
    }
    case CampaignAction::remove:
      platform::detach(deleteTask(campaign), "Deleting a campaign", AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::leave:
      platform::detach(leaveTask(campaign), "Leaving a campaign", AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::members:
      MembersScreen::open(this, _container, campaign.id(), QStringLiteral("Your campaigns"));
      return;
    case CampaignAction::settings:
      CampaignSettingsScreen::open(this, _container, campaign.id());
      return;
    case CampaignAction::nextSession:
      platform::detach(showNextSessionDialog(this, _container, campaign), "Setting the next session",
                       AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::cover:
      platform::detach(showCoverPicker(this, _container, campaign), "Changing the cover",
                       AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::exportPack:
    case CampaignAction::importPack:
      return;
  }
}

// Asks first, then deletes, and shows a failure on the hall's problem line.
QCoro::Task<> HallScreen::deleteTask(Campaign campaign) {
  QPointer<HallScreen> self = this;
  const bool sure = co_await confirm(this,
                                     QStringLiteral("Its scenes and maps are deleted too. This can't be undone.\n\n"
                                                    "Characters go back to their players' rosters."),
                                     QStringLiteral("Delete ") + campaign.name() + QStringLiteral("?"));
  if (!sure || !self) co_return;
  // An earlier problem is cleared before the attempt, so a message shown afterwards belongs to
  // this one.
  setProblem(std::nullopt);
  try {
    co_await _container.read(campaignsProvider.notifier()).remove(campaign);
  } catch (...) {
    // The hall may have closed while the deletion ran, and then there is no line to write to.
    if (self) {
      self->setProblem(QStringLiteral("Couldn't delete ") + campaign.name() + QStringLiteral(". ") +
                       describeError(std::current_exception()));
    }
  }
}

QCoro::Task<> HallScreen::leaveTask(Campaign campaign) {
  QPointer<HallScreen> self = this;
  // Always the session's own user: the page never says whom to remove.
  const std::optional<QString> signedIn = signedInUserId(_container);
  // Without a signed-in user there is no membership to end, so nothing is asked.
  if (!signedIn) co_return;
  const QString userId = *signedIn;
  std::vector<QString> names;
  // If the characters have no value yet, the names stay empty and the question leaves out the
  // sentence about the roster.
  if (const auto& rows = _container.read(characters::yourCharactersProvider).value()) {
    for (const characters::MyCharacter& row : *rows) {
      // A roster character has no campaign id, and an empty optional does not equal an id, so such
      // rows are passed over.
      if (row.campaignId == campaign.id()) names.push_back(row.name.isEmpty() ? QStringLiteral("Unnamed") : row.name);
    }
  }
  const bool sure = co_await confirm(this, leaveMessage(names), QStringLiteral("Leave ") + campaign.name() +
                                                                    QStringLiteral("?"), QStringLiteral("Leave"));
  if (!sure || !self) co_return;
  setProblem(std::nullopt);
  try {
    co_await _container.read(membershipRepositoryProvider)->remove(campaign.id(), userId);
    // Reached only when the removal did not throw, so a campaign that could not be left stays in
    // the list.
    if (self) self->_container.read(campaignsProvider.notifier()).forget(campaign.id());
  } catch (...) {
    if (self) {
      self->setProblem(QStringLiteral("Couldn't leave ") + campaign.name() + QStringLiteral(". ") +
                       describeError(std::current_exception()));
    }
  }
}

}  // namespace app
