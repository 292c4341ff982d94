/*
 * Checks the campaign page at two levels. The text tests feed hand-made scenes, campaigns and
 * errors to its static functions. The fixture's tests run the real page in a kit window against a
 * local service, signed in through one provider container per user. They drive it by keys, mouse
 * and menus, then compare what it shows with what the service has stored. Much of the page's work
 * finishes later, so most steps wait for a visible result before the next one. Table pages are
 * replaced by a stub that records which campaign, role and scene it was asked to open.
 */
#include "vtt_app/hall/campaign_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/last_campaign.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/scenes/new_scenes.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The map defaults to none, and that is what makes a row say "No map yet"; a test that wants a
// mapped scene passes some asset id, and its value is never loaded here.
SceneInfo campaignPageScene(const QString& id, const QString& name, std::optional<QString> map = std::nullopt,
                            std::optional<QString> builtWith = std::nullopt) {
  return SceneInfo(id, "c1", name, std::move(map), 2800, 2100, 0, tabletop::GridConfiguration(), std::move(builtWith));
}

// The active scene is only an id, so a test can name one that is not in its scene list.
Campaign campaignPageCampaign(std::optional<QString> active) {
  return Campaign(CampaignFields{.id = "c1", .name = "Moonfall", .activeSceneId = std::move(active), .role = CampaignRole::gm});
}

// Pins the pure wording and choice functions without a window or a service, so a failure here
// points at the text rules and not at loading or layout.
TEST(CampaignScreenText, SummaryTargetAndRowSubtitlesFollowTheScenesAndThePlayers) {
  const std::vector<SceneInfo> two{campaignPageScene("s1", "Village"), campaignPageScene("s2", "Crypt")};
  const std::vector<SceneInfo> none;
  const std::vector<SceneInfo> one{campaignPageScene("s2", "Crypt")};
  // A null list means not loaded yet and gives no line at all, while the loaded but empty list
  // below gives "No scenes yet."
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign("s2"), nullptr, false), std::nullopt);
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign("s2"), &none, false), "No scenes yet.");
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign("s2"), &two, false), "2 scenes · players in Crypt");
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign("s2"), &two, true), "2 scenes · no players yet: invite them below");
  // "gone" matches no listed scene, so the part about the players drops out and only the count
  // stays.
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign("gone"), &two, false), "2 scenes");
  EXPECT_EQ(CampaignScreen::summary(campaignPageCampaign(std::nullopt), &one, false), "1 scene");

  EXPECT_EQ(CampaignScreen::targetIn(two, QString("s2")), "s2");
  // An active scene that is not listed falls back to the first row; with no rows there is no
  // target at all, as the next check shows.
  EXPECT_EQ(CampaignScreen::targetIn(two, QString("gone")), "s1");
  EXPECT_EQ(CampaignScreen::targetIn(none, QString("s2")), std::nullopt);

  struct Case {
    SceneInfo scene;
    bool active;
    bool noPlayersYet;
    QString subtitle;
  };
  // The cases fix the precedence. On the active row the players' text takes the place of "No map
  // yet", even without a map. "Built with" is joined on by a middle dot when there is something
  // before it and stands alone when there is not.
  const std::vector<Case> cases{
      {campaignPageScene("s", "Crypt"), true, true, "Players start here"},
      {campaignPageScene("s", "Crypt", QString("m")), true, false, "Players are here"},
      {campaignPageScene("s", "Crypt"), false, false, "No map yet"},
      {campaignPageScene("s", "Crypt", QString("m")), false, false, ""},
      {campaignPageScene("s", "Crypt", QString("m"), QString("Lost Mine")), false, false, "Built with Lost Mine"},
      {campaignPageScene("s", "Crypt", std::nullopt, QString("Lost Mine")), false, false, "No map yet · Built with Lost Mine"},
      {campaignPageScene("s", "Crypt", std::nullopt, QString("Lost Mine")), true, false,
       "Players are here · Built with Lost Mine"},
  };
  for (const Case& c : cases) {
    // Index and deletable keep their defaults, since the subtitle depends on neither in these
    // cases.
    EXPECT_EQ(SceneRow::subtitleOf({.scene = c.scene, .active = c.active, .noPlayersYet = c.noPlayersYet}), c.subtitle)
        << c.subtitle.toStdString();
  }
}

