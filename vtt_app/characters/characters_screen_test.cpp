/*
 * Checks the character list page on two levels: its summary and subtitle texts on characters built
 * by hand, and the page itself over a local service with signed-in users. The fixture's steps
 * build on one another: makeCampaign() stores the campaign in `ash`, make() adds characters to it,
 * open() shows the page for one user, and loaded() waits until rows can be looked up and clicked.
 * The builder is replaced by a recorder, so a test reads `built` to learn what would have been
 * opened. Gail creates the campaign; Pat and Bo join it as players.
 */
#include "vtt_app/characters/characters_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Each character gets the id "c", so this helper suits checks on owner, draft state and classes,
// not ones that tell characters apart by id.
Character listedCharacter(QString owner, bool draft, base::Json classes) {
  Character::Fields fields;
  fields.id = "c";
  fields.ownerId = std::move(owner);
  fields.build = rules::CharacterBuild::fromJson({{"classes", std::move(classes)}});
  fields.draft = draft;
  return Character(std::move(fields));
}

TEST(CharactersScreenTexts, SummaryCountsTheUsersOwnCharacters) {
  // The first `mine` of the three belong to "me" and the rest to "them": three(1) gives me, them,
  // them.
  const auto three = [](int mine) {
    std::vector<Character> characters;
    for (int i = 0; i < 3; ++i) characters.push_back(listedCharacter(i < mine ? "me" : "them", false, base::Json::array()));
    return characters;
  };
  EXPECT_EQ(CharactersScreen::summary({}, QString("me")), "No characters yet.");
  EXPECT_EQ(CharactersScreen::summary(three(3), QString("me")), "3 characters · all yours");
  EXPECT_EQ(CharactersScreen::summary(three(1), QString("me")), "3 characters · 1 yours");
  EXPECT_EQ(CharactersScreen::summary(three(0), QString("me")), "3 characters");
  EXPECT_EQ(CharactersScreen::summary({listedCharacter("me", false, base::Json::array())}, QString("me")),
            "1 character · all yours");
}

TEST(CharactersScreenTexts, SubtitleNamesDraftClassesAndPlayer) {
  // No library is passed below, so "wizard" and "cleric" cannot be named and both read as the
  // generic "Class" with their level. An empty class list reads "Not built yet".
  const base::Json two = base::Json::array({{{"classId", "wizard"}, {"level", 3}}, {{"classId", "cleric"}, {"level", 1}}});
  // Only Pat is listed. "me" still reads as "Yours" without an entry here, while "gone" has
  // neither an entry nor a match with the user and becomes a former player.
  const std::map<QString, QString> members{{"pat", "Pat"}};
  const std::optional<QString> me = QString("me");
  EXPECT_EQ(CharactersScreen::subtitleOf(listedCharacter("pat", true, base::Json::array()), nullptr, members, me),
            "Unfinished · Not built yet · Pat");
  EXPECT_EQ(CharactersScreen::subtitleOf(listedCharacter("me", false, two), nullptr, members, me), "Class 3 / Class 1 · Yours");
  EXPECT_EQ(CharactersScreen::subtitleOf(listedCharacter("gone", false, two), nullptr, members, me),
            "Class 3 / Class 1 · Former player");
  // Before the members load, no owner part.
  EXPECT_EQ(CharactersScreen::subtitleOf(listedCharacter("pat", false, two), nullptr, std::nullopt, me),
            "Class 3 / Class 1");
}

// One opening of the builder. The id is empty when the builder was opened for a new character
// rather than a stored one.
struct BuilderCall {
  QString characterId;
  std::optional<QString> campaignId;
};

