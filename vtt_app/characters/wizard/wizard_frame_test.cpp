/*
 * Checks the wizard's frame, its gaps dialog and its small page parts by driving real widgets in a
 * test window and reading back sizes, texts, accessible names and callback counts. A frame test
 * builds options whose callbacks add to a counter object, hands them to a harness that puts the
 * frame on a route stack, then clicks, presses keys or rebuilds the frame with new options. The
 * counters are captured by reference, so they are declared before the harness and outlive the
 * frame. Reduced motion is on unless a test is about the cross-fade. The dialog tests open the
 * dialog first, act on it, and only then wait for its result.
 */
#include "vtt_app/characters/wizard/wizard_frame.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/wizard_gaps_dialog.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/characters/wizard/wizard_texts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

// A label's index is the step's number in the options; what the user reads counts from one, so
// "Background" at index 2 is "Step 3 of 9".
const QStringList wizardStepLabels{"Class",  "Species", "Background", "Abilities", "Feats",
                                   "Skills", "Spells",  "Equipment",  "About"};

// Nine steps as the character wizard has them: the first two done, "Background" reached with gaps.
std::vector<WizardRailStep> wizardNineSteps() {
  std::vector<WizardRailStep> steps;
  for (int i = 0; i < wizardStepLabels.size(); ++i) {
    // Index 3 is reachable but neither done nor flagged, which makes it the natural current step;
    // indexes 4 to 8 are not reachable yet.
    steps.push_back({.label = wizardStepLabels[i], .done = i < 2, .needsAttention = i == 2, .reachable = i <= 3});
  }
  // The second line makes the "Feats" row taller than its neighbours and becomes part of its
  // spoken name.
  steps[4].detail = QStringLiteral("Not for a wizard");
  return steps;
}

// Counts what each callback of a frame was asked for.
struct WizardFrameCalls {
  int forward = 0, back = 0, close = 0, primary = 0, secondary = 0;
  std::vector<int> stepped;
};

// Each call makes a new summary and a new body label without a parent. The frame that gets the
// options becomes their owner. `current` also picks the title from the labels, so it must lie
// between 0 and 8.
WizardFrameOptions wizardFrameOptions(WizardFrameCalls& calls, int current = 3) {
  // Designated initializers must follow the order of the struct's fields. The fields not named
  // here keep their defaults, so the frame is a full page and not busy unless a test changes that.
  return {.railNote = QStringLiteral("Drafts save as you go."),
          .railTitle = QStringLiteral("New character"),
          .aiMark = true,
          .steps = wizardNineSteps(),
          .current = current,
          .onStep = [&calls](int i) { calls.stepped.push_back(i); },
          .summary = new QLabel(QStringLiteral("Level 1 wizard")),
          .title = wizardStepLabels[current],
          .description = QStringLiteral("Set your six ability scores."),
          .body = new QLabel(QStringLiteral("The step's body")),
          .primaryLabel = QStringLiteral("Next"),
          .onPrimary = [&calls] { ++calls.primary; },
          .secondaryLabel = QStringLiteral("Save draft"),
          .onSecondary = [&calls] { ++calls.secondary; },
          .onBack = [&calls] { ++calls.back; },
          .onForward = [&calls] { ++calls.forward; },
          .onClose = [&calls] { ++calls.close; }};
}

// A frame as the page of a route in a kit window of the given size.
struct WizardFrameHarness {
  // With reduced motion as the default, a rebuild to another step is finished when it returns, and
  // a test need not wait for a fade.
  explicit WizardFrameHarness(WizardFrameOptions options, QSize size = {1280, 720},
                              ReduceMotion motion = ReduceMotion::on)
      : kit(size, motion) {
    auto page = std::make_unique<WizardFrame>(std::move(options));
    // Taken before ownership moves to the route; the pointer is good only while that route keeps
    // its page.
    frame = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    // Lets the event loop run so that the page is laid out and shown before a test measures it.
    QTest::qWait(20);
  }

