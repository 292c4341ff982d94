/*
 * Drives the timeline and flat list views on a kit window and compares what they show with the
 * JSON they edit. A ListsPage owns the window, the JSON and the set of added items; a test gives
 * it a starting document, presses or types as a user would, then looks at both the stored data and
 * the widgets found by object name. The views hold pointers into the page, so it must stay where
 * it is while they are up. The helpers run the event loop after an action, because views may be
 * rebuilt and old widgets deleted there. Some tests compare row pointers to tell a row changed in
 * place from one built again.
 */
#include "vtt_app/content_editors/features/feature_lists.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/class_table.h"

namespace app::content_editors {
namespace {

using base::Json;

// Either list view over `data` on a kit window page.
struct ListsPage {
  explicit ListsPage(QSize size = {1000, 1400}) : kit(size, ReduceMotion::on) {}
  void showTimeline(Json start, FeaturesPanesOptions options = {}) {
    // The document is taken by value and moved into the page, so one starting document can serve
    // several pages without their edits mixing. The view then edits this member through the
    // pointer set below.
    data = std::move(start);
    options.data = &data;
    options.added = &added;
    options.onChanged = [this] { ++changes; };
    // A caller that passes its own options seldom cares about the explainer, so an empty one is
    // filled in here and the empty state has text to show.
    if (options.explainer.isEmpty()) options.explainer = QStringLiteral("Pick a feature or a counter.");
    auto owned = std::make_unique<FeaturesPanes>(std::move(options));
    // The raw pointer is taken before ownership moves into the route. It stays usable for as long
    // as the route keeps the view.
    timeline = owned.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(owned)));
    // Runs the event loop so that the pushed page is in place before the test looks for widgets in
    // it.
    QTest::qWait(20);
  }
  void showList(Json start, rules::FeatureKind kind, std::string property) {
    data = std::move(start);
    // The property name picks the list inside the document, and the kind decides the wording and
    // the object names, such as trait-0 or benefit-0.
    auto owned = std::make_unique<FeatureListPanes>(FeatureListPanesOptions{.data = &data,
                                                                            .property = std::move(property),
                                                                            .kind = kind,
                                                                            .added = &added,
                                                                            .onChanged = [this] { ++changes; },
                                                                            .emptyText = QStringLiteral("Pick one.")});
    flat = owned.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(owned)));
    QTest::qWait(20);
  }
  // A page is meant to show one view. If both were shown the timeline would win, and before either
  // is shown the result is null.
  QWidget* root() { return timeline ? static_cast<QWidget*>(timeline) : flat; }
  template <class Widget = QWidget>
  Widget* find(const QString& name) {
    // Pending events run first, so a list that was just rebuilt has its new widgets.
    QApplication::processEvents();
    // A null name, as from QString(), matches children of any name, which is how the tests find
    // the CounterList by its type alone.
    for (Widget* found : root()->findChildren<Widget*>(name)) {
      // Widgets waiting for deletion can still be children under the same name, but hidden.
      // Skipping hidden ones keeps a lookup from returning a row that is on its way out.
      if (found->isVisibleTo(root())) return found;
    }
    return nullptr;
  }
  // The names and notes of the pick rows in a level's row, in order.
  QStringList rowsAt(const QString& rowName) {
    QStringList shown;
    // A row that is missing or hidden gives an empty list, so a comparison with expected names
    // fails with a readable difference and not with a crash.
    if (QWidget* row = find(rowName)) {
      for (PickRow* pick : row->findChildren<PickRow*>()) {
        // A row with a note reads as "Brutal / again"; one without reads as the bare name.
        shown << (pick->note().isEmpty() ? pick->name() : pick->name() + QStringLiteral(" / ") + pick->note());
      }
    }
    return shown;
  }
  void press(const QString& name) {
    auto* press = find<BrindlePress>(name);
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on. The
    // name in the message tells which press was missing.
    ASSERT_NE(press, nullptr) << name.toStdString();
    press->press();
    // The press may rebuild a list or swap the editor; the wait lets that finish before the next
    // lookup.
    QTest::qWait(20);
  }
  // Sends one key at a time, so the view sees each half-typed text: typing "Fury" passes through
  // "F", "Fu" and "Fur". Use paste() where those steps would be stored as names of their own.
  void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      // keyClicks() with an empty text would send no key at all, so the selected text is cleared
      // with Backspace.
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
    QTest::qWait(10);
  }
  // The whole text at once, as a paste.
  void paste(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      // With the whole text selected, del() removes it in one change, as insert() below replaces
      // it in one change.
      edit->del();
    } else {
      edit->insert(text);
    }
    QTest::qWait(10);
  }
  void snap(const QString& name) {
    // Waits longer than the other helpers so that painting after a resize or a press has settled
    // before the picture is taken.
    QTest::qWait(100);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  Json data;
  // Filled by the views through the pointer in their options; a test reads it to see whether a new
  // item was recorded as added.
  rules::JsonIdentitySet added;
  // Borrowed from the route. A page sets this one or the flat view below, and root() relies on the
  // other staying null.
  FeaturesPanes* timeline = nullptr;
  FeatureListPanes* flat = nullptr;
  int changes = 0;
};