// Each refusal must yield both its sentence and the list to load again, because the page uses the
// second to recover from stale data.
TEST(CampaignScreenText, WhyWordsEachRefusalAndNamesTheListToLoadAgain) {
  using Repair = CampaignScreen::Repair;
  struct Case {
    std::exception_ptr error;
    QString text;
    Repair repair;
  };
  // The status is 400 for every problem, so the wording has to follow the code and not the status.
  const auto problem = [](const char* code, const char* detail) {
    return std::make_exception_ptr(ApiProblem(400, code, detail));
  };
  // For the first three codes the detail "x" must not show, as they have fixed sentences. INVALID
  // and VALIDATION_FAILED pass the detail on, with a full stop added only when it lacks one: "No
  // scene given." stays as it is. An error that is not an ApiProblem gets the general sentence,
  // and its own text stays hidden.
  const std::vector<Case> cases{
      {problem("NOT_FOUND", "x"), "Someone else may have deleted it. The list is up to date now.", Repair::scenes},
      {problem("CONFLICT", "x"), "Someone else changed the scenes meanwhile. This is how they are now.", Repair::scenes},
      {problem("FORBIDDEN", "x"), "You're no longer a GM here.", Repair::campaigns},
      {problem("INVALID", "That scene is not in this campaign"), "That scene is not in this campaign.", Repair::none},
      {problem("INVALID", "No scene given."), "No scene given.", Repair::none},
      {problem("VALIDATION_FAILED", "Bad name."), "Bad name.", Repair::none},
      {std::make_exception_ptr(std::runtime_error("secret")), "Something went wrong. Try again.", Repair::none},
  };
  for (const Case& c : cases) {
    // Starts at scenes, so the Repair::none cases pass only if why() writes the value even when
    // there is nothing to load again.
    Repair repair = Repair::scenes;
    EXPECT_EQ(CampaignScreen::why(c.error, &repair), c.text);
    EXPECT_EQ(repair, c.repair) << c.text.toStdString();
  }
}

// The service with users each signed in in a container of their own; the campaign page of the first over a
// kit window. Tables open as plain pages that record what they were asked.
class CampaignPageOnLocalService : public ::testing::Test {
 protected:
  // One call of the table stub; sceneId is empty when the page asked for a table without naming a
  // scene.
  struct Opened {
    QString campaignId;
    CampaignRole role;
    std::optional<QString> sceneId;
  };