  // Finds a widget by its object name; the result is null when no child has both that name and the
  // type T.
  template <class T = QWidget>
  T* keyed(const QString& key) const {
    return frame->findChild<T*>(key);
  }
  // Sends the key event straight to the focused widget, or to the frame when nothing has focus.
  // This allows the auto-repeat flag to be set, but it goes past Qt's shortcut handling, so it
  // cannot show whether a shortcut would take the key.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &event);
  }

  KitTestWindow kit;
  WizardFrame* frame = nullptr;
};

TEST(WizardFrameLayout, PanelAndRailFollowTheSpaceTheFrameGets) {
  struct Case {
    QSize available;
    bool popup;
    QSize panel;
    int rail;
  };
  // In page mode 48 comes off both sides: 1000 by 720 gives 952 by 672, and 952 is below 1000, so
  // the rail is 200. A popup loses 80 in width and 48 in height: 1080 by 900 gives 1000 by 852,
  // cut to 800.
  const Case cases[] = {
      {{1000, 720}, false, {952, 672}, 200},    // the window's width is not what picks the rail
      {{1048, 720}, false, {1000, 672}, 240},   // a panel of 1000 first gives the wide rail
      {{1600, 1200}, false, {1120, 940}, 240},  // at most 1120 by 940
      {{1000, 300}, false, {952, 420}, 200},    // never lower than 420
      {{1080, 900}, true, {1000, 800}, 240},    // a popup: 80 and 48 less, at most 1040 by 800
      {{1079, 900}, true, {999, 800}, 200},
      {{900, 300}, true, {820, 252}, 200},  // no least height
  };
  for (const Case& c : cases) {
    const QSize panel = WizardFrame::panelSizeFor(c.available, c.popup);
    EXPECT_EQ(panel, c.panel) << c.available.width() << "×" << c.available.height() << (c.popup ? " popup" : "");
    // The rail is asked for with the panel's width, not the available one; with 1000 available,
    // the latter would wrongly give 240.
    EXPECT_EQ(WizardFrame::railWidthFor(panel.width()), c.rail) << c.available.width();
  }
}

TEST(WizardFrameLayout, LaysOutAPageAtTheWindowsSizeAndAPopupInItsPanel) {
  // The two widths lie on either side of the rail's limit: their panels are 952 and 1000 wide.
  for (const int width : {1000, 1048}) {
    WizardFrameCalls calls;
    WizardFrameHarness harness(wizardFrameOptions(calls), {width, 720});
    EXPECT_EQ(harness.frame->panel()->width(), std::min(width - 48, 1120));
    EXPECT_EQ(harness.frame->rail()->width(), width >= 1048 ? 240 : 200);
    auto* title = harness.keyed<QLabel>("wizard-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().pixelSize(), 26);
    EXPECT_NE(harness.frame->findChild<BrindleNameRule*>(), nullptr);  // the gold rule of the page mode
    EXPECT_NE(harness.keyed("ai-mark"), nullptr);
    EXPECT_TRUE(harness.keyed("wizard-rail-note")->isVisible());
    EXPECT_EQ(harness.frame->bodyKey(), "page-3");
    testing_support::saveSnapshot(harness.kit.window(), QStringLiteral("wizard-frame-page-%1").arg(width));
  }

  WizardFrameCalls calls;
  WizardFrameOptions options = wizardFrameOptions(calls);
  // The mode is read only when a frame is made, so the popup needs a frame of its own rather than
  // a rebuild.
  options.popup = true;
  options.busy = true;
  WizardFrameHarness popup(std::move(options), {1280, 720});
  // 1280 less 80 is 1200, cut to the greatest width of 1040; 720 less 48 is 672, below the
  // greatest height of 800.
  EXPECT_EQ(popup.frame->panel()->size(), QSize(1040, 672));
  EXPECT_EQ(popup.frame->findChild<BrindleNameRule*>(), nullptr);
  testing_support::saveSnapshot(popup.kit.window(), QStringLiteral("wizard-frame-popup-busy"));
}

TEST(WizardFrameLayout, ALongDescriptionGetsAllItsLines) {
  // The panels come out 1120, 1120 and 952 wide, so the text is measured at the greatest width and
  // at a narrower one.
  for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1000, 720)}) {
    WizardFrameCalls calls;
    WizardFrameOptions options = wizardFrameOptions(calls);
    options.description = wizardStepDescription(rules::BuildStep::abilities);
    WizardFrameHarness harness(std::move(options), size);
    QTest::qWait(20);
    auto* description = harness.keyed<QLabel>("wizard-description");
    ASSERT_NE(description, nullptr);
    // Compares the label's height with what its text needs at the width it really got; a smaller
    // height would cut off the last lines.
    EXPECT_GE(description->height(), description->heightForWidth(description->width())) << size.width();
    // Keeps the check above from passing on a text that fits on one line, where wrapping would not
    // be tested at all.
    EXPECT_GE(description->height(), 2 * description->fontMetrics().lineSpacing()) << "it wraps";
  }
}