// Builds on rules::newFeature(), so the item has the usual members, and then sets the two the
// lists are about. An empty levels list stands for a feature with no stored level, which the
// timeline shows at level 1.
Json named(const char* name, Json levels) {
  Json feature = rules::newFeature();
  feature["name"] = name;
  feature["levels"] = std::move(levels);
  return feature;
}

TEST(FeatureTimelineTest, AnEmptyClassGetsItsListsTwentyRowsAndTheHint) {
  ListsPage page;
  page.showTimeline(Json::object());
  // Showing the view is enough to store both lists; no edit is needed first.
  EXPECT_EQ(page.data["features"], Json::array());
  EXPECT_EQ(page.data["table"], Json::array());
  auto* levels = page.root()->findChild<FeatureTimeline*>();
  ASSERT_NE(levels, nullptr);
  for (int level = 1; level <= 20; ++level) {
    EXPECT_NE(levels->findChild<QWidget*>(QStringLiteral("level-%1").arg(level)), nullptr) << level;
  }
  auto* counters = page.root()->findChild<CounterList*>();
  ASSERT_NE(counters, nullptr);
  EXPECT_NE(counters->findChild<QWidget*>(QStringLiteral("add-counter")), nullptr);
  // Levels 4 and 17 sit at the ends of the bonus steps. With whole division, 2 + (4 - 1) / 4 is 2
  // and 2 + (17 - 1) / 4 is 6, so a step that is one level off shows up here.
  EXPECT_EQ(page.find<QLabel>(QStringLiteral("proficiency-4"))->text(), QStringLiteral("+2"));
  EXPECT_EQ(page.find<QLabel>(QStringLiteral("proficiency-17"))->text(), QStringLiteral("+6"));
  // Without a first level in the options nothing is folded away, so the folded row must not exist.
  EXPECT_EQ(page.find(QStringLiteral("levels-folded")), nullptr);
  EXPECT_TRUE(page.root()->findChildren<QLabel*>().size() > 0);
  // The hint has no object name to look up, so the labels are searched for its exact text.
  bool hint = false;
  for (QLabel* label : page.root()->findChildren<QLabel*>()) {
    hint = hint || label->text() == QStringLiteral("Numbers that grow by level, such as Rages: 2 \u2192 6.");
  }
  EXPECT_TRUE(hint);

  // "Edit as JSON" may leave anything under the lists: they read as empty.
  ListsPage odd;
  odd.showTimeline(Json::parse(R"({"features": {"a": 1}, "table": "x"})"));
  EXPECT_EQ(odd.data["features"], Json::array());
}

