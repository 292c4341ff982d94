// The row kit of the sheet: headings that fit their width, row menus under the scopes, rows that open to
// their descriptions, and the warning, changed and use marks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_row_menu.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_rules/adjustment.h"

namespace app::characters {
namespace {

using Keys = std::vector<QString>;

// A page in a kit window over which the scopes of a sheet are placed.
struct RowPage {
  // The short wait runs the event loop once the route is pushed, so a test starts from a page that
  // is already in place.
  RowPage() : kit({900, 700}, ReduceMotion::on) {
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    // The route takes ownership of the page here, so `page` and `column` are only borrowed from
    // now on and must not be deleted by the fixture.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(5);
  }
  // Records the ids of the rows acted on. The callbacks capture `this`, so a page must not be
  // copied or moved once this has run. `editable` stays empty, which makes `edits` true for every
  // reference.
  void mayEdit() {
    SheetRowActions::provide(*page, SheetRowCallbacks{.edit = [this](const SheetRowRef& r) { edited.push_back(r.id()); },
                                                      .remove = [this](const SheetRowRef& r) { removed.push_back(r.id()); }});
  }
  // Records the titles of what was shared. It can also be called over an earlier share scope on
  // the same page, which is how a test turns sharing on late.
  void canShare() {
    SheetShareScope::provide(*page, SheetShare{.share = [this](const SheetDescription& d) { shared.push_back(d.title); }});
  }
  template <class View>
  View* add(View* view) {
    // Adding the view to the page's layout makes it a child of the page. That puts it inside the
    // scopes placed there, and Qt deletes it along with the page.
    column->addWidget(view);
    // Handles the pending layout events before the test reads any state.
    QApplication::processEvents();
    return view;
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  std::vector<QString> edited, removed, shared;
};

// Keeps the menu's order, so comparing the result checks where an entry stands as well as whether
// it is there.
Keys menuKeysOf(const SheetRowMenu& menu) {
  Keys keys;
  for (const BrindleMenuItem& item : menu.entries()) keys.push_back(item.key);
  return keys;
}

QWidget* rowLine(const QString& text) { return new QLabel(text); }

const SheetDescription kFireBolt = SheetDescription::text("Fire Bolt", "Cantrip", "You hurl a mote of fire.");

TEST(SheetRowRef, ItsKeyIdIsTheFeatureThenTheIdThenTheName) {
  // A row id and a name are set as well, so this shows that the feature key wins over both:
  // "feature-rage", not "e1".
  EXPECT_EQ((SheetRowRef{.featureKey = "rage", .rowId = "e1", .name = "Rage"}).id(), "feature-rage");
  EXPECT_EQ((SheetRowRef{.rowKind = SheetRowKind::spell, .rowId = "s1", .name = "Fire Bolt"}).id(), "s1");
  EXPECT_EQ((SheetRowRef{.name = "Alert"}).id(), "decision-Alert");
}

TEST(SheetRowMenu, ListsTheValueActionsFirstAndOnlyWhatTheScopesAllow) {
  struct Case {
    const char* what;
    std::optional<SheetRowRef> ref;
    bool mayEdit, share, values;
    Keys keys;
  };
  // The three references differ in `removable`: the item has a row id and no feature key, the
  // feature has both, and the decision has neither. Only the item can therefore get a remove
  // entry.
  const SheetRowRef given{.rowKind = SheetRowKind::item, .rowId = "i1", .name = "Rope"};
  const SheetRowRef feature{.featureKey = "rage", .rowId = "e1", .name = "Rage"};
  const SheetRowRef decision{.name = "Alert"};
  // In the fourth case a value action is in scope but the menu stays empty: value actions go in
  // front of a row's own entries and do not make a menu by themselves. The fifth adds sharing, and
  // the reset entry appears before it. The last may edit but has no reference to edit.
  const Case cases[] = {
      {"everything", given, true, true, true,
       {"value-reset", "sheet-row-menu-edit", "sheet-row-menu-share", "sheet-row-menu-remove"}},
      {"a feature is never removed", feature, true, false, false, {"sheet-row-menu-edit"}},
      {"a decision only edits", decision, true, false, false, {"sheet-row-menu-edit"}},
      {"a viewer who may not edit and cannot share", given, false, false, true, {}},
      {"a viewer who may not edit shares", given, false, true, true, {"value-reset", "sheet-row-menu-share"}},
      {"no reference", std::nullopt, true, false, false, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new page, so no scope is left over from the case before.
    RowPage rows;
    if (c.mayEdit) rows.mayEdit();
    if (c.values) {
      SheetValueActions::provide(*rows.page, {{.label = "Reset", .icon = icons::close, .key = "value-reset", .run = [] {}}});
    }
    // An empty function stands for a row that cannot share; the menu is handed this directly, not
    // through a share scope.
    std::function<void()> share;
    if (c.share) share = [] {};
    auto* menu = rows.add(new SheetRowMenu(c.ref, share, rowLine("Row")));
    EXPECT_EQ(menuKeysOf(*menu), c.keys) << c.what;
    // The menu carries a name only with both a reference and an entry: "sheet-row-menu-i1" for the
    // rope, but an empty name for the same rope in the fourth case.
    EXPECT_EQ(menu->objectName(), c.ref && !c.keys.empty() ? "sheet-row-menu-" + c.ref->id() : QString()) << c.what;
  }
}

TEST(SheetRowMenu, OpensOnASecondaryClickTheMenuKeyAndShiftF10AndRunsWhatIsPicked) {
  RowPage rows;
  rows.mayEdit();
  bool reset = false;
  // With this action, the edit scope and no share function, the menu lists reset at 0, edit at 1
  // and remove at 2. The picks below count on that order.
  SheetValueActions::provide(*rows.page, {{.label = "Reset", .icon = icons::close, .key = "value-reset",
                                           .run = [&reset] { reset = true; }}});
  // The events below go to this button and not to the menu around it, so they have to work from a
  // child widget of the row.
  auto* inner = new BrindleButton("Row", BrindleButtonKind::text);
  inner->setOnPressed([] {});
  auto* menu = rows.add(new SheetRowMenu(SheetRowRef{.rowKind = SheetRowKind::spell, .rowId = "s1", .name = "Fire Bolt"},
                                         {}, inner));
  // Picks by position in the open list, with a wait before it for the menu to open and one after
  // it for the choice to take effect. A failed ASSERT leaves only this lambda, so the test body
  // carries on after it.
  const auto pick = [&](std::size_t index) {
    QTest::qWait(5);
    ASSERT_NE(menu->anchor()->list(), nullptr);
    menu->anchor()->list()->pickShown(index);
    QTest::qWait(5);
  };
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), inner->mapToGlobal(QPoint(4, 4)));
  // `sendEvent` delivers at once and does not take ownership, so the event can live on the stack;
  // `postEvent` would need one on the heap.
  QApplication::sendEvent(inner, &click);
  pick(0);
  EXPECT_TRUE(reset);

