/*
 * Drives the dialog and the badge button through real widgets in a test window. MarkedCreature
 * plays the owner of the list: a press or a committed note reaches onChanged, which stores the new
 * list and notifies, and the dialog rebuilds from it. Since a rebuild replaces the widgets, the
 * tests look a widget up again after each change instead of keeping its pointer. They check the
 * stored marks, and the handed counter where it matters how often a list was passed on.
 */
#include "vtt_app/tabletop/tokens/conditions_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "base/json.h"
#include "platform/state/change_notice.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using tabletop::TokenCondition;
using Marks = std::vector<TokenCondition>;

rules::ConditionLibrary dialogCatalogue() {
  rules::ConditionLibrary catalogue;
  const auto add = [&](const char* key, const char* name, const char* data) {
    catalogue.emplace(key, rules::ConditionSource{rules::ConditionData::fromJson(base::Json::parse(data)), name});
  };
  // The three entries cover the cases the rows tell apart: a level count above the limit that
  // really applies, a homebrew limit of 3, and no levels but a reminder effect.
  add("exhaustion", "Exhaustion", R"({"levels":10,"description":"Worn down."})");
  add("hexed", "Hexed", R"({"levels":3})");
  add("poisoned", "Poisoned",
      R"({"description":"Sick.","effects":[{"type":"reminder","text":"Disadvantage on attack rolls"}]})");
  return catalogue;
}

// The token's list as the scene store would hold it: every change is taken and told.
struct MarkedCreature {
  // The functions in inputs capture this, so a MarkedCreature has to stay where it was built and
  // must not be copied or moved. The kit gets reduced motion, and an empty catalogue can be passed
  // to get the loading text.
  explicit MarkedCreature(Marks start = {}, bool isDead = false, rules::ConditionLibrary catalogue = dialogCatalogue())
      : marks(std::move(start)), dead(isDead), kit({1280, 900}, ReduceMotion::on) {
    inputs = {.catalogue = std::move(catalogue),
              .current = [this] { return marks; },
              .dead = [this] { return dead; },
              .listen = [this](std::function<void()> heard) { return changes.add(std::move(heard)); },
              .onChanged =
                  [this](const Marks& next) {
                    ++handed;
                    // The new list is stored before the notification, because the rebuild it sets
                    // off reads marks back through current.
                    marks = next;
                    changes.notify();
                  }};
    page = new QWidget;
    column = new QVBoxLayout(page);
    // The route takes ownership of the page here; page and column remain as plain pointers for
    // adding widgets.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  ConditionsDialog* open() {
    dialog = new ConditionsDialog(inputs, drafts);
    column->addWidget(dialog, 0, Qt::AlignLeft | Qt::AlignTop);
    // Lets the event loop run so that the layout and the pending events are dealt with before a
    // test looks for widgets.
    QTest::qWait(1);
    return dialog;
  }
  template <class T = QWidget>
  T* find(const QString& key) const {
    QTest::qWait(1);  // the rebuilt content is in
    // Only a widget shown within the dialog's own window counts, so one that is hidden or detached
    // but has the same name is passed over. The result is null when none is left, which tests use
    // to show that a row is gone.
    for (T* each : dialog->findChildren<T*>(key))
      if (!each->isHidden() && each->window() == dialog->window() && each->isVisibleTo(dialog)) return each;
    return nullptr;
  }
  BrindleIconButton* levelButton(const QString& tooltip) const {
    QTest::qWait(1);
    // Level buttons have no object name, so the tooltip identifies them. The first match is
    // returned, so a test should have only one levelled condition marked when it asks.
    for (auto* button : dialog->findChildren<BrindleIconButton*>())
      if (button->toolTip() == tooltip && button->isVisibleTo(dialog)) return button;
    return nullptr;
  }

  Marks marks;
  bool dead;
  // Counts the calls to onChanged, so a test can tell a change handed on once from the same change
  // handed on twice.
  int handed = 0;
  platform::ChangeNotice changes;
  ConditionsDialogInputs inputs;
  std::shared_ptr<ConditionsDialog::Drafts> drafts = std::make_shared<ConditionsDialog::Drafts>();
  // Declared after changes, inputs and drafts, so it is destroyed before them, while what the
  // widgets refer to still exists.
  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  ConditionsDialog* dialog = nullptr;
};

