#include "vtt_app/hall/campaign_screen.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_reader_screen.h"
#include "vtt_app/characters/characters_screen.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/campaign_book_row.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/hall/next_session_dialog.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/scenes/new_scenes.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QString campaignPageKeys(const QStringList& keys) { return AppShortcut::labelOf(keys, false); }

}  // namespace

// ---- the page ----

CampaignScreen::CampaignScreen(platform::ProviderContainer& container, QString campaignId,
                               std::optional<QString> arrival, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _arrival(std::move(arrival)) {
  setObjectName(QStringLiteral("campaign"));
  // A click on a bare part of the page focuses the page itself, so keyPressEvent() still gets
  // Escape when no button or row holds the keys.
  setFocusPolicy(Qt::ClickFocus);
  _pages = new QStackedLayout(this);
  _pages->setContentsMargins(0, 0, 0, 0);
  auto* binding = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  // The shortcut fires only while the focus is on this page or one of its children. The default
  // window context would let Ctrl+N work from other pages of the same window.
  binding->setContext(Qt::WidgetWithChildrenShortcut);
  connect(binding, &QShortcut::activated, this, [this] {
    // Both tests matter: _gm is null until the GM's page is first built, and it stays in the stack
    // after the role changes, when another page is the current one.
    if (_gm && _pages->currentWidget() == _gm) newScene();
  });
  // The listeners ignore the state they are handed. redraw() reads the providers itself, so it
  // doesn't matter which of the three changed or in what order.
  _campaigns = container.listen(campaignsProvider, [this](const auto&) { redraw(); });
  _sceneList = container.listen(scenesProvider(_campaignId), [this](const auto&) { redraw(); });
  _memberList = container.listen(membersProvider(_campaignId), [this](const auto&) { redraw(); });
  // This first pass builds the page but leaves the focus alone, because settleFocus() returns
  // while the page is hidden. showEvent() draws again for that.
  redraw();
}

CampaignScreen::~CampaignScreen() = default;

// Gives the openers for the pages that can be reached from here. The GM's page tests each entry
// before using it: an empty one leaves out its button or menu item, and an empty book entry makes
// the press do nothing.
CampaignPageLinks campaignPageLinks() {
  return CampaignPageLinks{
      .settings =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            CampaignSettingsScreen::open(context, container, campaign.id(), campaign.name());
          },
      .members =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            MembersScreen::open(context, container, campaign.id(), campaign.name());
          },
      .characters =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            characters::CharactersScreen::open(context, container, campaign);
          },
      .content =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            ContentLibraryScreen::open(context, container, campaign);
          },
      // The reader when the loaded book has chapters or sections, else the editor to start it.
      .book =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            // A book that has no value yet is treated like one without nodes, and both lead to the
            // editor below.
            const auto& book = container.read(bookProvider(campaign.id())).value();
            if (book && !book->nodes().empty()) {
              // The opener is handed to the reader and may be called long after this function
              // returns. It therefore holds its own copy of the campaign and a pointer to the
              // container, which has to outlive the reader.
              platform::ProviderContainer* owner = &container;
              const BookReaderScreen::StatBlockOpener showStatBlock = [owner, campaign](QWidget* from, const rules::ContentEntry& entry) {
                if (from) ContentDetailScreen::open(from, *owner, ContentScope::ofCampaign(campaign), entry);
              };
              platform::detach(BookReaderScreen::open(context, container, campaign.id(), campaign.name(), showStatBlock),
                               "Opening the book", AppLog::shared().failureSink(QStringLiteral("book")));
              return;
            }
            platform::detach(BookEditorScreen::open(context, container, campaign.id(), campaign.name()),
                             "Opening the book editor", AppLog::shared().failureSink(QStringLiteral("book")));
          }};
}

Route* CampaignScreen::open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                            std::optional<QString> arrival) {
  return openTitlePage(context, std::make_unique<CampaignScreen>(container, std::move(campaignId), std::move(arrival)),
                       QStringLiteral("campaign"));
}

// Builds the line under the heading, or nothing while the scenes are unknown, which hides the
// line. The hint about missing players wins over the active scene. With three scenes and the
// players in one named Crypt, the result is "3 scenes · players in Crypt"; if the active id
// matches no listed scene, only the count remains.
std::optional<QString> CampaignScreen::summary(const Campaign& campaign, const std::vector<SceneInfo>* scenes,
                                               bool noPlayersYet) {
  if (!scenes) return std::nullopt;
  if (scenes->empty()) return QStringLiteral("No scenes yet.");
  QString line = scenes->size() == 1 ? QStringLiteral("1 scene") : QString::number(scenes->size()) + " scenes";
  if (noPlayersYet) return line + QStringLiteral(" · no players yet: invite them below");
  for (const SceneInfo& scene : *scenes) {
    if (campaign.activeSceneId() == scene.id()) return line + QStringLiteral(" · players in ") + scene.name();
  }
  return line;
}

// Chooses the scene whose row should get the focus: the active one if it is listed, otherwise the
// first. An unset activeSceneId equals no id, so it also ends at the first scene. An empty list
// gives no target.
std::optional<QString> CampaignScreen::targetIn(const std::vector<SceneInfo>& scenes,
                                                const std::optional<QString>& activeSceneId) {
  if (scenes.empty()) return std::nullopt;
  for (const SceneInfo& scene : scenes) {
    if (activeSceneId == scene.id()) return scene.id();
  }
  return scenes.front().id();
}