TEST(FeatureTimelineTest, NewFeaturesFollowThoseOfTheirLevelAndRepeatsAreFlagged) {
  ListsPage page;
  page.showTimeline(Json::object());
  // The order of adding is 3, 1, 3 and the stored order must be 1, 3, 3. B goes before A because
  // of its level, and C goes after A because A was already at level 3.
  page.press(QStringLiteral("add-feature-3"));
  QTest::keyClicks(page.timeline->featurePane()->nameField()->lineEdit(), "A");
  page.press(QStringLiteral("add-feature-1"));
  QTest::keyClicks(page.timeline->featurePane()->nameField()->lineEdit(), "B");
  page.press(QStringLiteral("add-feature-3"));
  QTest::keyClicks(page.timeline->featurePane()->nameField()->lineEdit(), "C");
  ASSERT_EQ(page.data["features"].size(), 3u);
  EXPECT_EQ(page.data["features"][0]["name"], "B");
  EXPECT_EQ(page.data["features"][1]["name"], "A");
  EXPECT_EQ(page.data["features"][2]["name"], "C");
  EXPECT_EQ(page.rowsAt(QStringLiteral("level-3")), (QStringList{"A", "C"}));
  // The set knows items by identity, so the feature must still be found after it was placed in the
  // list and given a name.
  EXPECT_TRUE(page.added.contains(page.data["features"][2]));

  ListsPage repeats;
  // Brutal comes at 2 and again at 6, so it has two rows; Bare has no stored level and falls to
  // level 1.
  Json data{{"features", Json::array({named("Brutal", Json::parse("[2, 6]")), named("Bare", Json::array())})}};
  repeats.showTimeline(data);
  EXPECT_EQ(repeats.rowsAt(QStringLiteral("level-2")), QStringList{"Brutal"});
  EXPECT_EQ(repeats.rowsAt(QStringLiteral("level-6")), QStringList{"Brutal / again"});
  EXPECT_EQ(repeats.rowsAt(QStringLiteral("level-1")), QStringList{"Bare"});

  ListsPage subclass;
  // With a first level of 3, levels 1 and 2 fold into one row. A feature there gets its level as
  // its note, since the row no longer tells it, while Brutal's repeat at 6 keeps its place in the
  // timeline.
  subclass.showTimeline(data, {.firstLevel = 3, .foldedText = QStringLiteral("before the subclass"),
                               .marked = {3, 7}, .markNote = QStringLiteral("Marked levels."),
                               .inherited = {{5, {QStringLiteral("Extra Attack (Fighter)")}}}});
  EXPECT_EQ(subclass.find<QLabel>(QStringLiteral("levels-folded-title"))->text(),
            QStringLiteral("Levels 1\u20132: before the subclass"));
  EXPECT_EQ(subclass.rowsAt(QStringLiteral("levels-folded")), (QStringList{"Brutal / Level 2", "Bare / Level 1"}));
  EXPECT_EQ(subclass.rowsAt(QStringLiteral("level-6")), QStringList{"Brutal / again"});
  EXPECT_EQ(subclass.find(QStringLiteral("level-2")), nullptr);
  // Level 3 is among the marked levels and level 4 is not, so the mark must follow the given list
  // and not simply start at the first level.
  EXPECT_NE(subclass.find(QStringLiteral("level-3"))->findChild<SubclassMark*>(), nullptr);
  EXPECT_EQ(subclass.find(QStringLiteral("level-4"))->findChild<SubclassMark*>(), nullptr);
  subclass.snap(QStringLiteral("subclass-timeline-1000"));

  ListsPage second;
  // A first level of 2 folds a single level, which must read as "Level 1" and not as a range from
  // 1 to 1.
  second.showTimeline(data, {.firstLevel = 2, .foldedText = QStringLiteral("before the subclass")});
  EXPECT_EQ(second.find<QLabel>(QStringLiteral("levels-folded-title"))->text(),
            QStringLiteral("Level 1: before the subclass"));
}