TEST(ConditionsDialogTest, LevelsMoveWithinTheirLimitAndAConditionWithoutLevelsHasNone) {
  MarkedCreature creature;
  creature.open();
  creature.find<BrindleToggleRow>(QStringLiteral("condition-exhaustion"))->press();
  EXPECT_EQ(creature.marks, Marks{TokenCondition("exhaustion", 1)});
  EXPECT_FALSE(creature.levelButton(QStringLiteral("Down a level"))->isEnabledPress()) << "at 1";
  // Five presses take the level from 1 to 6. The button is looked up in each round because each
  // press rebuilds the row with a new target level.
  for (int level = 1; level < 6; ++level) {
    BrindleIconButton* up = creature.levelButton(QStringLiteral("Up a level"));
    ASSERT_TRUE(up->isEnabledPress()) << level;
    up->press();
  }
  EXPECT_EQ(creature.marks, Marks{TokenCondition("exhaustion", 6)});
  EXPECT_FALSE(creature.levelButton(QStringLiteral("Up a level"))->isEnabledPress())
      << "exhaustion stops at 6 though its entry names 10";
  creature.levelButton(QStringLiteral("Down a level"))->press();
  EXPECT_EQ(creature.marks, Marks{TokenCondition("exhaustion", 5)});

  // Starts at its limit of 3, so up is disabled from the first build, and the note shows whether a
  // level change carries it along.
  MarkedCreature hexed({TokenCondition("hexed", 3, "until dawn")});
  hexed.open();
  EXPECT_EQ(hexed.find<QLabel>(QStringLiteral("condition-level-hexed"))->text(), QStringLiteral("3"));
  EXPECT_FALSE(hexed.levelButton(QStringLiteral("Up a level"))->isEnabledPress()) << "a homebrew limit of 3";
  hexed.levelButton(QStringLiteral("Down a level"))->press();
  EXPECT_EQ(hexed.marks, Marks{TokenCondition("hexed", 2, "until dawn")}) << "the note is kept";

  MarkedCreature plain;
  plain.open();
  plain.find<BrindleToggleRow>(QStringLiteral("condition-poisoned"))->press();
  EXPECT_EQ(plain.marks, Marks{TokenCondition("poisoned")});
  EXPECT_FALSE(plain.levelButton(QStringLiteral("Up a level")));
  EXPECT_TRUE(plain.find(QStringLiteral("condition-note-poisoned")));
  // The second press unticks the row, which removes the mark and leaves an empty list.
  plain.find<BrindleToggleRow>(QStringLiteral("condition-poisoned"))->press();
  EXPECT_EQ(plain.marks, Marks{});
}

TEST(ConditionsDialogTest, NotesCommitOnEnterOrOnceOnCloseTrimmedAndClearingOneRemovesIt) {
  MarkedCreature creature({TokenCondition("poisoned", std::nullopt, "1 hour"), TokenCondition("hexed", 1)});
  creature.open();
  auto* note = creature.find<QLineEdit>(QStringLiteral("condition-note-poisoned"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->placeholderText(), QStringLiteral("How long (a note)"));
  EXPECT_EQ(note->maxLength(), 100);
  note->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->hasFocus(); }, 1000));
  // Clearing the field and pressing Enter commits blank text, which takes the note away. It also
  // drops the draft, so the flush further down has only the other note to apply.
  note->selectAll();
  QTest::keyClick(note, Qt::Key_Backspace);
  QTest::keyClick(note, Qt::Key_Return);
  EXPECT_EQ(creature.marks[0], TokenCondition("poisoned"));
  EXPECT_EQ(creature.handed, 1);

  // Typed without Enter: handed on once, trimmed, when the dialog closes.
  auto* hexNote = creature.find<QLineEdit>(QStringLiteral("condition-note-hexed"));
  hexNote->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hexNote->hasFocus(); }, 1000));
  QTest::keyClicks(hexNote, QStringLiteral("  until dawn "));
  // Called directly, as show does after closing. It trims the typed text to "until dawn" and
  // raises the count from 1 to 2; the second call finds the drafts empty and leaves it there.
  ConditionsDialog::flushNotes(creature.inputs, *creature.drafts);
  EXPECT_EQ(creature.handed, 2);
  EXPECT_EQ(creature.marks[1], TokenCondition("hexed", 1, "until dawn"));
  ConditionsDialog::flushNotes(creature.inputs, *creature.drafts);
  EXPECT_EQ(creature.handed, 2) << "nothing new typed: nothing handed on";

  EXPECT_FALSE(ConditionsDialog::noted(creature.marks, "prone", QStringLiteral("x"))) << "a key not there";
  // The leading space is trimmed first, so the text equals the saved note and there is no change
  // to return.
  EXPECT_FALSE(ConditionsDialog::noted(creature.marks, "hexed", QStringLiteral(" until dawn"))) << "unchanged";
}

TEST(ConditionsDialogTest, AFieldBeingTypedKeepsItsTextAndFocusWhenAnotherChangeRebuildsTheDialog) {
  MarkedCreature creature({TokenCondition("poisoned")});
  creature.open();
  auto* note = creature.find<QLineEdit>(QStringLiteral("condition-note-poisoned"));
  note->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->hasFocus(); }, 1000));
  QTest::keyClicks(note, QStringLiteral("till"));
  // The mark goes straight into the list and is announced by hand, without onChanged, so the
  // rebuild comes from outside the dialog. "till" exists only as a draft at this point; finding it
  // in the new field shows that drafts win over saved notes.
  creature.marks.push_back(TokenCondition("hexed", 2));  // another user marks it
  creature.changes.notify();
  auto* again = creature.find<QLineEdit>(QStringLiteral("condition-note-poisoned"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->text(), QStringLiteral("till"));
  EXPECT_TRUE(again->hasFocus());
  EXPECT_TRUE(creature.find(QStringLiteral("condition-note-hexed")));
}