  // Reduced motion keeps route transitions from drawing out the waits. A service that fails to
  // start is reported here but does not stop the test body.
  CampaignPageOnLocalService() : kit({1280, 800}, ReduceMotion::on) { EXPECT_TRUE(local.start()); }
  // Takes the routes off while the containers still exist, because a campaign page holds a
  // reference to its user's container.
  ~CampaignPageOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // The first call for a name builds the container and signs the user in; later calls return the
  // same one and ignore `more`. Overrides must therefore be passed before anything else, even
  // made(), has touched that user. The returned reference stays good as the map grows, since each
  // container sits behind its own pointer.
  platform::ProviderContainer& user(const QString& name, std::vector<platform::Override> more = {}) {
    auto& slot = containers[name];
    if (!slot) {
      OpenTable open = [this](QWidget* context, platform::ProviderContainer&, const Campaign& campaign,
                              std::optional<SceneInfo> scene) -> Route* {
        // Records the call before pushing the page, so a test may wait on opened.size() and then
        // read the entry.
        opened.push_back({campaign.id(), campaign.role(), scene ? std::optional(scene->id()) : std::nullopt});
        auto* page = new QLabel(QStringLiteral("table"));
        return PageStack::of(context)->push(
            std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page), RouteSettings{"table", {}}));
      };
      // Each user gets a token store in memory and a last-campaign folder of their own, so two
      // users in one test do not see each other's session or last campaign.
      std::vector<platform::Override> overrides{
          platform::override(serverUrlProvider, local.url()),
          platform::override(refreshTokenStoreProvider,
                             std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
          platform::override(lastCampaignFolderProvider, folder.path() + "/" + name),
          platform::override(openTableProvider, open)};
      for (auto& each : more) overrides.push_back(std::move(each));
      slot = std::make_unique<platform::ProviderContainer>(std::move(overrides));
      // Waits for the starting auth state to settle first, so the sign-in on the next line does
      // not run alongside it.
      await(slot->read(authProvider.future()));
      await(slot->read(authProvider.notifier()).signInDev(name));
    }
    return *slot;
  }

  Campaign made(const QString& owner, const QString& name) {
    return await(user(owner).read(campaignRepositoryProvider)->create(name));
  }
  // Scenes, moves and invites go through Gail's container, so the campaign passed in has to be one
  // she may edit.
  SceneInfo scene(const Campaign& campaign, const QString& name) {
    return await(user("Gail").read(sceneRepositoryProvider)->create(campaign.id(), name));
  }
  // The campaign passed in keeps its old active scene; the new one is in the returned value. Tests
  // that use only the id afterwards can drop the result.
  Campaign moveTo(const Campaign& campaign, const SceneInfo& to) {
    return await(user("Gail").read(campaignRepositoryProvider)->update(campaign, std::nullopt, to.id()));
  }
  // Runs the real invite path: Gail creates an invite and the other user accepts its code from
  // their own container. The tests do this before opening the page.
  void join(const QString& who, const Campaign& campaign) {
    const CampaignInvite invite =
        await(user("Gail").read(membershipRepositoryProvider)->createInvite(campaign.id(), std::nullopt, std::nullopt));
    await(user(who).read(membershipRepositoryProvider)->accept(invite.code()));
  }

  // Opens the page of `campaignId` for `name` and waits until it has drawn its rows.
  CampaignScreen* showPage(const QString& name, const QString& campaignId, std::size_t rows,
                           std::optional<QString> arrival = std::nullopt) {
    // The host is only there to give open() a widget inside the stack; the route pushed on the
    // next line owns it.
    auto* host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
    Route* route = CampaignScreen::open(host, user(name), campaignId, std::move(arrival));
    EXPECT_EQ(route->settings().name, "campaign");
    // The campaign page may sit inside the route's page or be that page itself, so both are tried.
    auto* page = route->page()->findChild<CampaignScreen*>();
    if (!page) page = qobject_cast<CampaignScreen*>(route->page());
    EXPECT_TRUE(page);
    // The row count alone would hold at once for an empty campaign. The summary line has no text
    // until the scenes are loaded, so waiting for it to be visible as well tells "no scenes" from
    // "not loaded".
    EXPECT_TRUE(waitUntil([&] { return page->summaryLine() && page->summaryLine()->isVisible() && page->rows().size() == rows; }));
    return page;
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  // Needs a route on the stack and returns whatever page is on top, so wait for dialogShown()
  // first.
  QWidget* dialog() { return kit.stack().current()->page(); }
  // Marks a disabled item with " (off)", which lets one list comparison cover labels, order and
  // enabled state. Entries that are not items are skipped.
  QStringList menuLabels(BrindleMenuButton* menu) {
    QStringList labels;
    for (const BrindleMenuEntry& entry : menu->menu().entries()) {
      if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) labels << item->label + (item->enabled ? "" : " (off)");
    }
    return labels;
  }
  // Opens the menu and picks the item with that label from the keyboard, as a user would.
  void choose(BrindleMenuButton* menu, const QString& label) {
    // The page takes the focus for its first control a turn after it has settled in; a menu opened before
    // would lose it there. Once the focus is in the page, it stays.
    ASSERT_TRUE(waitUntil([&] {
      // Accepts the page itself or any widget inside it, as the test does not care which control
      // got the focus.
      const Route* route = Route::of(menu);
      const QWidget* focus = QApplication::focusWidget();
      return route && focus && (focus == route->page() || route->page()->isAncestorOf(focus));
    }));
    menu->open();
    // The list takes the keys once it holds the focus, which a loaded machine may give it late. A menu closes
    // when the area holding its anchor scrolls or the window resizes: then it is opened again, as a user would.
    ASSERT_TRUE(waitUntil([&] {
      // Looked up again on each turn, because closing and reopening the menu may leave an earlier
      // list pointer stale.
      const QWidget* list = menu->menu().list();
      if (!list) {
        menu->open();
        return false;
      }
      const QWidget* focus = QApplication::focusWidget();
      return focus != nullptr && (focus == list || list->isAncestorOf(focus));
    })) << "menu shown: " << menu->isVisible() << ", list: " << (menu->menu().list() != nullptr)
        << ", focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // The limit of eight steps ends the loop when the label is missing; the assertion after it
    // then reports which label was highlighted instead.
    for (int i = 0; i < 8 && menu->menu().list()->highlightedLabel() != label; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    ASSERT_EQ(menu->menu().list()->highlightedLabel(), label);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  // Presses the dialog's button with that label.
  void pressInDialog(const QString& label) {
    // Returns right after the press, since pressing may close the dialog whose buttons the loop is
    // walking.
    for (auto* button : dialog()->findChildren<BrindleButton*>()) {
      if (button->label() == label) return button->press();
    }
    ADD_FAILURE() << "no button " << label.toStdString();
  }
  // Joins the labels with line breaks, so a phrase looked up with contains() has to lie within a
  // single label.
  QString dialogText() {
    QStringList texts;
    for (auto* label : dialog()->findChildren<QLabel*>()) texts << label->text();
    return texts.join("\n");
  }
  void snapshot(const QString& name) {
    // Lets pending layout, focus and paint events run before the picture is taken.
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }
  // Asks the service and not the page, because the page shows a new order before the service has
  // confirmed it.
  std::vector<QString> storedOrder(const Campaign& campaign) {
    std::vector<QString> ids;
    for (const base::Json& s : local.scenes(campaign.id())) ids.push_back(QString::fromStdString(s["id"].get<std::string>()));
    return ids;
  }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // window and its pages go before the containers they refer to, and the containers before the
  // folder and the service they use.
  testing_support::LocalService local;
  QTemporaryDir folder;
  std::map<QString, std::unique_ptr<platform::ProviderContainer>> containers;
  KitTestWindow kit;
  std::vector<Opened> opened;
};

// Covers the delete rule once a player has joined: the players' scene cannot be deleted while
// another scene is there to move them to, but it can when it is the last one.
TEST_F(CampaignPageOnLocalService, WithAPlayerOnCryptTheActiveRowStaysAndItsOnlySceneWarnsBeforeDeleting) {
  const Campaign moon = made("Gail", "Moonfall");
  const SceneInfo village = scene(moon, "Village");
  const SceneInfo crypt = scene(moon, "Crypt");
  moveTo(moon, crypt);
  join("Pat", moon);
  CampaignScreen* page = showPage("Gail", moon.id(), 2);
  // Waits for the text, since the members load separately from the rows and the line depends on
  // both.
  ASSERT_TRUE(waitUntil([&] { return page->summaryLine()->text() == "2 scenes · players in Crypt"; }));
  ASSERT_TRUE(waitUntil([&] { return focused() == page->rowOf(crypt.id()); }));
  EXPECT_EQ(page->rows()[0]->facts().scene.id(), village.id());
  EXPECT_EQ(page->rowOf(village.id())->subtitle(), "No map yet");
  EXPECT_EQ(page->rowOf(crypt.id())->subtitle(), "Players are here");
  // The active row has no "Move players here". Its disabled Delete carries the reason in its own
  // label; only "(off)" is added by menuLabels().
  EXPECT_EQ(menuLabels(page->rowOf(crypt.id())->menuButton()), QStringList({"Rename", "Delete (move the players first) (off)"}));
  EXPECT_EQ(menuLabels(page->rowOf(village.id())->menuButton()), QStringList({"Move players here", "Rename", "Delete"}));
  EXPECT_EQ(menuLabels(page->campaignMenu()),
            QStringList({"Rename…", "Set next session…", "Change cover…", "Campaign settings…", "Export Pack…",
                         "Import from a Pack…"}));
  EXPECT_EQ(page->rowOf(village.id())->handle()->toolTip(), "Drag to reorder (Alt+↑ ↓)");
  EXPECT_EQ(page->newSceneButton()->toolTip(), "New scene (Ctrl+N)");
  snapshot("campaign-page-rows");

  // Village goes without a warning; then Crypt, the only scene left, may go too, with the players' warning.
  choose(page->rowOf(village.id())->menuButton(), "Delete");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogText().contains("Delete Village?"));
  EXPECT_TRUE(dialogText().contains("This can't be undone."));
  EXPECT_FALSE(dialogText().contains("dark table"));
  pressInDialog("Delete");
  ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
  EXPECT_EQ(page->summaryLine()->text(), "1 scene · players in Crypt");
  // With Village gone there is nowhere to move the players, so Delete is enabled again and the
  // warning in the dialog takes over.
  EXPECT_EQ(menuLabels(page->rowOf(crypt.id())->menuButton()), QStringList({"Rename", "Delete"}));
  choose(page->rowOf(crypt.id())->menuButton(), "Delete");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogText().contains(
      "The players will wait at a dark table until you add a scene. This can't be undone."));
  pressInDialog("Cancel");
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  // Counts on the service, which shows that Cancel sent no deletion.
  EXPECT_EQ(local.scenes(moon.id()).size(), 1u);
}