// A campaign of Gail's with Pat and Bo as players, the page over a plain first page and a builder that
// only notes what it was opened on.
class CharactersScreenOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The label page lies at the bottom of the stack, so there is a page to open the list from and
  // one left when the list closes.
  CharactersScreenOnLocalService() : kit({1280, 900}, ReduceMotion::on) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("campaign")));
  }
  // A derived destructor runs before its members and base are destroyed, so the pages leave the
  // stack while the window and the users' containers they were opened with still exist.
  ~CharactersScreenOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }
  // `withBuilder` is read when this is called, so a test that wants no builder clears it before
  // its first signedIn().
  std::vector<platform::Override> moreOverrides() override {
    // Without the builder: an empty opener, as before the builder existed.
    if (!withBuilder) return {platform::override(charactersBuilderProvider, SheetBuilderOpener())};
    // Opens no route: after a recorded call the characters page is still the current one.
    SheetBuilderOpener builder = [this](QWidget*, platform::ProviderContainer&, const CharacterHome& home, const Character& character, bool) {
      built.push_back({character.id(), home.campaignId()});
    };
    return {platform::override(charactersBuilderProvider, builder)};
  }
  void makeCampaign() {
    ash = await(signedIn("Gail").read(campaignRepositoryProvider)->create("Ash"));
    // One invite serves both players: Pat and Bo accept the same code below.
    const CampaignInvite invite =
        await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
    for (const char* player : {"Pat", "Bo"}) await(signedIn(player).read(membershipRepositoryProvider)->accept(invite.code()));
  }
  // Created through the user's own repository, which makes that user the owner. Needs
  // makeCampaign() first for the campaign id; the default empty class list gives a character that
  // is "Not built yet".
  Character make(const QString& user, const QString& name, bool draft, base::Json classes = base::Json::array()) {
    return await(signedIn(user).read(characterRepositoryProvider)
                     ->create(ash.id(), name, rules::CharacterBuild::fromJson({{"classes", std::move(classes)}}), draft));
  }
  void open(const QString& user, OpenSheet onOpenSheet = {}) {
    platform::ProviderContainer& container = signedIn(user);
    keepWatching(container, campaignsProvider);
    // `ash` is the campaign as Gail's create() returned it. The page gets the one with the same id
    // from this user's own list, and `ash` itself only if that list lacks it.
    Campaign shown = ash;
    for (const Campaign& campaign : await(container.read(campaignsProvider.future()))) {
      if (campaign.id() == ash.id()) shown = campaign;
    }
    shownBy = &container;
    route = CharactersScreen::open(kit.stack().current()->page(), container, shown, std::nullopt, std::move(onOpenSheet));
    // A failed ASSERT returns from this helper alone, not from the test that called it.
    ASSERT_NE(route, nullptr);
    page = static_cast<CharactersScreen*>(route->page());
  }
  // The list, the library and the members loaded, and the rows of the last rebuild on screen.
  void loaded(std::size_t rows) {
    platform::ProviderContainer& container = *shownBy;
    // A library or member list that failed counts as settled too, so a test does not hang on it. A
    // test that needs real class names waits for them itself.
    ASSERT_TRUE(waitUntil([&] {
      const auto& library = container.read(contentLibraryProvider(ash.id()));
      const auto& members = container.read(membersProvider(ash.id()));
      return page->rows().size() == rows && !page->summaryLine()->text().isEmpty() &&
             (library.hasValue() || library.hasError()) && (members.hasValue() || members.hasError()) &&
             find("characters.bring") != nullptr;
    }));
    // The providers can settle a moment before the page rebuilds from them. These 50 ms run the
    // event loop, so rows looked up afterwards are the ones on screen.
    QTest::qWait(50);
  }
  // Looks the row up anew by id on each use, since a rebuild may replace the row widgets. Gives
  // null for a character that is not listed, which the delete test relies on.
  CharacterListRow* rowOf(const Character& character) {
    for (CharacterListRow* row : page->rows()) {
      if (row->character().id() == character.id()) return row;
    }
    return nullptr;
  }
  template <class T = QWidget>
  T* find(const QString& key) {
    // Searches the top page alone and skips hidden widgets, so null means "not on screen" even
    // where a widget with that name exists.
    for (T* each : kit.stack().current()->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, button, {}, widget->rect().center());
  }
  // Gives the labels in menu order and skips entries that are not items. A closed menu has no list
  // and gives an empty vector.
  std::vector<QString> menuLabels(CharacterListRow* row) {
    std::vector<QString> labels;
    BrindleMenuList* list = row->menuButton()->menu().list();
    for (std::size_t i = 0; list && i < list->shownCount(); ++i) {
      if (const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i))) labels.push_back(item->label);
    }
    return labels;
  }
  void snapshot(const QString& name) {
    QTest::qWait(300);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  bool withBuilder = true;
  std::vector<BuilderCall> built;
  Campaign ash{CampaignFields{}};
  // Turns null by itself when the route is deleted, so tests take either null or an inactive route
  // as closed.
  QPointer<Route> route;
  platform::ProviderContainer* shownBy = nullptr;
  // Not owned here, and valid only as long as its route is; open() sets it again.
  CharactersScreen* page = nullptr;
};