// A keystroke in a name renames the feature's rows where they stand; anything else of the list builds it again.
TEST(FeatureTimelineTest, ANameTypedRenamesItsRowsInPlace) {
  ListsPage page;
  page.showTimeline(Json{{"features", Json::array({named("Brutal", Json::parse("[2, 6]")), named("Bare", Json::parse("[1]"))})}});
  // Pressing the row selects the feature and opens its pane, whose name field is typed into below.
  page.find(QStringLiteral("level-2"))->findChild<PickRow*>()->press();
  QTest::qWait(20);
  // Both rows are looked up after the selection has settled, so a different pointer later on can
  // come only from the typing.
  PickRow* first = page.find(QStringLiteral("level-2"))->findChild<PickRow*>();
  PickRow* again = page.find(QStringLiteral("level-6"))->findChild<PickRow*>();
  QTest::keyClicks(page.timeline->featurePane()->nameField()->lineEdit(), " Strike");
  EXPECT_EQ(page.data["features"][0]["name"], "Brutal Strike");
  // Equal pointers show that the row survived seven keystrokes; a list built again would put
  // another row here.
  EXPECT_EQ(page.find(QStringLiteral("level-2"))->findChild<PickRow*>(), first) << "the same row, renamed";
  EXPECT_EQ(page.rowsAt(QStringLiteral("level-2")), QStringList{"Brutal Strike"});
  EXPECT_EQ(page.rowsAt(QStringLiteral("level-6")), QStringList{"Brutal Strike / again"});
  EXPECT_EQ(page.find(QStringLiteral("level-6"))->findChild<PickRow*>(), again);
  // An emptied name shows a placeholder in the row, so the feature can still be seen and picked.
  page.type(page.timeline->featurePane()->nameField()->lineEdit(), QString());
  EXPECT_EQ(page.rowsAt(QStringLiteral("level-2")), QStringList{"Unnamed feature"});

  page.find(QStringLiteral("level-1"))->findChild<PickRow*>()->press();
  QTest::qWait(20);
  // Selecting Bare must also clear the mark on Brutal's row, since one pane is open at a time.
  EXPECT_TRUE(page.find(QStringLiteral("level-1"))->findChild<PickRow*>()->isSelected());
  EXPECT_FALSE(page.find(QStringLiteral("level-2"))->findChild<PickRow*>()->isSelected());
}

TEST(FeatureTimelineTest, SelectingRemovingAndTheExplainer) {
  ListsPage page;
  Json data{{"features", Json::array({named("Rage", Json::parse("[1]"))})}};
  page.showTimeline(data);
  // Nothing is selected at first, so there is no editor and the explainer takes its place. The
  // same state must return once the open feature is removed.
  EXPECT_EQ(page.timeline->editor(), nullptr);
  EXPECT_NE(page.find(QStringLiteral("features-explainer")), nullptr);
  page.find(QStringLiteral("level-1"))->findChild<PickRow*>()->press();
  QTest::qWait(20);
  ASSERT_NE(page.timeline->featurePane(), nullptr);
  page.timeline->featurePane()->removeButton()->press();
  // The pane that owns the pressed button goes away through the event loop, so it must not be used
  // after this wait.
  QTest::qWait(20);
  EXPECT_EQ(page.data["features"], Json::array());
  EXPECT_EQ(page.timeline->editor(), nullptr);
  EXPECT_NE(page.find(QStringLiteral("features-explainer")), nullptr);
}