// Nobody joins here, so the active scene is only a starting point: Delete stays enabled beside
// another scene, and the dialog has no warning about waiting players.
TEST_F(CampaignPageOnLocalService, WithNoPlayersYetThePlayersSceneMayGoAndTheFocusMovesToTheSceneLeft) {
  const Campaign moon = made("Gail", "Moonfall");
  const SceneInfo green = scene(moon, "Village green");
  const SceneInfo crypt = scene(moon, "Crypt");
  moveTo(moon, green);
  CampaignScreen* page = showPage("Gail", moon.id(), 2);
  ASSERT_TRUE(waitUntil(
      [&] { return page->summaryLine()->text() == "2 scenes · no players yet: invite them below"; }));
  EXPECT_EQ(page->rowOf(green.id())->subtitle(), "Players start here");
  EXPECT_EQ(menuLabels(page->rowOf(green.id())->menuButton()), QStringList({"Rename", "Delete"}));
  ASSERT_TRUE(waitUntil([&] { return focused() == page->rowOf(green.id()); }));
  // A redraw while the menu is open leaves the keys with the menu.
  page->rowOf(green.id())->menuButton()->open();
  // Gives the menu time to take the focus, so the widget saved on the next line is the menu's and
  // not the row's.
  QTest::qWait(20);
  QWidget* menuKeys = focused();
  ASSERT_NE(menuKeys, page->rowOf(green.id()));
  // Makes the members load again, which redraws the page while the menu is open. If the redraw put
  // the focus back on its target row, the arrow keys would stop reaching the menu.
  user("Gail").invalidate(membersProvider(moon.id()));
  QTest::qWait(50);
  EXPECT_EQ(focused(), menuKeys);
  QTest::keyClick(focused(), Qt::Key_Escape);
  QTest::qWait(20);

  choose(page->rowOf(green.id())->menuButton(), "Delete");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogText().contains("This can't be undone."));
  EXPECT_FALSE(dialogText().contains("dark table"));
  pressInDialog("Delete");
  ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
  // The service moved the players on; the reloaded list shows it and the focus goes to the row left.
  ASSERT_TRUE(waitUntil([&] { return page->rowOf(crypt.id())->subtitle() == "Players start here"; }));
  ASSERT_TRUE(waitUntil([&] { return focused() == page->rowOf(crypt.id()); }));
}