TEST_F(CharactersScreenOnLocalService, TheGmContinuesAPlayersDraftWhileAnotherPlayerOpensItsSheet) {
  makeCampaign();
  const Character draft = make("Pat", "Wren", true);
  const Character mira = make("Bo", "Mira", false,
                              base::Json::array({{{"classId", "wizard"}, {"level", 3}}, {{"classId", "cleric"}, {"level", 1}}}));
  keepWatching(signedIn("Gail"), membersProvider(ash.id()));
  open("Gail");
  loaded(2);
  // loaded() does not insist on a usable library, so this waits until the subtitle has real class
  // names in place of "Class 3 / Class 1".
  ASSERT_TRUE(waitUntil([&] { return rowOf(mira)->subtitle() == "Wizard 3 / Cleric 1 · Bo"; }));
  EXPECT_EQ(page->summaryLine()->text(), "2 characters");
  EXPECT_EQ(rowOf(draft)->subtitle(), "Unfinished · Not built yet · Pat");
  EXPECT_NE(rowOf(draft)->menuButton(), nullptr);
  snapshot("characters-screen-gm");
  // Gail does not own the draft, yet her tap continues it in the builder instead of showing a
  // sheet.
  click(rowOf(draft));
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].characterId, draft.id());
  EXPECT_EQ(built[0].campaignId, ash.id());
  // Takes Gail's page away, so Bo's opens over the plain label page.
  route->stack()->removeRoute(*route);

  open("Bo");
  loaded(2);
  EXPECT_EQ(page->summaryLine()->text(), "2 characters · 1 yours");
  // Bo may not edit Pat's draft: no menu, a right click does nothing, a tap shows its sheet.
  ASSERT_EQ(rowOf(draft)->menuButton(), nullptr);
  click(rowOf(draft), Qt::RightButton);
  EXPECT_FALSE(kit.stack().current()->isDialog());
  click(rowOf(draft));
  // The one call is still Gail's from above; Bo's tap added none.
  EXPECT_EQ(built.size(), 1u);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CharacterSheetScreen*>(kit.stack().current()->page()) != nullptr; }));
}