TEST(CounterEditorTest, NamesMessagesAndUses) {
  // New counters take the first free name; a subclass's reserved names count as taken.
  Json data = Json::object();
  // "Counter" is taken by the first column, so the next free names are "Counter 2" and then
  // "Counter 3".
  rules::setColumn(data, "Counter", std::vector<std::string>(20, "1"));
  EXPECT_EQ(addCounter(data, {}), "Counter 2");
  EXPECT_EQ(addCounter(data, {}), "Counter 3");
  Json fresh = Json::object();
  EXPECT_EQ(addCounter(fresh, {"Counter"}), "Counter 2");

  ListsPage page;
  Json start = Json::object();
  rules::setColumn(start, "Rages", {"2", "2", "3"});
  rules::setColumn(start, "Level 3 Slots", std::vector<std::string>(20, "1"));
  Json feature = named("Rage", Json::parse("[1]"));
  // The effect names its column by text. That reference is what blocks the removal of the counter,
  // and a rename has to carry it along.
  feature["effects"] = Json::parse(R"([{"type": "resource", "uses": {"type": "column", "column": "Rages"}}])");
  start["features"] = Json::array({feature});
  page.showTimeline(start, {.inheritedCounters = {{QStringLiteral("Ki Points"), QStringLiteral("2 \u2192 20")}},
                            .parentName = QStringLiteral("the Monk"),
                            .noun = QStringLiteral("subclass")});
  EXPECT_NE(page.find(QStringLiteral("inherited-counter-Ki Points")), nullptr);
  page.press(QStringLiteral("counter-Rages"));
  CounterEditor* editor = page.timeline->counterEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->removeButton()->label(), QStringLiteral("Used by Rage"));
  EXPECT_FALSE(editor->removeButton()->isEnabledPress());
  QLineEdit* name = editor->nameField()->lineEdit();

  // One edit of the name: the text put in, the message expected, with an empty one for none, and
  // the name that must be stored afterwards.
  struct Case {
    QString typed;
    QString error;
    std::string stored;
  };
  // The cases run in order on one editor. A refused name leaves the last good one stored, so
  // "Rages" stays through the messages; spaces around a name are trimmed, and "Fury" is the first
  // that really renames.
  const std::vector<Case> cases{
      {QString(), QStringLiteral("A counter needs a name"), "Rages"},
      {QStringLiteral("Ki Points"), QStringLiteral("Its class already has a counter named Ki Points"), "Rages"},
      {QStringLiteral("Proficiency Bonus"), QStringLiteral("The subclass already has a column named Proficiency Bonus"),
       "Rages"},
      {QStringLiteral("Level 3 Slots"), QStringLiteral("The subclass already has a column named Level 3 Slots"),
       "Rages"},
      {QStringLiteral("  Rages  "), QString(), "Rages"},
      {QStringLiteral("Fury"), QString(), "Fury"},
  };
  for (const Case& c : cases) {
    // Pasted in one go, since typing would store the parts of a name on the way to the whole.
    page.paste(name, c.typed);
    // The label's text counts only while it is visible, so a message left over in a hidden label
    // is not taken for an error.
    EXPECT_EQ(editor->error()->isVisible() ? editor->error()->text() : QString(), c.error) << c.typed.toStdString();
    EXPECT_EQ(page.data["table"][0]["name"], c.stored) << c.typed.toStdString();
    if (!c.error.isEmpty()) {
      for (const int width : {1000, 700}) {
        page.kit.window().resize(width, 1400);
        // The picture is named after the first two words of the message: "A counter needs a name"
        // gives counter-editor-a-counter-1000.
        page.snap(QStringLiteral("counter-editor-%1-%2").arg(c.error.section(QLatin1Char(' '), 0, 1).toLower().replace(QLatin1Char(' '), QLatin1Char('-'))).arg(width));
      }
      // Goes back to the starting width, so the next case begins from the same layout.
      page.kit.window().resize(1000, 1400);
    }
  }
  // The reference inside the feature follows the rename.
  EXPECT_EQ(page.data["features"][0]["effects"][0]["uses"]["column"], "Fury");
  EXPECT_EQ(editor->removeButton()->label(), QStringLiteral("Used by Rage"));

  // A value typed at level 1 runs over the levels that shared it.
  page.type(editor->strip()->cell(1), QStringLiteral("4"));
  EXPECT_EQ(page.data["table"][0]["values"][1], "4");
  EXPECT_EQ(page.data["table"][0]["values"][2], "3");

  page.press(QStringLiteral("add-counter"));
  ASSERT_NE(page.timeline->counterEditor(), nullptr);
  // The rename to Fury left no column called "Counter", so the new one gets the plain name.
  EXPECT_EQ(page.data["table"].back()["name"], "Counter");
  page.timeline->counterEditor()->removeButton()->press();
  QTest::qWait(20);
  // Fury and Level 3 Slots are left. The new counter could go at once because no feature uses it.
  EXPECT_EQ(page.data["table"].size(), 2u);
  EXPECT_EQ(page.timeline->editor(), nullptr);
}

