/*
 * Checks the character panel by driving the real widget in a test window, with the provider's rows
 * replaced by fixed data, a fixed state or a loader that fails once. The text helpers are tested
 * first without a window. The other tests build a PanelPage, which records what the panel reports
 * in opened, made and actions, and then look up widgets by object name and send them mouse and key
 * events. Layout, focus and deferred deletion need the event loop, hence the short waits between
 * acting and checking.
 */
#include "vtt_app/hall/characters_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using characters::MyCharacter;
using testing_support::waitUntil;

// Leaves the campaign fields unset, which is what puts the character in the roster for subline,
// rowLabel and menuEntries.
MyCharacter rosterRow(QString id, QString name, std::optional<QString> className = std::nullopt, int level = 0) {
  MyCharacter row;
  row.id = std::move(id);
  row.name = std::move(name);
  row.className = std::move(className);
  row.level = level;
  return row;
}

// Sets both campaign fields, because the menu goes by the id while the summary line goes by the
// name. "Moonfall" gets the id "c-Moonfall".
MyCharacter campaignRow(QString id, QString name, QString campaign, QString className, int level) {
  MyCharacter row = rosterRow(std::move(id), std::move(name), std::move(className), level);
  row.campaignId = QStringLiteral("c-") + campaign;
  row.campaignName = campaign;
  return row;
}

QStringList entryLabels(const std::vector<BrindleMenuEntry>& entries) {
  QStringList labels;
  // Dereferences the item without a check, so this works only for entries that are plain menu
  // items, as those of menuEntries are.
  for (const BrindleMenuEntry& entry : entries) labels << brindleMenuItemOf(entry)->label;
  return labels;
}

TEST(CharactersPanelText, SublineLabelAndMenuFollowTheCharactersHome) {
  // The draft has a class and a level on purpose, to show that both texts leave them out for a
  // draft.
  MyCharacter draft = rosterRow("d", "Nim", QString("Rogue"), 2);
  draft.draft = true;
  const MyCharacter mira = campaignRow("m", "Mira", "Moonfall", "Wizard", 3);
  const MyCharacter classless = rosterRow("n", "");
  EXPECT_EQ(CharactersPanel::subline(draft), "Draft · In your roster");
  EXPECT_EQ(CharactersPanel::subline(mira), "Wizard 3 · Moonfall");
  EXPECT_EQ(CharactersPanel::subline(classless), "No class yet · In your roster");
  EXPECT_EQ(CharactersPanel::rowLabel(mira), "Mira, Wizard 3, at Moonfall");
  EXPECT_EQ(CharactersPanel::rowLabel(draft), "Nim, in your roster");
  EXPECT_EQ(CharactersPanel::rowLabel(classless), "Unnamed, in your roster");
  EXPECT_EQ(entryLabels(CharactersPanel::menuEntries(mira)), (QStringList{"Move to campaign…", "Back to roster"}));
  EXPECT_EQ(entryLabels(CharactersPanel::menuEntries(classless)), (QStringList{"Move to campaign…", "Delete…"}));
}

// The order m, n, b, i, t follows neither id nor name, so a panel that sorted the rows itself
// would fail the checks. Count must be from 1 to 5: a smaller one cuts from the end, a larger one
// would append blank characters.
std::vector<MyCharacter> panelRows(int count) {
  std::vector<MyCharacter> rows{campaignRow("m", "Mira", "Moonfall", "Wizard", 3), rosterRow("n", ""),
                                rosterRow("b", "Brannoc Vell", QString("Fighter"), 5),
                                rosterRow("i", "Isolde Marrow", QString("Wizard"), 12),
                                campaignRow("t", "Tamsin", "Ashen Road", "Cleric", 1)};
  // Brannoc is third, so the marked row is still there in lists of three.
  rows[2].aiGenerated = true;
  rows.resize(static_cast<std::size_t>(count));
  return rows;
}

// A panel over a container whose character rows are given.
struct PanelPage {
  PanelPage(CharactersPanelForm form, std::vector<platform::Override> overrides)
      : container(std::move(overrides)), kit({900, 720}, ReduceMotion::on) {
    auto* page = new QWidget;
    panel = new CharactersPanel(container, form, page);
    // A scrolling list has no height of its own to settle on, so the fill form gets a fixed 600;
    // the others take the height their content asks for.
    panel->setGeometry(20, 20, 420, form.fill ? 600 : panel->sizeHint().height());
    panel->setOnOpen([this](const MyCharacter& character) { opened << character.id; });
    panel->setOnNew([this] { ++made; });
    panel->setOnAction([this](const MyCharacter& character, CharacterAction action) {
      actions.emplace_back(character.id, action);
    });
    // The route takes ownership of the page, and the panel goes with it as the page's child. The
    // raw panel pointer stays usable while the route is alive.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Lets the window lay out the page; rows() sorts by position and needs the rows in place.
    QTest::qWait(10);
  }
  // Takes the height the content asks for now, which may differ from the one measured in the
  // constructor. Call it before a snapshot.
  void fit() {
    panel->resize(420, panel->sizeHint().height());
    QTest::qWait(5);
  }
  QStringList rowIds() const {
    QStringList ids;
    for (CharacterRow* row : panel->rows()) ids << row->character().id;
    return ids;
  }

