/*
 * Exercises the characters rail by handing it inputs and reading back the widgets it builds.
 * RailBench makes the inputs and logs what their callbacks were asked; RailPage hosts the rail in
 * a test window and finds widgets by object name. A test sets up the bench, passes the inputs to
 * `setInputs`, then looks up buttons and badges and presses them. The callbacks log requests
 * without acting on them, so a test that needs a closed eye writes `closed` itself and sends fresh
 * inputs.
 */
#include "vtt_app/scenes/my_characters_rail.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

// Companion ids are the character's id plus "-pet" and a number from 0: ("c-mira", "Mira", 5)
// gives c-mira-pet0 to c-mira-pet4, the ids the tests look up. The id goes into the JSON text
// unescaped, so it must hold no quote or backslash.
Character railCharacter(const std::string& id, const std::string& name, int companions) {
  std::string list;
  for (int n = 0; n < companions; ++n) {
    // The comma goes before each entry but the first, so the array has no trailing comma, and zero
    // companions give a valid empty array.
    if (n > 0) list += ",";
    list += R"({"id":")" + id + "-pet" + std::to_string(n) + R"(","monsterId":"wolf"})";
  }
  return Character{.id = id,
                   .ownerId = "u1",
                   .name = name,
                   .build = std::make_shared<const rules::CharacterBuild>(
                       rules::walk_fixtures::buildOf(R"({"companions":[)" + list + "]}"))};
}

// The rail's inputs with callbacks that record what they were asked.
struct RailBench {
  // One log for characters, companions and given creatures, in the order of the presses, so a test
  // can check order across kinds.
  std::vector<std::string> toggled;
  // The id and the state asked for: true to open the eye, false to close it.
  std::vector<std::pair<std::string, bool>> eyesSet;
  std::set<std::string> closed;

  // The callbacks capture this bench, so it must outlive the rail that holds them; the tests
  // declare the bench before the page for that reason.
  MyCharactersRailInputs inputs(std::vector<Character> characters, std::vector<GivenCreature> given = {}) {
    // `sheetOpen` answers true for c-mira alone, so hers is the button a test finds selected. The
    // companion name is built from the last character of its id, which keeps names distinct for up
    // to ten companions: c-bram-pet1 becomes "Wolf 1".
    MyCharactersRailInputs made{.campaignId = QStringLiteral("c1"),
                                .characters = std::move(characters),
                                .shown = std::nullopt,
                                .sheetOpen = [](const std::string& id) { return id == "c-mira"; },
                                .toggleSheet = [this](const std::string& id) { toggled.push_back(id); },
                                .openCharacters = {},
                                .loaded = true,
                                .eyes = std::nullopt,
                                .companions = {.name = [](const rules::Companion& c) { return "Wolf " + c.id().substr(c.id().size() - 1); },
                                               .image = [](const rules::Companion&) { return std::nullopt; },
                                               .isOpen = [](const std::string&) { return false; },
                                               .toggle = [this](const Character&, const rules::Companion& c) { toggled.push_back(c.id()); }},
                                .given = {.given = std::move(given),
                                          .isOpen = [](const std::string&) { return false; },
                                          .toggle = [this](const std::string& id) { toggled.push_back(id); }}};
    // Read from `made`, because the `characters` parameter has already been moved from. An empty
    // list leaves `shown` unset.
    if (!made.characters.empty()) made.shown = made.characters.front();
    return made;
  }

  // Takes the bench's `closed` set as it stands at the call, so assign `closed` before asking for
  // new eyes.
  RailEyes eyes(std::set<std::string> shown) {
    return RailEyes{.eyes = std::move(shown),
                    .closed = closed,
                    .canClose = [this](const std::string& id) {
                      // The limit is a fixed 2, whatever the size of `shown`. With nothing closed,
                      // 0 + 1 < 2 lets an eye close; with one closed, 1 + 1 < 2 fails and no other
                      // eye may.
                      return !closed.contains(id) && closed.size() + 1 < 2;
                    },
                    .toggleCharacter = [this](const std::string& id, bool open) { eyesSet.emplace_back(id, open); },
                    .toggle = [this](const std::string& id, bool open) { eyesSet.emplace_back(id, open); }};
  }
};

// Reduced motion is on so that state changes can be checked straight after `setInputs`, without
// waiting for an animation.
struct RailPage {
  KitTestWindow kit{{200, 520}, ReduceMotion::on};
  // Starts without a parent; adding it to the layout gives it to the page, which the route then
  // owns, so nothing here deletes it.
  MyCharactersRail* rail = new MyCharactersRail(nullptr);

  RailPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(rail, 0, Qt::AlignTop | Qt::AlignHCenter);
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  template <class W = QWidget>
  W* find(const QString& key) const {
    // Null when no descendant has that name, and also when the one that has it is not a W.
    return rail->findChild<W*>(key);
  }
  int shownButtons() const {
    int count = 0;
    // Asks whether the button would show if the rail did, so the count does not depend on the
    // window being on screen.
    for (BrindleIconButton* button : rail->findChildren<BrindleIconButton*>()) count += button->isVisibleTo(rail) ? 1 : 0;
    return count;
  }
};

TEST(MyCharactersRailTest, EyeStatesNeedTwoShownEyesAndTheLastOpenOneCannotClose) {
  RailBench bench;
  EXPECT_EQ(railEyeOf(bench.eyes({"a"}), "a"), std::nullopt) << "one eye: no badge";
  // Two eyes are shown, but c is not among them.
  EXPECT_EQ(railEyeOf(bench.eyes({"a", "b"}), "c"), std::nullopt);
  EXPECT_EQ(railEyeOf(bench.eyes({"a", "b"}), "a"), RailEye::open);
  // With b closed, `canClose` refuses a, since 1 + 1 is not below 2; that makes a the last open
  // eye.
  bench.closed = {"b"};
  EXPECT_EQ(railEyeOf(bench.eyes({"a", "b"}), "b"), RailEye::closed);
  EXPECT_EQ(railEyeOf(bench.eyes({"a", "b"}), "a"), RailEye::last);
  EXPECT_EQ(railEyeText(RailEye::open, QStringLiteral("Mira")), QStringLiteral("Stop seeing through Mira"));
  EXPECT_EQ(railEyeText(RailEye::last, QStringLiteral("Mira")), QStringLiteral("Only Mira's eyes are open"));
  EXPECT_EQ(railEyeText(RailEye::closed, QStringLiteral("Mira")), QStringLiteral("See through Mira"));
}

TEST(MyCharactersRailTest, ShowsNothingBeforeTheCharactersArriveOrWithNothingToShow) {
  RailBench bench;
  RailPage page;
  MyCharactersRailInputs waiting = bench.inputs({}, {GivenCreature{.id = "t1", .name = "Wolf"}});
  // `loaded` alone must hold everything back, so the inputs include a creature that would
  // otherwise have an entry.
  waiting.loaded = false;
  page.rail->setInputs(waiting);
  EXPECT_EQ(page.shownButtons(), 0) << "not even the given creature";
  // A test player's table: no make button offered, nothing given.
  page.rail->setInputs(bench.inputs({}));
  EXPECT_EQ(page.shownButtons(), 0);
  // Differs from the inputs before it in `openCharacters` alone, so the button's appearance can
  // come from nothing else.
  MyCharactersRailInputs offered = bench.inputs({});
  offered.openCharacters = [&bench] { bench.toggled.push_back("make"); };
  page.rail->setInputs(offered);
  auto* make = page.find<BrindleIconButton>(QStringLiteral("rail-make-character"));
  ASSERT_TRUE(make);
  EXPECT_TRUE(make->isVisibleTo(page.rail));
  make->press();
  EXPECT_EQ(bench.toggled, std::vector<std::string>{"make"});
}

TEST(MyCharactersRailTest, PastFourCompanionsThreeShowAndTheRestAreInTheMoreMenu) {
  RailBench bench;
  RailPage page;
  // The two sides of the limit: Mira's five companions become three buttons and a menu holding
  // pet3 and pet4, while Bram's four all fit and need no menu.
  page.rail->setInputs(bench.inputs({railCharacter("c-mira", "Mira", 5), railCharacter("c-bram", "Bram", 4)},
                                    {GivenCreature{.id = "t9", .name = "Owlbear"}}));
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(page.find(QStringLiteral("rail-companion-c-mira-pet%1").arg(n))) << n;
  EXPECT_FALSE(page.find(QStringLiteral("rail-companion-c-mira-pet3")));
  auto* more = page.find<BrindleMenuButton>(QStringLiteral("rail-companions-more-c-mira"));
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->isVisibleTo(page.rail));
  // Stops the test here, because the next line dereferences the semantics.
  ASSERT_TRUE(more->semantics());
  EXPECT_EQ(more->semantics()->label, QStringLiteral("2 more of Mira's companions"));
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(page.find(QStringLiteral("rail-companion-c-bram-pet%1").arg(n))) << n;
  EXPECT_FALSE(page.find(QStringLiteral("rail-companions-more-c-bram")));

  auto* mira = page.find<BrindleIconButton>(QStringLiteral("rail-character-c-mira"));
  ASSERT_TRUE(mira);
  EXPECT_TRUE(mira->isSelected());
  EXPECT_EQ(mira->toolTip(), QStringLiteral("Mira's sheet (Ctrl+0)")) << "the current character names its key";
  EXPECT_EQ(page.find(QStringLiteral("rail-character-c-bram"))->toolTip(), QStringLiteral("Bram's sheet"));
  EXPECT_EQ(page.find(QStringLiteral("rail-given-t9"))->toolTip(), QStringLiteral("Owlbear (given to you)"));
  EXPECT_EQ(page.find(QStringLiteral("rail-companion-c-bram-pet1"))->toolTip(), QStringLiteral("Wolf 1 (Bram's companion)"));
  mira->press();
  page.find<BrindleIconButton>(QStringLiteral("rail-given-t9"))->press();
  EXPECT_EQ(bench.toggled, (std::vector<std::string>{"c-mira", "t9"}));
  testing_support::saveSnapshot(page.kit.window(), QStringLiteral("rail-companions"));
}

