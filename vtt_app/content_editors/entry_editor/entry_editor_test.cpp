#include "vtt_app/content_editors/entry_editor/entry_editor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app::content_editors {
namespace {

using base::Json;
using characters::Character;
using characters::CharacterHome;
using characters::CharactersController;
using testing_support::await;
using testing_support::waitUntil;

class EntryEditorOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  CharactersController& roster(bool second = false) {
    platform::ProviderContainer& container = second ? signedIn("Gail", QStringLiteral("Gail")) : signedIn("Gail");
    keepWatching(container, characters::charactersProvider(std::nullopt));
    await(container.read(characters::charactersProvider(std::nullopt).future()));
    return container.read(characters::charactersProvider(std::nullopt).notifier());
  }
  // A roster character carrying two of an item its library no longer holds.
  Character carrier() {
    const rules::CharacterBuild build = rules::CharacterBuild::fromJson(
        Json{{"items", {{{"entryId", "i1"}, {"itemId", "lost-lantern"}, {"quantity", 2}, {"notes", "dented"}}}}});
    return await(roster().create("Ada", build));
  }
  const rules::CarriedItem& storedItem(const QString& id) {
    _stored = await(signedIn("Gail").read(characters::characterRepositoryProvider)->list(std::nullopt));
    for (const Character& character : _stored) {
      if (character.id() == id) return character.build().items().at(0);
    }
    throw std::runtime_error("no such character");
  }

  EntryEditor* open(const Character& character) {
    _kit = std::make_unique<KitTestWindow>(QSize(1280, 720));
    _opener = new QWidget;
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(_opener)));
    platform::detach(EntryEditor::open(_opener, signedIn("Gail"), character.id(), "i1", CharacterHome::inRoster(),
                                       characters::SheetRowKind::item),
                     "Editing a row", platform::defaultFailureSink());
    EntryEditor* editor = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (editor = _kit->window().findChild<EntryEditor*>()) && editor->frame(); }));
    QTest::qWait(250);
    return editor;
  }
  template <class W = QWidget>
  W* keyed(const QString& key) {
    return _kit->window().findChild<W*>(key);
  }

  std::unique_ptr<KitTestWindow> _kit;
  QWidget* _opener = nullptr;
  std::vector<Character> _stored;
};

TEST_F(EntryEditorOnLocalService, FollowsAnotherClientsQuantityWhileTheNotesAreEditedAndSavesOnlyTheNotes) {
  const Character ada = carrier();
  EntryEditor* editor = open(ada);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pageCount(), 1) << "a roster character has no rules pages";
  EXPECT_FALSE(editor->frame()->options().onPrimary) << "nothing changed yet";

  auto* notes = keyed<QPlainTextEdit>("on-character-notes");
  ASSERT_NE(notes, nullptr);
  notes->setFocus();
  QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(notes, " lid");
  ASSERT_TRUE(editor->frame()->options().onPrimary);

  characters::ItemPatch more;
  more.quantity = 7;
  await(roster(true).patchItem(ada.id(), "i1", more));
  // The first client's list hears of it when it is read again.
  await(signedIn("Gail").read(characters::charactersProvider(std::nullopt).notifier()).refresh());
  ASSERT_TRUE(waitUntil([&] { return keyed<QLineEdit>("on-character-quantity")->text() == "7"; }));
  EXPECT_EQ(notes->toPlainText(), "dented lid");

  // Another client makes it 3: the save sends only the notes and keeps that quantity.
  characters::ItemPatch fewer;
  fewer.quantity = 3;
  await(roster(true).patchItem(ada.id(), "i1", fewer));
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(_opener) != nullptr; }));
  EXPECT_EQ(BrindleToast::current(_opener)->message(), "Saved Item on Ada");
  const rules::CarriedItem& item = storedItem(ada.id());
  EXPECT_EQ(item.notes(), std::optional<std::string>("dented lid"));
  EXPECT_EQ(item.quantity(), 3);
}

}  // namespace
}  // namespace app::content_editors