TEST(WizardFrameRail, ARowShowsItsStateSpeaksItAndIsTappableOnlyWhenReachableAndNotCurrent) {
  WizardFrameCalls calls;
  WizardFrameHarness harness(wizardFrameOptions(calls));
  // A missing row gives an empty string, so the comparison fails with a message instead of the
  // test crashing on null.
  auto spoken = [&](const QString& label) {
    auto* row = harness.keyed<BrindlePress>("wizard-step-" + label);
    return row ? QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name) : QString();
  };
  auto* background = harness.keyed<BrindlePress>("wizard-step-Background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(spoken("Background"), "Step 3 of 9, Background, needs attention");
  auto* dot = background->findChild<AttentionDot*>("attention-dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->isVisible());
  EXPECT_EQ(dot->size(), QSize(7, 7));
  // Step 2 is reachable and the current step is 3, so both conditions for a tap hold.
  EXPECT_TRUE(background->isEnabledPress());
  QTest::mouseClick(background, Qt::LeftButton);
  EXPECT_EQ(calls.stepped, std::vector<int>{2});
  EXPECT_EQ(background->height(), 36);

  EXPECT_EQ(spoken("Feats"), "Step 5 of 9, Feats, Not for a wizard");
  EXPECT_EQ(harness.keyed("wizard-step-Feats")->height(), 44);
  // Index 4 lies beyond the last reachable index, 3.
  EXPECT_FALSE(harness.keyed<BrindlePress>("wizard-step-Feats")->isEnabledPress());  // not reached

  // The current step, though reachable, never taps; its node is the selected one.
  auto* current = harness.keyed<BrindlePress>("wizard-step-Abilities");
  EXPECT_FALSE(current->isEnabledPress());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(current)->state().selected);

  // The same step as the current one is not tappable either.
  WizardFrameOptions onBackground = wizardFrameOptions(calls, 2);
  harness.frame->rebuild(std::move(onBackground));
  // Looked up again so that the check reads the row shown after the rebuild, whether or not the
  // frame kept the old widget.
  background = harness.keyed<BrindlePress>("wizard-step-Background");
  EXPECT_FALSE(background->isEnabledPress());
  QTest::mouseClick(background, Qt::LeftButton);
  // Still the one entry from the first click: the click on the current step called nothing.
  EXPECT_EQ(calls.stepped, std::vector<int>{2});
  // Reachable all along, this row was held back only by being current, and the rebuild to step 2
  // frees it.
  EXPECT_TRUE(harness.keyed<BrindlePress>("wizard-step-Abilities")->isEnabledPress());
}

TEST(WizardFrameRail, ShowsSectionsAboveTheirSteps) {
  WizardFrameCalls calls;
  WizardFrameOptions options = wizardFrameOptions(calls);
  options.steps[5].section = QStringLiteral("Rules");
  WizardFrameHarness harness(std::move(options));
  QWidget* section = harness.keyed("wizard-section-Rules");
  ASSERT_NE(section, nullptr);
  // y() counts from the parent's top, so these comparisons hold only while the heading and the
  // rows share a parent.
  EXPECT_LT(section->y(), harness.keyed("wizard-step-Skills")->y());
  EXPECT_GT(section->y(), harness.keyed("wizard-step-Feats")->y());
}

