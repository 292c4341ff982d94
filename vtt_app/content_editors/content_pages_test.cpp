/*
 * Drives the content library, an entry's page, the homebrew links dialog and copying through a
 * test window against a local service, then checks what a user is shown and what was stored. The
 * fixture keeps one route stack that its users share. Its helpers open a screen on top of that
 * stack and look widgets up by object name on the top route, so a test has to push or pop until
 * the page it asks about is on top. Work that finishes in the event loop is waited for with await
 * or waitUntil before a check reads its result. Tests with a GM and a player start from makeAsh.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content_editors/homebrew_links_dialog.h"
#include "vtt_app/content_editors/source_chip.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The spell editor as a test registers it: stores a new spell named "Frost Lance" through the scope's
// controller, or gives up when asked to.
struct PagesTestEditor {
  // Counted before the editor decides whether to store, so a test can wait for an opening that
  // leaves no other trace.
  int opened = 0;
  // Read anew at each opening, so a test may change it between two presses.
  bool stores = true;
  // The request of the latest opening; empty until the first one.
  std::optional<ContentEditorRequest> last;
};

// gtest builds a new fixture for each test, so the stack, the campaign records and the editor's
// counters start afresh.
class ContentPagesOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The plain label at the bottom gives the stack a current page from the start, which the open
  // helpers pass on as their context.
  ContentPagesOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Takes routes off from the top while the window and the base class still exist: this body runs
  // before the members are destroyed, and the base goes last.
  ~ContentPagesOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  std::vector<platform::Override> moreOverrides() override {
    if (!withSpellEditor) return {};
    // The lambda gets its own share of the counters, so they live as long as the registered editor
    // does.
    auto editor = spellEditor;
    ContentEditors editors;
    editors.byKind[rules::ContentKind::spell] =
        [editor](QWidget*, platform::ProviderContainer& container,
                 ContentEditorRequest request) -> QCoro::Task<std::optional<rules::ContentEntry>> {
      // A coroutine lambda's captures stay in the lambda object and are not copied into the
      // coroutine's frame, so all use of editor comes before the co_await below.
      ++editor->opened;
      editor->last = request;
      if (!editor->stores) co_return std::nullopt;
      ContentController& controller = container.read(contentProvider(request.scope).notifier());
      // Starts from the data the page sent along, or from an empty object when it sent none.
      base::Json data = request.data.value_or(base::Json::object());
      // Stores through the controller of the request's scope and not the repository: the new spell
      // test later expects the library page to list the spell from that same controller.
      co_return co_await controller.create(std::move(data), rules::ContentKind::spell, QStringLiteral("Frost Lance"),
                                           std::nullopt);
    };
    return {platform::override(contentEditorsProvider, std::move(editors))};
  }

  QString idOf(platform::ProviderContainer& user) { return (*user.read(authProvider).value())->user().id(); }
  // Gail's campaign "Ash" with Pat as a player; each user's own record of it.
  void makeAsh() {
    platform::ProviderContainer& gail = signedIn("Gail");
    ash = await(gail.read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite =
        await(gail.read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
    await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    // Comes after the accept, because campaignOf searches Pat's own list of campaigns.
    patsAsh = campaignOf(signedIn("Pat"), ash.id());
  }
  Campaign campaignOf(platform::ProviderContainer& user, const QString& id) {
    for (const Campaign& campaign : await(user.read(campaignRepositoryProvider)->list())) {
      if (campaign.id() == id) return campaign;
    }
    // A miss marks the test as failed but does not stop it; the caller goes on with a blank
    // campaign.
    ADD_FAILURE() << "no campaign " << id.toStdString();
    return Campaign(CampaignFields{});
  }
  // Without a campaign this opens the user's homebrew. It waits until an entry is shown, so it
  // does not suit a library whose first tab is empty. The checks are EXPECTs: after a failure the
  // caller may get null.
  ContentLibraryScreen* openLibrary(platform::ProviderContainer& user, std::optional<Campaign> campaign) {
    Route* route = campaign ? ContentLibraryScreen::open(kit.stack().current()->page(), user, *campaign)
                            : ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), user);
    auto* page = route ? qobject_cast<ContentLibraryScreen*>(route->page()) : nullptr;
    EXPECT_NE(page, nullptr);
    // Testing page first keeps the lambda from running on a null pointer when the route did not
    // open.
    EXPECT_TRUE(page && waitUntil([&] { return !page->shownEntries().empty(); }));
    return page;
  }
  // The page is opened with a summary alone. Waiting for the content-entry widget lets the caller
  // read facts, chips and labels straight away.
  ContentDetailScreen* openEntry(platform::ProviderContainer& user, const ContentScope& scope,
                                 const rules::ContentSummary& summary) {
    Route* route = ContentDetailScreen::open(kit.stack().current()->page(), user, scope, summary);
    auto* page = route ? qobject_cast<ContentDetailScreen*>(route->page()) : nullptr;
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(page && waitUntil([&] { return find("content-entry") != nullptr; }));
    return page;
  }
  // Null when there is no route or the top one holds another kind of page, so tests use it to wait
  // for an entry's page to arrive.
  ContentDetailScreen* shownDetail() {
    Route* top = kit.stack().current();
    return top ? qobject_cast<ContentDetailScreen*>(top->page()) : nullptr;
  }
  // Searches below the top route's page and returns the first visible match. A hidden widget
  // therefore counts as absent, and while a dialog is on top the page beneath it is not searched.
  template <class T = QWidget>
  T* find(const QString& key) {
    Route* top = kit.stack().current();
    if (!top) return nullptr;
    for (T* each : top->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  // The marker for a missing label differs from an empty text, so a failed comparison tells the
  // two apart.
  QString labelText(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Gives the fact lines as plain text with their markup dropped, so a test can compare with "Hit
  // die: d10". Unlike find, it includes hidden labels, and it needs a route on the stack.
  QStringList facts() {
    QStringList lines;
    for (QLabel* line : kit.stack().current()->page()->findChildren<QLabel*>("content-fact")) {
      lines << QTextDocumentFragment::fromHtml(line->text()).toPlainText();
    }
    return lines;
  }
  // Keeps the page's order, so comparing with a list of names checks the sorting as well as the
  // filter.
  std::vector<QString> shownNames(const ContentLibraryScreen& page) {
    std::vector<QString> names;
    for (const rules::ContentSummary& summary : page.shownEntries()) names.push_back(QString::fromStdString(summary.name()));
    return names;
  }
  // Lists the item values in menu order and passes over entries that are not items. Comparing the
  // whole list also proves that no further action is offered.
  QStringList menuValues(BrindleMenuButton* button) {
    QStringList values;
    for (const BrindleMenuEntry& entry : button->menu().entries()) {
      if (const auto* item = std::get_if<BrindleMenuItem>(&entry)) values << item->value.toString();
    }
    return values;
  }
  // A failed ASSERT here leaves this helper and not the test, which goes on after recording the
  // failure.
  void pick(BrindleMenuButton* button, const QString& value) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pickMenuValue(*button, value)) << "no entry " << value.toStdString();
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  template <class T = BrindlePress>
  void pressIn(const QString& key) {
    ASSERT_TRUE(waitUntil([&] { return find<T>(key) != nullptr; })) << key.toStdString();
    find<T>(key)->press();
  }
  // Asks the repository for the list again at each call, so it tells what is stored and not what a
  // page shows. The name must match exactly; a miss records a failure and returns an empty
  // summary.
  rules::ContentSummary summaryNamed(platform::ProviderContainer& user, const ContentScope& scope, const char* name) {
    for (const rules::ContentSummary& summary : await(user.read(contentRepositoryProvider)->list(scope))) {
      if (summary.name() == name) return summary;
    }
    ADD_FAILURE() << "no entry " << name;
    return rules::ContentSummary({});
  }
  void snapshot(const QString& name) {
    // Runs the event loop for a moment so that pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  // Both are blank until makeAsh runs. They describe the same campaign, ash as Gail gets it and
  // patsAsh as Pat gets it, and each goes with its own user's container.
  Campaign ash{CampaignFields{}};
  Campaign patsAsh{CampaignFields{}};
  bool withSpellEditor = false;
  std::shared_ptr<PagesTestEditor> spellEditor = std::make_shared<PagesTestEditor>();
};

// Walks one library page through its tabs. The search text belongs to the kind, so "fire" typed
// for spells is gone under feats and back again under spells.
TEST_F(ContentPagesOnLocalService, EachTabKeepsItsSearchAndAParentClassNameFindsItsSubclasses) {
  ContentLibraryScreen* page = openLibrary(signedIn("Gail"), std::nullopt);
  EXPECT_EQ(page->kind(), rules::ContentKind::characterClass);
  ASSERT_NE(find<BrindleButton>("new-content"), nullptr);
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New class");
  page->showKind(rules::ContentKind::monster);
  ASSERT_NE(find<BrindleButton>("new-content"), nullptr);
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New monster");

  page->showKind(rules::ContentKind::spell);
  page->searchField()->setText("fire");
  // The search ignores case and matches inside a name: "fire" finds both spells, listed in this
  // order.
  EXPECT_EQ(shownNames(*page), (std::vector<QString>{"Fire Bolt", "Fireball"}));
  page->showKind(rules::ContentKind::feat);
  EXPECT_EQ(page->searchField()->text(), "");
  page->showKind(rules::ContentKind::spell);
  EXPECT_EQ(page->searchField()->text(), "fire");

  page->showKind(rules::ContentKind::subclass);
  // "Champion" does not contain "fig"; the match can come only from its parent class Fighter,
  // which the row shows as its subtitle. The capitals check that case is ignored here too.
  page->searchField()->setText("FIG");
  EXPECT_EQ(shownNames(*page), std::vector<QString>{"Champion"}) << "by its parent class's name";
  ASSERT_TRUE(waitUntil([&] { return find<BrindleListRow>("library-entry-champion") != nullptr; }));
  EXPECT_EQ(find<BrindleListRow>("library-entry-champion")->subtitle(), "Fighter");
  page->searchField()->setText("zzz");
  EXPECT_EQ(labelText("library-empty"), "Nothing matches.");

  // The feat tab has its own empty search, so the "zzz" left under subclasses does not hide these
  // rows.
  page->showKind(rules::ContentKind::feat);
  ASSERT_TRUE(waitUntil([&] { return find<SourceChip>("source-chip") != nullptr; }));
  QStringList chips;
  // Reads the rows now in view, so the expected feats have to fit in the window.
  for (BrindleListRow* row : page->list()->rowsInView()) {
    if (auto* chip = row->findChild<SourceChip*>("source-chip")) chips << row->title() + "=" + chip->label();
  }
  // Sorted so that the check is about which chip belongs to which feat and not about the order of
  // the rows.
  chips.sort();
  EXPECT_EQ(chips, QStringList({"Battle Drills=SRD", "Watchful=Open Press"}));
  page->showKind(rules::ContentKind::monster);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleListRow>("library-entry-moss-sprite-dev-gail") != nullptr; }));
  auto* sprite = find<BrindleListRow>("library-entry-moss-sprite-dev-gail");
  EXPECT_EQ(sprite->findChild<SourceChip*>("source-chip")->label(), "Homebrew · Gail");
  snapshot("content-library-homebrew-monsters");
  // Pressing a row pushes the entry's page onto the same stack, where shownDetail finds it.
  sprite->press();
  ASSERT_TRUE(waitUntil([&] { return shownDetail() != nullptr; }));
  EXPECT_EQ(shownDetail()->summary().name(), "Moss Sprite");
}

// Presses the category chips one after another on a single page; the last one pressed stays chosen
// when the tab changes, which the final checks depend on.
TEST_F(ContentPagesOnLocalService, ItemChipsFilterByCategoryOnceTheLibraryHasTheItemData) {
  ContentLibraryScreen* page = openLibrary(signedIn("Gail"), std::nullopt);
  page->showKind(rules::ContentKind::item);
  ASSERT_NE(find("library-kind-ALL"), nullptr);
  ASSERT_TRUE(find<BrindleChip>("library-kind-ALL")->isSelected());
  find<BrindleChip>("library-kind-WEAPON")->press();
  EXPECT_EQ(page->category(), rules::ItemCategory::weapon);
  // Waited for, while the shield filter below is read at once: by then the item data that
  // filtering by category needs has arrived.
  ASSERT_TRUE(waitUntil([&] { return shownNames(*page) == std::vector<QString>{"Dagger", "Longsword"}; }));
  EXPECT_TRUE(find<BrindleChip>("library-kind-WEAPON")->isSelected());
  ASSERT_TRUE(waitUntil([&] { return find<BrindleListRow>("library-entry-longsword") != nullptr; }));
  // Checks just the start of the subtitle, leaving whatever follows the damage open.
  EXPECT_TRUE(find<BrindleListRow>("library-entry-longsword")->subtitle().startsWith("Martial Melee weapon · 1d8 slashing"));
  snapshot("content-library-items-weapons");
  find<BrindleChip>("library-kind-SHIELD")->press();
  // An empty category has its own text, unlike a search without a match, which says "Nothing
  // matches."
  EXPECT_EQ(labelText("library-empty"), "No shields here.");
  snapshot("content-library-empty-tab");
  page->showKind(rules::ContentKind::spell);
  EXPECT_EQ(find("library-kind-ALL"), nullptr) << "the chips are the Items tab's";
  // Shields were chosen last and matched nothing, so a category that leaked into this tab would
  // leave no spells instead of 8.
  EXPECT_EQ(shownNames(*page).size(), 8u) << "the category applies to items only";
}

TEST_F(ContentPagesOnLocalService, NewSpellOpensTheRegisteredEditorAndThenTheStoredSpellsPage) {
  // Set before the first signedIn, so that the override is in place when the user's container is
  // made.
  withSpellEditor = true;
  ContentLibraryScreen* page = openLibrary(signedIn("Gail"), std::nullopt);
  page->showKind(rules::ContentKind::spell);
  ASSERT_NE(find<BrindleButton>("new-content"), nullptr);
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New spell");
  find<BrindleButton>("new-content")->press();
  // The press runs the registered editor, which stores the spell and returns it; the library page
  // then opens the entry it got back.
  ASSERT_TRUE(waitUntil([&] { return shownDetail() != nullptr; }));
  EXPECT_EQ(shownDetail()->summary().name(), "Frost Lance");
  ASSERT_TRUE(spellEditor->last && spellEditor->last->data);
  // The test editor adds nothing to the data, so this value came from the page that asked for a
  // new spell.
  EXPECT_EQ((*spellEditor->last->data)["range"], "60 feet") << "the new spell's data";
  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<QString> names = shownNames(*page);
    return std::find(names.begin(), names.end(), "Frost Lance") != names.end();
  })) << "the controller's list took it";

  // The registered editor shares this object, so its second opening returns nothing, as if the
  // user had closed it unsaved.
  spellEditor->stores = false;
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return spellEditor->opened == 2; }));
  // Nothing signals that no page will open, so the test gives a wrongly opened one time to appear
  // before it looks.
  QTest::qWait(50);
  EXPECT_EQ(kit.stack().current()->page(), page) << "closed unsaved: nothing opens";
}

// Opens several entries in turn and mostly pops one before the next, which keeps the stack short
// while find and facts read the top page.
TEST_F(ContentPagesOnLocalService, AnEntrysPageReadsItsParentChipFactsAndFeatures) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const ContentScope mine = ContentScope::homebrew();
  openEntry(gail, mine, summaryNamed(gail, mine, "Champion"));
  EXPECT_EQ(labelText("content-kind"), "Subclass of Fighter");
  EXPECT_EQ(find<SourceChip>("source-chip")->label(), "SRD");
  kit.stack().pop();

  ContentDetailScreen* fighter = openEntry(gail, mine, summaryNamed(gail, mine, "Fighter"));
  EXPECT_TRUE(facts().contains("Hit die: d10"));
  EXPECT_TRUE(facts().contains("Skills: Choose 2 from Athletics, Perception, Intimidation, Survival"));
  EXPECT_EQ(fighter->editButton()->isVisible(), false) << "reference content";
  // Reference content can be copied but not deleted, so the menu has this one entry.
  EXPECT_EQ(menuValues(fighter->moreButton()), QStringList{"copy"});
  QStringList titles;
  for (QWidget* feature : fighter->findChildren<QWidget*>("content-feature")) {
    // The first label inside a feature is taken as its title.
    titles << feature->findChild<QLabel*>()->text();
  }
  // The list is not sorted by the test, so the features must stand on the page by rising level: 1,
  // 2, 5.
  EXPECT_EQ(titles, QStringList({"Second Wind · level 1", "Action Surge · level 2", "Extra Attack · level 5"}));
  snapshot("content-entry-class");
  kit.stack().pop();

  openEntry(gail, mine, summaryNamed(gail, mine, "Fire Bolt"));
  EXPECT_TRUE(facts().contains("Level: Cantrip (Evocation)"));
  snapshot("content-entry-spell");
  kit.stack().pop();
  openEntry(gail, mine, summaryNamed(gail, mine, "Watchful"));
  EXPECT_EQ(find<SourceChip>("source-chip")->label(), "Open Press");
  snapshot("content-entry-feat");
  kit.stack().pop();
  // Has no checks of its own beyond those in openEntry, which fail if the entry does not load.
  openEntry(gail, mine, summaryNamed(gail, mine, "Poisoned"));
  snapshot("content-entry-condition");
}

// Follows one copy through its life: made from a reference entry, opened in the wizard, shown on
// its own page and deleted again.
TEST_F(ContentPagesOnLocalService, CopyToEditInTheHomebrewCopiesAtOnceAndShowsTheCopysPage) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const ContentScope mine = ContentScope::homebrew();
  ContentDetailScreen* page = openEntry(gail, mine, summaryNamed(gail, mine, "Longsword"));
  // From the homebrew no target is asked for; the press copies at once. From a campaign, as in the
  // tests below, a dialog offers targets first.
  page->copyButton()->press();
  // The copy opens in the item wizard; closed unchanged, the copy's own page shows.
  content_editors::RulesWizardScreen* wizard = nullptr;
  // The lambda sets wizard as it polls, so the pointer is ready for use once the wait succeeds.
  ASSERT_TRUE(waitUntil([&] {
    wizard = kit.stack().current() ? qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page()) : nullptr;
    return wizard != nullptr;
  }));
  EXPECT_EQ(wizard->controller().name(), "Longsword (copy)");
  wizard->frame()->options().onClose();
  // The original's page is an entry page as well, so the wait also demands a different one.
  ASSERT_TRUE(waitUntil([&] { return shownDetail() != nullptr && shownDetail() != page; }));
  EXPECT_FALSE(dialogShown());
  ContentDetailScreen* copy = shownDetail();
  EXPECT_EQ(copy->summary().ownerId(), "dev-gail");
  EXPECT_TRUE(copy->mayEdit());
  ASSERT_TRUE(waitUntil([&] { return find("content-entry") != nullptr; }));
  EXPECT_EQ(find<SourceChip>("source-chip")->label(), "Homebrew · Gail");
  EXPECT_EQ(menuValues(copy->moreButton()), QStringList({"copy", "delete"}));

  pick(copy->moreButton(), "delete");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_NE(kit.stack().current()->page()->findChild<QLabel*>(), nullptr);
  // Looks through the dialog's labels because the test knows the warning by its opening words and
  // not by an object name.
  bool warned = false;
  for (QLabel* label : kit.stack().current()->page()->findChildren<QLabel*>()) {
    warned = warned || label->text().startsWith("It goes from every campaign that uses your homebrew.");
  }
  EXPECT_TRUE(warned);
  snapshot("content-entry-delete-question");
  for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
    if (button->label() == "Delete") button->press();
  }
  ASSERT_TRUE(waitUntil([&] { return shownDetail() == nullptr; })) << "deleting pops the page";
  int copies = 0;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(mine))) {
    copies += summary.name() == "Longsword (copy)" ? 1 : 0;
  }
  EXPECT_EQ(copies, 0);
}

// Shows the same link from both sides: the GM makes it in the dialog and sees the library change,
// then the player opens the dialog on their own record of the campaign.
TEST_F(ContentPagesOnLocalService, TheGmLinksTheirHomebrewAndThePlayerSeesOnlyTheirOwnStop) {
  makeAsh();
  platform::ProviderContainer& gail = signedIn("Gail");
  ContentLibraryScreen* library = openLibrary(gail, ash);
  library->showKind(rules::ContentKind::monster);
  // Gail's own monster is missing from the campaign until she links her homebrew, which gives the
  // later check its meaning.
  EXPECT_EQ(find("library-entry-moss-sprite-dev-gail"), nullptr);
  find<BrindlePress>("library-homebrew-links")->press();
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-links-none") != nullptr; }));
  ASSERT_NE(find("homebrew-links-use"), nullptr);
  find<BrindleButton>("homebrew-links-use")->press();
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-link-dev-gail") != nullptr; }));
  EXPECT_EQ(find<BrindleListRow>("homebrew-link-dev-gail")->title(), "Your homebrew");
  EXPECT_EQ(find("homebrew-links-use"), nullptr) << "linked: the button is gone";
  snapshot("content-homebrew-links-gm");
  find<BrindleButton>("homebrew-links-done")->press();
  // The dialog has to be gone first, since find would otherwise search the dialog and not the
  // library.
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  ASSERT_TRUE(waitUntil([&] { return find("library-entry-moss-sprite-dev-gail") != nullptr; }))
      << "the campaign's library shows the linked entries";
  snapshot("content-library-campaign");
  kit.stack().pop();

  platform::ProviderContainer& pat = signedIn("Pat");
  await(HomebrewLinksDialog::open(nullptr, pat, patsAsh));  // no page: nothing shown
  ContentLibraryScreen* theirs = openLibrary(pat, patsAsh);
  (void)theirs;
  find<BrindlePress>("library-homebrew-links")->press();
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-link-dev-gail") != nullptr; }));
  // The row has the same key for both users, but its title depends on who looks: "Your homebrew"
  // for Gail, this for Pat.
  EXPECT_EQ(find<BrindleListRow>("homebrew-link-dev-gail")->title(), "Gail's homebrew");
  // Pat does not own this homebrew, so its row offers no way to stop the link.
  EXPECT_EQ(find("homebrew-link-stop-dev-gail"), nullptr);
  EXPECT_EQ(find("homebrew-links-use"), nullptr) << "players never link";
  snapshot("content-homebrew-links-player");
}

TEST_F(ContentPagesOnLocalService, WhileTheLinksLoadTheGmIsNotOfferedToLinkAndAFailedLinkSaysWhy) {
  makeAsh();
  platform::ProviderContainer& gail = signedIn("Gail");
  // Slows the content calls so that the loading state lasts long enough to be seen.
  local.setContentFault(testing_support::LocalService::Fault::slow);
  // Detached and not awaited, because the test has to press buttons while the dialog is open.
  platform::detach(HomebrewLinksDialog::open(kit.stack().current()->page(), gail, ash), "links", {});
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-links-loading") != nullptr; }));
  EXPECT_EQ(find("homebrew-links-use"), nullptr) << "hidden while the links load, even for the GM";
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-links-use") != nullptr; }));
  // Set once the links have loaded, so that the refusal meets the linking and not the loading.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  find<BrindleButton>("homebrew-links-use")->press();
  ASSERT_TRUE(waitUntil([&] { return find("homebrew-links-error") != nullptr; }));
  EXPECT_NE(find("homebrew-links-use"), nullptr) << "nothing changed: still offered";
  // The rows are made anew after the refusal, and a row added to a shown dialog shows from the event loop.
  EXPECT_TRUE(waitUntil([&] { return find("homebrew-links-none") != nullptr; }));
  local.setContentFault(testing_support::LocalService::Fault::none);
  find<BrindleButton>("homebrew-links-done")->press();
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
}

TEST_F(ContentPagesOnLocalService, APlayerCopiesTheGmsEntryIntoTheirHomebrewWithCopyToEdit) {
  makeAsh();
  platform::ProviderContainer& gail = signedIn("Gail");
  // Stored straight through the repository, since the test is about the copy and not about how
  // Gail makes the monster.
  const rules::ContentEntry wolf = await(gail.read(contentRepositoryProvider)
                                             ->create(ContentScope::ofCampaign(ash), base::Json{{"type", "Beast"}},
                                                      rules::ContentKind::monster, "Dire Wolf", std::nullopt));
  platform::ProviderContainer& pat = signedIn("Pat");
  // Made from Pat's own record of the campaign; Gail's scope is made from hers further down.
  const ContentScope table = ContentScope::ofCampaign(patsAsh);
  ContentDetailScreen* page = openEntry(pat, table, wolf);
  EXPECT_FALSE(page->editButton()->isVisible());
  EXPECT_EQ(menuValues(page->moreButton()), QStringList{"copy"});
  EXPECT_EQ(find<SourceChip>("source-chip")->label(), "Campaign");
  page->copyButton()->press();
  // Pat copies out of a campaign, so the page asks for a target before anything is copied.
  ASSERT_TRUE(waitUntil([&] { return find("copy-target-homebrew") != nullptr; }));
  snapshot("content-entry-copy-dialog");
  find<BrindlePress>("copy-target-homebrew")->press();
  // The copy opens in the monster editor; left untouched, it closes at once onto the copy's page.
  const auto monsterEditor = [&] {
    // Looks at the stack on every call, since the top route changes while the test waits.
    Route* top = kit.stack().current();
    return top ? qobject_cast<content_editors::MonsterEditorScreenState*>(top->page()) : nullptr;
  };
  // Waits for the caption as well as the screen, because the next line reads its text.
  ASSERT_TRUE(waitUntil([&] { return monsterEditor() != nullptr && find<QLabel>("monster-caption") != nullptr; }));
  EXPECT_EQ(find<QLabel>("monster-caption")->text(), "Editing Dire Wolf (copy)");
  find<BrindleButton>("monster-cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return shownDetail() != nullptr && shownDetail() != page; }));
  EXPECT_TRUE(shownDetail()->scope().isHomebrew());
  EXPECT_EQ(shownDetail()->summary().ownerId(), "dev-pat");
  // Looks the copy up in the repository too, so the page alone is not taken as proof that it was
  // stored.
  EXPECT_EQ(summaryNamed(pat, ContentScope::homebrew(), "Dire Wolf (copy)").ownerId(), "dev-pat");

  // The GM sees Edit and Delete on the same campaign entry.
  ContentDetailScreen* gms = openEntry(gail, ContentScope::ofCampaign(ash), wolf);
  // isVisibleTo asks whether the button would show whenever the top bar does, so the answer does
  // not depend on the bar being on screen yet.
  EXPECT_TRUE(gms->editButton()->isVisibleTo(gms->topBar()));
  EXPECT_TRUE(gms->mayEdit());
  EXPECT_EQ(menuValues(gms->moreButton()), QStringList({"copy", "delete"}));
}

// Copies the same entry twice, once with the service working and once with it refusing, and tells
// the outcomes apart by the toast.
TEST_F(ContentPagesOnLocalService, CopyToAnotherCampaignToastsAndARefusedCopyLeavesThePage) {
  makeAsh();
  platform::ProviderContainer& gail = signedIn("Gail");
  const Campaign elm = await(gail.read(campaignRepositoryProvider)->create("Elm"));
  // The subscription is held to the end of the test, and the list is waited for before the copy
  // dialog opens, so that Elm can be among its targets.
  platform::Subscription campaigns = gail.listen(campaignsProvider, [](const auto&) {});
  ASSERT_TRUE(waitUntil([&] { return gail.read(campaignsProvider).hasValue(); }));
  const ContentScope table = ContentScope::ofCampaign(ash);
  ContentDetailScreen* page = openEntry(gail, table, summaryNamed(gail, table, "Goblin"));
  pick(page->moreButton(), "copy");
  ASSERT_TRUE(waitUntil([&] { return find("copy-target-" + elm.id()) != nullptr; }));
  EXPECT_EQ(find("copy-target-" + ash.id()), nullptr) << "not its own campaign";
  find<BrindlePress>("copy-target-" + elm.id())->press();
  // A copy to another campaign opens no page; the toast is what tells the user it worked.
  ASSERT_TRUE(waitUntil([&] {
    BrindleToast* toast = BrindleToast::current(page);
    return toast && toast->message() == "Copied Goblin to Elm";
  }));
  // The toast names the original, while the stored copy has the longer name and Elm's id.
  EXPECT_EQ(summaryNamed(gail, ContentScope::ofCampaign(elm), "Goblin (copy)").campaignId(), elm.id().toStdString());

  local.setContentFault(testing_support::LocalService::Fault::refused);
  pick(page->moreButton(), "copy");
  ASSERT_TRUE(waitUntil([&] { return find("copy-target-" + elm.id()) != nullptr; }));
  find<BrindlePress>("copy-target-" + elm.id())->press();
  ASSERT_TRUE(waitUntil([&] {
    BrindleToast* toast = BrindleToast::current(page);
    // The wording of the refusal is left open. The comparison also passes over the first copy's
    // toast if that is still showing.
    return toast && toast->message() != "Copied Goblin to Elm";
  }));
  EXPECT_EQ(shownDetail(), page) << "the page stays as it was";
}

// Uses the sample campaign, in which the player's homebrew is already linked, since moving an
// entry there depends on that link.
TEST_F(ContentPagesOnLocalService, APlayerMovesTheirCampaignEntryIntoTheirLinkedHomebrew) {
  local.addSample();
  platform::ProviderContainer& player = signedIn("Player", QStringLiteral("player"));
  std::optional<Campaign> sample;
  // Keeps the last campaign of the list, which is the sample as long as the player belongs to no
  // other.
  for (const Campaign& campaign : await(player.read(campaignRepositoryProvider)->list())) sample = campaign;
  ASSERT_TRUE(sample);
  const ContentScope table = ContentScope::ofCampaign(*sample);
  const rules::ContentEntry charm = await(player.read(contentRepositoryProvider)
                                              ->create(table, base::Json{{"category", "WONDROUS"}},
                                                       rules::ContentKind::item, "Lucky Charm", std::nullopt));
  ContentDetailScreen* page = openEntry(player, table, charm);
  // The entry's page can be shown before its menu offers the move, so the menu is polled.
  ASSERT_TRUE(waitUntil([&] { return menuValues(page->moreButton()).contains("move"); }))
      << "the sample links the player's homebrew";
  pick(page->moreButton(), "move");
  // After the move a new page shows the entry in its new place, owned by the player and no longer
  // by the campaign.
  ASSERT_TRUE(waitUntil([&] { return shownDetail() != nullptr && shownDetail() != page; }));
  EXPECT_EQ(shownDetail()->summary().ownerId(), "dev-player");
  EXPECT_EQ(summaryNamed(player, ContentScope::homebrew(), "Lucky Charm").ownerId(), "dev-player");

  // The GM's own monster: its notes show to the GM only.
  platform::ProviderContainer& gm = signedIn("Game Master");
  const Campaign gmsSample = campaignOf(gm, sample->id());
  const rules::ContentSummary captain = summaryNamed(gm, ContentScope::ofCampaign(gmsSample), "Bandit Captain");
  openEntry(gm, ContentScope::ofCampaign(gmsSample), captain);
  EXPECT_EQ(labelText("content-notes"), "Knows where the goblins hide the mill's key.");
  snapshot("content-entry-monster");
  kit.stack().pop();
  // The very summary the GM's page was opened with, so the difference in notes comes from who
  // reads it. openEntry has waited for the entry, so the notes are not merely late.
  openEntry(player, table, captain);
  EXPECT_EQ(find("content-notes"), nullptr) << "a player does not read the GM's notes";

  // A save the page does not offer: the GM writing the player's linked entry through the campaign's path.
  const rules::ContentSummary linked = summaryNamed(gm, ContentScope::ofCampaign(gmsSample), "Lucky Charm");
  EXPECT_FALSE(ContentScope::ofCampaign(gmsSample).canEdit(linked, QStringLiteral("dev-game-master")));
  // Goes to the repository directly, past the check in canEdit, to show that the service itself
  // refuses the write.
  EXPECT_EQ(problemCode(gm.read(contentRepositoryProvider)
                            ->update(ContentScope::ofCampaign(gmsSample), QString::fromStdString(linked.id()),
                                     base::Json::object(), "Stolen", std::nullopt)),
            "FORBIDDEN");
  // Read back as the owner: the refused update left the name alone, so it is not "Stolen".
  EXPECT_EQ(summaryNamed(player, ContentScope::homebrew(), "Lucky Charm").name(), "Lucky Charm");
}

}  // namespace
}  // namespace app
