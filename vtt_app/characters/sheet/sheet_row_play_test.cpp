/*
 * Tests giving, adding, editing and removing sheet rows, partly on bare builds and partly on a
 * whole sheet in a test window with a local service that records requests. The fixture signs in as
 * Gail, puts a sample character on a sheet and offers helpers that find widgets, toasts, flashing
 * rows and sent requests. A test calls `sample` and `shownSheet` first, because the other helpers
 * use the window, page and sheet set there. It then presses buttons, drops entries or calls a
 * row's callbacks, and waits for the toast, the build or the flash that follows, since the service
 * answers later.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/sample_characters.h"
#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/add_spell_dialog.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/sheet/sheet_row_menu.h"
#include "vtt_app/characters/sheet/sheet_row_play.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A drag payload that owns its entry, so the reference `entry()` returns holds as long as the
// payload does.
class RowPlayDrop : public SheetDrop {
 public:
  explicit RowPlayDrop(rules::ContentEntry entry) : _entry(std::move(entry)) {}
  const rules::ContentEntry& entry() const override { return _entry; }

 private:
  rules::ContentEntry _entry;
};

// Asks about one feat three times: with its drill picked, with the pick erased, and under the id
// of another row.
TEST(SheetGivenFeat, OnlyAChoiceLeftOpenUnderTheGivenRowAsksForTheEntryEditor) {
  std::vector<rules::ContentEntry> entries;
  for (const base::Json& entry : testing_support::sampleContent()) entries.push_back(rules::ContentEntry::fromJson(entry));
  const rules::ContentLibrary library(std::move(entries));
  // Brannoc's Battle Drills (row "drills") has its drill picked; without the pick it is open.
  base::Json stored = testing_support::sampleCharacters()[0].build;
  const rules::CharacterBuild picked = rules::CharacterBuild::fromJson(stored);
  EXPECT_FALSE(givenFeatHasOpenChoices(picked, library, QStringLiteral("drills")));
  // The key is the searched prefix "granted/drills/" followed by the decision's own part, "drill".
  // Without it the decision is derived as incomplete.
  stored["choices"].erase("granted/drills/drill");
  const rules::CharacterBuild open = rules::CharacterBuild::fromJson(stored);
  EXPECT_TRUE(givenFeatHasOpenChoices(open, library, QStringLiteral("drills")));
  // The drill is still open in this build, but "granted/drills/drill" does not start with
  // "granted/other-row/".
  EXPECT_FALSE(givenFeatHasOpenChoices(open, library, QStringLiteral("other-row"))) << "another row's choices";
  EXPECT_EQ(givenEntryTab(rules::ContentKind::spell), SheetTab::actions);
  EXPECT_EQ(givenEntryTab(rules::ContentKind::feat), SheetTab::features);
  // Items have no case of their own and reach Gear through the default.
  EXPECT_EQ(givenEntryTab(rules::ContentKind::item), SheetTab::gear);
}

// The roster's sample characters (Brannoc Vell, Isolde Marrow) on a sheet in a kit window, as Gail.
class SheetRowPlayOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Throws when the name is missing, so a changed sample fails the test here and not later on a
  // character that was never found.
  Character sample(const QString& name) {
    for (const Character& character : await(signedIn("Gail").read(characterRepositoryProvider)->list(std::nullopt))) {
      if (character.name() == name) return character;
    }
    throw std::runtime_error("no such sample");
  }
  // Overwrites the home and character id in the given config, so a test sets only what it cares
  // about, such as `compact`.
  CharacterSheetSpread* shownSheet(const Character& character, CharacterSheetConfig config = {}) {
    config.home = CharacterHome::inRoster();
    config.characterId = character.id();
    _kit = std::make_unique<KitTestWindow>(QSize{1400, 900});
    // The route takes ownership of the page and the sheet is the page's child, so both go with the
    // window; the plain pointers kept here own nothing.
    auto* page = new QWidget;
    _page = page;
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    _sheet = new CharacterSheetSpread(signedIn("Gail"), std::move(config), page);
    _sheet->setGeometry(0, 0, 1400, 900);
    _sheet->show();
    // The sheet starts with a placeholder, and its rows and buttons can be looked up only once
    // that has gone.
    EXPECT_TRUE(waitUntil([&] { return !_sheet->showsPlaceholder(); }));
    return _sheet;
  }
  // More than one widget can carry a key, for instance while an old row is still being replaced,
  // so only a visible one counts. Returns null when there is none.
  template <class T = QWidget>
  T* find(const QString& key) {
    for (T* widget : _kit->window().findChildren<T*>(key)) {
      if (widget->isVisible()) return widget;
    }
    return nullptr;
  }
  // The visible widget with this key once it shows (a new heading shows after the next turn of the loop).
  template <class T = QWidget>
  T* shown(const QString& key) {
    // A timeout is recorded as a failure but does not stop the test, so callers still check the
    // result for null.
    EXPECT_TRUE(waitUntil([&] { return find<T>(key) != nullptr; })) << key.toStdString();
    return find<T>(key);
  }
  // The open form dialog with this key once it shows (a closed one may still be leaving).
  SheetFormDialog* form(const QString& key) {
    // Searches anew on each poll and keeps no pointer, because a dialog found a moment ago may be
    // deleted before the next one.
    const auto open = [&]() -> SheetFormDialog* {
      for (SheetFormDialog* dialog : _kit->window().findChildren<SheetFormDialog*>(key)) {
        if (dialog->isVisible() && isOpen(dialog)) return dialog;
      }
      return nullptr;
    };
    EXPECT_TRUE(waitUntil([&] { return open() != nullptr; })) << key.toStdString();
    return open();
  }
  // Null counts as closed. The tests pass a `QPointer` that turns null when a closed dialog is
  // deleted, and a wait for `!isOpen(dialog)` must end in that case too.
  static bool isOpen(const QWidget* dialog) {
    const Route* route = dialog ? Route::of(dialog) : nullptr;
    return route && route->isActive();
  }
  // Gives an empty string without a toast, so a wait can compare the text straight away.
  QString toastText() {
    const BrindleToast* toast = BrindleToast::current(_page);
    return toast ? toast->message() : QString();
  }
  // The row that flashes now, by its key.
  QString flashing() {
    // A row counts only while its fade is above zero and the answer is empty again afterwards, so
    // tests wait for it and do not look just once.
    for (SheetRowFlash* row : _sheet->findChildren<SheetRowFlash*>()) {
      if (row->fade() > 0) return row->objectName();
    }
    return {};
  }
  // Compares only the end of the path, so the ids before it need not be known. "/attacks" finds
  // the request that adds an attack but not one to "/attacks/<id>".
  std::vector<testing_support::RecordedRequest> requests(const QByteArray& method, const QString& ending) {
    std::vector<testing_support::RecordedRequest> found;
    for (const auto& request : local.service().requests()) {
      if (request.method == method && request.path.endsWith(ending)) found.push_back(request);
    }
    return found;
  }
  // A library entry of the sample content, as the sheet's library has it.
  rules::ContentEntry entry(const std::string& id) {
    const rules::ContentLibrary* library = _sheet->library();
    // Covers the three kinds that `givenEntryTab` tells apart, and finds only entries the library
    // has in use.
    for (const rules::ContentKind kind : {rules::ContentKind::item, rules::ContentKind::spell, rules::ContentKind::feat}) {
      for (const rules::ContentEntry* found : library->inUse(kind)) {
        if (found->id() == id) return *found;
      }
    }
    throw std::runtime_error("no such entry");
  }
  // Drags the entry over the sheet and drops it.
  void drop(const rules::ContentEntry& given) {
    auto* target = _sheet->findChild<SheetDropTarget*>();
    ASSERT_NE(target, nullptr);
    // Payload and mime data live on the stack, which suffices because `sendEvent` delivers each
    // event before it returns.
    RowPlayDrop payload(given);
    SheetDropMime mime(&payload);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt delivers a drop only to a target that accepted the drag, so sending the drop after a
    // refused enter would test something a player cannot do.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
  }

  std::unique_ptr<KitTestWindow> _kit;
  QWidget* _page = nullptr;
  QPointer<CharacterSheetSpread> _sheet;
};

// Takes one attack through its whole life: added with the form, edited, removed from the dialog
// and brought back with Undo.
TEST_F(SheetRowPlayOnLocalService, AttacksAreAddedEditedAndRemovedWithUndoFromTheActionsTab) {
  const Character brannoc = sample(QStringLiteral("Brannoc Vell"));
  CharacterSheetSpread* sheet = shownSheet(brannoc);
  auto* add = shown<BrindlePress>(QStringLiteral("add-attack"));
  ASSERT_NE(add, nullptr) << "Add attack beside Attacks";
  EXPECT_NE(shown(QStringLiteral("add-resource")), nullptr);
  EXPECT_NE(shown(QStringLiteral("add-spell")), nullptr);
  testing_support::saveSnapshot(*sheet, QStringLiteral("sheet-actions-with-add-buttons"));
  add->press();
  // Closing deletes a dialog, and a rebuild its row's menu: both are held weakly across every wait.
  QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-attack-dialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-attack-name"))->setText(QStringLiteral("Bite"));
  // Typed with spaces on purpose; the request below must carry it as "2d6+3".
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-attack-dice"))->setText(QStringLiteral("2 d 6 + 3"));
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-attack-range"))->setText(QStringLiteral("Reach 5 ft."));
  // Ctrl+Return inside a field submits the form; the later edit uses the button, so both ways are
  // covered.
  QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("custom-attack-name")), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
  ASSERT_EQ(requests("POST", QStringLiteral("/attacks")).size(), 1u);
  EXPECT_EQ(requests("POST", QStringLiteral("/attacks"))[0].json()["dice"], "2d6+3");

  // The new row shows, flashes, and its menu edits and removes it.
  ASSERT_TRUE(waitUntil([&] { return sheet->character()->build().customAttacks().size() == 1; }));
  // The id is not known beforehand, so it is read from the build and used for the menu's key and
  // the request path.
  const QString id = QString::fromStdString(sheet->character()->build().customAttacks()[0].id());
  EXPECT_EQ(sheet->shownTab(), SheetTab::actions);
  ASSERT_TRUE(waitUntil([&] { return !flashing().isEmpty(); }));
  const QString menuKey = QStringLiteral("sheet-row-menu-") + id;
  QPointer<SheetRowMenu> menu = shown<SheetRowMenu>(menuKey);
  ASSERT_NE(menu, nullptr);
  std::vector<QString> labels;
  for (const BrindleMenuItem& item : menu->entries()) labels.push_back(item.label);
  // The value actions of a number may stand before these two, so other entries are allowed.
  EXPECT_THAT(labels, testing::IsSupersetOf({QStringLiteral("Edit…"), QStringLiteral("Remove")}));

  // Built by hand as a custom row's reference: `editKind` sends it to the attack dialog, and
  // `rowId` is the id looked up in the build.
  const SheetRowRef ref{.editKind = SheetEditKind::attack, .rowId = id, .name = QStringLiteral("Bite")};
  // Calls the callback of the row's scope directly, without opening the menu.
  SheetRowActions::of(menu)->callbacks().edit(ref);
  dialog = form(QStringLiteral("custom-attack-dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Bite"));
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-attack-dice"))->setText({});
  dialog->submitButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
  const auto patches = requests("PATCH", QStringLiteral("/attacks/") + id);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].json()["dice"], nullptr) << "a cleared field is cleared on the service";
  // The patch also carries fields the edit did not touch: the damage type was never filled in and
  // goes as null, and the range is sent again as it was.
  EXPECT_EQ(patches[0].json()["damageType"], nullptr);
  EXPECT_EQ(patches[0].json()["range"], "Reach 5 ft.");
  // The sheet's build changes only after the service has answered, so the cleared dice are waited
  // for.
  ASSERT_TRUE(waitUntil([&] { return !sheet->character()->build().customAttacks()[0].dice().has_value(); }));

  // Remove from the dialog: it closes, then the row goes with an Undo over the sheet.
  menu = shown<SheetRowMenu>(menuKey);
  ASSERT_NE(menu, nullptr);
  SheetRowActions::of(menu)->callbacks().edit(ref);
  dialog = form(QStringLiteral("custom-attack-dialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->removeButton(), nullptr);
  dialog->removeButton()->press();
  // Checked without a wait, because the dialog closes within the press and the removal request
  // comes after.
  EXPECT_FALSE(isOpen(dialog));
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Removed Bite from Brannoc Vell"); }));
  EXPECT_EQ(BrindleToast::current(_page)->objectName(), QStringLiteral("sheet-custom-removed"));
  // Needs no wait of its own: the toast shows only after the removal was answered, and by then the
  // row has left the build.
  EXPECT_TRUE(sheet->character()->build().customAttacks().empty());
  BrindleToast::current(_page)->actionButton()->press();
  ASSERT_TRUE(waitUntil([&] { return sheet->character()->build().customAttacks().size() == 1; }));
  // The restored row is recognised by its name; nothing here relies on it keeping its old id.
  EXPECT_EQ(sheet->character()->build().customAttacks()[0].name(), "Bite");
}

// Saves a new resource first, then has the service refuse an edit of the same row.
TEST_F(SheetRowPlayOnLocalService, ResourcesAreAddedAndARefusedSaveKeepsTheDialogOpen) {
  const Character isolde = sample(QStringLiteral("Isolde Marrow"));
  CharacterSheetSpread* sheet = shownSheet(isolde);
  BrindlePress* add = shown<BrindlePress>(QStringLiteral("add-resource"));
  ASSERT_NE(add, nullptr);
  add->press();
  QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-resource-dialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-resource-name"))->setText(QStringLiteral("Luck"));
  dialog->findChild<BrindlePress*>(QStringLiteral("custom-resource-recharge-shortRest"))->press();
  dialog->submitButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
  ASSERT_TRUE(waitUntil([&] { return sheet->character()->build().customResources().size() == 1; }));
  const rules::CustomResource luck = sheet->character()->build().customResources()[0];
  EXPECT_EQ(luck.name(), "Luck");
  EXPECT_EQ(luck.recharge(), rules::Rest::shortRest);
  // The flashing widget is named after the resource's key, so this wait proves that the new row
  // flashes and not some other one.
  const QString luckRow = QStringLiteral("described-resource-") + QString::fromStdString(luck.key());
  ASSERT_TRUE(waitUntil([&] { return flashing() == luckRow; }));

  // Its edit goes as a patch; a service that refuses it leaves the dialog open with the typed name.
  local.service().on("PATCH", requests("POST", QStringLiteral("/resources"))[0].path + QLatin1Char('/') +
                                  QString::fromStdString(luck.key()),
                     testing_support::Reply::problem(409, QStringLiteral("CONFLICT"), QStringLiteral("Not now.")));
  // For a resource `rowId` holds the key, which is what `editCustom` compares.
  const SheetRowRef ref{.editKind = SheetEditKind::resource, .rowId = QString::fromStdString(luck.key()), .name = "Luck"};
  QWidget* row = shown(QStringLiteral("described-resource-") + *ref.rowId);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(SheetRowActions::of(row), nullptr);
  SheetRowActions::of(row)->callbacks().edit(ref);
  dialog = form(QStringLiteral("custom-resource-dialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("custom-resource-name"))->setText(QStringLiteral("Good luck"));
  dialog->submitButton()->press();
  // The 409 leaves the controller as an exception, passes through the save callback untouched and
  // ends up as the dialog's problem text.
  ASSERT_TRUE(waitUntil([&] { return dialog->problem().has_value(); }));
  EXPECT_EQ(*dialog->problem(), QStringLiteral("Not now."));
  EXPECT_TRUE(isOpen(dialog));
  EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("custom-resource-name"))->text(), QStringLiteral("Good luck"));
  // A refused save must leave the build alone, so the resource keeps its old name while the form
  // keeps the typed one.
  EXPECT_EQ(sheet->character()->build().customResources()[0].name(), "Luck");
}

// Tries a spell the character has and then one she lacks, in the same open dialog.
TEST_F(SheetRowPlayOnLocalService, AddSpellRefusesWhatTheCharacterHasAndGivesThePickedSpell) {
  const Character isolde = sample(QStringLiteral("Isolde Marrow"));
  CharacterSheetSpread* sheet = shownSheet(isolde);
  BrindlePress* add = shown<BrindlePress>(QStringLiteral("add-spell"));
  ASSERT_NE(add, nullptr);
  add->press();
  ASSERT_TRUE(waitUntil([&] { return find<AddSpellDialog>(QStringLiteral("add-spell-dialog")) != nullptr; }));
  QPointer<AddSpellDialog> dialog = find<AddSpellDialog>(QStringLiteral("add-spell-dialog"));
  // Typed in lower case, yet it finds "Fire Bolt"; Return then tries to pick it and is refused.
  dialog->searchField()->setText(QStringLiteral("fire bolt"));
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  EXPECT_EQ(dialog->problem(), QStringLiteral("Isolde Marrow already has Fire Bolt"));
  ASSERT_NE(dialog->rowAt(0), nullptr);
  EXPECT_TRUE(dialog->rowAt(0)->refused()) << "Has it";
  EXPECT_TRUE(isOpen(dialog));

  // Part of the name is enough to find Meteor Swarm, and this pick closes the dialog.
  dialog->searchField()->setText(QStringLiteral("meteor"));
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Isolde Marrow has Meteor Swarm now"); }));
  EXPECT_FALSE(isOpen(dialog));
  // Return was pressed twice but only one request went out, so the refused pick never reached the
  // service.
  ASSERT_EQ(requests("POST", QStringLiteral("/spells")).size(), 1u);
  EXPECT_EQ(sheet->shownTab(), SheetTab::actions);
  ASSERT_TRUE(waitUntil([&] { return !flashing().isEmpty(); }));
}

// Drops a spell and then an item on the same compact sheet, since only the item may expand it.
TEST_F(SheetRowPlayOnLocalService, ADropShowsItsTabFirstAndACompactSheetExpandsUnlessItIsASpell) {
  const Character isolde = sample(QStringLiteral("Isolde Marrow"));
  int expanded = 0;
  CharacterSheetConfig compact;
  compact.compact = true;
  CharacterSheetSpread* sheet = shownSheet(isolde, std::move(compact));
  // Starts from the sheet's own configuration to keep the home and id that `shownSheet` filled in.
  // `onExpand` can be set only now because it captures the sheet.
  CharacterSheetConfig config = sheet->configuration();
  // Replaces the configuration from inside its own callback, the case for which `give` copies the
  // function before calling it.
  config.onExpand = [&expanded, sheet] {
    ++expanded;
    CharacterSheetConfig full = sheet->configuration();
    full.compact = false;
    sheet->setConfiguration(std::move(full));
  };
  sheet->setConfiguration(config);
  EXPECT_EQ(sheet->findChild<SheetDropTarget*>()->accessibleName(), QStringLiteral("Drop here to give it to Isolde Marrow"));

  drop(entry("meteor-swarm"));
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Isolde Marrow has Meteor Swarm now"); }));
  EXPECT_EQ(expanded, 0) << "a spell keeps the sheet compact";
  EXPECT_TRUE(sheet->configuration().compact);
  EXPECT_EQ(sheet->shownTab(), SheetTab::actions);

  drop(entry("longsword"));
  // Checked without a wait: the coroutine starts within the drop and gets through expanding and
  // revealing the tab before it first waits for the service.
  EXPECT_EQ(expanded, 1);
  EXPECT_EQ(sheet->shownTab(), SheetTab::gear) << "shown before the gift is answered";
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Isolde Marrow has Longsword now"); }));
  ASSERT_EQ(requests("POST", QStringLiteral("/items")).size(), 1u);
  ASSERT_TRUE(waitUntil([&] { return !flashing().isEmpty(); }));

  // A given row's menu removes it with Undo.
  const QString rowId = QString::fromStdString(*sheet->character()->build().items().back().entryId());
  QPointer<SheetRowMenu> row = shown<SheetRowMenu>(QStringLiteral("sheet-row-menu-") + rowId);
  ASSERT_NE(row, nullptr);
  // `rowKind` in place of `editKind` marks a given row, so the removal goes through
  // `removeSheetRow` and not `removeCustom`.
  SheetRowActions::of(row)->callbacks().remove(
      SheetRowRef{.rowKind = SheetRowKind::item, .rowId = rowId, .name = QStringLiteral("Longsword")});
  ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Removed Longsword from Isolde Marrow"); }));
}

}  // namespace
}  // namespace app::characters