TEST(WizardFrameKeys, StepAndCloseWithExactlyTheirModifiersAndOnRepeats) {
  WizardFrameCalls calls;
  WizardFrameHarness harness(wizardFrameOptions(calls));
  // A shortcut of the window's on the same keys does not take them first.
  int taken = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Right), &harness.kit.window());
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++taken; });
  // Key presses go to the focused widget, so the frame must have the focus before the first one is
  // sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return harness.frame->hasFocus(); }, 2000));

  // Sent through QTest and not `press`, because this path offers the key to shortcuts first; it is
  // what gives the check on `taken` its meaning.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
  harness.press(Qt::Key_Right, Qt::AltModifier, /*repeat=*/true);
  harness.press(Qt::Key_Left, Qt::AltModifier);
  harness.press(Qt::Key_Escape);
  // One from the first press and one from the auto-repeat, so holding the key down keeps stepping.
  EXPECT_EQ(calls.forward, 2);
  EXPECT_EQ(calls.back, 1);
  EXPECT_EQ(calls.close, 1);
  EXPECT_EQ(taken, 0);

  // An extra modifier beside Alt, or none at all, must leave the counts as they were: a bare arrow
  // is not a step either.
  for (const Qt::KeyboardModifiers other :
       {Qt::AltModifier | Qt::ControlModifier, Qt::AltModifier | Qt::ShiftModifier, Qt::AltModifier | Qt::MetaModifier,
        Qt::KeyboardModifiers(Qt::NoModifier)}) {
    harness.press(Qt::Key_Right, other);
    harness.press(Qt::Key_Left, other);
  }
  harness.press(Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(calls.forward, 2);
  EXPECT_EQ(calls.back, 1);
  EXPECT_EQ(calls.close, 1);
}

TEST(WizardFrameKeys, ArrowsWaitWhileTypingOrBusyAndEscAlwaysCloses) {
  WizardFrameCalls calls;
  WizardFrameOptions options = wizardFrameOptions(calls);
  auto* field = new QLineEdit;
  options.body = field;
  WizardFrameHarness harness(std::move(options));
  // The arrows are held back by where the focus lies, so the field must really have it before the
  // keys are sent.
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
  QTest::keyClick(field, Qt::Key_Right, Qt::AltModifier);
  QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(calls.forward, 0);
  EXPECT_EQ(calls.back, 0);
  EXPECT_EQ(calls.close, 1);

  WizardFrameOptions busy = wizardFrameOptions(calls);
  busy.body = field;  // kept as it is
  busy.busy = true;
  harness.frame->rebuild(std::move(busy));
  // Takes the focus out of the text field, so that the busy state alone is what stops the arrows
  // below.
  harness.frame->setFocus();
  harness.press(Qt::Key_Right, Qt::AltModifier);
  harness.press(Qt::Key_Left, Qt::AltModifier);
  harness.press(Qt::Key_Escape);
  EXPECT_EQ(calls.forward, 0);
  EXPECT_EQ(calls.back, 0);
  // One Esc while typing and one while busy: neither state holds back closing.
  EXPECT_EQ(calls.close, 2);

  // Without a back callback there is no Back button, and Alt+Left does nothing.
  WizardFrameOptions first = wizardFrameOptions(calls);
  first.onBack = nullptr;
  // These options bring a new body and leave the field out, so the frame deletes it; `field` must
  // not be used from here on.
  harness.frame->rebuild(std::move(first));
  harness.press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(calls.back, 0);
  // The button is still found by its name and only hidden, so the lookup is not null.
  EXPECT_FALSE(harness.keyed("wizard-back")->isVisible());
}