  inner->setFocus();
  QTest::keyClick(inner, Qt::Key_F10, Qt::ShiftModifier);
  pick(1);
  EXPECT_EQ(rows.edited, std::vector<QString>{"s1"});
  // The key goes to whatever has the focus after the last pick, so closing the menu has to leave
  // the focus on a widget from which the menu can open again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
  // Taken before the next pick, while the list is still open.
  testing_support::saveSnapshot(rows.kit.window(), "sheet-row-menu-open");
  pick(2);
  EXPECT_EQ(rows.removed, std::vector<QString>{"s1"});
}

TEST(DescribedRow, OpensOnlyWithSomethingToShowOrAnEditor) {
  const SheetRowRef ref{.rowKind = SheetRowKind::spell, .rowId = "s1", .name = "Fire Bolt"};
  // Whitespace and a line break alone count as nothing to show.
  const SheetDescription blank = SheetDescription::text("Shield", "Item", " \n ");
  // The text is empty here, but the note is enough for the row to open.
  const SheetDescription noted = SheetDescription::text("Shield", "Item", "", std::nullopt, {{"shield-note", "Worn"}});
  struct Case {
    const char* what;
    SheetDescription description;
    std::optional<SheetRowRef> ref;
    bool mayEdit;
    bool expands;
  };
  // A row opens when its description shows something or when it can be edited. Editing takes both
  // a reference and an edit scope: the last two cases have the same blank text and reference, and
  // only the one with the scope opens.
  const Case cases[] = {
      {"a text", kFireBolt, std::nullopt, false, true},
      {"a blank text", blank, std::nullopt, false, false},
      {"notes only", noted, std::nullopt, false, true},
      {"a blank text under an editor", blank, ref, true, true},
      {"a blank text with a reference and no editor", blank, ref, false, false},
  };
  for (const Case& c : cases) {
    RowPage rows;
    // Sharing is on in every case, so whether the share entry appears depends on the description
    // alone.
    rows.canShare();
    if (c.mayEdit) rows.mayEdit();
    auto* row = rows.add(new DescribedRow({.id = "s1", .description = c.description, .row = rowLine("Row"), .ref = c.ref}));
    EXPECT_EQ(row->canExpand(), c.expands) << c.what;
    // `press()` is null on a row that cannot open, so callers have to check it.
    EXPECT_EQ(row->press() != nullptr, c.expands) << c.what;
    // A description with nothing to show is never shared.
    const Keys keys = menuKeysOf(*row->menu());
    // The fourth case shows that the two rules are separate: its row opens for the editor, yet its
    // blank description gives 0 share entries. The notes-only case gives 1.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "sheet-row-menu-share"), c.description.isEmpty() ? 0 : 1) << c.what;
  }
}

TEST(DescribedRow, PressingOpensTheBodyWithEditAndShare) {
  RowPage rows;
  rows.mayEdit();
  rows.canShare();
  auto* row = rows.add(new DescribedRow(
      {.id = "s1",
       .description = {.title = "Fire Bolt", .kind = "Cantrip", .parts = {{std::nullopt, "A mote\nof fire."}, {"Range", "120 ft"}}},
       .row = rowLine("Fire Bolt · 1d10 fire"),
       .ref = SheetRowRef{.rowKind = SheetRowKind::spell, .rowId = "s1", .name = "Fire Bolt"}}));
  BrindlePress* press = row->press();
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->objectName(), "sheet-row-s1");
  EXPECT_EQ(press->semantics()->label, "Read Fire Bolt");
  EXPECT_EQ(press->semantics()->expanded, false);
  // The body does not exist until the row is opened, and `body()` is null again once it is closed.
  EXPECT_EQ(row->body(), nullptr);