// Turns an exception into a sentence for the user and, if repair is given, says which list has
// gone stale and must be loaded again. The pointer must hold an exception, since rethrowing is how
// its type is found out.
QString CampaignScreen::why(const std::exception_ptr& error, Repair* repair) {
  if (repair) *repair = Repair::none;
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.code() == QLatin1String("NOT_FOUND")) {
      if (repair) *repair = Repair::scenes;
      return QStringLiteral("Someone else may have deleted it. The list is up to date now.");
    }
    if (problem.code() == QLatin1String("CONFLICT")) {
      if (repair) *repair = Repair::scenes;
      return QStringLiteral("Someone else changed the scenes meanwhile. This is how they are now.");
    }
    if (problem.code() == QLatin1String("FORBIDDEN")) {
      if (repair) *repair = Repair::campaigns;
      return QStringLiteral("You're no longer a GM here.");
    }
    if (problem.code() == QLatin1String("INVALID")) {
      const QString detail = problem.detail();
      // A full stop is added only where the detail lacks one, so "Name is too long" and "Name is
      // too long." read the same after the prefix from tried().
      return detail.endsWith(QLatin1Char('.')) ? detail : detail + QLatin1Char('.');
    }
  } catch (...) {
  }
  // Reached by problem codes not handled above and by exceptions of other types. Repair stays none
  // for them, so no list is reloaded.
  return describeError(error);
}

// Looks the campaign up in the provider on each call and returns a copy, or nothing if the list
// has no value or no longer holds the id. Button callbacks call this when pressed, so they work
// with the present name, role and active scene instead of those from when the button was made.
std::optional<Campaign> CampaignScreen::campaign() const {
  const auto& campaigns = _container.read(campaignsProvider).value();
  if (!campaigns) return std::nullopt;
  for (const Campaign& campaign : *campaigns) {
    if (campaign.id() == _campaignId) return campaign;
  }
  return std::nullopt;
}

ScenesController& CampaignScreen::scenes() { return _container.read(scenesProvider(_campaignId).notifier()); }

// Gives the rows in layout order. During a drag this differs from _shownScenes, which keeps the
// order from before the drag.
std::vector<SceneRow*> CampaignScreen::rows() const {
  std::vector<SceneRow*> shown;
  if (!_rowsColumn) return shown;
  for (int i = 0; i < _rowsColumn->count(); ++i) {
    if (auto* row = qobject_cast<SceneRow*>(_rowsColumn->itemAt(i)->widget())) shown.push_back(row);
  }
  return shown;
}

// Returns null once a scene has left the list. Row callbacks keep the scene id and come through
// here, so they don't hold a pointer to a row that may have been deleted.
SceneRow* CampaignScreen::rowOf(const QString& sceneId) const {
  auto found = _rows.find(sceneId);
  return found == _rows.end() ? nullptr : found->second;
}

BrindleButton* CampaignScreen::newSceneButton() const {
  // isHidden() asks whether the section itself was hidden, not whether it can be seen now, so the
  // answer is right even before the page is on screen.
  if (_empty && !_empty->isHidden()) return _bigNew;
  return _smallNew;
}

void CampaignScreen::redraw() {
  const std::optional<Campaign> listed = campaign();
  if (!listed) {
    const auto& campaigns = _container.read(campaignsProvider);
    const bool loading = !campaigns.hasValue() && !campaigns.hasError();
    if (!_elsewhere) {
      _elsewhere = new MissingCampaignPage(MissingCampaignPage::Place::campaign, std::nullopt, loading);
      _pages->addWidget(_elsewhere);
    }
    _elsewhere->setLoading(loading);
    _pages->setCurrentWidget(_elsewhere);
    return;
  }
  // Any role other than GM gets the notice. When a GM loses the role while the page is open, the
  // next redraw moves them here.
  if (listed->role() != CampaignRole::gm) {
    if (!_player) buildPlayer();
    _playerHeading->setText(listed->name());
    _pages->setCurrentWidget(_player);
    return;
  }
  if (!_gm) buildGm();
  // The page is made current before it is filled, because redrawGm() ends by settling the focus on
  // a widget inside it.
  _pages->setCurrentWidget(_gm);
  redrawGm(*listed);
}

void CampaignScreen::buildPlayer() {
  const TextTheme& text = appTheme().text;
  auto* back = new TitleBackLink(QStringLiteral("Your campaigns"));
  _playerHeading = new TitleHeading({}, 30, palette::onSurface);
  auto* go = new TitlePrimaryButton(QStringLiteral("Go to the table"));
  go->setObjectName(QStringLiteral("campaign.go-to-table"));
  go->setAutofocus(true);
  go->setOnPressed([this] {
    if (const std::optional<Campaign> listed = campaign()) {
      platform::detach(goToTable(*listed), "Going to the table", AppLog::shared().failureSink("hall"));
    }
  });
  _player = new TitleScreen({back, _playerHeading, new GiltRule,
                             titleText(QStringLiteral("You're a player in this campaign now."), text.bodyLarge), go},
                            pageWidth);
  _player->setObjectName(QStringLiteral("campaign.now-a-player"));
  _player->panel()->column()->setAlignment(back, Qt::AlignLeft);
  _pages->addWidget(_player);
}