TEST_F(CharactersScreenOnLocalService, OwnersEditContinueAndDeleteFromTheMenu) {
  makeCampaign();
  const Character draft = make("Pat", "Wren", true);
  const Character done = make("Pat", "Tamsin", false);
  open("Pat");
  loaded(2);
  EXPECT_EQ(page->summaryLine()->text(), "2 characters · all yours");
  rowOf(draft)->openMenu();
  ASSERT_TRUE(waitUntil([&] { return rowOf(draft)->menuButton()->menu().list() != nullptr; }));
  EXPECT_EQ(menuLabels(rowOf(draft)), (std::vector<QString>{"Continue", "Delete"}));
  // Closed before the next right click, so that click reaches the other row and not an open menu.
  rowOf(draft)->menuButton()->menu().close();
  click(rowOf(done), Qt::RightButton);
  ASSERT_TRUE(waitUntil([&] { return rowOf(done)->menuButton()->menu().list() != nullptr; }));
  EXPECT_EQ(menuLabels(rowOf(done)), (std::vector<QString>{"Edit", "Delete"}));
  rowOf(done)->menuButton()->menu().close();

  // The task finishes only once its dialog is answered. It is therefore held here while the test
  // clicks Delete, and awaited afterwards; awaiting it first would wait for an answer nobody
  // gives.
  auto deleting = page->deleteCharacter(done);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->isDialog(); }));
  for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
    if (button->label() == "Delete") click(button);
  }
  await(std::move(deleting));
  loaded(1);
  EXPECT_EQ(rowOf(done), nullptr);
  // Asks the service as well, since a row missing from the page alone would not prove the
  // character is gone.
  EXPECT_EQ(problemCode(signedIn("Pat").read(characterRepositoryProvider)->get(done.id())), "NOT_FOUND");
}

TEST_F(CharactersScreenOnLocalService, FromTheTableATapClosesThePageAndOpensTheSheetThere) {
  makeCampaign();
  const Character done = make("Pat", "Tamsin", false);
  std::vector<QString> opened;
  // With this callback a tap hands over the id and closes the page, in place of opening a sheet on
  // this stack.
  open("Pat", [&](const QString& id) { opened.push_back(id); });
  loaded(1);
  click(rowOf(done));
  EXPECT_EQ(opened, (std::vector<QString>{done.id()}));
  ASSERT_TRUE(waitUntil([&] { return !route || !route->isActive(); }));
}

TEST_F(CharactersScreenOnLocalService, EmptyCtrlNAndEscape) {
  makeCampaign();
  open("Pat");
  loaded(0);
  EXPECT_EQ(page->summaryLine()->text(), "No characters yet.");
  ASSERT_NE(find("characters.new"), nullptr);
  ASSERT_NE(find("characters.bring"), nullptr);
  snapshot("characters-screen-empty");
  page->setFocus();
  QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(built.size(), 1u);
  // Ctrl+N starts a new character, which has no id yet but already belongs to the campaign.
  EXPECT_TRUE(built[0].characterId.isEmpty());
  EXPECT_EQ(built[0].campaignId, ash.id());
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !route || !route->isActive(); }));
}

TEST_F(CharactersScreenOnLocalService, WithoutTheBuilderNothingOffersIt) {
  withBuilder = false;
  makeCampaign();
  open("Pat");
  loaded(0);
  EXPECT_EQ(find("characters.new"), nullptr);
  EXPECT_NE(find("characters.bring"), nullptr);
  route->stack()->removeRoute(*route);
  const Character draft = make("Pat", "Wren", true);
  open("Pat");
  loaded(1);
  EXPECT_EQ(find("characters.new"), nullptr);
  click(rowOf(draft)->menuButton());
  ASSERT_TRUE(waitUntil([&] { return rowOf(draft)->menuButton()->menu().list() != nullptr; }));
  // "Continue" needs the builder and is gone with it; deleting does not.
  EXPECT_EQ(menuLabels(rowOf(draft)), (std::vector<QString>{"Delete"}));
}

TEST_F(CharactersScreenOnLocalService, AFailedListOffersTryAgain) {
  makeCampaign();
  // Not a member: the service will not list the campaign's characters.
  ash = await(signedIn("Gail").read(campaignRepositoryProvider)->create("Hidden"));
  // Opened without the fixture's open() and loaded(): the latter waits for rows and a summary, and
  // a list that failed has neither.
  platform::ProviderContainer& container = signedIn("Pat");
  route = CharactersScreen::open(kit.stack().current()->page(), container, ash);
  page = static_cast<CharactersScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return find("characters.retry") != nullptr; }));
  EXPECT_FALSE(page->summaryLine()->isVisible());
  EXPECT_NE(find("characters.problem"), nullptr);
  snapshot("characters-screen-failed");
}

}  // namespace
}  // namespace app::characters