TEST(WizardFrameFoot, BusyTurnsItsButtonsOffButNotTheCloseButton) {
  WizardFrameCalls calls;
  WizardFrameHarness harness(wizardFrameOptions(calls));
  // These pointers are used again after each rebuild, so the test also relies on the frame keeping
  // its buttons and only updating them.
  auto* primary = harness.keyed<BrindleButton>("wizard-primary");
  auto* secondary = harness.keyed<BrindleButton>("wizard-secondary");
  auto* back = harness.keyed<BrindleButton>("wizard-back");
  auto* close = harness.keyed<BrindleIconButton>("wizard-close");
  EXPECT_TRUE(visibleTexts(*harness.frame).contains("Step 4 of 9"));
  EXPECT_EQ(primary->label(), "Next");
  QTest::mouseClick(primary, Qt::LeftButton);
  QTest::mouseClick(secondary, Qt::LeftButton);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(std::tuple(calls.primary, calls.secondary, calls.back), std::tuple(1, 1, 1));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name), "Close (Esc)");

  WizardFrameOptions busy = wizardFrameOptions(calls);
  busy.busy = true;
  harness.frame->rebuild(std::move(busy));
  // The options still say "Next"; the frame puts its own text in place of the label while busy.
  EXPECT_EQ(primary->label(), "Saving…");
  for (BrindlePress* off : std::initializer_list<BrindlePress*>{primary, secondary, back}) {
    EXPECT_FALSE(off->isEnabledPress()) << off->objectName().toStdString();
  }
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(calls.close, 1);

  WizardFrameOptions blocked = wizardFrameOptions(calls);
  // The frame is not busy here, so the missing callback alone must turn the button off, while its
  // label returns to "Next".
  blocked.onPrimary = nullptr;
  blocked.secondaryLabel = std::nullopt;
  harness.frame->rebuild(std::move(blocked));
  EXPECT_FALSE(primary->isEnabledPress());
  EXPECT_EQ(primary->label(), "Next");
  EXPECT_FALSE(secondary->isVisible());
}

TEST(WizardFrameBody, ANewStepCrossFadesWhileTheSameStepKeepsItsBody) {
  WizardFrameCalls calls;
  WizardFrameHarness harness(wizardFrameOptions(calls), {1280, 720}, ReduceMotion::off);
  // A QPointer becomes null when its widget is deleted, which lets the test see when the frame
  // lets go of the old body and summary.
  QPointer<QWidget> first = harness.frame->body();
  QPointer<QWidget> summary = harness.frame->options().summary;

  // The same step with the same body and summary: nothing is made again.
  WizardFrameOptions same = wizardFrameOptions(calls);
  // The helper has just made new labels that no frame owns yet; they are deleted here because the
  // pointers to them are about to be replaced.
  delete same.body;
  delete same.summary;
  same.body = first;
  same.summary = summary;
  harness.frame->rebuild(std::move(same));
  EXPECT_FALSE(harness.frame->isSwitching());
  QTest::qWait(10);
  EXPECT_TRUE(first && first->isVisible() && summary);

  // Both the step and the widgets change: the body's key goes from "page-3" to "page-4", which
  // starts the cross-fade.
  harness.frame->rebuild(wizardFrameOptions(calls, 4));
  EXPECT_EQ(harness.frame->bodyKey(), "page-4");
  EXPECT_NE(harness.frame->findChild<QWidget*>("page-4"), nullptr);
  EXPECT_TRUE(harness.frame->isSwitching());
  // The old body outlives the rebuild while it fades out, so its deletion has to be waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first && !summary; }, 2000));
  EXPECT_FALSE(harness.frame->isSwitching());
  EXPECT_EQ(harness.frame->findChild<QWidget*>("page-3"), nullptr);

  // Without animations the step switches at once.
  harness.kit.scale().setSettings(1.0, ReduceMotion::on);
  harness.frame->rebuild(wizardFrameOptions(calls, 5));
  EXPECT_FALSE(harness.frame->isSwitching());
}

struct WizardGapsTest : ::testing::Test {
  WizardGapsTest() {
    page = new QWidget;
    // The route owns the page from here on; `page` is kept only as the place to open dialogs from.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  // Waits until the top route is a dialog and its opening animation has ended, so that clicks land
  // on a settled dialog; null after three seconds without one.
  BrindleDialog* gapsDialog() {
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); },
                         3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }
  // The step's name and the gap's text together form the row's key, as in "gap-about-Name"; the
  // step number is what the dialog gives back.
  static WizardGapsOptions twoGaps() {
    return {.gaps = {{.step = 2, .stepName = "background", .stepLabel = "Background", .text = "Background"},
                     {.step = 8, .stepName = "about", .stepLabel = "About", .text = "Name"}}};
  }

  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  QWidget* page = nullptr;
};