// The campaign is taken by value so that the coroutine owns its copy; the caller's object is gone
// after the first suspension.
QCoro::Task<> CampaignScreen::goToTable(Campaign campaign) {
  QPointer<CampaignScreen> self = this;
  platform::ProviderContainer& container = _container;
  std::optional<SceneInfo> scene = co_await playersSceneOf(container, campaign);
  // The page may have been closed during the wait, and from here on the code uses this as the
  // parent of the table.
  if (!self) co_return;
  container.read(openTableProvider)(this, container, campaign, std::move(scene));
}

// Builds the sections of the GM's page once, with their changing texts left empty. redrawGm()
// later fills them and decides by visibility which ones are seen, so widgets and their focus
// survive a redraw.
void CampaignScreen::buildGm() {
  const TextTheme& text = appTheme().text;
  _gm = new TitleScreen({}, pageWidth);
  TitlePanel* box = _gm->panel();
  auto* back = new TitleBackLink(QStringLiteral("Your campaigns"), box);
  box->column()->addWidget(back, 0, Qt::AlignLeft);
  box->addSpace(12);

  auto* header = new QWidget(box);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  _heading = new TitleHeading({}, 30, palette::onSurface, header);
  _heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _heading->setObjectName(QStringLiteral("campaign.name"));
  row->addWidget(_heading, 1);
  _menu = new BrindleMenuButton(icons::more, {}, header);
  _menu->setObjectName(QStringLiteral("campaign.more"));
  _menu->setTooltip(QStringLiteral("Campaign"));
  _menu->setFixedSize(40, 40);
  // The value is a CampaignAction stored as an int by redrawGm(); act() casts it back.
  _menu->setOnSelected([this](const QVariant& value) {
    if (const std::optional<Campaign> listed = campaign()) act(*listed, value.toInt());
  });
  row->addWidget(_menu, 0, Qt::AlignVCenter);
  box->addWidget(header);
  box->addWidget(new GiltRule(box));
  _summary = titleText({}, text.bodyMedium.withColor(palette::secondary), box, false);
  _summary->setObjectName(QStringLiteral("campaign.summary"));
  box->addWidget(_summary);
  box->addSpace(16);

  _loading = titleProgressLine(QStringLiteral("Gathering your scenes…"), box);
  box->addWidget(_loading);

  _failed = new QWidget(box);
  {
    auto* column = titleColumn(_failed);
    _failedLine = new PanelProblem({}, true, _failed);
    _failedLine->setObjectName(QStringLiteral("campaign.scenes-problem"));
    column->addWidget(_failedLine);
    column->addSpacing(14);
    _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _failed);
    _retry->setObjectName(QStringLiteral("campaign.scenes-retry"));
    // The button only invalidates the provider. The listener set up in the constructor redraws the
    // page when the state changes.
    _retry->setOnPressed([this] { _container.invalidate(scenesProvider(_campaignId)); });
    column->addWidget(_retry, 0, Qt::AlignHCenter);
  }
  box->addWidget(_failed);

  // The links are read once, when the page is built, and copied into the callbacks. A later change
  // to this provider adds or removes no buttons, while the settings entry is checked again on each
  // redraw.
  const CampaignPageLinks links = _container.read(campaignPageLinksProvider);
  // A function rather than one button, because the empty section and the list section each need
  // their own widget. It returns null when there is no link, and the callers must allow for that.
  const auto membersButton = [this, links](QWidget* parent) -> BrindleButton* {
    if (!links.members) return nullptr;
    auto* button = new BrindleButton(QStringLiteral("Members & invites"), BrindleButtonKind::tonal, parent);
    button->setOnPressed([this, links] {
      if (const std::optional<Campaign> listed = campaign()) {
        // The cached members are dropped before the page opens, so that both it and the "no
        // players yet" state here can work from a fresh list.
        _container.invalidate(membersProvider(_campaignId));
        links.members(this, _container, *listed);
      }
    });
    return button;
  };
  const auto charactersButton = [this, links](QWidget* parent) -> BrindleButton* {
    if (!links.characters) return nullptr;
    auto* button = new BrindleButton(QStringLiteral("Characters"), BrindleButtonKind::tonal, parent);
    button->setObjectName(QStringLiteral("campaign.characters"));
    button->setOnPressed([this, links] {
      if (const std::optional<Campaign> listed = campaign()) links.characters(this, _container, *listed);
    });
    return button;
  };
  const auto contentButton = [this, links](QWidget* parent) -> BrindleButton* {
    if (!links.content) return nullptr;
    auto* button = new BrindleButton(QStringLiteral("Content"), BrindleButtonKind::tonal, parent);
    button->setObjectName(QStringLiteral("campaign.content"));
    button->setOnPressed([this, links] {
      if (const std::optional<Campaign> listed = campaign()) links.content(this, _container, *listed);
    });
    return button;
  };

  // The book row leads both scene pages, once the scenes are known.
  _bookBox = new QWidget(box);
  {
    auto* column = titleColumn(_bookBox);
    // The row is there whether or not a book link exists, so the link is tested when the row is
    // pressed.
    _bookRow = new CampaignBookRow(_container, _campaignId, [this, links] {
      if (const std::optional<Campaign> listed = campaign(); listed && links.book) links.book(this, _container, *listed);
    }, _bookBox);
    column->addWidget(_bookRow);
    column->addWidget(brindleDivider(_bookBox));
    column->addSpacing(16);
  }
  box->addWidget(_bookBox);

  _empty = new QWidget(box);
  {
    auto* column = titleColumn(_empty);
    column->addWidget(titleText(QStringLiteral("Every scene is a map your players explore."), text.bodyLarge, _empty));
    column->addSpacing(4);
    column->addWidget(titleText(QStringLiteral("Your first one comes with a guide to setting it up."),
                                text.bodyMedium.withColor(palette::secondary), _empty));
    column->addSpacing(20);
    _bigNew = new TitlePrimaryButton(QStringLiteral("New scene"), false, _empty);
    _bigNew->setObjectName(QStringLiteral("campaign.new-scene"));
    _bigNew->setOnPressed([this] { newScene(); });
    column->addWidget(_bigNew);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(12);
    // The row's width is shared by what each label needs: a third each would cut "Members & invites".
    const auto addLink = [linkRow](BrindleButton* button) {
      // The size hint serves as the stretch factor. With hints of 180, 120 and 100 in a row 500
      // wide, the two gaps leave 476, shared as about 214, 143 and 119; equal thirds of about 159
      // would be too narrow for the first label.
      if (button) linkRow->addWidget(button, button->sizeHint().width());
      return button;
    };
    _membersEmpty = addLink(membersButton(_empty));
    addLink(charactersButton(_empty));
    addLink(contentButton(_empty));
    column->addSpacing(12);
    column->addLayout(linkRow);
  }
  box->addWidget(_empty);

  _list = new QWidget(box);
  {
    auto* column = titleColumn(_list);
    _rowsBox = new QWidget(_list);
    _rowsColumn = new QVBoxLayout(_rowsBox);
    _rowsColumn->setContentsMargins(0, 0, 0, 0);
    _rowsColumn->setSpacing(0);
    column->addWidget(_rowsBox);
    _problemLine = new PanelProblem({}, false, _list);
    _problemLine->setObjectName(QStringLiteral("campaign.problem"));
    column->addSpacing(8);
    column->addWidget(_problemLine);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _smallNew = new BrindleButton(QStringLiteral("New scene"), BrindleButtonKind::tonal, _list);
    _smallNew->setObjectName(QStringLiteral("campaign.add-scene"));
    _smallNew->setToolTip(QStringLiteral("New scene (") + campaignPageKeys({"Ctrl", "N"}) + QStringLiteral(")"));
    _smallNew->setOnPressed([this] { newScene(); });
    buttons->addWidget(_smallNew, 1);
    // This assigns and tests in one step: _members is null when there is no members link, and the
    // first button then fills the row alone.
    if ((_members = membersButton(_list))) buttons->addWidget(_members, 1);
    column->addLayout(buttons);
    BrindleButton* charactersLink = charactersButton(_list);
    BrindleButton* contentLink = contentButton(_list);
    // The second row and the gap above it are made only if there is something to put in them, so
    // missing links leave no blank strip.
    if (charactersLink || contentLink) {
      auto* more = new QHBoxLayout;
      more->setSpacing(12);
      if (charactersLink) more->addWidget(charactersLink, 1);
      if (contentLink) more->addWidget(contentLink, 1);
      column->addSpacing(12);
      column->addLayout(more);
    }
  }
  box->addWidget(_list);
  _pages->addWidget(_gm);
}