TEST(ConditionsDialogTest, ShowsTheDeadBannerRemindersAndConditionsOutsideTheCatalogueOrThatItIsLoading) {
  // One mark with a reminder, one with a level and one outside the catalogue, on a creature that
  // is dead, bring up the banner, the reminders and the extra row in a single build.
  MarkedCreature creature({TokenCondition("poisoned", std::nullopt, "until dawn"), TokenCondition("exhaustion", 2),
                           TokenCondition("moonstruck")},
                          true);
  creature.open();
  EXPECT_TRUE(creature.find(QStringLiteral("creature-dead")));
  EXPECT_TRUE(creature.find(QStringLiteral("condition-reminders")));
  auto* other = creature.find<BrindleToggleRow>(QStringLiteral("condition-moonstruck"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->title(), QStringLiteral("moonstruck"));
  EXPECT_EQ(other->subtitle(), QStringLiteral("Not one of the campaign's"));
  EXPECT_TRUE(other->value());
  testing_support::saveSnapshot(*creature.dialog, QStringLiteral("conditions-dialog"));
  // Unticking is the one change this row offers. It takes the list from three marks to two, and
  // with the mark gone the next build has no such row.
  other->press();
  EXPECT_EQ(creature.marks.size(), 2u);
  EXPECT_FALSE(creature.find(QStringLiteral("condition-moonstruck")));

  // Both the catalogue and the marks have to be empty here, since a single mark outside the
  // catalogue would get a row instead of the loading text.
  MarkedCreature loading({}, false, {});
  loading.open();
  QTest::qWait(1);
  const auto labels = loading.dialog->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
    return label->text() == QStringLiteral("The conditions are still loading.");
  }));
}

TEST(ConditionsButtonTest, ShowsEachBadgeWithItsDescriptionAndOpensTheDialogThatHandsNotesOnWhenClosed) {
  const rules::ConditionLibrary catalogue = dialogCatalogue();
  // The three calls cover a name with level and note, a name with a note but no level, and a bare
  // key without an entry.
  EXPECT_EQ(ConditionsButton::describe(TokenCondition("exhaustion", 3, "1 hour"), &catalogue.at("exhaustion")),
            QStringLiteral("Exhaustion 3: 1 hour"));
  EXPECT_EQ(ConditionsButton::describe(TokenCondition("poisoned", std::nullopt, "until dawn"), &catalogue.at("poisoned")),
            QStringLiteral("Poisoned: until dawn"));
  EXPECT_EQ(ConditionsButton::describe(TokenCondition("moonstruck"), nullptr), QStringLiteral("moonstruck"));

  MarkedCreature creature({TokenCondition("exhaustion", 2), TokenCondition("moonstruck", std::nullopt, "<i>x</i>")});
  auto* button = new ConditionsButton(creature.inputs, creature.marks);
  creature.column->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
  QTest::qWait(1);
  QStringList tips;
  // Direct children come in the order they were added, so the two badges precede the button.
  // Children without a tooltip are left out.
  for (QWidget* child : button->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->toolTip().isEmpty()) tips << child->toolTip();
  ASSERT_EQ(tips.size(), 3);
  EXPECT_TRUE(tips[0].contains(QStringLiteral("Exhaustion 2")));
  EXPECT_TRUE(tips[1].contains(QStringLiteral("&lt;i&gt;x&lt;/i&gt;"))) << "a note never reads as markup";
  EXPECT_EQ(tips[2], QStringLiteral("Conditions"));

  auto* open = button->findChild<BrindleIconButton*>(QStringLiteral("token-conditions"));
  ASSERT_TRUE(open);
  open->press();
  // Waits until the dialog is the current route and its opening animation is over, so that focus
  // and key presses reach a settled window.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return creature.kit.stack().current()->isDialog() && !creature.kit.stack().current()->animation(); }, 3000));
  auto* shown = creature.kit.stack().current()->page()->findChild<BrindleDialog*>();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Conditions"));
  auto* note = shown->findChild<QLineEdit*>(QStringLiteral("condition-note-exhaustion"));
  ASSERT_TRUE(note);
  note->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return note->hasFocus(); }, 1000));
  QTest::keyClicks(note, QStringLiteral("  until dawn "));
  // Escape closes the dialog without Enter having been pressed, so the typed note is still only a
  // draft. It is handed on when show resumes after the close, which is why the next step waits for
  // the count.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return creature.handed == 1; }, 3000));
  EXPECT_EQ(creature.marks[0], TokenCondition("exhaustion", 2, "until dawn"));
  // Leaves time for a second hand-on to show up before the count is checked again.
  QTest::qWait(50);
  EXPECT_EQ(creature.handed, 1) << "handed on once";
}

}  // namespace
}  // namespace app
