/*
 * Drives the two start-from dialogs as a user would and checks what `ask` finally returns, along
 * with the blank stat block. The fixture signs Gail in on a local service, starts the question
 * detached over a placeholder page and lets the coroutine write its result into a shared slot.
 * Tests look widgets up by object name in the topmost dialog, press them or send keys, and wait
 * until the slot is filled. Since the question goes on between events, a step that depends on it
 * waits before reading.
 */
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/monster_draft.h"

namespace app::content_editors {
namespace {

using testing_support::waitUntil;

// The keys are compared as a sequence, so the map has to keep the order of insertion; an
// alphabetical one would put "abilities" first and fail.
TEST(NewMonsterData, HoldsTheThirteenKeysInOrderWithNothingTypedOver) {
  const base::Json data = newMonsterData();
  std::vector<std::string> keys;
  for (const auto& [key, value] : data.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"sizes", "type", "alignment", "armorClass", "hitPoints", "hitDice",
                                            "initiative", "speeds", "abilities", "passivePerception",
                                            "challengeRating", "experience", "actions"}));
  EXPECT_EQ(data["abilities"], (base::Json{{"STR", 10}, {"DEX", 10}, {"CON", 10}, {"INT", 10}, {"WIS", 10}, {"CHA", 10}}));
  EXPECT_EQ(newContentData(rules::ContentKind::monster), data) << "the launcher's new monster";
  rules::MonsterDraft draft(data);
  EXPECT_TRUE(draft.typedOver().empty());
  // Works the numbers out afresh and compares them key by key. The loop walks the original keys,
  // so one that only the written draft has is not looked at.
  draft.workOut();
  const base::Json worked = draft.writtenData();
  for (const auto& [key, value] : data.items()) EXPECT_EQ(worked[key], value) << key << ": every number is the worked-out one";
  // Adds an action to one result, then asks for another: its list must still be empty, so the two
  // calls share no storage.
  base::Json changed = newMonsterData();
  changed["actions"].push_back(base::Json::object());
  EXPECT_EQ(newMonsterData()["actions"], base::Json::array()) << "every call its own";
}

// The question asked over a stand-in hall, for Gail signed in on the local service.
class StartFromOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The bottom route lends its page to `ask` as the context. It is not a dialog, which is how
  // `find` tells that no question is open.
  StartFromOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Some tests end with the picker still open. Its dialog is removed here, while the kit and the
  // base fixture are still whole, because the picker keeps a reference to the provider container.
  ~StartFromOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  void ask() {
    // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
    // parameters into its own frame, while captures would live in the temporary lambda and be gone
    // after the first suspension. The shared pointer keeps the slot alive as long as either side
    // needs it.
    platform::detach(
        [](QWidget* context, platform::ProviderContainer& container,
           std::shared_ptr<std::optional<std::optional<StartFrom>>> into) -> QCoro::Task<> {
          auto asking = StartFromDialog::ask(context, container, ContentScope::homebrew());
          *into = co_await std::move(asking);
        }(kit.stack().current()->page(), signedIn("Gail"), answer),
        "Asking where a monster starts", {});
    ASSERT_TRUE(waitUntil([&] { return find("start-from-nothing") != nullptr; }));
  }
  // Searches the top route only and skips hidden widgets, so null can mean that no dialog is open,
  // that the key is unknown or that the widget is not showing.
  template <class T = QWidget>
  T* find(const QString& key) {
    Route* top = kit.stack().current();
    if (!top || !top->isDialog()) return nullptr;
    for (T* each : top->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  // The wait for Goblin's row covers the loading of the library as well as the second dialog,
  // since the picker stays empty until the monsters arrive.
  void openPicker() {
    ask();
    find<BrindlePress>("start-from-monster")->press();
    ASSERT_TRUE(waitUntil([&] { return find<BrindleListRow>("start-from-Goblin") != nullptr; }));
  }
  // Null unless the picker's dialog is on top; `offeredNames` dereferences it unchecked, so call
  // `openPicker` first.
  MonsterStartPicker* picker() { return find<MonsterStartPicker>("start-from-picker"); }
  QStringList offeredNames() {
    QStringList names;
    for (const rules::ContentEntry* entry : picker()->offered()) names << QString::fromStdString(entry->name());
    return names;
  }
  // Reads the outer optional only, so a dismissed question counts as answered too.
  bool answered() { return answer->has_value(); }
  // Once the dialog's entrance has ended.
  void snapshot(const QString& name) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kit.stack().current()->animation(); }, 3000));
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  // Three states in two optionals: outer empty while the question is open, inner empty when it was
  // dismissed, both filled when a start was chosen.
  std::shared_ptr<std::optional<std::optional<StartFrom>>> answer =
      std::make_shared<std::optional<std::optional<StartFrom>>>();
};

TEST_F(StartFromOnLocalService, StartingFromNothingGivesTheNewMonstersData) {
  ask();
  EXPECT_EQ(find<BrindleDialog>("start-from-dialog")->titleLabel()->text(), "New monster");
  EXPECT_EQ(find<BrindleDialogOption>("start-from-monster")->label(), "Start from a monster…");
  snapshot("start-from-question");
  find<BrindlePress>("start-from-nothing")->press();
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  ASSERT_TRUE(answer->value().has_value());
  EXPECT_EQ((*answer)->value().data, newMonsterData());
  EXPECT_EQ((*answer)->value().name, "");
}