// Brings the GM's page in line with the present state: menu, summary, visible sections, rows,
// problem line and, last, the focus. The rows must be placed before the focus is settled, since
// the target is looked up among them.
void CampaignScreen::redrawGm(const Campaign& listed) {
  _heading->setText(listed.name());
  std::vector<BrindleMenuEntry> entries;
  const auto item = [](CampaignAction action, const QString& label) {
    return BrindleMenuEntry(BrindleMenuItem{.value = static_cast<int>(action), .label = label});
  };
  entries.push_back(item(CampaignAction::rename, QStringLiteral("Rename…")));
  entries.push_back(item(CampaignAction::nextSession, QStringLiteral("Set next session…")));
  entries.push_back(item(CampaignAction::cover, QStringLiteral("Change cover…")));
  if (_container.read(campaignPageLinksProvider).settings) {
    entries.push_back(item(CampaignAction::settings, QStringLiteral("Campaign settings…")));
  }
  const auto& sceneState = _container.read(scenesProvider(_campaignId));
  // Scenes that are still loading count as none, so the export entry stays disabled until at least
  // one scene is known.
  const bool canExport = sceneState.value() && !sceneState.value()->empty();
  entries.emplace_back(BrindleMenuDivider{});
  entries.push_back(BrindleMenuEntry(BrindleMenuItem{
      .value = static_cast<int>(CampaignAction::exportPack),
      .label = canExport ? QStringLiteral("Export Pack…") : QStringLiteral("Export Pack (add a scene first)"),
      .enabled = canExport,
      .key = QStringLiteral("export-pack")}));
  entries.push_back(BrindleMenuEntry(BrindleMenuItem{.value = static_cast<int>(CampaignAction::importPack),
                                                     .label = QStringLiteral("Import from a Pack…"),
                                                     .key = QStringLiteral("campaign-import-pack")}));
  _menu->menu().setEntries(std::move(entries));

  const auto& members = _container.read(membersProvider(_campaignId)).value();
  // The viewer is a GM and so a member, which makes a list of one mean that nobody else has
  // joined. While the members are unknown this is false, and no claim about missing players is
  // shown.
  const bool noPlayersYet = members && members->size() == 1;
  // Points into the provider's state and is good only for this call. What has to last is copied,
  // as placeRows() does with _shownScenes.
  const std::vector<SceneInfo>* shown = sceneState.value() ? &*sceneState.value() : nullptr;
  const std::optional<QString> line = summary(listed, shown, noPlayersYet);
  _summary->setText(line.value_or(QString()));
  _summary->setVisible(line.has_value());

  // A value takes precedence over an error: if both are present, the scenes stay on screen.
  // Without a value, either the loading line or the failure shows. With one, the book row shows
  // together with either the empty section or the list.
  _loading->setVisible(!shown && !sceneState.hasError());
  _failed->setVisible(!shown && sceneState.hasError());
  _bookBox->setVisible(shown != nullptr);
  _empty->setVisible(shown && shown->empty());
  _list->setVisible(shown && !shown->empty());
  if (!shown && sceneState.hasError()) {
    // The general description is the fallback. It is replaced only if the exception turns out to
    // be a NOT_FOUND problem, which here concerns the campaign and not a single scene.
    QString failure = describeError(sceneState.exception());
    try {
      std::rethrow_exception(sceneState.exception());
    } catch (const ApiProblem& problem) {
      if (problem.code() == QLatin1String("NOT_FOUND")) failure = QStringLiteral("This campaign is gone.");
    } catch (...) {
    }
    _failedLine->setText(failure);
  }
  std::optional<QString> target;
  if (shown) {
    placeRows(*shown, listed, noPlayersYet);
    target = targetIn(*shown, listed.activeSceneId());
  }
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
  settleFocus(target);
}

