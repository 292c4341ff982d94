/*
 * Drives the light panel, the drawer strip's select and the hover hint on a test table, checking
 * both what the widgets show and what reaches the scene. A press or a typed number runs through
 * the widget's callback into the store, `storeChanges` counts the updates that arrive, and the
 * panel's listeners bring the new values back into the widgets. Selecting other lights replaces
 * the editor, so its widgets must be looked up again after each such `select`, while an edit keeps
 * them and pointers stay usable. The short waits let the event loop finish work such as dropping
 * the previous editor.
 */
#include "vtt_app/tabletop/lights/light_panel.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/lights/light_color_picker.h"
#include "vtt_app/tabletop/lights/light_hint.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"

namespace app {
namespace {

using tabletop::LightAnimation;
using tabletop::LightPreset;
using tabletop::PlacedLight;
using testing_panels::PanelTable;
using testing_panels::panelScene;
using testing_panels::pickInSelect;
using testing_panels::segmentNamed;

// Has to equal the colour of the picker's flame swatch, as a test expects that swatch to be picked
// for l1.
constexpr std::uint32_t flame = 0xFFFF9329;

// A flickering torch, an untinted lamp, a tinted candle and magical darkness.
tabletop::SceneModel lightsScene(tabletop::SceneVision vision = {}) {
  // The lights agree and differ in ways the tests rely on. l1 and l2 differ in both radii but
  // share the default width of 360; l2 has no tint while l3 has one; only l1 is animated, so l1,
  // l2 and l3 together are mixed in motion as well.
  return panelScene({.lights = tabletop::LightList(std::vector<PlacedLight>{
                         PlacedLight("l1", {100, 100}, 20, 20, {.color = flame, .animation = LightAnimation::torch}),
                         PlacedLight("l2", {300, 100}, 15, 30),
                         PlacedLight("l3", {500, 100}, 5, 5, {.color = flame}),
                         PlacedLight("dk", {700, 100}, 15, 0, {.darkness = true}),
                     }),
                     .vision = vision});
}

// The reference points into the scene's own light list, so it must not be kept beyond that list.
// An unknown id throws with the id as its message.
const PlacedLight& lightById(const tabletop::SceneModel& scene, const std::string& id) {
  for (const PlacedLight& light : *scene.lights())
    if (light.id() == id) return light;
  throw std::out_of_range(id);
}

struct LightPanelTable : PanelTable {
  explicit LightPanelTable(std::optional<tabletop::SceneModel> scene = lightsScene()) : PanelTable(std::move(scene)) {
    // The base class has already built the game at this point, which the panel needs in its
    // constructor.
    panel = host(new LightPanel(game));
  }
  void select(std::set<std::string> ids) {
    // Sets the tool's selection directly, without clicks on the map; the panel hears of it through
    // its listener.
    game.lightTool()->selected.set(std::move(ids));
    QTest::qWait(1);  // the editor shown before goes
  }
  // Finds the inner input by its key. The widget around it is named with "-box" added, so the two
  // do not clash. The result is null when the present editor has no such field.
  LightNumberField::Field* field(const QString& key) const { return panel->findChild<LightNumberField::Field*>(key); }
  // Types into the field and presses Enter.
  void enter(const QString& key, const QString& text) {
    // The key must name a field of the present editor, since the pointer is used unchecked.
    LightNumberField::Field* typed = field(key);
    // Focus comes before the text, as it would for a person typing, and the Return key then
    // commits.
    typed->setFocus();
    typed->setText(text);
    QTest::keyClick(typed, Qt::Key_Return);
  }
  template <class W>
  W* find(const QString& key) const {
    return panel->findChild<W*>(key);
  }
  LightPanel* panel = nullptr;
};

TEST(LightPanelTest, OffersEveryPresetButOffThenDarknessAndAPickMakesTheLightToolActive) {
  LightPanelTable table;
  LightTool& lights = *table.game.lightTool();
  QStringList labels;
  for (const BrindleMenuItem& item : newLightChoices()) labels << item.label;
  // Each pair is bright, then dim. Darkness shows a single radius and comes last.
  EXPECT_EQ(labels, QStringList({"Candle (5/5 ft)", "Torch (20/20 ft)", "Lamp (15/30 ft)", "Lantern (30/30 ft)",
                                 "Light (cantrip) (20/20 ft)", "Daylight (60/60 ft)", "Magical darkness (15 ft)"}));
  EXPECT_EQ(lightFeet(7.5), QStringLiteral("7.5"));
  EXPECT_EQ(lightFeet(20), QStringLiteral("20"));

  // In the page, where its menu has an overlay to open in.
  auto* stripHost = table.host(new QWidget);
  auto* stripRow = new QHBoxLayout(stripHost);
  std::vector<QWidget*> views = lightStrip(table.game);
  ASSERT_EQ(views.size(), 2u);
  for (QWidget* view : views) stripRow->addWidget(view);
  QTest::qWait(5);
  // The cast relies on `lightStrip` putting the select before the snap toggle.
  auto* strip = static_cast<BrindleSelect*>(views[0]);
  EXPECT_EQ(strip->objectName(), QStringLiteral("strip-light-preset"));
  EXPECT_EQ(strip->toolTip(), QStringLiteral("New lights"));

  // Another tool is made active first; otherwise the later check for "light" could pass without
  // the pick having switched anything.
  table.game.tools().activate("select");
  ASSERT_TRUE(pickInSelect(table.panel->presetSelect(), QStringLiteral("Magical darkness (15 ft)")));
  EXPECT_TRUE(lights.darkness.value());
  EXPECT_EQ(table.game.tools().activeId(), "light");
  // The pick was made in the panel, so this shows the strip following the light tool; the lamp
  // pick below checks the opposite direction.
  EXPECT_EQ(strip->shownText(), QStringLiteral("Magical darkness (15 ft)"));
  table.game.tools().activate("draw");
  ASSERT_TRUE(pickInSelect(*strip, QStringLiteral("Lamp (15/30 ft)")));
  // Picking a preset has to clear darkness as well, or the lamp would be stored but not offered as
  // the choice.
  EXPECT_FALSE(lights.darkness.value());
  EXPECT_EQ(lights.preset.value(), LightPreset::lamp);
  EXPECT_EQ(table.game.tools().activeId(), "light");
  EXPECT_EQ(table.panel->presetSelect().shownText(), QStringLiteral("Lamp (15/30 ft)"));
  EXPECT_FALSE(table.panel->selectedEditor());
  testing_support::saveSnapshot(*table.panel, QStringLiteral("light-panel-nothing-selected"));

  auto* drawer = new DrawerStrip(
      {.tool = &lights, .home = table.game.tools().tools().front().get(), .controls = lightStrip(table.game)},
      table.page);
  drawer->setGeometry(0, 0, 700, DrawerStrip::stripHeight);
  drawer->show();
  QTest::qWait(20);
  testing_support::saveSnapshot(*drawer, QStringLiteral("light-strip"));
}

// l1 has radii 20 and 20, l2 has 15 and 30, so bright and dim both start out mixed.
TEST(LightPanelTest, ANumberTypedIntoAMixedFieldSetsEverySelectedLightInOneUpdate) {
  LightPanelTable table;
  table.select({"l1", "l2"});
  LightNumberField::Field* bright = table.field(QStringLiteral("light-bright"));
  ASSERT_TRUE(bright);
  EXPECT_EQ(bright->text(), QString());
  EXPECT_EQ(bright->placeholderText(), QStringLiteral("—"));
  EXPECT_EQ(bright->accessibleDescription(), QStringLiteral("Mixed"));
  EXPECT_EQ(table.field(QStringLiteral("light-dim"))->text(), QString());
  // Both lights keep the default width, so a shared value appears even though other fields are
  // mixed.
  EXPECT_EQ(table.field(QStringLiteral("light-angle"))->text(), QStringLiteral("360"));
  testing_support::saveSnapshot(*table.panel, QStringLiteral("light-panel-two-lights"));

  table.enter(QStringLiteral("light-bright"), QStringLiteral("25"));
  // Two lights changed but the store changed once, so both travelled in the same update.
  EXPECT_EQ(table.storeChanges, 1);
  EXPECT_EQ(lightById(table.scene(), "l1").bright(), 25);
  EXPECT_EQ(lightById(table.scene(), "l2").bright(), 25);
  // The pointer from before the edit is still good: the ids did not change, so the editor was
  // kept.
  EXPECT_EQ(bright->text(), QStringLiteral("25"));
  EXPECT_EQ(bright->accessibleDescription(), QString());

  table.enter(QStringLiteral("light-bright"), QStringLiteral("25"));
  EXPECT_EQ(table.storeChanges, 1) << "the shown value again commits nothing";
}

// The rows run in order on the same light and build on each other: 12.50 is stored and shown as
// 12.5, and the three refused texts after it must each bring 12.5 back.
TEST(LightPanelTest, EachNumberFieldTakesOnlyANumberWithinItsLimits) {
  struct Case {
    const char* key;
    const char* typed;
    const char* shown;  // afterwards
    bool committed;
  };
  // The limits themselves are tried: 10000 passes, also with spaces around it, and 10001 does not;
  // a width of 360 passes, but a facing of 360 does not.
  const Case cases[] = {
      {"light-bright", "12.50", "12.5", true}, {"light-bright", "abc", "12.5", false},
      {"light-bright", "-1", "12.5", false},   {"light-bright", "10001", "12.5", false},
      {"light-dim", " 10000 ", "10000", true}, {"light-angle", "0", "360", false},
      {"light-angle", "90", "90", true},       {"light-angle", "360", "360", true},
      {"light-rotation", "359.99", "359.99", true}, {"light-rotation", "360", "359.99", false},
  };
  LightPanelTable table;
  table.select({"l2"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    const int before = table.storeChanges;
    table.enter(QString::fromLatin1(c.key), QString::fromUtf8(c.typed));
    // Counts the difference for each row, so one row's commits cannot hide another's.
    EXPECT_EQ(table.storeChanges - before, c.committed ? 1 : 0);
    EXPECT_EQ(table.field(QString::fromLatin1(c.key))->text(), QString::fromUtf8(c.shown));
  }
  EXPECT_EQ(lightById(table.scene(), "l2").rotation(), 359.99);

  // Leaving the field commits as Enter does.
  LightNumberField::Field* dim = table.field(QStringLiteral("light-dim"));
  dim->setFocus();
  dim->setText(QStringLiteral("40"));
  // Moving the focus to another field takes it from dim, which is what commits the 40; no key is
  // pressed.
  table.field(QStringLiteral("light-bright"))->setFocus();
  EXPECT_EQ(lightById(table.scene(), "l2").dim(), 40);
}

TEST(LightPanelTest, LightsAndDarknessTogetherShowOnlyTheSwitchTheExplanationAndRemove) {
  LightPanelTable table;
  table.select({"l1", "dk"});
  auto* on = table.find<BrindleToggleRow>(QStringLiteral("light-on"));
  ASSERT_TRUE(on);
  EXPECT_EQ(on->title(), QStringLiteral("On"));
  // Both lights are on by default, so the switch has a common value and is not mixed.
  EXPECT_TRUE(on->value());
  // These fields are never made for a mixed selection, so the lookups return null; they are not
  // merely hidden.
  EXPECT_FALSE(table.field(QStringLiteral("light-bright")));
  EXPECT_FALSE(table.field(QStringLiteral("light-radius")));
  EXPECT_FALSE(table.find<LightColorPicker>(QStringLiteral("light-color-picker")));
  EXPECT_TRUE(visibleTexts(*table.panel).contains(QStringLiteral("Lights and magical darkness: select one kind to edit the rest.")));
  EXPECT_EQ(table.find<BrindleButton>(QStringLiteral("light-remove"))->label(), QStringLiteral("Remove 2 lights"));
  testing_support::saveSnapshot(*table.panel, QStringLiteral("light-panel-lights-and-darkness"));
  // One press switches off the light and the darkness together, as the switch is the one setting
  // both kinds share here.
  on->press();
  EXPECT_FALSE(lightById(table.scene(), "l1").enabled());
  EXPECT_FALSE(lightById(table.scene(), "dk").enabled());

  table.select({"dk"});
  EXPECT_EQ(table.find<BrindleToggleRow>(QStringLiteral("light-on"))->title(), QStringLiteral("Magical darkness"));
  EXPECT_EQ(table.field(QStringLiteral("light-radius"))->text(), QStringLiteral("15"));
  table.enter(QStringLiteral("light-radius"), QStringLiteral("30"));
  EXPECT_EQ(lightById(table.scene(), "dk").bright(), 30);
  // The new radius goes wholly into bright, so dim has to stay 0.
  EXPECT_EQ(lightById(table.scene(), "dk").dim(), 0);
}

TEST(LightPanelTest, TheSwitchTheColoursAndTheMotionEditEveryLightAndAnEditThatChangesNothingCommitsNothing) {
  LightPanelTable table;
  table.select({"l1"});
  auto* picker = table.find<LightColorPicker>(QStringLiteral("light-color-picker"));
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->swatch(QStringLiteral("light-color-flame"))->isPicked());
  EXPECT_FALSE(picker->swatch(QStringLiteral("light-color-white"))->isPicked());
  EXPECT_EQ(picker->swatch(QStringLiteral("light-color-flame"))->toolTip(), QStringLiteral("Flame (picked)"));
  EXPECT_EQ(picker->swatch(QStringLiteral("light-color-flame"))->accessibleName(), QStringLiteral("Flame light"));
  testing_support::saveSnapshot(*table.panel, QStringLiteral("light-panel-one-light"));
  picker->swatch(QStringLiteral("light-color-white"))->press();
  // The white swatch stands for no tint, so the light ends up with an empty colour and not with a
  // white one.
  EXPECT_EQ(lightById(table.scene(), "l1").color(), std::nullopt);
  EXPECT_TRUE(picker->swatch(QStringLiteral("light-color-white"))->isPicked());

  table.select({"l1", "l3", "l2"});
  // The editor was rebuilt for the three ids, so the earlier picker pointer must not be used any
  // more.
  picker = table.find<LightColorPicker>(QStringLiteral("light-color-picker"));
  // l3 is tinted while l1 and l2 now are not. A mixed colour must not be taken for "no tint",
  // which would show white as picked.
  for (LightColorSwatch* swatch : picker->swatches()) EXPECT_FALSE(swatch->isPicked()) << "mixed";
  auto* motion = table.find<BrindleSegmented>(QStringLiteral("light-animation"));
  EXPECT_FALSE(motion->selected().isValid());
  EXPECT_EQ(table.find<BrindleButton>(QStringLiteral("light-remove"))->label(), QStringLiteral("Remove 3 lights"));
  // Changes the scene through the store and not through the panel. The selection stays the same,
  // so the editor is kept and only its values are refreshed: two lights on and one off make the
  // switch mixed.
  table.store->update([](const auto& s) {
    return s.copyWith({.lights = tabletop::LightUpdate({lightById(s, "l2").copyWith({.enabled = false})}).applyTo(s.lights())});
  });
  auto* lit = table.find<BrindleToggleRow>(QStringLiteral("light-on"));
  EXPECT_EQ(lit->title(), QStringLiteral("Lit"));
  EXPECT_FALSE(lit->value());
  EXPECT_EQ(lit->subtitle(), QStringLiteral("Some are lit"));

  // Taken here because the colour pick and the direct update above have already changed the store.
  const int before = table.storeChanges;
  segmentNamed(*motion, QStringLiteral("Pulse"))->press();
  EXPECT_EQ(table.storeChanges, before + 1);
  for (const char* id : {"l1", "l2", "l3"}) EXPECT_EQ(lightById(table.scene(), id).animation(), LightAnimation::pulse);
  // All three lights pulse already, so `edit` finds none that differs and sends no update.
  segmentNamed(*motion, QStringLiteral("Pulse"))->press();
  EXPECT_EQ(table.storeChanges, before + 1) << "no light changes: nothing is committed";
  picker->swatch(QStringLiteral("light-color-arcane"))->press();
  for (const char* id : {"l1", "l2", "l3"}) EXPECT_EQ(lightById(table.scene(), id).color(), 0xFFB48CFFu);

  table.select({"l2"});
  auto* remove = table.find<BrindleButton>(QStringLiteral("light-remove"));
  EXPECT_EQ(remove->label(), QStringLiteral("Remove"));
  remove->press();
  // Four lights less the removed l2.
  EXPECT_EQ(table.scene().lights()->size(), 3u);
  QTest::qWait(1);
  // The only selected light is gone, so the panel's refresh finds an empty selection and drops the
  // editor.
  EXPECT_FALSE(table.panel->selectedEditor());
}

TEST(LightPanelTest, TheCountSaysWhenLightsShowOnlyOnceTheSceneIsDimOrDark) {
  LightPanelTable bright;
  // With the default vision the lights do not show yet, so the hint follows the count. Darkness is
  // counted too, which makes four.
  EXPECT_EQ(bright.panel->statusLabel().text(), QStringLiteral("4 lights · they show once the scene is dim or dark"));
  LightPanelTable dim(lightsScene(tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic,
                                                           .light = tabletop::SceneLight::dim})));
  EXPECT_EQ(dim.panel->statusLabel().text(), QStringLiteral("4 lights"));
  // Without a scene the panel still works: it counts 0 and keeps the hint.
  LightPanelTable none(std::nullopt);
  EXPECT_EQ(none.panel->statusLabel().text(), QStringLiteral("0 lights · they show once the scene is dim or dark"));
  testing_support::saveSnapshot(*none.panel, QStringLiteral("light-panel-no-scene"));
}