  platform::ProviderContainer container;  // outlives the page, whose panel listens to it
  KitTestWindow kit;
  CharactersPanel* panel;
  QStringList opened;
  int made = 0;
  std::vector<std::pair<QString, CharacterAction>> actions;
};

TEST(CharactersPanel, TheFullFormListsEveryRowWithItsActions) {
  PanelPage full({.fill = true}, {platform::override(characters::yourCharactersProvider, panelRows(5))});
  EXPECT_EQ(full.rowIds(), (QStringList{"m", "n", "b", "i", "t"}));
  auto* mira = full.panel->findChild<CharacterRow*>("hall.character.m");
  ASSERT_NE(mira, nullptr);
  EXPECT_EQ(mira->accessibleName(), "Mira, Wizard 3, at Moonfall");
  EXPECT_EQ(mira->height(), 60);
  auto* menu = full.panel->findChild<BrindleMenuButton*>("hall.character.m.menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->toolTip(), "More for Mira");
  EXPECT_EQ(full.panel->findChild<BrindleMenuButton*>("hall.character.n.menu")->toolTip(), "More for Unnamed");
  // Only one of the five characters is AI-made, so a second mark would mean that a row got one
  // without cause.
  ASSERT_EQ(full.panel->findChildren<QWidget*>("ai-mark").size(), 1);
  EXPECT_EQ(full.panel->findChild<QWidget*>("ai-mark")->parent(), full.panel->findChild<CharacterRow*>("hall.character.b"));
  auto* add = full.panel->findChild<BrindleIconButton*>("hall.characters.new");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->accessibleName(), "New character");
  EXPECT_EQ(add->toolTip(), "New character (Ctrl+Shift+N)");
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(full.made, 1);
  testing_support::saveSnapshot(*full.panel, "hall-characters-full-5");

  mira->setFocus();
  QTest::keyClick(mira, Qt::Key_Return);
  EXPECT_EQ(full.opened, QStringList{"m"});
  // The key goes to the row, not to its button, since the row itself must open the menu.
  QTest::keyClick(mira, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(menu->menu().isOpen());
  QTest::qWait(10);  // the menu takes the focus
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // the first item
  // The second step reaches "Back to roster", which is Mira's second entry because she is in a
  // campaign; for a roster character the same keys would choose "Delete…".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(full.actions.size(), 1u);
  EXPECT_EQ(full.actions[0], std::make_pair(QString("m"), CharacterAction::backToRoster));
  auto* nameless = full.panel->findChild<CharacterRow*>("hall.character.n");
  // The point lies over the row's text, which starts at x = 64, and away from the menu button at
  // the right end.
  QTest::mouseClick(nameless, Qt::RightButton, {}, QPoint(100, 30));
  EXPECT_TRUE(nameless->menuButton()->menu().isOpen());
  EXPECT_EQ(full.opened, QStringList{"m"});  // a right click opens no character
}

TEST(CharactersPanel, EmptyAndShortListsInBothForms) {
  PanelPage emptyCompact({.compact = true}, {platform::override(characters::yourCharactersProvider, std::vector<MyCharacter>{})});
  EXPECT_TRUE(visibleTexts(*emptyCompact.panel).contains("Make one while you wait for an invite."));
  EXPECT_NE(emptyCompact.panel->findChild<BrindleIconButton*>("hall.empty.characters.new"), nullptr);
  // The compact form has only the icon button, whose name is a tooltip and an accessible label,
  // not visible text. The full form below does show these words, on its extra button.
  EXPECT_FALSE(visibleTexts(*emptyCompact.panel).contains("New character"));
  emptyCompact.fit();
  testing_support::saveSnapshot(*emptyCompact.panel, "hall-characters-compact-0");
  QLabel* heading = nullptr;
  // The heading has no object name, so it is found by its text.
  for (QLabel* label : emptyCompact.panel->findChildren<QLabel*>()) {
    if (label->text() == "Your characters") heading = label;
  }
  ASSERT_NE(heading, nullptr);
  const int natural = heading->font().pixelSize();
  // The heading shares these 110 px with the add button, so it gets clearly less than its text
  // needs at full size.
  emptyCompact.panel->resize(110, emptyCompact.panel->height());
  QTest::qWait(5);
  EXPECT_LT(heading->font().pixelSize(), natural);  // scaled down to fit
  // The extra pixel allows for rounding, as the panel fits with fractional metrics and this
  // measures in whole pixels.
  EXPECT_LE(QFontMetrics(heading->font()).horizontalAdvance(heading->text()), heading->width() + 1);

  PanelPage emptyFull({}, {platform::override(characters::yourCharactersProvider, std::vector<MyCharacter>{})});
  const QStringList texts = visibleTexts(*emptyFull.panel);
  EXPECT_TRUE(texts.contains("Make a character here, then take it to any campaign."));
  EXPECT_TRUE(texts.contains("New character"));
  emptyFull.fit();
  testing_support::saveSnapshot(*emptyFull.panel, "hall-characters-full-0");

  // Three is the limit itself: the list shows whole, as only more than three rows fold.
  PanelPage threeCompact({.compact = true}, {platform::override(characters::yourCharactersProvider, panelRows(3))});
  EXPECT_EQ(threeCompact.rowIds(), (QStringList{"m", "n", "b"}));
  threeCompact.fit();
  testing_support::saveSnapshot(*threeCompact.panel, "hall-characters-compact-3");
  PanelPage threeFull({}, {platform::override(characters::yourCharactersProvider, panelRows(3))});
  threeFull.fit();
  EXPECT_EQ(threeFull.rowIds().size(), 3);
  testing_support::saveSnapshot(*threeFull.panel, "hall-characters-full-3");
}

TEST(CharactersPanel, TheCompactFormShowsThreeAndTheRestOnRequest) {
  PanelPage compact({.compact = true}, {platform::override(characters::yourCharactersProvider, panelRows(5))});
  EXPECT_EQ(compact.rowIds(), (QStringList{"m", "n", "b"}));
  auto* more = compact.panel->findChild<BrindleButton*>("hall.characters.more");
  ASSERT_NE(more, nullptr);
  // Five characters less the three shown leave 2.
  EXPECT_EQ(more->label(), "and 2 more");
  compact.fit();
  testing_support::saveSnapshot(*compact.panel, "hall-characters-compact-5");
  QTest::mouseClick(more, Qt::LeftButton);
  // The old body, with the pressed button in it, is only marked for deletion. The wait lets Qt
  // delete it, or the lookup by name below could still find the button.
  QTest::qWait(5);
  EXPECT_EQ(compact.rowIds(), (QStringList{"m", "n", "b", "i", "t"}));
  EXPECT_EQ(compact.panel->findChild<BrindleButton*>("hall.characters.more"), nullptr);
}

TEST(CharactersPanel, AFailedLoadOffersToTryAgain) {
  // Declared before the page because the loader holds a reference to it and runs again after the
  // retry.
  int calls = 0;
  PanelPage failing({}, {platform::override(characters::yourCharactersProvider,
                                             [&calls](platform::Ref&) -> QCoro::Task<std::vector<MyCharacter>> {
                                               // The first load fails and later ones succeed, so
                                               // rows can appear only if the button really starts a
                                               // second load.
                                               if (++calls == 1) throw ApiProblem(500, "ERROR", "The rows are lost");
                                               co_return panelRows(1);
                                             })});
  // The loader is a coroutine, so its failure may reach the panel after the page is built; the
  // test polls for it.
  ASSERT_TRUE(waitUntil([&] { return visibleTexts(*failing.panel).contains("Try again"); }));
  EXPECT_TRUE(visibleTexts(*failing.panel).contains("The rows are lost"));
  failing.fit();
  testing_support::saveSnapshot(*failing.panel, "hall-characters-failed");
  for (BrindleButton* button : failing.panel->findChildren<BrindleButton*>()) {
    // The visibility check skips buttons in a replaced body. A click may rebuild the body, but the
    // old buttons are deleted later, so the pointers in this loop stay valid.
    if (button->label() == "Try again" && button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
  }
  ASSERT_TRUE(waitUntil([&] { return failing.rowIds() == QStringList{"m"}; }));
  // Exactly two calls: the first load and the one retry, with no reload besides.
  EXPECT_EQ(calls, 2);
}

// The override is a fixed loading state, so the panel stays in it and the test needs no timing.
// With no row built, rows() comes back empty.
TEST(CharactersPanel, ShowsThatItIsGathering) {
  PanelPage loading({.compact = true},
                    {platform::override(characters::yourCharactersProvider,
                                        platform::AsyncValue<std::vector<MyCharacter>>::loading())});
  EXPECT_TRUE(visibleTexts(*loading.panel).contains("Gathering your characters…"));
  EXPECT_TRUE(loading.rowIds().isEmpty());
}

}  // namespace
}  // namespace app