// Matches the rows to the scenes by id: known scenes keep their widget and get new facts, new ones
// get a new row, and rows without a scene are removed. Keeping the widgets lets a focused row stay
// focused while the list changes around it.
void CampaignScreen::placeRows(const std::vector<SceneInfo>& shown, const Campaign& listed, bool noPlayersYet) {
  if (_dragged) return;  // the dragged order stands until the drag ends
  // Copied only after the drag test, so _shownScenes and the indexes in the rows' facts go on
  // describing the same order during a drag.
  _shownScenes = shown;
  std::map<QString, SceneRow*> kept;
  const bool onlyScene = shown.size() == 1;
  for (std::size_t index = 0; index < shown.size(); ++index) {
    const SceneInfo& scene = shown[index];
    const bool active = listed.activeSceneId() == scene.id();
    // A scene with players in it can be deleted only if it is the last one. With three scenes and
    // the players in the second, the first and third are deletable and the second is not; with a
    // single scene it is, and deleteScene() then warns.
    SceneRow::Facts facts{.scene = scene,
                          .index = static_cast<int>(index),
                          .active = active,
                          .noPlayersYet = noPlayersYet,
                          .deletable = !active || noPlayersYet || onlyScene};
    SceneRow* row = rowOf(scene.id());
    if (row) {
      row->setFacts(facts);
    } else {
      // The callbacks outlive this loop, so they copy the id instead of referring to the scene.
      // Name and index are read from the row's facts at the time of use, after whatever updates
      // came in between.
      const QString id = scene.id();
      SceneRow::Actions actions{
          .open = [this, id] {
            const std::optional<Campaign> now = campaign();
            SceneRow* row = rowOf(id);
            if (now && row) {
              platform::detach(openTable(*now, row->facts().scene), "Opening a scene", AppLog::shared().failureSink("hall"));
            }
          },
          .movePlayers = [this, id] {
            const std::optional<Campaign> now = campaign();
            if (SceneRow* row = rowOf(id); now && row) {
              platform::detach(movePlayers(*now, row->facts().scene), "Moving the players",
                               AppLog::shared().failureSink("hall"));
            }
          },
          .rename = [this, id] {
            if (SceneRow* row = rowOf(id)) {
              platform::detach(renameScene(row->facts().scene), "Renaming a scene", AppLog::shared().failureSink("hall"));
            }
          },
          .remove = [this, id] {
            const std::optional<Campaign> now = campaign();
            SceneRow* row = rowOf(id);
            if (!now || !row) return;
            const SceneRow::Facts& facts = row->facts();
            // Under the deletable rule above, an active scene with players is offered for deletion
            // only when it is the last one, so the warning speaks of a table without any scene.
            const bool warn = facts.active && !facts.noPlayersYet;
            platform::detach(deleteScene(*now, facts.scene, warn), "Deleting a scene", AppLog::shared().failureSink("hall"));
          },
          .step = [this, id](int offset) {
            if (SceneRow* row = rowOf(id)) step(row->facts().index, offset);
          },
          .dragStart = [this, id](int y) { dragStart(id, y); },
          .dragMove = [this](int y) { dragMove(y); },
          .dragEnd = [this] { dragEnd(); },
          .previews = mapPreviewWatchOf(_container)};
      row = new SceneRow(facts, std::move(actions), _rowsBox);
    }
    kept[scene.id()] = row;
    // Taking the row out and inserting it at its index also handles moves. Since the indexes rise,
    // the places before this one are already final: going from A, B, C to C, A, B, the first step
    // puts C at 0 and the others fall into place. Rows that are to go end up behind the rest.
    _rowsColumn->removeWidget(row);
    _rowsColumn->insertWidget(static_cast<int>(index), row);
    // A row added under a visible parent starts out hidden. It has to be shown now, because
    // settleFocus() may want to focus it within the same redraw.
    row->show();
  }
  // Rows of scenes that left the list go once this redraw has run; the focus moves on without them.
  for (auto& [id, row] : _rows) {
    if (kept.count(id)) continue;
    _rowsColumn->removeWidget(row);
    row->hide();
    // Deletion has to wait for the event loop, because a redraw can run inside a row's own
    // callback, as it does through dragEnd().
    row->deleteLater();
  }
  _rows = std::move(kept);
}