// A key in the open counter's name or values changes its row where it stands; the timeline stays as it was,
// and the counter rows read as a list made afresh reads.
TEST(CounterEditorTest, TypingChangesItsRowInPlace) {
  ListsPage page;
  Json start{{"features", Json::array({named("Rage", Json::parse("[1]"))})}};
  rules::setColumn(start, "Rages", {"2", "2", "3"});
  rules::setColumn(start, "Rage Damage", {"+2"});
  page.showTimeline(start);
  page.press(QStringLiteral("counter-Rages"));
  CounterEditor* editor = page.timeline->counterEditor();
  ASSERT_NE(editor, nullptr);
  // These pointers are the reference for the checks below: the list, the open counter's row and a
  // feature row must all outlive the edits.
  auto* counters = page.find<CounterList>(QString());
  PickRow* rages = page.find<PickRow>(QStringLiteral("counter-Rages"));
  PickRow* feature = page.find(QStringLiteral("level-1"))->findChild<PickRow*>();
  ASSERT_NE(rages, nullptr);
  // Finds the list anew on each call, because refresh() and adding a counter replace it.
  const auto counterRows = [&page] {
    QStringList shown;
    for (PickRow* row : page.find<CounterList>(QString())->findChildren<PickRow*>()) {
      shown << row->objectName() + QStringLiteral(": ") + row->note();
    }
    return shown;
  };

  // The third value goes from 3 to 6, so the note must change to "2 → 6" without the row being
  // replaced.
  page.type(editor->strip()->cell(3), QStringLiteral("6"));
  page.paste(editor->nameField()->lineEdit(), QStringLiteral("Fury"));
  EXPECT_EQ(page.data["table"][0]["name"], "Fury");
  EXPECT_EQ(page.find<CounterList>(QString()), counters) << "the same list";
  EXPECT_EQ(page.find<PickRow>(QStringLiteral("counter-Fury")), rages) << "the same row";
  EXPECT_EQ(page.find(QStringLiteral("level-1"))->findChild<PickRow*>(), feature) << "the timeline kept";
  EXPECT_TRUE(rages->isSelected());
  const QStringList typed = counterRows();
  EXPECT_EQ(typed, (QStringList{QStringLiteral("counter-Fury: 2 \u2192 6"), QStringLiteral("counter-Rage Damage: +2")}));
  // Rebuilds from the stored data. Equal texts before and after show that the edits in place did
  // not drift from what a fresh list would say.
  page.timeline->refresh();
  EXPECT_EQ(counterRows(), typed) << "as made afresh";
  EXPECT_NE(page.find<CounterList>(QString()), counters);

  // Another counter is a list of another shape: made afresh, the new one selected.
  page.press(QStringLiteral("add-counter"));
  EXPECT_EQ(counterRows().size(), 3);
  EXPECT_TRUE(page.find<PickRow>(QStringLiteral("counter-Counter"))->isSelected());
}