TEST(MyCharactersRailTest, BadgesChooseWhoseEyesAndAClosedEyeGreysItsPortrait) {
  RailBench bench;
  RailPage page;
  const std::vector<Character> party{railCharacter("c-mira", "Mira", 0), railCharacter("c-bram", "Bram", 0)};
  MyCharactersRailInputs one = bench.inputs(party);
  // The same two characters are listed as below; the single shown eye is what keeps the badge
  // away.
  one.eyes = bench.eyes({"c-mira"});
  page.rail->setInputs(one);
  EXPECT_FALSE(page.find(QStringLiteral("rail-eye-c-mira"))) << "one shown eye has no badge";

  MyCharactersRailInputs two = bench.inputs(party, {GivenCreature{.id = "t9", .name = "Owlbear"}});
  two.eyes = bench.eyes({"c-mira", "c-bram", "t9"});
  page.rail->setInputs(two);
  // Kept to compare with the lookup after the next `setInputs`: the same pointer proves that the
  // button was updated, not rebuilt.
  QWidget* miraButton = page.find(QStringLiteral("rail-character-c-mira"));
  auto* mira = page.find<RailEyeBadge>(QStringLiteral("rail-eye-c-mira"));
  auto* owlbear = page.find<RailEyeBadge>(QStringLiteral("rail-eye-t9"));
  ASSERT_TRUE(mira && owlbear);
  EXPECT_EQ(mira->text(), QStringLiteral("Stop seeing through Mira"));
  EXPECT_EQ(owlbear->text(), QStringLiteral("Stop seeing through Owlbear"));
  mira->press();
  owlbear->press();
  EXPECT_EQ(bench.eyesSet, (std::vector<std::pair<std::string, bool>>{{"c-mira", false}, {"t9", false}}));

  // Emptied so that the last check sees Bram's press alone.
  bench.eyesSet.clear();
  // Set by hand, as the presses above were logged but closed nothing. Of the three shown eyes only
  // Mira's stays open.
  bench.closed = {"c-bram", "t9"};
  MyCharactersRailInputs closed = bench.inputs(party, {GivenCreature{.id = "t9", .name = "Owlbear"}});
  closed.eyes = bench.eyes({"c-mira", "c-bram", "t9"});
  page.rail->setInputs(closed);
  EXPECT_EQ(page.find(QStringLiteral("rail-character-c-mira")), miraButton) << "entries are kept by key";
  EXPECT_EQ(mira->eye(), RailEye::last);
  EXPECT_FALSE(mira->isEnabledPress()) << "the last eye has no tap";
  EXPECT_EQ(mira->toolTip(), QStringLiteral("Only Mira's eyes are open\nOpen another character's eye first"));
  auto* bram = page.find<RailEyeBadge>(QStringLiteral("rail-eye-c-bram"));
  ASSERT_TRUE(bram);
  EXPECT_EQ(bram->text(), QStringLiteral("See through Bram"));
  bram->press();
  EXPECT_EQ(bench.eyesSet, (std::vector<std::pair<std::string, bool>>{{"c-bram", true}}));
  // Reduced motion greys at once.
  std::vector<RailGreyed*> greyed;
  // Goes through the plain widgets and sorts them with `dynamic_cast`, which asks nothing of
  // RailGreyed's Qt meta-object.
  for (QWidget* child : page.rail->findChildren<QWidget*>()) {
    auto* each = dynamic_cast<RailGreyed*>(child);
    if (each && each->greyed()) greyed.push_back(each);
  }
  // Bram and the owlbear, whose eyes are closed; Mira's portrait keeps its colour.
  ASSERT_EQ(greyed.size(), 2u);
  for (RailGreyed* each : greyed) EXPECT_DOUBLE_EQ(each->amount(), 1.0);
  testing_support::saveSnapshot(page.kit.window(), QStringLiteral("rail-eyes"));
}

}  // namespace
}  // namespace app