// Follows a scene from the empty page through the dialog to the table, then opens the same scene
// from its row.
TEST_F(CampaignPageOnLocalService, NewSceneOpensTheTableOnItAndARowOpensItsScene) {
  const Campaign moon = made("Gail", "Moonfall");
  CampaignScreen* page = showPage("Gail", moon.id(), 0);
  EXPECT_EQ(page->summaryLine()->text(), "No scenes yet.");
  // With no rows there is no target scene, so the focus goes to the New scene button.
  ASSERT_TRUE(waitUntil([&] { return focused() == page->newSceneButton(); }));
  snapshot("campaign-page-empty");

  // Cancelling makes nothing.
  QTest::keySequence(focused(), QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  pressInDialog("Cancel");
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  EXPECT_TRUE(local.scenes(moon.id()).empty());

  // Just after a dialog closes no widget may hold the focus; the page itself then takes the
  // shortcut.
  QTest::keySequence(focused() ? focused() : page, QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogText().contains("New scene"));
  auto* name = dialog()->findChild<QLineEdit*>();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->placeholderText(), "The Rusty Tankard");
  name->setText("Rusty Tankard");
  pressInDialog("Add");
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  ASSERT_EQ(local.scenes(moon.id()).size(), 1u);
  // The id comes from the service, so the checks below compare the table call with what was really
  // stored.
  const QString made = QString::fromStdString(local.scenes(moon.id())[0]["id"].get<std::string>());
  EXPECT_EQ(opened[0].sceneId, made);
  EXPECT_EQ(opened[0].role, CampaignRole::gm);
  // The new scene's id must also be noted in newScenesProvider, in the container the page uses.
  EXPECT_TRUE(user("Gail").read(newScenesProvider)->count(made));

  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1 && page->isVisible(); }));
  // Sent to the row widget itself and not to its handle or menu button, so it counts as opening
  // the scene.
  QTest::mouseClick(page->rows()[0], Qt::LeftButton, {}, QPoint(200, 20));
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1].sceneId, made);
}