TEST(FeatureListPanesTest, TraitsAndBenefits) {
  ListsPage page;
  // The second name is only spaces and must read as unnamed. Its level 3 shows as a note, while a
  // trait without levels shows none.
  Json data{{"traits", Json::array({named("Darkvision", Json::array()), named("  ", Json::parse("[3]"))})}};
  page.showList(data, rules::FeatureKind::trait, "traits");
  EXPECT_EQ(page.find<PickRow>(QStringLiteral("trait-0"))->note(), QString());
  EXPECT_EQ(page.find<PickRow>(QStringLiteral("trait-1"))->name(), QStringLiteral("Unnamed trait"));
  EXPECT_EQ(page.find<PickRow>(QStringLiteral("trait-1"))->note(), QStringLiteral("From level 3"));
  page.snap(QStringLiteral("trait-list-1000"));
  page.kit.window().resize(700, 1400);
  page.snap(QStringLiteral("trait-list-700"));
  page.press(QStringLiteral("add-trait"));
  ASSERT_EQ(page.data["traits"].size(), 3u);
  // Adding opens the new trait's pane at once, so its name can be typed without another press.
  ASSERT_NE(page.flat->featurePane(), nullptr);
  QTest::keyClicks(page.flat->featurePane()->nameField()->lineEdit(), "Fey");
  // Rows are named by index, so the third trait is trait-2, and it must follow the name being
  // typed.
  EXPECT_EQ(page.find<PickRow>(QStringLiteral("trait-2"))->name(), QStringLiteral("Fey"));
  page.flat->featurePane()->removeButton()->press();
  QTest::qWait(20);
  EXPECT_EQ(page.data["traits"].size(), 2u);
  EXPECT_NE(page.find(QStringLiteral("features-explainer")), nullptr);

  ListsPage benefits;
  benefits.showList(Json{{"benefits", 7}}, rules::FeatureKind::benefit, "benefits");
  // A number stored where the list belongs is replaced by an empty list, as in the timeline, so
  // adding works afterwards.
  EXPECT_EQ(benefits.data["benefits"], Json::array());
  benefits.press(QStringLiteral("add-benefit"));
  EXPECT_EQ(benefits.find<PickRow>(QStringLiteral("benefit-0"))->note(), QString());
}

TEST(FeatureTimelineTest, SnapshotsAClassAtTwoWidths) {
  // Each width gets pages and data of its own, so nothing selected or edited at one width shows in
  // the pictures of the other.
  for (const int width : {1000, 700}) {
    ListsPage page({width, 1400});
    Json data = Json::object();
    // One value for each of the twenty levels; the runs change at levels 3, 6, 12 and 17, which
    // gives the counter several steps from 2 to 6.
    rules::setColumn(data, "Rages", {"2", "2", "3", "3", "3", "4", "4", "4", "4", "4", "4", "5", "5", "5", "5",
                                     "5", "6", "6", "6", "6"});
    rules::setColumn(data, "Rage Damage", std::vector<std::string>(20, "+2"));
    data["features"] = Json::array({named("Rage", Json::parse("[1]")), named("Unarmoured Defence", Json::parse("[1]")),
                                    named("Reckless Attack", Json::parse("[2]")),
                                    named("Extra Attack", Json::parse("[5]")),
                                    named("Brutal Strike", Json::parse("[9, 13, 17]"))});
    page.showTimeline(data, {.marked = {3}, .levelLabels = {{3, QStringLiteral("Subclass")}}});
    // Brutal Strike first comes at 9 and again at 13 and 17, so the open pane has repeats to show
    // in the picture.
    page.find(QStringLiteral("level-9"))->findChild<PickRow*>()->press();
    page.snap(QStringLiteral("class-timeline-%1").arg(width));
    ListsPage subclass({width, 1400});
    // The same data as a subclass: features of levels 1 and 2 move into the folded row, and the
    // inherited names stand beside the subclass's own.
    subclass.showTimeline(data, {.firstLevel = 3, .foldedText = QStringLiteral("before the subclass"),
                                 .marked = {3, 6, 10, 14}, .markNote = QStringLiteral("Marked levels are where this class's subclasses usually gain features."),
                                 .inherited = {{5, {QStringLiteral("Extra Attack (Barbarian)")}}},
                                 .inheritedCounters = {{QStringLiteral("Rages"), QStringLiteral("2 \u2192 6")}},
                                 .parentName = QStringLiteral("the Barbarian"), .noun = QStringLiteral("subclass")});
    subclass.snap(QStringLiteral("subclass-timeline-%1").arg(width));
  }
}

}  // namespace
}  // namespace app::content_editors