// Three ways out: Escape on the question, Cancel in the picker and Escape in its search field. The
// slot is emptied between them, or the next wait would end at once on the previous answer.
TEST_F(StartFromOnLocalService, DismissingEitherDialogGivesNone) {
  ask();
  QTest::keyClick(kit.stack().current()->page(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  EXPECT_FALSE(answer->value().has_value());

  *answer = std::nullopt;
  openPicker();
  find<BrindleButton>("start-from-cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  EXPECT_FALSE(answer->value().has_value());

  *answer = std::nullopt;
  openPicker();
  // The key goes to the search field, not to the page, so it has to get past the field to close
  // the dialog.
  QTest::keyClick(picker()->searchField(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  EXPECT_FALSE(answer->value().has_value());
}

TEST_F(StartFromOnLocalService, ThePickerListsTheLibrarysMonstersByNameAndSearchesThem) {
  openPicker();
  EXPECT_EQ(find<BrindleDialog>("start-from-monster-dialog")->titleLabel()->text(), "Start from a monster");
  EXPECT_EQ(picker()->size(), QSize(440, 420));
  EXPECT_EQ(offeredNames(), (QStringList{"Brown Bear", "Goblin", "Hawk", "Imp", "Moss Sprite", "Ogre", "Wolf"}));
  EXPECT_EQ(find<BrindleListRow>("start-from-Goblin")->subtitle(), "CR 1/4 · Small humanoid");
  EXPECT_EQ(find<BrindleListRow>("start-from-Moss Sprite")->subtitle(), "CR 1/4 · Tiny fey · Custom");
  EXPECT_EQ(find<BrindleListRow>("start-from-Wolf")->subtitle(), "CR 1/4 · Medium beast") << "medium without a size";
  EXPECT_EQ(picker()->searchField()->placeholderText(), "Search monsters");
  EXPECT_TRUE(picker()->searchField()->hasFocus());
  snapshot("start-from-picker");

  // The leading space and the capitals must not matter: " GOB" still finds "Goblin".
  QTest::keyClicks(picker()->searchField(), " GOB");
  EXPECT_EQ(offeredNames(), QStringList{"Goblin"});
  EXPECT_EQ(find<BrindleListRow>("start-from-Ogre"), nullptr);
  picker()->searchField()->setText("zzz");
  EXPECT_TRUE(offeredNames().isEmpty());
  EXPECT_NE(find<QLabel>("start-from-empty"), nullptr);
  QTest::keyClick(picker()->searchField(), Qt::Key_Return);
  EXPECT_FALSE(answered()) << "Enter with nothing offered does nothing";
  snapshot("start-from-picker-nothing");
}

TEST_F(StartFromOnLocalService, APickedMonsterIsCopiedWithoutItsPortrait) {
  // Named in lower case: sorted by code units, after every capital.
  local.addHomebrewEntry("dev-gail",
                         {{"id", "ash-drake"}, {"ownerId", "dev-gail"}, {"source", "CUSTOM"}, {"kind", "MONSTER"},
                          {"key", "ash-drake"}, {"name", "ash drake"},
                          {"data", {{"type", "Dragon"}, {"sizes", {"LARGE"}}, {"challengeRating", "5"}, {"npc", true},
                                    {"hitPoints", 90}, {"experience", 2000}, {"imageId", "portrait-1"},
                                    {"actions", {{{"name", "Bite"}}}}}}});
  openPicker();
  ASSERT_EQ(offeredNames().back(), "ash drake");
  // Each part comes from the entry above: `npc` gives "NPC", the rating "CR 5", LARGE with
  // "Dragon" gives "Large dragon", and the source CUSTOM gives "Custom".
  EXPECT_EQ(find<BrindleListRow>("start-from-ash drake")->subtitle(), "NPC · CR 5 · Large dragon · Custom");
  find<BrindleListRow>("start-from-ash drake")->press();
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  ASSERT_TRUE(answer->value().has_value());
  const StartFrom& start = *answer->value();
  EXPECT_EQ(start.name, "ash drake");
  EXPECT_FALSE(start.data.contains("imageId"));
  // Compares the whole map, so a copy that reworked a number or filled in a default key would fail
  // as well.
  EXPECT_EQ(start.data, (base::Json{{"type", "Dragon"}, {"sizes", {"LARGE"}}, {"challengeRating", "5"}, {"npc", true},
                                    {"hitPoints", 90}, {"experience", 2000}, {"actions", {{{"name", "Bite"}}}}}))
      << "the typed-over experience stays as it was";
}

TEST_F(StartFromOnLocalService, EnterPicksTheFirstOfferedMonster) {
  openPicker();
  // Nothing is typed, so the first offer is the first name in order, Brown Bear. Its hit points
  // show that the data came along with the name.
  QTest::keyClick(picker()->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return answered(); }));
  ASSERT_TRUE(answer->value().has_value());
  EXPECT_EQ(answer->value()->name, "Brown Bear");
  EXPECT_EQ(answer->value()->data["hitPoints"], 34);
}

}  // namespace
}  // namespace app::content_editors