// Follows one list through a key step, a drag and a refused step: A B C becomes B A C, then C B A,
// and stays so after the refusal.
TEST_F(CampaignPageOnLocalService, RowsReorderOneMoveAtATimeAndARefusalLandsInTheProblemLine) {
  const Campaign moon = made("Gail", "Moonfall");
  const SceneInfo a = scene(moon, "A");
  const SceneInfo b = scene(moon, "B");
  const SceneInfo c = scene(moon, "C");
  CampaignScreen* page = showPage("Gail", moon.id(), 3);

  // Alt+Up on the first does nothing; Alt+Down steps it down.
  QTest::keyClick(page->rowOf(a.id()), Qt::Key_Up, Qt::AltModifier);
  // Nothing happens that could be waited for, so a fixed pause gives an unwanted request time to
  // reach the service.
  QTest::qWait(50);
  EXPECT_EQ(storedOrder(moon), std::vector<QString>({a.id(), b.id(), c.id()}));
  QTest::keyClick(page->rowOf(a.id()), Qt::Key_Down, Qt::AltModifier);
  // The service has the new order before its answer is back at the page, so the end of the
  // reordering is waited for separately. Going on too early would get the next move dropped.
  ASSERT_TRUE(waitUntil([&] { return storedOrder(moon) == std::vector<QString>({b.id(), a.id(), c.id()}); }));
  ASSERT_TRUE(waitUntil([&] { return !page->isReordering(); }));
  EXPECT_EQ(page->rows()[1], page->rowOf(a.id()));

  // A drag by the handle drops C first; a step while it is out is dropped.
  local.setSceneFault(testing_support::LocalService::Fault::slow);
  QWidget* handle = page->rowOf(c.id())->handle();
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
  // C is at index 2, so a y of minus two row heights, measured from its handle, carries it to
  // index 0. The event is built by hand to say that the left button is still held, which is what
  // makes the move a drag.
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, -2 * page->rows()[0]->height()),
                   handle->mapToGlobal(QPointF(10, -2 * page->rows()[0]->height())), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(handle, &drag);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, -2 * page->rows()[0]->height()));
  // Checked without waiting: the release must start the move at once, and the row must already be
  // first while the service is still answering.
  ASSERT_TRUE(page->isReordering());
  EXPECT_EQ(page->rows()[0], page->rowOf(c.id()));
  // Were this step not dropped, A would go up past B and the stored order would end as C A B; the
  // check below expects C B A.
  page->step(2, -1);
  ASSERT_TRUE(waitUntil([&] { return !page->isReordering(); }));
  EXPECT_EQ(storedOrder(moon), std::vector<QString>({c.id(), b.id(), a.id()}));

  local.setSceneFault(testing_support::LocalService::Fault::refused);
  page->step(0, 1);
  ASSERT_TRUE(waitUntil([&] { return page->problem().has_value(); }));
  // The prefix names the operation and the rest is the sentence why() gives for a FORBIDDEN
  // refusal.
  EXPECT_EQ(*page->problem(), "Couldn't reorder the scenes. You're no longer a GM here.");
  snapshot("campaign-page-problem");
  // Must come before the next operation, which would otherwise be refused as well and leave a
  // problem line of its own.
  local.setSceneFault(testing_support::LocalService::Fault::none);

  // Moving the players clears the line and the page follows the campaign's new scene.
  choose(page->rowOf(b.id())->menuButton(), "Move players here");
  ASSERT_TRUE(waitUntil([&] { return page->rowOf(b.id())->facts().active; }));
  EXPECT_FALSE(page->problem().has_value());
  // The summary does not name scene B although it is now active, because no player has joined.
  EXPECT_EQ(page->summaryLine()->text(), "3 scenes · no players yet: invite them below");
}