TEST(LightHintTest, NamesTheHoveredLightBesideThePointerAndNeverTakesThePointer) {
  struct Case {
    PlacedLight light;
    const char* text;
  };
  // The name follows from the radii: 20 and 20 reads as Torch, although the Light cantrip has the
  // same pair, while 7 and 3 fits no preset and reads as plain Light. Darkness is named by its
  // flag, and being on or off changes only the words after the name.
  const Case cases[] = {
      {PlacedLight("a", {0, 0}, 20, 20), "Torch · click to put out"},
      {PlacedLight("b", {0, 0}, 7, 3, {.enabled = false}), "Light · click to light"},
      {PlacedLight("c", {0, 0}, 0, 0), "Off · click to put out"},
      {PlacedLight("d", {0, 0}, 15, 0, {.darkness = true}), "Darkness · click to lift it"},
      {PlacedLight("e", {0, 0}, 15, 0, {.enabled = false, .darkness = true}), "Darkness · click to bring it back"},
  };
  for (const Case& c : cases) EXPECT_EQ(LightHint::textFor(c.light), QString::fromUtf8(c.text));

  PanelTable table(lightsScene());
  auto* hint = new LightHint(table.game, table.page);
  hint->setGeometry(0, 0, 600, 400);
  // Lets mouse events pass through the hint to what lies beneath it, even though it covers the
  // area.
  EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
  table.game.hoveredLight.set(lightById(table.scene(), "l1"));
  // The hint needs both a hovered light and a pointer position; here only the light is set.
  EXPECT_FALSE(hint->text()) << "the pointer's place is not known";
  table.game.tools().pointerPosition.set(tabletop::ScreenPoint(100, 50));
  ASSERT_TRUE(hint->text());
  EXPECT_EQ(*hint->text(), QStringLiteral("Torch · click to put out"));
  // The box starts 14 to the right of and below the pointer: 100 + 14 = 114 and 50 + 14 = 64.
  EXPECT_EQ(hint->box().topLeft(), QPoint(114, 64));
  table.game.hoveredLight.set(std::nullopt);
  // The pointer position is still set, so clearing the hovered light is enough to remove the text.
  EXPECT_FALSE(hint->text());
}

}  // namespace
}  // namespace app