TEST_F(WizardGapsTest, CompletesWithTheTappedGapsStepOrFinishingOrNothing) {
  auto tapped = showWizardGapsDialog(page, twoGaps());
  BrindleDialog* dialog = gapsDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "A few things are still missing");
  EXPECT_EQ(dialog->content()->width(), 440);
  testing_support::saveSnapshot(kit.window(), "wizard-gaps-open");
  auto* finish = dialog->findChild<BrindleButton*>("finish-anyway");
  ASSERT_TRUE(finish && finish->isEnabledPress());
  QTest::mouseClick(dialog->findChild<BrindlePress*>("gap-about-Name"), Qt::LeftButton);
  // The click comes before the wait, since the result is there only once the dialog has been
  // answered.
  const auto gap = testing_support::await(std::move(tapped));
  ASSERT_TRUE(gap);
  EXPECT_FALSE(gap->finishAnyway);
  // Step 8 is "About", the step of the tapped gap and not that of the first one in the list.
  EXPECT_EQ(gap->step.toInt(), 8);

  auto finished = showWizardGapsDialog(page, twoGaps());
  QTest::mouseClick(gapsDialog()->findChild<BrindleButton*>("finish-anyway"), Qt::LeftButton);
  const auto anyway = testing_support::await(std::move(finished));
  ASSERT_TRUE(anyway);
  EXPECT_TRUE(anyway->finishAnyway);

  auto back = showWizardGapsDialog(page, twoGaps());
  for (BrindleButton* button : gapsDialog()->findChildren<BrindleButton*>()) {
    if (button->label() == "Go back") QTest::mouseClick(button, Qt::LeftButton);
  }
  // Going back gives an empty result, which a caller can tell from both a chosen gap and finishing
  // anyway.
  EXPECT_FALSE(testing_support::await(std::move(back)));
}

TEST_F(WizardGapsTest, ABlockOrAProblemTurnsFinishingOff) {
  WizardGapsOptions blocked = twoGaps();
  blocked.blocked = true;
  blocked.blockedReason = QStringLiteral("A class is needed before the character can be saved.");
  WizardGapsOptions problem = twoGaps();
  problem.problem = QStringLiteral("The name is too long.");
  struct GapsCase {
    WizardGapsOptions options;
    QString line;
    QString name;
  };
  // Each case pairs the options with the line the dialog must show for them; `problem` is optional
  // and can be read here because it was set just above.
  const GapsCase cases[] = {{blocked, blocked.blockedReason, "blocked"}, {problem, *problem.problem, "problem"}};
  for (const auto& [options, line, name] : cases) {
    auto shown = showWizardGapsDialog(page, options);
    BrindleDialog* dialog = gapsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->findChild<BrindleButton*>("finish-anyway")->isEnabledPress()) << name.toStdString();
    EXPECT_TRUE(visibleTexts(*dialog).contains(line)) << name.toStdString();
    testing_support::saveSnapshot(kit.window(), QStringLiteral("wizard-gaps-") + name);
    // Takes the dialog off the stack without an answer: the result must be empty, and the next
    // case starts from the bare page.
    kit.stack().pop();
    EXPECT_FALSE(testing_support::await(std::move(shown)));
  }
}

TEST(WizardParts, FactsLeaveOutEmptyValuesAndAStepPageKeepsItsColumnNarrow) {
  FactsRow facts({{"Hit die", "d8"}, {"Saves", ""}, {"Armor", "Light"}});
  // Of the three facts "Saves" has no value, which leaves two.
  EXPECT_EQ(facts.shownCount(), 2);
  QWidget holder;
  auto* none = new FactsRow({{"Hit die", ""}, {"Saves", ""}}, &holder);
  // A child of a hidden parent is never visible, so the holder has to be shown for the next check
  // to mean that the row hid itself.
  holder.show();
  EXPECT_FALSE(none->isVisible());

  StepPage page({new SectionHeading(QStringLiteral("Skills"))});
  page.resize(1200, 600);
  page.show();
  QTest::qWait(10);
  // The page is 1200 wide but its column stops at 760 and stays at the left edge, leaving the
  // other 440 free on the right.
  EXPECT_EQ(page.column()->width(), 760);
  EXPECT_EQ(page.column()->x(), 0);
}

}  // namespace
}  // namespace app::characters