  QTest::mouseClick(press, Qt::LeftButton);
  ASSERT_NE(row->body(), nullptr);
  EXPECT_EQ(press->semantics()->expanded, true);
  // Both buttons are found by names that end in the row's id, so rows on one page need different
  // ids.
  auto* edit = row->body()->findChild<BrindleButton*>("sheet-row-edit-s1");
  auto* share = row->body()->findChild<BrindleButton*>("share-s1");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(edit->semantics()->label, "Edit Fire Bolt");
  EXPECT_EQ(share->semantics()->label, "Share Fire Bolt in chat");
  QApplication::processEvents();
  testing_support::saveSnapshot(rows.kit.window(), "sheet-described-row-open");
  // The share button is used right after Edit is pressed, so pressing Edit has to leave the open
  // body standing.
  edit->press();
  share->press();
  EXPECT_EQ(rows.edited, std::vector<QString>{"s1"});
  EXPECT_EQ(rows.shared, std::vector<QString>{"Fire Bolt"});

  // The keyboard closes it again and the pressable area keeps the focus.
  press->setFocus();
  QTest::keyClick(press, Qt::Key_Space);
  EXPECT_EQ(row->body(), nullptr);
  EXPECT_TRUE(press->hasFocus());
}

TEST(DescribedRow, ARosterCharacterCannotShareAndSaysWhy) {
  RowPage rows;
  // A share scope with a reason and no function means that sharing is known here but not possible.
  // The menu then leaves the entry out, while the open body shows a disabled button with the
  // reason as its tooltip.
  SheetShareScope::provide(*rows.page, SheetShare{.reason = "Bring Ada to a campaign to share"});
  auto* row = rows.add(new DescribedRow({.id = "s1", .description = kFireBolt, .row = rowLine("Fire Bolt")}));
  EXPECT_TRUE(menuKeysOf(*row->menu()).empty());
  row->setExpanded(true);
  auto* share = row->body()->findChild<BrindleButton*>("share-s1");
  ASSERT_NE(share, nullptr);
  EXPECT_FALSE(share->isEnabledPress());
  EXPECT_EQ(share->toolTip(), "Bring Ada to a campaign to share");

  // Sharing turned on later reaches the row and the open body.
  rows.canShare();
  EXPECT_EQ(menuKeysOf(*row->menu()), Keys{"sheet-row-menu-share"});
  // Asks for the open state again, so the check holds whether or not the scope change closed the
  // row.
  row->setExpanded(true);
  ASSERT_NE(row->body(), nullptr);
  // The button is looked up anew because a rebuilt body would have a new one, and `share` would
  // then point at the old.
  EXPECT_TRUE(row->body()->findChild<BrindleButton*>("share-s1")->isEnabledPress());
}

TEST(SheetHeading, FitsTheNoteAndTheAddButtonToItsWidth) {
  // The 18 is the count of 10 plus 8, and the 88 is the button of 80 plus 8. At 600 the note takes
  // its full 232, and the title may use 600 - 134 - 232 = 234, where 134 is everything but title
  // and note. At 300 the note gets 300 - 234 = 66, which leaves 54 for its text.
  const SheetHeadingWidths widths{.title = 100, .count = 10, .note = 300, .addButton = 80};
  struct Case {
    double width;
    SheetHeadingFit fit;
  };
  // Full needs 100 + 18 + 12 + 16 + 88 = 234 before the note, which gets up to 220 plus its 12.
  const Case cases[] = {
      {600, {.compact = false, .note = 232, .titleMax = 234}},
      {300, {.compact = false, .note = 66, .titleMax = 100}},  // 54 of room
      {280, {.compact = false, .note = 0, .titleMax = 146}},   // 34 of room: hidden
      {200, {.compact = true, .note = 0, .titleMax = 118}},
      {40, {.compact = true, .note = 0, .titleMax = 0}},
  };
  // At 200 the full form no longer fits its 234, so the button turns compact and the parts beside
  // the title take 82 instead of 134: 200 - 82 = 118. At 40 the same sum would be negative, and
  // the title's width stops at 0.
  for (const Case& c : cases) EXPECT_EQ(SheetHeading::fit(c.width, widths), c.fit) << c.width;
  // Laid out directly, a short note keeps what room there is.
  EXPECT_EQ(SheetHeading::fit(170, {.title = 100, .note = 80}).note, 42);
  // The line above gives 170 - 100 - 12 - 16 = 42, of which 30 is text, and the note stays
  // although 30 is under 48. With a glyph that exception does not apply, and the note is dropped.
  EXPECT_EQ(SheetHeading::fit(170, {.glyph = true, .title = 74, .note = 80}).note, 0);
}

TEST(SheetHeading, ShowsItsPartsAndSwitchesTheButtonAtThreeWidths) {
  RowPage rows;
  bool added = false;
  auto* heading = rows.add(new SheetHeading({.title = "Spells",
                                             .note = "Drag spells from the library",
                                             .count = "4",
                                             .add = SheetAddButtonSpec{.label = "Add spell", .onPressed = [&] { added = true; }},
                                             .first = true}));
  ASSERT_NE(heading->findChild<QLabel*>("sheet-heading-count"), nullptr);
  // The widths are measured with the fonts in use, not written as numbers, so the three cases hold
  // on machines with other fonts.
  const double full = SheetAddButton::fullWidth("Add spell");
  const double title = QFontMetricsF(SheetRowStyle::standard().title.font()).horizontalAdvance("Spells");
  const double count = 8 + QFontMetricsF(SheetRowStyle::standard().count.font()).horizontalAdvance("4");
  struct Case {
    int width;
    bool note, compact;
    const char* shot;
  };
  // 30 of room for the note, under the 48 it needs.
  const int noteHidden = static_cast<int>(std::ceil(title + count + 12 + 16 + full + 8 + 12 + 30));
  // Rounding up adds less than 1 to the 30 of room, so the second case stays well under 48. In the
  // third, the full form would need title + count + 36 + the full button, so 60 forces the compact
  // form as long as that button is wider than 24.
  const Case cases[] = {{700, true, false, "sheet-heading-wide"},
                        {noteHidden, false, false, "sheet-heading-no-note"},
                        {static_cast<int>(title + count + 60), false, true, "sheet-heading-compact"}};
  for (const Case& c : cases) {
    // One heading goes through all the widths, so it has to fit itself again on each resize.
    heading->setFixedWidth(c.width);
    QApplication::processEvents();
    // `isVisible` is true only when every parent is shown too, so the heading has to sit in the
    // kit's window for this check.
    EXPECT_EQ(heading->noteLabel()->isVisible(), c.note) << c.width;
    EXPECT_EQ(heading->addButton()->isCompact(), c.compact) << c.width;
    EXPECT_EQ(heading->addButton()->button()->objectName(), "sheet-add");
    testing_support::saveSnapshot(*heading, c.shot);
  }
  // The last case leaves the button compact, so this presses the compact form. The cast is
  // unchecked and relies on `button()` being a `BrindlePress` there.
  static_cast<BrindlePress*>(heading->addButton()->button())->press();
  EXPECT_TRUE(added);
}

TEST(SheetAddButton, ADisabledReasonDisablesItAndBecomesItsTooltip) {
  for (const bool compact : {false, true}) {
    // A handler is given as well, so the reason alone must disable the button, in the full form
    // and the compact one.
    SheetAddButton button({.label = "Add feat", .onPressed = [] {}, .disabledReason = "Level 4 first", .compact = compact});
    auto* press = static_cast<BrindlePress*>(button.button());
    EXPECT_FALSE(press->isEnabledPress()) << compact;
    EXPECT_EQ(press->toolTip(), "Level 4 first") << compact;
  }
  SheetAddButton plain({.label = "Add feat", .onPressed = [] {}, .compact = true});
  // With no reason, the compact button takes its label as the tooltip.
  EXPECT_EQ(plain.button()->toolTip(), "Add feat");
  EXPECT_TRUE(static_cast<BrindlePress*>(plain.button())->isEnabledPress());
}

TEST(SheetWarningLine, ShowsTheFirstWarningAndHowManyMore) {
  // The argument is the number of all warnings, and the first is shown in the line itself: 3 gives
  // "+2 more", and 1 gives no text.
  EXPECT_EQ(SheetWarningLine::moreText(1), "");
  EXPECT_EQ(SheetWarningLine::moreText(3), " (+2 more)");
  RowPage rows;
  bool fixed = false;
  auto* line = rows.add(new SheetWarningLine({"Pick a fighting style", "Too many spells", "No armor"}, [&] { fixed = true; }));
  EXPECT_EQ(line->objectName(), "sheet-warnings");
  EXPECT_EQ(line->toolTip(), "Pick a fighting style\nToo many spells\nNo armor");
  ASSERT_NE(line->findChild<QLabel*>("sheet-warnings-more"), nullptr);
  testing_support::saveSnapshot(*line, "sheet-warning-line");
  ASSERT_NE(line->fixButton(), nullptr);
  EXPECT_EQ(line->fixButton()->objectName(), "sheet-fix");
  line->fixButton()->press();
  EXPECT_TRUE(fixed);
  // One warning needs no label for more, and without a callback there is no fix button, so
  // `fixButton()` can be null.
  const SheetWarningLine one({"Pick a fighting style"});
  EXPECT_EQ(one.findChild<QLabel*>("sheet-warnings-more"), nullptr);
  EXPECT_EQ(one.fixButton(), nullptr);
}

TEST(SheetAdjustedMark, SaysWhatChangedAndWhoChangedIt) {
  using rules::AdjustmentTarget;
  const AdjustmentTarget ac = AdjustmentTarget::ofVital(rules::Vital::armorClass);
  const AdjustmentTarget stealth = AdjustmentTarget::ofSkill(rules::Skill::stealth);
  const AdjustmentTarget athletics = AdjustmentTarget::ofSkill(rules::Skill::athletics);
  const AdjustmentTarget insight = AdjustmentTarget::ofSkill(rules::Skill::insight);
  rules::AdjustmentMap adjustments;
  adjustments.set(ac.key(), rules::Adjustment({.bonus = 1, .byName = "Mira"}));
  // This name does not appear in the text expected below, while "Mira" does, so not every `byName`
  // is shown.
  adjustments.set(stealth.key(), rules::Adjustment({.proficiency = rules::Proficiency::expertise, .byName = "Before M8.36"}));
  adjustments.set(athletics.key(), rules::Adjustment({.proficiency = rules::Proficiency::proficient}));
  // Setting the proficiency to none is a change of its own and reads "not proficient"; a skill
  // with no adjustment at all, like arcana below, has no description.
  adjustments.set(insight.key(), rules::Adjustment({.proficiency = rules::Proficiency::none}));
  // The worked-out 10 and the shown 11 are both given by hand and have to agree with the bonus of
  // 1 set above.
  const rules::CharacterSheet sheet(
      {.adjustments = adjustments, .worked = rules::OrderedMap<int>({{ac.key(), 10}}), .armorClass = 11});

  // A bonus or a total reads as the worked-out value against the shown one; a proficiency by its word.
  EXPECT_EQ(SheetAdjustedMark::describe(sheet, ac), "Changed by hand: worked out 10, yours 11 · Mira");
  EXPECT_EQ(SheetAdjustedMark::describe(sheet, stealth), "Changed by hand: given expertise");
  EXPECT_EQ(SheetAdjustedMark::describe(sheet, athletics), "Changed by hand: made proficient");
  EXPECT_EQ(SheetAdjustedMark::describe(sheet, insight), "Changed by hand: not proficient");
  EXPECT_EQ(SheetAdjustedMark::describe(sheet, AdjustmentTarget::ofSkill(rules::Skill::arcana)), std::nullopt);

  const SheetAdjustedMark one(sheet, {ac});
  EXPECT_EQ(one.objectName(), "changed-mark-" + QString::fromStdString(ac.key()));
  EXPECT_EQ(one.toolTip(), "Changed by hand: worked out 10, yours 11 · Mira");
  const std::string stealthName = stealth.describe(sheet).value_or(stealth.fallbackName());
  // Two targets are passed, so the tooltip takes the form of a heading with a named line for each
  // change, even though only stealth has changed. Arcana is left out.
  const SheetAdjustedMark two(sheet, {AdjustmentTarget::ofSkill(rules::Skill::arcana), stealth});
  EXPECT_EQ(two.toolTip(), "Changed by hand\n" + QString::fromStdString(stealthName) + ": given expertise");
  const SheetAdjustedMark none(sheet, {AdjustmentTarget::ofSkill(rules::Skill::arcana)});
  // With nothing changed the mark asks for no space.
  EXPECT_EQ(none.sizeHint(), QSize(0, 0));
  EXPECT_TRUE(none.isHidden());
}

TEST(SheetChangedMark, NamesTheOwnersCopyAndItsSource) {
  // An empty owner name reads as "Their own".
  EXPECT_EQ(SheetChangedMark::tooltipFor("", "Fireball", "the library's"), "Their own Fireball · changed from the library's");
  EXPECT_EQ(SheetChangedMark::tooltipFor("Ada", "Alert", "the SRD's"), "Ada's own Alert · changed from the SRD's");
}

TEST(UsePip, IsADotWhileLeftAndACrossedRingOnceSpent) {
  const auto drawn = [](bool spent) {
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    // A new `QImage` holds undefined pixels, and the alpha checks below need a clear background.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintUsePip(painter, QRectF(0, 0, 18, 18), spent);
    return image;
  };
  const QImage left = drawn(false);
  const QImage spent = drawn(true);
  EXPECT_EQ(left.pixelColor(9, 9).rgb(), SheetRowStyle::standard().light.rgb());
  // This pixel lies outside the dot but on the path of the slash, so it is clear while the use is
  // left and painted once it is spent.
  EXPECT_EQ(qAlpha(left.pixel(2, 13)), 0);
  EXPECT_GT(qAlpha(spent.pixel(2, 13)), 0);   // the slash reaches 8 left and 5 down of the centre
  // This point is to the lower right, away from the slash, and must not have the dot's colour once
  // the use is spent.
  EXPECT_NE(spent.pixelColor(12, 12).rgb(), SheetRowStyle::standard().light.rgb());
}

}  // namespace
}  // namespace app::characters
