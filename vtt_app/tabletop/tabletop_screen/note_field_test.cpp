// The note editor over a real game offscreen: opened from the game's draft, typed into with key events,
// and closed once by Enter, Esc or a loss of focus.
#include "vtt_app/tabletop/tabletop_screen/note_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {
namespace {

struct NoteDesk {
  NoteDesk() {
    tabletop::SceneModel scene("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                               tabletop::GridConfiguration());
    store = std::make_shared<SceneStore>(scene.copyWith(
        {.drawings = tabletop::DrawingList(
             {tabletop::Drawing("n", tabletop::DrawingKind::text, {{100, 100}}, 0xFFFAFAFA, 10, "u1",
                                tabletop::DrawingVisibility::everyone, {.text = std::string("Camp")})})}));
    game = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = true, .scene = store, .userId = "u1"});
    game->resize({800, 600});
    game->tabletopCamera().zoomTo(1);
    game->tabletopCamera().centerOn({400, 300});
    game->onCommitDrawing = [this](const tabletop::DrawingEdit& edit) {
      edits.push_back(edit.toString());
      texts.push_back(edit.applyTo(store->value()->drawings())->back().text().value_or(""));
    };
    window.resize(800, 600);
    elsewhere = new QLineEdit(&window);
    field = new NoteField(
        *game, [this] { ++refocused; }, &window);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  void editNote() { game->editNote(store->value()->drawings()->front()); }
  NoteEditor& editor() const { return *field->editor(); }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) const {
    QKeyEvent event(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(field->editor(), &event);
  }
  void type(const QString& text) const {
    for (QChar c : text) key(0, Qt::NoModifier, QString(c));
  }

  std::shared_ptr<SceneStore> store;
  std::unique_ptr<TabletopGame> game;
  QWidget window;
  QLineEdit* elsewhere = nullptr;
  NoteField* field = nullptr;
  std::vector<std::string> edits;
  std::vector<std::string> texts;
  int refocused = 0;
};

TEST(NoteFieldTest, EnterKeepsTheTypedTextOnceAndGivesTheKeyboardBack) {
  NoteDesk d;
  d.editNote();
  ASSERT_NE(d.field->editor(), nullptr);
  EXPECT_EQ(d.editor().objectName(), QStringLiteral("note-field"));
  EXPECT_EQ(d.editor().placeholderText(), QStringLiteral("Note"));
  EXPECT_EQ(d.editor().pos(), QPoint(100, 100)) << "the anchor on the screen";
  d.type(QStringLiteral(" fire"));
  d.key(Qt::Key_Return);
  ASSERT_EQ(d.edits.size(), 1U);
  EXPECT_EQ(d.texts[0], "Camp fire");
  EXPECT_FALSE(d.game->noteDraft.value());
  EXPECT_EQ(d.field->editor(), nullptr);
  EXPECT_EQ(d.refocused, 1);
  QApplication::processEvents();
  EXPECT_EQ(d.edits.size(), 1U) << "the loss of focus that closing causes keeps nothing more";
}

TEST(NoteFieldTest, ShiftEnterAndNumpadEnterAddLinesAndALossOfFocusKeepsTheNote) {
  NoteDesk d;
  d.game->openNote({300, 200});
  ASSERT_NE(d.field->editor(), nullptr);
  d.type(QStringLiteral("a"));
  d.key(Qt::Key_Return, Qt::ShiftModifier);
  d.type(QStringLiteral("b"));
  d.key(Qt::Key_Enter, Qt::KeypadModifier);
  d.type(QStringLiteral("c"));
  EXPECT_TRUE(d.edits.empty());
  d.editor().setFocus();
  d.elsewhere->setFocus();
  ASSERT_EQ(d.edits.size(), 1U);
  EXPECT_EQ(d.edits[0].rfind("DrawingAdd", 0), 0U) << d.edits[0];
  EXPECT_EQ(d.texts[0], "a\nb\nc");
  EXPECT_EQ(d.refocused, 1);
}

TEST(NoteFieldTest, EscapeAndAnEmptyFieldAndAVanishedNoteChangeNothing) {
  NoteDesk d;
  d.editNote();
  d.type(QStringLiteral("!!"));
  d.key(Qt::Key_Escape);
  EXPECT_FALSE(d.game->noteDraft.value());
  d.game->openNote({300, 200});
  d.key(Qt::Key_Return);
  // Another user deletes the note while it is being edited.
  d.editNote();
  d.store->update([](const tabletop::SceneModel& s) {
    return s.copyWith({.drawings = tabletop::DrawingList(std::vector<tabletop::Drawing>{})});
  });
  d.type(QStringLiteral(" gone"));
  d.key(Qt::Key_Return);
  EXPECT_TRUE(d.edits.empty());
  EXPECT_EQ(d.refocused, 3);
  EXPECT_EQ(d.field->editor(), nullptr);
}

TEST(NoteFieldTest, TheFieldKeepsAtMost500CodeUnitsAndNeverHalfACharacter) {
  NoteDesk d;
  d.game->openNote({300, 200});
  d.editor().insertPlainText(QString(499, QLatin1Char('x')) + QString::fromUtf8("\U0001F525") + QStringLiteral("yy"));
  EXPECT_EQ(d.editor().toPlainText(), QString(499, QLatin1Char('x')));
  d.key(Qt::Key_Return);
  ASSERT_EQ(d.texts.size(), 1U);
  EXPECT_EQ(d.texts[0].size(), 499U);
}

TEST(NoteFieldTest, TheFontFollowsTheNotesWidthAndTheZoomWithinItsBounds) {
  const struct {
    double zoom;
    double size;
  } cases[] = {{0.5, 17.5}, {8, 48}, {0.1, 12}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NoteField::fontSizeFor(70.0 / 12, c.zoom), c.size) << c.zoom;
  NoteDesk d;
  d.editNote();
  EXPECT_DOUBLE_EQ(d.editor().fontSize(), 48) << "a note 10 wide at zoom 1";
  d.game->tabletopCamera().zoomTo(0.25);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(d.editor().fontSize(), 15);
}

}  // namespace
}  // namespace app