void CampaignScreen::settleFocus(const std::optional<QString>& target) {
  // Covers the redraw from the constructor and changes that arrive while the page is hidden.
  if (!isVisible()) return;
  // An open menu of the page holds the keys in the overlay, outside every route: leave them there.
  if (QWidget* focus = QApplication::focusWidget(); focus && !_gm->isAncestorOf(focus) && !Route::of(focus)) return;
  // The candidates are listed in order of preference. They sit in the list, the empty and the
  // failed section, which redrawGm() doesn't show together, so at most one of them is on screen.
  std::vector<QPointer<QWidget>> fields;
  if (target) {
    if (SceneRow* row = rowOf(*target)) fields.emplace_back(row);
  }
  fields.emplace_back(_bigNew);
  fields.emplace_back(_retry);
  settleTitleFocus(_gm, std::move(fields));
}

void CampaignScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again when the page is uncovered or its window restored. The extra redraw and
  // the arrival note belong to the first one only.
  if (_shownOnce) return;
  _shownOnce = true;
  redraw();
  if (_arrival) {
    QPointer<CampaignScreen> self = this;
    const QString note = *_arrival;
    // The note waits one turn of the event loop. By then the page may be closed or covered by
    // another route, and in both cases the note is dropped.
    QTimer::singleShot(0, this, [self, note] {
      const Route* route = self ? Route::of(self) : nullptr;
      if (self && (!route || route->isActive())) BrindleToast::show(self, note);
    });
  }
}

void CampaignScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Plain Escape is used up here even if there is no page stack to go back in. With a modifier
    // held, the key takes the usual path.
    event->accept();
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Keeps the text in _problem as well as in the label, so a problem set before the GM's page exists
// still appears when redrawGm() fills the line.
void CampaignScreen::setProblem(std::optional<QString> problem) {
  _problem = std::move(problem);
  if (_problemLine) {
    _problemLine->setText(_problem.value_or(QString()));
    _problemLine->setVisible(_problem.has_value());
  }
}

// Waits one turn of the event loop and then reads the state again, so the focus goes by the list
// as it is after the operation and its redraws. If the row is missing by then, nothing happens.
void CampaignScreen::focusTargetSoon() {
  QPointer<CampaignScreen> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    const std::optional<Campaign> listed = self->campaign();
    const auto& shown = self->_container.read(scenesProvider(self->_campaignId)).value();
    if (!listed || !shown) return;
    if (const std::optional<QString> target = targetIn(*shown, listed->activeSceneId())) {
      if (SceneRow* row = self->rowOf(*target)) row->setFocus(Qt::OtherFocusReason);
    }
  });
}

