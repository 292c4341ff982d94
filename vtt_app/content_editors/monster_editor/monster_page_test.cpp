/*
 * Tests for the page that shows a monster's stat block and lets its parts be picked, added to and
 * reordered. The fixture builds a draft from JSON, puts a page on a route in a test window, and
 * records what the page's three callbacks report. A typical test edits the draft's JSON, calls
 * `workOut` if derived numbers must follow, then `refresh`, and only then looks at the widgets.
 * Most run with reduced motion, so end states show at once; those about animation step a clock.
 * The last test compares painted pixels without a page.
 */
#include "vtt_app/content_editors/monster_editor/monster_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "testing/animation_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_proficiency_dot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_draft.h"

namespace app::content_editors {
namespace {

using rules::MonsterSection;

// A legendary dragon with every kind of line filled: a typed-over save, hit points and initiative, an
// expertise skill, a hovering fly speed, a Strength attack, an unnamed action and bold marks.
base::Json pageDragon() {
  // The +10 is in the prose and in the structured `attack` as well. It equals Strength 23 (+6)
  // plus a proficiency bonus of +4, so a later test can raise Strength and watch the sentence
  // change.
  base::Json rend = {{"name", "Rend"},
                     {"description", "Melee Attack Roll: +10, reach 10 ft. Hit: 15 (2d8 + 6) Slashing damage."},
                     {"attack", {{"kind", "MELEE"}, {"bonus", 10}, {"reach", 10},
                                 {"damage", {{{"parts", {{{"expression", "2d8+6"}, {"damageType", "SLASHING"}}}}}}}}}};
  // Several numbers are chosen to agree with the scores or to differ from them. With proficiency
  // +4, the Strength save is 6 + 4 = 10 and Constitution 5 + 4 = 9, but Dexterity would be 0 + 4 =
  // 4, so its 9 counts as typed over. Changing a score or the challenge rating here shifts the
  // expectations in several tests.
  return {{"sizes", {"LARGE"}},
          {"type", "Dragon"},
          {"alignment", "Chaotic Evil"},
          {"armorClass", 18},
          {"hitPoints", 200},
          {"hitDice", "17d10+85"},
          {"initiative", 7},
          {"speeds", {{"WALK", 40}, {"FLY", 80}, {"SWIM", 40}}},
          {"hover", true},
          {"abilities", {{"STR", 23}, {"DEX", 10}, {"CON", 21}, {"INT", 14}, {"WIS", 11}, {"CHA", 19}}},
          {"savingThrows", {{"STR", 10}, {"DEX", 9}, {"CON", 9}}},
          {"skills", {{"PERCEPTION", 8}, {"STEALTH", 4}}},
          {"immunities", "Fire"},
          {"conditionImmunities", "Frightened"},
          {"senses", {{"BLINDSIGHT", 30}, {"DARKVISION", 120}}},
          {"passivePerception", 18},
          {"languages", "Common, Draconic"},
          {"challengeRating", "10"},
          {"experience", 5900},
          {"traits", {{{"name", "Legendary Resistance (3/Day)"},
                       {"description", "If the dragon fails a saving throw, it can choose to succeed instead."}}}},
          {"actions", {{{"name", "Multiattack."}, {"description", "The dragon makes three **Rend** attacks."}},
                       rend,
                       {{"name", "  "}, {"description", ""}}}},
          {"reactions", {{{"name", "Tail Swipe"},
                          {"description", "The dragon lashes out <b>when hit</b>: every creature within 10 feet of "
                                          "it that fails a DC 19 Dexterity saving throw is knocked prone."}}}},
          {"legendaryActions", {{{"name", "Wing Attack"}, {"description", "The dragon beats its wings."}}}}};
}

// Keeps the window, the draft and the newest page together for one test. Lookups go through `page`
// and skip hidden widgets, so they answer for what a user could see at that moment.
class MonsterPageOnScreen : public ::testing::Test {
 protected:
  // Reduced motion is the default so that colours and outlines can be checked straight after an
  // event, with no clock to step.
  explicit MonsterPageOnScreen(ReduceMotion motion = ReduceMotion::on) : kit({760, 1300}, motion) {}
  // Takes the routes down while the draft and the recording vectors still exist. Left to member
  // destruction, `kit` would go last, after the vectors that the page's callbacks write to.
  ~MonsterPageOnScreen() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // Replaces the draft and pushes a new page on top of whatever is already on the stack. After a
  // second call `page`, `host` and the lookups refer to the new page, so anything wanted from the
  // earlier one must be read first.
  MonsterPage& show(base::Json data, const QString& name = "Ashen Wyrm", std::optional<MonsterPick> picked = {}) {
    draft = std::make_unique<rules::MonsterDraft>(std::move(data));
    auto host = std::make_unique<QWidget>();
    host->setAutoFillBackground(true);
    QPalette colours = host->palette();
    colours.setColor(QPalette::Window, palette::surface);
    host->setPalette(colours);
    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(16, 16, 16, 16);
    // The page gets the parsed data and the draft itself, and reports back through callbacks that
    // only record. Nothing in the fixture applies a pick, an addition or a move, so the draft
    // changes only where a test changes it.
    page = new MonsterPage(
        name, read(), *draft, std::move(picked), [this](const MonsterPick& pick) { opened.push_back(pick); },
        [this](MonsterSection section) { added.push_back(section); },
        [this](const MonsterEntryRef& from, int to) { moves.emplace_back(from, to); }, host.get());
    page->setMaximumWidth(720);
    column->addWidget(page);
    // Must be stored before the move below, which empties the local `host`; the `this->` is needed
    // because that local hides the member.
    this->host = host.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(host)));
    settle();
    return *page;
  }
  // Parses the draft's JSON anew at each call, so an edit to `draft->data()` reaches the page only
  // when `refresh` passes on a new reading.
  rules::MonsterData read() const { return rules::MonsterData::fromJson(draft->data()); }
  // Updates the existing page instead of building one. Leaving out `picked` hands over an empty
  // pick, so a test that wants a part to stay picked has to name it again.
  void refresh(const QString& name = "Ashen Wyrm", std::optional<MonsterPick> picked = {}) {
    page->refresh(name, read(), *draft, std::move(picked));
    settle();
  }
  // Qt posts layout requests as events, and handling one can post more, so a single pass might
  // leave sizes that are not final.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  template <class T = QWidget>
  T* at(const MonsterPick& pick) {
    // The object name comes from the pick, and several widgets may share it: all six ability tiles
    // do, in which case the first visible one is returned. The result is null when none is
    // visible, which a test uses to show that a row has gone.
    for (T* each : page->findChildren<T*>(monsterPartKey(pick))) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  MonsterTile* tile(MonsterPart part) { return at<MonsterTile>(part); }
  MonsterLine* line(MonsterPart part) { return at<MonsterLine>(part); }
  MonsterEntryTarget* entry(int index, MonsterSection section) { return at<MonsterEntryTarget>(MonsterEntryRef{index, section}); }
  BrindleButton* addButton(const QString& key) {
    // Looks for a visible button because a section and its button can be hidden; the label then
    // tells which wording the user sees.
    for (BrindleButton* button : page->findChildren<BrindleButton*>(key)) {
      if (button->isVisible()) return button;
    }
    return nullptr;
  }
  void snapshot(const QString& name) { testing_support::saveSnapshot(*host, name); }

  // The grip of `from` pressed, moved onto the middle of `over` and, when `release`, let go there.
  void drag(MonsterEntryTarget& from, QWidget& over, bool release = true) {
    // Events go straight to the grip, so the drag does not depend on the real pointer. Without
    // `release` the drag stays open, letting a test look at the card and the drop line before it
    // ends.
    QWidget* grip = from.grip();
    const QPoint start(grip->width() / 2, grip->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, start, grip->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grip, &press);
    // The target is expressed in the grip's own coordinates, going through the page as their
    // common ancestor. It usually lies outside the grip, as it would for a widget that holds the
    // mouse during a drag.
    const QPoint target = grip->mapFrom(page, over.mapTo(page, over.rect().center()));
    // A short move of 12 pixels comes before the jump to the target, so the grip sees movement
    // begin and then continue.
    for (const QPoint& point : {start + QPoint(0, 12), target}) {
      // A move event names no button as its cause and carries the held left button in the
      // `buttons` argument, as Qt does for a real drag.
      QMouseEvent move(QEvent::MouseMove, point, grip->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(grip, &move);
    }
    if (!release) return;
    QMouseEvent let(QEvent::MouseButtonRelease, target, grip->mapToGlobal(target), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(grip, &let);
  }
  // Sends only the enter event and no leave, so the target is still hovered in the steps that
  // follow.
  static void hover(QWidget& target) {
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), target.mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(&target, &enter);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  KitTestWindow kit;
  std::unique_ptr<rules::MonsterDraft> draft;
  // Neither pointer owns anything: the route holds the host, and the host is the page's parent.
  QWidget* host = nullptr;
  MonsterPage* page = nullptr;
  // These three lists keep the callbacks' reports in the order they came, so a test can check the
  // sequence as well as the content.
  std::vector<MonsterPick> opened;
  std::vector<MonsterSection> added;
  std::vector<std::pair<MonsterEntryRef, int>> moves;
};

// The same fixture with motion left on. The clock stands still between calls to `advance`, which
// lets a test look at an animation at a chosen moment.
class MonsterPageInMotion : public MonsterPageOnScreen {
 protected:
  MonsterPageInMotion() : MonsterPageOnScreen(ReduceMotion::off) {}
  testing_support::AnimationClock clock;
};

TEST_F(MonsterPageOnScreen, ANewMonsterShowsItsStartingBlockWithEmptyLinesAsNone) {
  // A name made only of spaces counts as no name, so the placeholder appears in the secondary
  // colour.
  show(newMonsterData(), "  ");
  EXPECT_EQ(page->objectName(), "monster-page");
  const auto* name = at<MonsterTarget>(MonsterPart::name)->findChild<MonsterFollows*>();
  EXPECT_EQ(name->text(), "Unnamed monster");
  EXPECT_EQ(name->style().color, palette::secondary);
  EXPECT_EQ(name->style().size, 30);
  EXPECT_EQ(at<MonsterTarget>(MonsterPart::kind)->findChild<MonsterFollows*>()->text(), "Medium Humanoid, Neutral");
  EXPECT_EQ(tile(MonsterPart::hitPoints)->below().text(), "3d8");
  EXPECT_EQ(tile(MonsterPart::speed)->value().text(), "30 ft.");
  EXPECT_FALSE(tile(MonsterPart::speed)->below().isVisible()) << "a walking speed alone has no second line";
  EXPECT_EQ(tile(MonsterPart::initiative)->below().text(), "Passive 10");
  for (MonsterPart part : {MonsterPart::savingThrows, MonsterPart::skills, MonsterPart::defences, MonsterPart::languages}) {
    EXPECT_TRUE(line(part)->showsNone()) << rules::valueName(part);
  }
  EXPECT_EQ(line(MonsterPart::challenge)->values().values().front().text, "1/4 · 50 XP · proficiency +2");
  for (MonsterTile* each : page->findChildren<MonsterTile*>()) EXPECT_FALSE(each->typedShown());
  // With no legendary entries the button speaks of the whole section in the plural; once there is
  // one, it offers a single further action.
  EXPECT_EQ(addButton("monster-add-legendaryActions")->label(), "Add legendary actions");
  snapshot("monster-page-new");

  // Parts and add buttons report through different callbacks, so the two presses of each kind must
  // end up in separate lists, in the order pressed.
  at<MonsterTarget>(MonsterPart::name)->press();
  line(MonsterPart::languages)->press();
  addButton("monster-add-actions")->press();
  addButton("monster-add-legendaryActions")->press();
  EXPECT_EQ(opened, (std::vector<MonsterPick>{MonsterPart::name, MonsterPart::languages}));
  EXPECT_EQ(added, (std::vector<MonsterSection>{MonsterSection::actions, MonsterSection::legendaryActions}));
  EXPECT_EQ(line(MonsterPart::savingThrows)->semantics()->label, "Edit saving throws");
}

TEST_F(MonsterPageOnScreen, AFullMonsterShowsItsNumbersTypedMarksAndEntries) {
  base::Json dragon = pageDragon();
  dragon["npc"] = true;
  show(std::move(dragon));
  EXPECT_EQ(at<MonsterTarget>(MonsterPart::kind)->findChild<MonsterFollows*>()->text(), "Large Dragon, Chaotic Evil · NPC");
  EXPECT_EQ(tile(MonsterPart::speed)->value().text(), "40 ft.");
  EXPECT_EQ(tile(MonsterPart::speed)->below().text(), "Fly 80 ft. (hover), Swim 40 ft.");
  EXPECT_EQ(tile(MonsterPart::hitPoints)->below().text(), "17d10 + 85");
  // The dice average 17 × 5.5 + 85 = 178.5, so 200 cannot have come from them and the tile carries
  // the mark. Initiative is marked too, as 7 is not what Dexterity 10 (+0) gives.
  EXPECT_TRUE(tile(MonsterPart::hitPoints)->typedShown());
  EXPECT_TRUE(tile(MonsterPart::initiative)->typedShown());
  EXPECT_EQ(tile(MonsterPart::initiative)->value().text(), "+7");
  EXPECT_FALSE(tile(MonsterPart::armorClass)->typedShown());
  EXPECT_EQ(tile(MonsterPart::hitPoints)->findChild<MonsterTypedMark*>()->toolTip(),
            "Typed over: it stays put as the scores change");
  // Each modifier is (score - 10) / 2 rounded down: 23 gives 6.5 and so +6, 11 gives 0.5 and so
  // +0. The comparison also fixes the order of the tiles, on which the flash test relies when it
  // takes the first as Strength.
  std::vector<QString> scores;
  for (MonsterTile* ability : page->findChildren<MonsterTile*>(monsterPartKey(MonsterPart::abilities))) {
    scores.push_back(ability->value().text() + " " + ability->below().text());
  }
  EXPECT_EQ(scores, (std::vector<QString>{"23 +6", "10 +0", "21 +5", "14 +2", "11 +0", "19 +4"}));

  // Only Dexterity is `typed`: the other two match modifier plus proficiency, while 9 is not 0 +
  // 4.
  EXPECT_EQ(line(MonsterPart::savingThrows)->values().values(),
            (std::vector<MonsterValue>{{.text = "Strength +10", .proficiency = rules::Proficiency::proficient},
                                       {.text = "Dexterity +9", .typed = true, .proficiency = rules::Proficiency::proficient},
                                       {.text = "Constitution +9", .proficiency = rules::Proficiency::proficient}}));
  // Proficiency is read back from the number. Wisdom 11 adds 0, so Perception 8 is twice the bonus
  // of 4 and shows as expertise, while Stealth 4 holds it once.
  EXPECT_EQ(line(MonsterPart::skills)->values().values(),
            (std::vector<MonsterValue>{{.text = "Perception +8", .proficiency = rules::Proficiency::expertise},
                                       {.text = "Stealth +4", .proficiency = rules::Proficiency::proficient}}));
  const auto dots = line(MonsterPart::skills)->findChildren<BrindleProficiencyDot*>();
  ASSERT_GE(dots.size(), 2);
  EXPECT_EQ(dots[0]->proficiency(), rules::Proficiency::expertise);
  EXPECT_EQ(line(MonsterPart::defences)->values().values(),
            (std::vector<MonsterValue>{{.text = "Fire", .label = "Immunities"}, {.text = "Frightened", .label = "Can't be"}}));
  EXPECT_EQ(line(MonsterPart::senses)->values().values().front().text,
            "Blindsight 30 ft.; Darkvision 120 ft.; Passive Perception 18");
  EXPECT_EQ(line(MonsterPart::challenge)->values().values().front().text, "10 · 5900 XP · proficiency +4");

  EXPECT_EQ(entry(0, MonsterSection::traits)->text().shownName(), "Legendary Resistance (3/Day).");
  // This name already ends in a full stop in the data and must not get a second one, whereas the
  // trait above has its stop added.
  EXPECT_EQ(entry(0, MonsterSection::actions)->text().shownName(), "Multiattack.");
  // The `**` marks are dropped from the text, but the `<b>` tags in the reaction below stay as
  // literal characters.
  EXPECT_EQ(entry(0, MonsterSection::actions)->text().description(), "The dragon makes three Rend attacks.");
  // An entry with a blank name and no description still gets a row, so the user has something to
  // press.
  const MonsterEntryText& unnamed = entry(2, MonsterSection::actions)->text();
  EXPECT_EQ(unnamed.shownName(), "Unnamed action.");
  EXPECT_TRUE(unnamed.unnamed());
  EXPECT_EQ(entry(0, MonsterSection::legendaryActions)->text().shownName(), "Wing Attack.");
  EXPECT_TRUE(entry(0, MonsterSection::reactions)->text().description().startsWith("The dragon lashes out <b>when hit</b>"))
      << "shown as plain text";
  EXPECT_GT(entry(0, MonsterSection::reactions)->height(), entry(0, MonsterSection::traits)->height()) << "wrapped";
  EXPECT_EQ(addButton("monster-add-legendaryActions")->label(), "Add legendary action");
  snapshot("monster-page-full");
}

TEST_F(MonsterPageOnScreen, SpeedsAndHitDiceReadAsWritten) {
  struct Case {
    base::Json speeds;
    bool hover;
    const char* walk;
    const char* others;
  };
  // The cases pin down three rules: hovering is mentioned only beside a fly speed, it needs the
  // `hover` flag, and a creature with no walking speed reads 0 ft. instead of moving its swim
  // speed up.
  for (const Case& c : {Case{{{"WALK", 30}, {"FLY", 60}}, true, "30 ft.", "Fly 60 ft. (hover)"},
                        Case{{{"WALK", 30}, {"FLY", 60}}, false, "30 ft.", "Fly 60 ft."},
                        Case{{{"SWIM", 40}}, true, "0 ft.", "Swim 40 ft."}}) {
    base::Json data = newMonsterData();
    data["speeds"] = c.speeds;
    if (c.hover) data["hover"] = true;
    data["hitDice"] = "3d8+3";
    show(std::move(data));
    EXPECT_EQ(tile(MonsterPart::speed)->value().text(), c.walk);
    EXPECT_EQ(tile(MonsterPart::speed)->below().text(), c.others);
    EXPECT_EQ(tile(MonsterPart::hitPoints)->below().text(), "3d8 + 3");
  }
  base::Json bare = newMonsterData();
  // Without hit dice the second line is hidden, not left as an empty row.
  bare.erase("hitDice");
  show(std::move(bare));
  EXPECT_FALSE(tile(MonsterPart::hitPoints)->below().isVisible());
}

TEST_F(MonsterPageOnScreen, APickedPartIsOutlinedInGoldAndARefreshKeepsEveryTarget) {
  show(pageDragon(), "Ashen Wyrm", MonsterPart::abilities);
  const auto abilities = page->findChildren<MonsterTile*>(monsterPartKey(MonsterPart::abilities));
  ASSERT_EQ(abilities.size(), 6);
  for (MonsterTile* each : abilities) EXPECT_EQ(each->outline().border(), 1) << "all six show the part";
  EXPECT_EQ(tile(MonsterPart::armorClass)->outline().border(), 0);
  EXPECT_TRUE(abilities.front()->semantics()->selected.value_or(false));
  snapshot("monster-page-picked");

  // The pointers are kept so that the checks after the refresh can tell a widget updated in place
  // from a new one that merely shows the same values. A rebuilt widget would lose its hover.
  MonsterTile* armor = tile(MonsterPart::armorClass);
  MonsterEntryTarget* rend = entry(1, MonsterSection::actions);
  hover(*armor);
  // Hover and pick are shown by separate means, a wash and a border, so hovering an unpicked tile
  // must leave its border at 0.
  EXPECT_EQ(armor->outline().wash(), 1);
  EXPECT_EQ(armor->outline().border(), 0);
  draft->data()["armorClass"] = 19;
  // Moves the pick from the abilities to an action. The old border must go as the new one appears,
  // with no widget replaced.
  refresh("Ashen Wyrm", MonsterEntryRef{1, MonsterSection::actions});
  EXPECT_EQ(tile(MonsterPart::armorClass), armor) << "refreshed in place";
  EXPECT_TRUE(armor->hovered()) << "the hover survives";
  EXPECT_EQ(armor->value().text(), "19");
  EXPECT_EQ(entry(1, MonsterSection::actions), rend);
  EXPECT_EQ(rend->outline().border(), 1);
  EXPECT_TRUE(rend->gripShown()) << "a picked row shows its grip";
  EXPECT_FALSE(entry(0, MonsterSection::actions)->gripShown());
  EXPECT_EQ(abilities.front()->outline().border(), 0);
  snapshot("monster-page-hover");
}

// A shown row's size hint is its height at the width it has, and a row whose text grows or shrinks in place
// lays the page out as a page made afresh with that text does.
TEST_F(MonsterPageOnScreen, AnEntryRewrittenInPlaceLaysOutAsAPageMadeAfresh) {
  show(pageDragon());
  // Collects position and size in page coordinates, so a row that has the right height but sits in
  // the wrong place is caught as well.
  const auto rows = [this] {
    std::vector<QRect> placed;
    for (MonsterEntryTarget* row : page->findChildren<MonsterEntryTarget*>()) {
      if (row->isVisible()) placed.push_back(QRect(row->mapTo(page, QPoint()), row->size()));
    }
    return placed;
  };
  const QString longer = QString(QStringLiteral(" It rakes again and again.")).repeated(30);
  // The order matters. The first pass makes the row grow by 780 characters (26 × 30), and the page
  // shown at its end has the long text, so the second pass with no tail makes that row shrink
  // back.
  for (const QString& tail : {longer, QString()}) {
    base::Json data = pageDragon();
    data["actions"][1]["description"] = data["actions"][1]["description"].get<std::string>() + tail.toStdString();
    draft->data()["actions"][1]["description"] = data["actions"][1]["description"];
    refresh();
    MonsterEntryTarget* rend = entry(1, MonsterSection::actions);
    EXPECT_EQ(rend->sizeHint().height(), rend->height());
    // The width hint must not follow the length of the text, so it equals that of a row with a
    // much shorter description.
    EXPECT_EQ(rend->sizeHint().width(), entry(0, MonsterSection::actions)->sizeHint().width());
    // Taken before `show`, which points `page` at the newly made one; after that the refreshed
    // page can no longer be reached through it.
    const std::vector<QRect> inPlace = rows();
    const int pageHeight = page->height();
    show(data);
    EXPECT_EQ(rows(), inPlace) << tail.size();
    EXPECT_EQ(page->height(), pageHeight) << tail.size();
  }
}

TEST_F(MonsterPageOnScreen, LegendaryActionsAppearWithTheirFirstEntryAndEntriesComeAndGo) {
  base::Json data = pageDragon();
  data.erase("legendaryActions");
  show(std::move(data));
  // The legendary section exists even when it has no entries and is merely hidden, so this pointer
  // is still good after the refresh.
  auto* legendary = page->findChildren<MonsterSectionView*>().back();
  ASSERT_EQ(legendary->section(), MonsterSection::legendaryActions);
  EXPECT_TRUE(legendary->isHidden());
  EXPECT_EQ(addButton("monster-add-legendaryActions")->label(), "Add legendary actions");
  draft->data()["legendaryActions"] = base::Json::array({{{"name", ""}, {"description", ""}}});
  // Takes away the unnamed third action, leaving indexes 0 and 1, so the lookup of index 2 below
  // finds no visible row.
  draft->data()["actions"].erase(2);
  refresh();
  EXPECT_FALSE(legendary->isHidden());
  EXPECT_EQ(addButton("monster-add-legendaryActions")->label(), "Add legendary action");
  EXPECT_EQ(entry(0, MonsterSection::legendaryActions)->text().shownName(), "Unnamed legendary action.");
  EXPECT_EQ(entry(2, MonsterSection::actions), nullptr);
}

TEST_F(MonsterPageOnScreen, AnEntryDragsOntoAnotherRowOfItsSectionOnly) {
  show(pageDragon());
  MonsterEntryTarget* multiattack = entry(0, MonsterSection::actions);
  MonsterEntryTarget* rend = entry(1, MonsterSection::actions);
  // The grip shows on a hovered or picked row, so the row is hovered before it is dragged.
  hover(*multiattack);
  ASSERT_TRUE(multiattack->gripShown());
  EXPECT_EQ(multiattack->grip()->toolTip(), "Drag to reorder");

  drag(*multiattack, *rend, false);
  ASSERT_NE(page->dragCard(), nullptr);
  EXPECT_EQ(page->dragCard()->width(), 360);
  EXPECT_TRUE(rend->dropLine());
  snapshot("monster-page-drop-line");
  // Goes over a row of another section with the button still down. The line on the earlier target
  // has to clear, and none may appear here.
  drag(*multiattack, *entry(0, MonsterSection::reactions), false);
  EXPECT_FALSE(rend->dropLine());
  EXPECT_FALSE(entry(0, MonsterSection::reactions)->dropLine()) << "no line over another section";
  // Ends the open drag over its own grip. The card goes away, and the later check that `moves` is
  // empty covers this release too.
  QMouseEvent let(QEvent::MouseButtonRelease, QPoint(4, 4), multiattack->grip()->mapToGlobal(QPoint(4, 4)),
                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(multiattack->grip(), &let);
  EXPECT_EQ(page->dragCard(), nullptr);

  drag(*multiattack, *entry(0, MonsterSection::reactions));
  drag(*multiattack, *multiattack);
  EXPECT_TRUE(moves.empty()) << "refused across sections and onto itself";
  // The second value reported is the index of the row dropped on: from 0 onto row 2 gives 2. The
  // callback only records, so the rows keep their order and entry 2 is still the unnamed action
  // below.
  drag(*multiattack, *entry(2, MonsterSection::actions));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].first, (MonsterEntryRef{0, MonsterSection::actions}));
  EXPECT_EQ(moves[0].second, 2);
  EXPECT_FALSE(entry(2, MonsterSection::actions)->dropLine());

  drag(*entry(2, MonsterSection::actions), *rend, false);
  ASSERT_NE(page->dragCard(), nullptr);
  draft->data()["actions"].erase(2);  // gone while dragged, as a JSON edit would take it
  // The refresh finds the dragged row gone, so it must end the drag by itself, card and drop line
  // included, with no release event to prompt it.
  refresh();
  EXPECT_EQ(page->dragCard(), nullptr);
  EXPECT_FALSE(rend->dropLine());
}

TEST_F(MonsterPageInMotion, AChangeMadeElsewhereFlashesOnceWhileThePartOpenStaysStill) {
  show(pageDragon(), "Ashen Wyrm", MonsterPart::abilities);
  const MonsterLineValues& saves = line(MonsterPart::savingThrows)->values();
  EXPECT_FALSE(saves.flash().running()) << "a page made afresh is at rest";
  // Strength 25 gives +7, so `workOut` turns the save into 7 + 4 = 11 and rewrites the attack
  // bonus to +11. It has to run before the refresh, or the page would be given the old derived
  // numbers.
  draft->data()["abilities"]["STR"] = 25;
  draft->workOut();
  refresh("Ashen Wyrm", MonsterPart::abilities);
  const MonsterTile* strength = page->findChildren<MonsterTile*>(monsterPartKey(MonsterPart::abilities)).front();
  EXPECT_EQ(strength->below().text(), "+7");
  // The tile shows the new modifier without a flash, as the pick passed to `refresh` is the part
  // that changed. Only consequences elsewhere on the page are pointed out.
  EXPECT_FALSE(strength->below().flash()->running()) << "its part is the one being edited";
  EXPECT_TRUE(saves.flash().running());
  const MonsterEntryText& rend = entry(1, MonsterSection::actions)->text();
  EXPECT_TRUE(rend.description().startsWith("Melee Attack Roll: +11")) << rend.description().toStdString();
  EXPECT_TRUE(rend.flash().running()) << "the rewritten attack line";
  // Parts whose text did not change stay still, including another row in the section that holds
  // the rewritten one.
  EXPECT_FALSE(entry(0, MonsterSection::actions)->text().flash().running());
  EXPECT_FALSE(line(MonsterPart::languages)->values().flash().running());
  EXPECT_FALSE(tile(MonsterPart::armorClass)->value().flash()->running());

  // At 300 ms the flash is about half spent, and text and ground are both coloured. The next step
  // brings the total to 700 ms, by which time it must have ended.
  clock.advance(300);
  EXPECT_NEAR(saves.flash().value(), 0.5, 0.05);
  ASSERT_TRUE(saves.flash().textColor().has_value());
  EXPECT_NE(*saves.flash().textColor(), palette::onSurface);
  EXPECT_GT(saves.flash().ground().alphaF(), 0);
  snapshot("monster-page-flash-halfway");
  clock.advance(400);
  EXPECT_FALSE(saves.flash().running());
  EXPECT_FALSE(saves.flash().textColor().has_value()) << "at rest the value's own colour";
}

TEST_F(MonsterPageInMotion, TheOutlineEasesInOverAHundredAndTwentyMilliseconds) {
  show(pageDragon());
  refresh("Ashen Wyrm", MonsterPart::challenge);
  const MonsterOutline& outline = line(MonsterPart::challenge)->outline();
  EXPECT_LT(outline.border(), 1);
  // The first step stops at 60 ms, partway through; the second brings the total to 140 ms, past
  // the 120 ms length, so the border must be exactly 1 and not just close to it.
  clock.advance(60);
  EXPECT_GT(outline.border(), 0);
  EXPECT_LT(outline.border(), 1);
  clock.advance(80);
  EXPECT_EQ(outline.border(), 1);
}

TEST_F(MonsterPageOnScreen, UnderReducedMotionNothingFlashes) {
  show(pageDragon());
  draft->data()["abilities"]["STR"] = 25;
  draft->workOut();
  refresh();
  // Reduced motion takes away the flash but not the update: the save still reads 7 + 4 = 11.
  EXPECT_FALSE(line(MonsterPart::savingThrows)->values().flash().running());
  EXPECT_EQ(line(MonsterPart::savingThrows)->values().values().front().text, "Strength +11");
}


// A value line keeps its texts laid out between paints; what it draws is what `drawText` drew in the same places,
// pixel for pixel, for a plain value, a labelled one and one too wide for its line (drawn by `drawText` still).
TEST(MonsterLineValuesKeptText, DrawsWhatDrawTextDrawsInTheSamePlaces) {
  const MonsterPageStyle& style = MonsterPageStyle::standard();
  const QFont font = style.value.font();
  const QFont labelFont = style.lineLabel.font();
  const QString wide = QStringLiteral("Resistant to bludgeoning, piercing and slashing from nonmagical attacks");
  struct Case {
    QString label, text;
    int width;
  };
  // The last text is given only 120 pixels so that it has to wrap, which takes the path that is
  // not kept laid out.
  const std::vector<Case> cases = {{{}, QStringLiteral("Dexterity +5"), 300},
                                   {QStringLiteral("Fly"), QStringLiteral("80 ft. (hover)"), 300},
                                   {{}, wide, 120}};
  for (const Case& each : cases) {
    QWidget holder;
    auto* values = new MonsterLineValues(style, &holder);
    values->setValues({MonsterValue{each.text, each.label}}, false);
    // The height is asked for at this width, so the wrapped case gets an image tall enough for all
    // its lines.
    values->resize(each.width, values->heightForWidth(each.width));
    QImage drawn(values->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Drawing only the children leaves out the window background, so pixels without text stay
    // transparent as in the expected image.
    values->render(&drawn, {}, {}, QWidget::DrawChildren);

    QImage expected(values->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
      // The inner block ends the painter before its image is compared.
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      double x = 0;
      if (!each.label.isEmpty()) {
        // The measured width includes the space after the label, so the value starts where that
        // gap ends.
        x = QFontMetricsF(labelFont).horizontalAdvance(each.label + QLatin1Char(' '));
        painter.setFont(labelFont);
        painter.setPen(style.lineLabel.color);
        painter.drawText(QRectF(0, 0, x, values->height()), Qt::AlignLeft | Qt::AlignVCenter, each.label);
      }
      const double room = each.width - x;
      const double advance = std::min(room, QFontMetricsF(font).horizontalAdvance(each.text));
      painter.setFont(font);
      painter.setPen(style.value.color);
      // Rounding up and adding a pixel keeps a text that just fits from wrapping because of a
      // fractional width.
      painter.drawText(QRectF(x, 0, std::ceil(advance) + 1, values->height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, each.text);
    }
    // Guards against an empty pass: if neither image had any text drawn, they would still be
    // equal.
    QImage blank(values->size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    ASSERT_NE(drawn, blank) << each.text.toStdString();
    EXPECT_EQ(drawn, expected) << each.text.toStdString();
  }
}
}  // namespace
}  // namespace app::content_editors