// Pat is a member but not a GM, so the same route shows the short page, and its button passes on
// the players' scene.
TEST_F(CampaignPageOnLocalService, APlayerIsLedToTheTableAndAnUnlistedCampaignIsGone) {
  const Campaign moon = made("Gail", "Moonfall");
  const SceneInfo crypt = scene(moon, "Crypt");
  moveTo(moon, crypt);
  join("Pat", moon);
  auto* host = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  Route* route = CampaignScreen::open(host, user("Pat"), moon.id());
  QWidget* player = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // Searched again on each turn, since which page shows is known only once Pat's campaign list
    // has loaded.
    player = route->page()->findChild<QWidget*>("campaign.now-a-player");
    return player && player->isVisible();
  }));
  auto* go = player->findChild<BrindleButton*>("campaign.go-to-table");
  ASSERT_TRUE(waitUntil([&] { return focused() == go; }));
  snapshot("campaign-page-player");
  go->press();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0].role, CampaignRole::player);
  EXPECT_EQ(opened[0].sceneId, crypt.id());

  Route* gone = CampaignScreen::open(host, user("Pat"), "no-such-campaign");
  ASSERT_TRUE(waitUntil([&] {
    // The missing-campaign page also has a loading state, so being visible is not enough; only
    // when loading has ended is the campaign known to be unlisted.
    auto* missing = gone->page()->findChild<MissingCampaignPage*>();
    return missing && missing->isVisible() && !missing->isLoading();
  }));
}

TEST_F(CampaignPageOnLocalService, TheArrivalNoteShowsAndTheMenuRenamesAndListsTheSettingsOnceLinked) {
  CampaignPageLinks links;
  std::vector<QString> settingsOpened;
  // Only the settings link is set and it just notes the id, so choosing the entry opens no page
  // and the test can go on with the menu.
  links.settings = [&](QWidget*, platform::ProviderContainer&, const Campaign& campaign) {
    settingsOpened.push_back(campaign.id());
  };
  // Has to be the first use of Gail, because made() would build her container without this
  // override.
  user("Gail", {platform::override(campaignPageLinksProvider, links)});
  const Campaign moon = made("Gail", "Moonfall");
  const QString note = "Created Moonfall from the Pack. Everything starts hidden from players.";
  CampaignScreen* page = showPage("Gail", moon.id(), 0, note);
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(page) != nullptr; }));
  EXPECT_EQ(BrindleToast::current(page)->message(), note);
  ASSERT_TRUE(waitUntil([&] { return focused() == page->newSceneButton(); }));
  // "(add a scene first)" is the page's own label for an export with no scenes; "(off)" comes from
  // menuLabels().
  EXPECT_EQ(menuLabels(page->campaignMenu()),
            QStringList({"Rename…", "Set next session…", "Change cover…", "Campaign settings…",
                         "Export Pack (add a scene first) (off)", "Import from a Pack…"}));
  choose(page->campaignMenu(), "Campaign settings…");
  // No wait is needed, as the link runs while the menu handles the Return key.
  EXPECT_EQ(settingsOpened, std::vector<QString>{moon.id()});

  choose(page->campaignMenu(), "Rename…");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  auto* name = dialog()->findChild<QLineEdit*>();
  EXPECT_EQ(name->text(), "Moonfall");
  name->setText("Moonfall Keep");
  pressInDialog("Save");
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel*>("campaign.name")->text() == "Moonfall Keep"; }));
}