void CampaignScreen::act(const Campaign& listed, int action) {
  switch (static_cast<CampaignAction>(action)) {
    case CampaignAction::rename: {
      platform::ProviderContainer& container = _container;
      const QString noHint;
      platform::detach(askForName(this, QStringLiteral("Rename campaign"), QStringLiteral("Save"), noHint, listed.name(),
                                  [&container, listed](QString name) -> QCoro::Task<> {
                                    co_await container.read(campaignsProvider.notifier()).rename(listed, name);
                                  }),
                       "Renaming a campaign", AppLog::shared().failureSink("hall"));
      return;
    }
    case CampaignAction::nextSession:
      platform::detach(showNextSessionDialog(this, _container, listed), "Setting the next session",
                       AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::cover:
      platform::detach(showCoverPicker(this, _container, listed), "Changing the cover",
                       AppLog::shared().failureSink("hall"));
      return;
    case CampaignAction::settings:
      if (const CampaignPageLinks links = _container.read(campaignPageLinksProvider); links.settings) {
        links.settings(this, _container, listed);
      }
      return;
    case CampaignAction::exportPack: {
      const auto& scenes = _container.read(scenesProvider(_campaignId)).value();
      // The dialog gets its own copy, since the provider's list may change while it is open. An
      // unloaded list is passed on as an empty one.
      std::vector<SceneInfo> shown = scenes ? *scenes : std::vector<SceneInfo>{};
      platform::detach(showExportPackDialog(this, _container, listed.id(), listed.name(), std::move(shown)),
                       "Exporting a Pack", AppLog::shared().failureSink("hall"));
      return;
    }
    case CampaignAction::importPack: {
      QPointer<CampaignScreen> self = this;
      // The import page may report after this one has been closed, so the callback goes through a
      // guarded pointer.
      PackImportScreen::open(this, _container, listed.id(), listed.name(), [self](QString message) {
        if (self) self->imported(std::move(message));
      });
      return;
    }
    default:
      return;
  }
}

void CampaignScreen::imported(QString message) {
  // What an import may have brought: scenes, the book, handouts, tables and content entries.
  _container.invalidate(scenesProvider(_campaignId));
  _container.invalidate(bookProvider(_campaignId));
  _container.invalidate(handoutsProvider(_campaignId));
  _container.invalidate(rollTablesProvider(_campaignId));
  _container.invalidate(campaignEntriesProvider(_campaignId));
  _container.invalidate(contentProvider);
  QPointer<CampaignScreen> self = this;
  // The message waits one turn so that the import page can get out of the way first; if this page
  // isn't visible by then, the message is dropped.
  QTimer::singleShot(0, this, [self, message] {
    if (self && self->isVisible()) BrindleToast::show(self, message);
  });
}

// ---- scene operations ----

void CampaignScreen::newScene() {
  platform::detach(newSceneTask(), "Making a scene", AppLog::shared().failureSink("hall"));
}

// Asks for a name, creates the scene while the dialog is saving, then opens its table. Each wait
// may outlast the page, so self is checked before the page is used again.
QCoro::Task<> CampaignScreen::newSceneTask() {
  QPointer<CampaignScreen> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  std::optional<SceneInfo> made;
  const QString title = QStringLiteral("New scene");
  const QString action = QStringLiteral("Add");
  const QString hint = QStringLiteral("The Rusty Tankard");
  const QString initial;
  // The saver writes into made by reference. That works because made lives in this coroutine's
  // frame, which stays in place while it waits for askForName(). The dialog itself returns only
  // the name.
  NameSaver save = [&container, &made, campaignId](QString name) -> QCoro::Task<> {
    made = co_await container.read(scenesProvider(campaignId).notifier()).create(name);
  };
  const std::optional<QString> name = co_await askForName(this, title, action, hint, initial, std::move(save));
  // Ends here if the page was closed, the dialog gave no name, or no scene was stored.
  if (!self || !name || !made) co_return;
  const std::optional<Campaign> listed = campaign();
  if (!listed) co_return;
  // The id is recorded before the table opens, so code that runs on opening can already find the
  // scene marked as new.
  container.read(newScenesProvider)->insert(made->id());
  // A sleep of zero gives the event loop one turn, letting pending work such as redraws run before
  // the table covers the page.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!self) co_return;
  co_await self->openTable(*listed, *made);
}

// Clears any old problem, focuses the scene's row and opens the table, then stays suspended until
// the table's route has a result. Without a route there is nothing to wait for.
QCoro::Task<> CampaignScreen::openTable(Campaign listed, SceneInfo scene) {
  QPointer<CampaignScreen> self = this;
  setProblem(std::nullopt);
  if (SceneRow* row = rowOf(scene.id())) row->setFocus(Qt::OtherFocusReason);
  QPointer<Route> table = _container.read(openTableProvider)(this, _container, listed, std::move(scene));
  if (!table) co_return;
  co_await table->result();
}

// The rename runs inside the name dialog through the saver and not through tried(), so a failure
// here doesn't set the page's problem line.
QCoro::Task<> CampaignScreen::renameScene(SceneInfo scene) {
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const QString noHint;
  const QString title = QStringLiteral("Rename scene");
  const QString action = QStringLiteral("Save");
  const QString initial = scene.name();
  NameSaver save = [&container, campaignId, scene](QString name) -> QCoro::Task<> {
    co_await container.read(scenesProvider(campaignId).notifier()).rename(scene, name);
  };
  co_await askForName(this, title, action, noHint, initial, std::move(save));
}

QCoro::Task<> CampaignScreen::deleteScene(Campaign listed, SceneInfo scene, bool warnPlayers) {
  QPointer<CampaignScreen> self = this;
  const QString message =
      warnPlayers ? QStringLiteral("The players will wait at a dark table until you add a scene. This can't be undone.")
                  : QStringLiteral("This can't be undone.");
  // Arguments of a co_await are named locals: GCC 12 may destroy such temporaries twice.
  const QString title = QStringLiteral("Delete ") + scene.name() + QStringLiteral("?");
  const bool sure = co_await confirm(this, message, title);
  // The page may have closed while the question was open; in that case nothing is deleted, even if
  // the answer was yes.
  if (!sure || !self) co_return;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const QString prefix = QStringLiteral("Couldn't delete ") + scene.name() + QStringLiteral(".");
  std::function<QCoro::Task<>()> action = [&container, campaignId, listed, scene]() -> QCoro::Task<> {
    co_await container.read(scenesProvider(campaignId).notifier()).remove(scene);
    // The service chose the players' next scene; the list brings it.
    if (listed.activeSceneId() == scene.id()) co_await container.read(campaignsProvider.notifier()).refresh();
  };
  co_await tried(prefix, std::move(action));
  // tried() reports failures itself and returns normally, so this runs after a failed deletion
  // too. The focus then goes to the active scene's row, or to the first.
  if (self) self->focusTargetSoon();
}

// Nothing touches the page after the wait, so no guard is needed here; tried() has its own. The
// rows show the new active scene once the campaigns listener redraws.
QCoro::Task<> CampaignScreen::movePlayers(Campaign listed, SceneInfo scene) {
  platform::ProviderContainer& container = _container;
  const QString prefix = QStringLiteral("Couldn't move the players.");
  std::function<QCoro::Task<>()> action = [&container, listed, scene]() -> QCoro::Task<> {
    co_await container.read(campaignsProvider.notifier()).setActiveScene(listed, scene.id());
  };
  co_await tried(prefix, std::move(action));
}

void CampaignScreen::step(int index, int offset) {
  const int to = index + offset;
  // Steps past either end are ignored: with three scenes, moving index 2 by +1 gives 3, which
  // equals the size and is dropped.
  if (to < 0 || to >= static_cast<int>(_shownScenes.size())) return;
  // The id is read before the move begins. move() runs at once up to its first suspension, and a
  // redraw in that time may already have reordered _shownScenes.
  const QString id = _shownScenes[static_cast<std::size_t>(index)].id();
  platform::detach(move(index, to), "Reordering scenes", AppLog::shared().failureSink("hall"));
  // The stepped row keeps the focus in its new place.
  if (SceneRow* row = rowOf(id)) row->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> CampaignScreen::move(int from, int to) {
  // Moves are given as positions, which mean something only for the order they were read from. A
  // second move during the first could shift the wrong scene, so it is dropped.
  if (_reordering) co_return;
  QPointer<CampaignScreen> self = this;
  _reordering = true;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const QString prefix = QStringLiteral("Couldn't reorder the scenes.");
  std::function<QCoro::Task<>()> action = [&container, campaignId, from, to]() -> QCoro::Task<> {
    co_await container.read(scenesProvider(campaignId).notifier()).move(from, to);
  };
  co_await tried(prefix, std::move(action));
  if (self) self->_reordering = false;
}

// Runs an operation and turns its failure into the page's problem line, for example "Couldn't move
// the players. You're no longer a GM here." An old problem is cleared first, so a message on
// screen belongs to the latest attempt.
QCoro::Task<> CampaignScreen::tried(QString prefix, std::function<QCoro::Task<>()> action) {
  QPointer<CampaignScreen> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  setProblem(std::nullopt);
  // The exception is carried out of the handler because co_await isn't allowed inside a catch
  // block, and the repair below has to wait.
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  // If the page has closed, the failure is dropped without a message or a reload.
  if (!failure || !self) co_return;
  Repair repair = Repair::none;
  const QString text = why(failure, &repair);
  self->setProblem(prefix + QLatin1Char(' ') + text);
  if (repair == Repair::scenes) container.invalidate(scenesProvider(campaignId));
  // After FORBIDDEN the new campaign list can carry the lost role, and redraw() then leaves the
  // GM's page. This comes last because the page may be gone after the wait.
  if (repair == Repair::campaigns) co_await container.read(campaignsProvider.notifier()).refresh();
}

// ---- dragging a row ----

void CampaignScreen::dragStart(const QString& sceneId, int) {
  // No drag starts while a reorder is being saved or another row is held: the index noted below
  // would refer to an order that is about to change.
  if (_reordering || _dragged) return;
  SceneRow* row = rowOf(sceneId);
  if (!row) return;
  _dragged = sceneId;
  // Both start at the row's own index, so a press and release without movement counts as no move
  // in dragEnd().
  _dragFrom = _dragTo = row->facts().index;
  row->setRaised(true);
  // Lifts the row above its siblings in stacking order, so it is drawn over them where they
  // overlap.
  row->raise();
}

void CampaignScreen::dragMove(int y) {
  if (!_dragged) return;
  SceneRow* dragged = rowOf(*_dragged);
  if (!dragged) return;
  // The row lands before the first other row whose middle lies below the pointer.
  const std::vector<SceneRow*> order = rows();
  // The count skips the dragged row, so it is the index in the list without it, just what
  // insertion after removal needs. With four rows of height 50 and the first one dragged to y =
  // 130, the others have their middles near 75, 125 and 175; two lie above, so it lands at 2.
  int to = 0;
  for (SceneRow* row : order) {
    if (row == dragged) continue;
    if (y > row->geometry().center().y()) ++to;
  }
  // Most pointer movements don't cross a middle; stopping here avoids laying out the rows again
  // for each of them.
  if (to == _dragTo) return;
  _dragTo = to;
  // Only the layout changes for now. The provider hears of the new order from move() after the
  // drag ends.
  _rowsColumn->removeWidget(dragged);
  _rowsColumn->insertWidget(to, dragged);
}

void CampaignScreen::dragEnd() {
  if (!_dragged) return;
  SceneRow* dragged = rowOf(*_dragged);
  // Must be cleared before anything below redraws, since placeRows() does nothing while it is set.
  // The row is looked up first because the id is lost here.
  _dragged.reset();
  if (dragged) dragged->setRaised(false);
  const int from = _dragFrom;
  const int to = _dragTo;
  if (from != to && !_reordering) {
    platform::detach(move(from, to), "Reordering scenes", AppLog::shared().failureSink("hall"));
  } else {
    // Without a move to save, the page is redrawn to take in list changes held back during the
    // drag. This also returns the row to its place if a reorder that is still running kept the
    // move from starting.
    redraw();
  }
}

}  // namespace app
