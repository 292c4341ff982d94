/*
 * Drives the item wizard through its screens against a local test service: the tests press keyed
 * controls, type into the name field and finish, then check what was stored, returned or refused.
 * One fixture opens the wizard itself or from the homebrew library, and the one derived from it
 * adds the hooks that let the character builder's item picker open it. Pages build their controls
 * afresh after a change, so the helpers find a control by its key each time and wait for it
 * instead of keeping pointers between steps.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/wizard/item_picker.h"
#include "vtt_rules/item_draft.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/edit_json_dialog.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/content_editors/item_controller.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Adds item helpers to the shared wizard fixture. `tap` and `pick` hold fatal assertions, which
// leave only the helper itself, so a caller that must stop there wraps the call in
// `ASSERT_NO_FATAL_FAILURE`.
class ItemWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  ItemWizardOnLocalService() : RulesWizardOnLocalService("item") {}
  RulesWizardScreen* openWizard(const base::Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    return openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          // Data and entry are captured by value, so the opener doesn't lean on the parameters of
          // `openWizard`.
          return ItemWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the item wizard");
  }
  // Presses the control once the page shows it (a page builds its controls afresh after a change).
  void tap(const QString& key) {
    // The wait comes first because the press below dereferences what `find` gives, which is null
    // until the page has built the control.
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    find<BrindlePress>(key)->press();
  }
  // Picks the entry at `index` of a select's menu.
  void pick(const QString& key, int index) {
    ASSERT_TRUE(waitUntil([&] { return find<BrindleSelect>(key) != nullptr; })) << key.toStdString();
    auto* select = find<BrindleSelect>(key);
    select->press();
    // The menu's list exists only while it is open. Waiting for it to appear, and after the pick
    // for it to go, keeps the next step from acting on a page that a menu still covers.
    ASSERT_TRUE(waitUntil([select] { return select->menu().list() != nullptr; }));
    select->menu().list()->pickShown(index);
    ASSERT_TRUE(waitUntil([select] { return select->menu().list() == nullptr; }));
  }
  // The text of a shown label, empty while none shows.
  QString labelled(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QString();
  }
};


// Walks the whole path once: library, kind, basics, weapon, magic, review, finish. The choices
// made on each page are checked at the end against the stored entry, not against the draft.
TEST_F(ItemWizardOnLocalService, AMagicWeaponWrittenFromKindToFinishIsStoredFromNewItem) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::item);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New item");
  EXPECT_EQ(wizard()->step(), 0) << "a new item opens on its kind";
  EXPECT_NE(find("kind-WEAPON"), nullptr);
  EXPECT_EQ(primary(), "Next: Basics");
  pressPrimary();
  // Key clicks are real key events, so the field takes the focus first. A page that rebuilt itself
  // on each letter would lose the field part way, which the text check after the typing would
  // show.
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Frost Brand");
  EXPECT_EQ(nameField()->text(), "Frost Brand") << "the keystrokes kept the field";
  EXPECT_EQ(primary(), "Next: Weapon");
  pressPrimary();
  // Picks go by position in the menu: entry 3 here is the one stored as "1d8", and entry 4 of the
  // versatile select is the one stored as "1d10". A change to the order of either menu changes the
  // result below.
  ASSERT_NO_FATAL_FAILURE(pick("weapon-damage", 3));
  tap("property-VERSATILE");
  // The versatile select is looked for only after its property was tapped; `pick` waits until the
  // page shows it.
  ASSERT_NO_FATAL_FAILURE(pick("weapon-versatile", 4));
  pressPrimary();
  tap("magic-yes");
  ASSERT_TRUE(waitUntil([&] { return find("rarity-RARE") != nullptr; }));
  tap("rarity-RARE");
  ASSERT_TRUE(waitUntil([&] { return find("bonus-1") != nullptr; }));
  tap("bonus-1");
  tap("magic-attunement");
  // The attunement has to reach the modifiers' caption before a modifier is added, which proves
  // that the page followed the change.
  ASSERT_TRUE(waitUntil([&] { return labelled("modifiers-while") == "While attuned"; }));
  tap("add-modifier");
  tap("modifier-armorClassBonus");
  // Both halves matter: the dialog must have closed, and the draft must hold exactly one effect,
  // before the wizard moves on to the review.
  ASSERT_TRUE(waitUntil([&] {
    return !dialogShown() && static_cast<ItemRulesController&>(wizard()->controller()).draft().data()["effects"].size() == 1;
  }));
  pressPrimary();
  EXPECT_EQ(primary(), "Finish");
  ASSERT_TRUE(waitUntil([&] { return find("review-attack") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(finishAnyway()) << dialogTexts().toStdString();
  ContentDetailScreen* page = nullptr;
  // The cast gives null while another kind of page is on top, so the wait ends only when the
  // item's detail page has replaced the wizard.
  ASSERT_TRUE(waitUntil([&] {
    page = kit.stack().current() ? qobject_cast<ContentDetailScreen*>(kit.stack().current()->page()) : nullptr;
    return page != nullptr;
  }));
  EXPECT_EQ(page->summary().name(), "Frost Brand");
  // Reads the entry back through the repository by its id, so the checks below see what the
  // service stored and not what a page remembers.
  const rules::ContentEntry stored = await(gail().read(contentRepositoryProvider)->get(
      ContentScope::homebrew(), QString::fromStdString(page->summary().id())));
  const base::Json& data = stored.data();
  EXPECT_EQ(data["rarity"], "RARE");
  EXPECT_EQ(data["bonus"], 1);
  EXPECT_EQ(data["weapon"]["properties"], base::Json::array({"VERSATILE"}));
  EXPECT_EQ(data["weapon"]["damage"], "1d8");
  EXPECT_EQ(data["weapon"]["versatile"], "1d10");
  ASSERT_EQ(data["effects"].size(), 1U);
  EXPECT_EQ(data["effects"][0]["type"], "armorClassBonus");
  EXPECT_TRUE(data["attunement"]["required"].get<bool>());

  // Its page says when the modifier works.
  QStringList texts;
  ASSERT_TRUE(waitUntil([&] {
    // The list is emptied on each try; otherwise labels from earlier tries would pile up and could
    // satisfy the check.
    texts.clear();
    for (QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
    return texts.contains("While attuned");
  })) << texts.join('|').toStdString();
  EXPECT_FALSE(page->findChildren<QWidget*>("content-effect").isEmpty());
}

// Covers a blocking gap from both sides: it holds the finish back with a dialog, and once its fix
// is tapped the same draft can be finished.
TEST_F(ItemWizardOnLocalService, AShieldWithMediumArmorDataIsHeldBackUntilMadeAShields) {
  base::Json data = rules::newItemData(rules::ItemCategory::shield);
  // Makes the contradiction on purpose: the item is a shield while its armor data says medium.
  data["armor"]["category"] = "MEDIUM";
  openWizard(data);
  wizard()->controller().setName("Wall");
  while (primary().startsWith("Next: ")) pressPrimary();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // The button is there but can't be pressed, since this gap blocks; other gaps leave it enabled.
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  EXPECT_TRUE(dialogTexts().contains("It can't be saved yet. ")) << dialogTexts().toStdString();
  EXPECT_FALSE(dialogTexts().contains("An item needs a name")) << "it has one";
  pressInDialog("Go back");
  // Jumps straight to step 2, the gear page, where the fix for the mismatch is offered.
  wizard()->frame()->options().onStep(2);
  ASSERT_TRUE(waitUntil([&] { return find("shield-armor-fix") != nullptr; }));
  tap("shield-armor-fix");
  ASSERT_TRUE(waitUntil([&] { return find("shield-armor-mismatch") == nullptr; }));
  while (primary().startsWith("Next: ")) pressPrimary();
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  // The result is an optional in an optional: the outer one is filled when the wizard returns, the
  // inner one when it returns an entry.
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(result->value()->data()["armor"]["category"], "SHIELD");
}

// Two refusals in one test. The service refuses the first save and the typed name must survive it;
// the wizard itself refuses the second, so no request may go out.
TEST_F(ItemWizardOnLocalService, ARefusedSaveKeepsEverythingTypedAndAnEmptyNameIsRefused) {
  openWizard(rules::newItemData(rules::ItemCategory::ring));
  pressPrimary();
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Band");
  local.setContentFault(testing_support::LocalService::Fault::refused);
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  // A wizard still marked as saving after the failure would give the user no way to try again.
  EXPECT_FALSE(wizard()->isSaving());
  wizard()->frame()->options().onStep(1);
  EXPECT_EQ(nameField()->text(), "Band");
  // The fault is lifted here because the `create` that follows goes to the same service and has to
  // succeed.
  local.setContentFault(testing_support::LocalService::Fault::none);

  // An edited item emptied of its name never reaches the service.
  ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
  const rules::ContentEntry stored =
      await(list.create(rules::newItemData(rules::ItemCategory::ring), rules::ContentKind::item, "Loop", std::nullopt));
  wizard()->frame()->setFocus();
  QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  // Escape on a draft with typed text asks first, so the wizard closes only after "Discard".
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  pressInDialog("Discard");
  // Waits for the result too, as it is cleared and used again for the second wizard.
  ASSERT_TRUE(waitUntil([&] { return wizard() == nullptr && result->has_value(); }));
  *result = std::nullopt;
  openWizard(stored.data(), stored);
  // Two spaces instead of an empty string: a name of blanks must count as no name.
  wizard()->controller().setName("  ");
  pressPrimary();
  // Accepts either outcome so that a wrong one fails at once on the next line instead of running
  // into the timeout.
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty() || dialogShown(); }));
  EXPECT_EQ(errorLine(), "An item needs a name.");
  // Counts the PUT requests for this entry's own path; zero proves that the refusal came before
  // any save was sent.
  EXPECT_EQ(local.service().requests("PUT", "/api/homebrew/content/" + QString::fromStdString(stored.id())).size(), 0u);
}

// The builder with the editors the program fills its hooks with.
class ItemWizardFromTheBuilder : public ItemWizardOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override { return {contentEditorHooksOverride()}; }
  // Presses the equipment step's "add-item" and waits for the item picker.
  characters::ItemPickerDialog* openPicker(QWidget* builder) {
    BrindleButton* add = nullptr;
    // These are `EXPECT` checks because a fatal assertion can't be used in a function that returns
    // a value; the null check below does the stopping.
    EXPECT_TRUE(waitUntil([&] {
      add = builder->findChild<BrindleButton*>("add-item");
      return add != nullptr && add->isVisible();
    }));
    if (!add) return nullptr;
    add->press();
    EXPECT_TRUE(waitUntil([&] { return find<characters::ItemPickerDialog>("item-picker") != nullptr; }));
    return find<characters::ItemPickerDialog>("item-picker");
  }
};

// Follows a new item from the picker through the wizard and back: it is carried by the character,
// shown as a tile, present in the reloaded library and offered by the picker when that opens
// again.
TEST_F(ItemWizardFromTheBuilder, ACustomItemMadeFromTheItemPickerLandsInTheBuildersListOnceTheLibraryReloaded) {
  const characters::Character draft = await(gail().read(characters::characterRepositoryProvider)
                                                ->create(std::nullopt, "Wren",
                                                         rules::CharacterBuild::fromJson(base::Json::parse(
                                                             R"({"classes":[{"classId":"fighter","level":1}]})")),
                                                         true));
  Route* route = characters::CharacterWizardScreen::open(kit.stack().current()->page(), gail(),
                                                         characters::CharacterHome::inRoster(),
                                                         {.character = draft, .step = rules::BuildStep::equipment});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  ASSERT_NE(openPicker(builder), nullptr);
  // The category chosen here must travel to the wizard, which is checked as soon as the wizard is
  // open.
  tap("item-category-RING");
  tap("create-custom-item");
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(static_cast<ItemRulesController&>(wizard()->controller()).draft().category(), rules::ItemCategory::ring)
      << "of the category chosen in the picker";
  pressPrimary();
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Band of Warding");
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == builder; }));
  ASSERT_TRUE(waitUntil([&] { return builder->build().items().size() == 1; })) << "carried at once";
  const rules::CarriedItem carried = builder->build().items().front();
  const std::string id = carried.itemId();
  // The tile is named after the carried entry's own id where it has one, and after the item's id
  // otherwise.
  const QString tile = "carried-" + QString::fromStdString(carried.entryId().value_or(id));
  ASSERT_TRUE(waitUntil([&] { return builder->findChild<QWidget*>(tile) != nullptr; }));
  // Awaits the library's future, so the lookup runs on a finished load and not on one still under
  // way.
  const rules::ContentLibrary library = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  ASSERT_NE(library.ofKindById(rules::ContentKind::item, id), nullptr);
  EXPECT_EQ(library.ofKindById(rules::ContentKind::item, id)->name(), "Band of Warding");

  // The picker now offers it with the library's items.
  characters::ItemPickerDialog* picker = openPicker(builder);
  ASSERT_NE(picker, nullptr);
  bool offered = false;
  for (const rules::ContentEntry* entry : picker->shown()) offered = offered || entry->id() == id;
  EXPECT_TRUE(offered);
}

}  // namespace
}  // namespace app::content_editors