// Leaves the links at their defaults, so the real settings and members pages open.
TEST_F(CampaignPageOnLocalService, TheMenuOpensTheSettingsPageAndTheMembersButtonTheMembersPage) {
  const Campaign moon = made("Gail", "Moonfall");
  CampaignScreen* page = showPage("Gail", moon.id(), 0);
  choose(page->campaignMenu(), "Campaign settings…");
  ASSERT_TRUE(waitUntil([&] {
    // Also waits for the transition to end, so that the pop below does not come in the middle of
    // it.
    return kit.stack().current()->settings().name == "campaign-settings" && !kit.stack().current()->animation();
  }));
  EXPECT_TRUE(kit.stack().current()->page()->findChild<CampaignSettingsScreen*>() ||
              qobject_cast<CampaignSettingsScreen*>(kit.stack().current()->page()));
  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "campaign" && page->isVisible(); }));

  BrindleButton* members = nullptr;
  // The page keeps one members button for the list and one for the empty state. isVisibleTo(page)
  // picks the one in the state now shown.
  for (auto* button : page->findChildren<BrindleButton*>()) {
    if (button->label() == "Members & invites" && button->isVisibleTo(page)) members = button;
  }
  ASSERT_TRUE(members);
  // The empty page's row of three: each label whole.
  for (auto* button : page->findChildren<BrindleButton*>()) {
    if (button->isVisibleTo(page)) {
      // A button narrower than its size hint would cut off its label.
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->label().toStdString();
    }
  }
  members->press();
  ASSERT_TRUE(waitUntil([&] {
    QWidget* top = kit.stack().current()->page();
    return top->findChild<MembersScreen*>() || qobject_cast<MembersScreen*>(top);
  }));
}

TEST_F(CampaignPageOnLocalService, TheMenuExportsItsScenesAndImportsFromAPackThenToastsWhatCameIn) {
  const Campaign moon = made("Gail", "Moonfall");
  const SceneInfo village = scene(moon, "Village");
  CampaignScreen* page = showPage("Gail", moon.id(), 1);
  // Picks from the open menu's list, as a click on its row does.
  const auto pick = [&](const QString& label) {
    // Goes through the menu's list by index instead of by keys, so it does not depend on where the
    // focus is.
    page->campaignMenu()->open();
    ASSERT_TRUE(waitUntil([&] { return page->campaignMenu()->menu().list() != nullptr; }));
    BrindleMenuList* list = page->campaignMenu()->menu().list();
    // The index counts the entries as shown, which is what pickShown() takes; entries that are not
    // items are passed over.
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
      if (item && item->label == label) return list->pickShown(i);
    }
    // FAIL() leaves only this lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test too.
    FAIL() << label.toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(pick("Export Pack…"));
  ExportPackDialog* dialog = nullptr;
  // The dialog is searched for under the whole window, and the condition keeps the pointer it
  // finds for the checks below.
  ASSERT_TRUE(waitUntil([&] { return (dialog = kit.window().findChild<ExportPackDialog*>()) != nullptr; }));
  EXPECT_EQ(dialog->nameField()->text(), "Moonfall");
  // The campaign's only scene is already chosen when the dialog opens, without any click.
  EXPECT_EQ(dialog->chosenIds(), QStringList({village.id()}));
  dialog->cancelButton()->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "campaign"; }));

  ASSERT_NO_FATAL_FAILURE(pick("Import from a Pack…"));
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "pack-import"; }));
  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "campaign" && page->isVisible(); }));
  // What the import page hands back after a finished import reloads the page and is toasted.
  const QString message = "Imported from Keep. Everything new starts hidden from players.";
  // Called directly with a ready message, so no Pack is read here; only the reload and the toast
  // are under test.
  page->imported(message);
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(page) != nullptr; }));
  EXPECT_EQ(BrindleToast::current(page)->message(), message);
}

}  // namespace
}  // namespace app
