/*
 * Works the light block as a user does, by switch, typed digits, swatches and segments, and
 * compares the data map with what the controls show. LightPage owns the map, the kept light and a
 * count of change callbacks, and puts the block on a page in a test window. Controls are found by
 * object name, so renaming one breaks the lookup. Within a test, each step starts from the state
 * the previous one left.
 */
#include "vtt_app/content_editors/content_light_fields.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/tabletop/lights/light_color_picker.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;

// The light block over a data map on a kit window page, as a spell's casting step holds it.
struct LightPage {
  explicit LightPage(Json start = Json::object()) : data(std::move(start)) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The block holds the addresses of `data` and `kept`, and the callback captures `this`, so a
    // LightPage must stay where it was made.
    fields = new ContentLightFields({.data = &data,
                                     .kept = &kept,
                                     .onChanged = [this] { ++changes; },
                                     .caption = QStringLiteral("On its caster's token, lit from the token")},
                                    page);
    column->addWidget(fields);
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  // Both the type and the object name have to match, so a control of another class under the same
  // key also counts as not found.
  template <class Widget>
  Widget* find(const char* key) {
    auto* found = fields->findChild<Widget*>(QString::fromLatin1(key));
    EXPECT_NE(found, nullptr) << key;
    return found;
  }
  void sheds() { find<BrindleToggleRow>("light-sheds")->press(); }
  // Selecting all first makes the typed digits replace the old text. Focus stays in the field, so
  // refresh() runs while it is being typed in.
  void type(const char* field, const QString& text) {
    QLineEdit* edit = find<characters::NumberField>(field)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  void pressSegment(const char* key) { find<BrindlePress>(key)->press(); }
  // Asks whether the control is hidden within the block, so the answer doesn't depend on the
  // window being on screen.
  bool shows(const char* key) { return find<QWidget>(key)->isVisibleTo(fields); }
  void snap(const char* name) {
    QTest::qWait(300);  // the switch and the segments settle
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }

  KitTestWindow kit{{560, 560}};
  Json data;
  rules::KeptLight kept;
  int changes = 0;
  ContentLightFields* fields = nullptr;
};

TEST(ContentLightFields, SwitchingOnStartsANewLightAndOffAndOnAgainBringsItBack) {
  LightPage page(Json::parse(R"({"name": "Light"})"));
  EXPECT_FALSE(page.find<BrindleToggleRow>("light-sheds")->value());
  EXPECT_EQ(page.find<BrindleToggleRow>("light-sheds")->subtitle(), "On its caster's token, lit from the token");
  EXPECT_FALSE(page.shows("light-bright"));
  page.snap("light-fields-off");

  page.sheds();
  EXPECT_EQ(page.data["light"], rules::newContentLight());
  // Switching on also fills the controls from the map, and that must not count as further edits.
  EXPECT_EQ(page.changes, 1);
  EXPECT_EQ(page.find<characters::NumberField>("light-bright")->text(), "20");
  EXPECT_EQ(page.find<characters::NumberField>("light-dim")->text(), "20");
  EXPECT_FALSE(page.shows("light-problem"));
  EXPECT_TRUE(page.find<LightColorPicker>("light-colour")->swatch(QStringLiteral("light-color-white"))->isPicked());
  EXPECT_EQ(page.find<BrindleSegmented>("light-motion")->selected(), "NONE");
  page.snap("light-fields-on");

  page.type("light-bright", QStringLiteral("5"));
  page.type("light-dim", QStringLiteral("15"));
  page.find<LightColorPicker>("light-colour")->swatch(QStringLiteral("light-color-flame"))->press();
  page.pressSegment("light-motion-flicker");
  // A copy, because the next press removes the light from the map and the one brought back is
  // compared with it.
  const Json light = page.data["light"];
  EXPECT_EQ(light["bright"], 5);
  EXPECT_EQ(light["dim"], 15);
  EXPECT_TRUE(light["color"].is_string());
  EXPECT_EQ(light["animation"], "TORCH");
  page.snap("light-fields-colour-flicker");

  page.sheds();
  EXPECT_FALSE(page.data.contains("light"));
  EXPECT_FALSE(page.shows("light-bright"));
  page.sheds();
  EXPECT_EQ(page.data["light"], light);
  EXPECT_EQ(page.find<characters::NumberField>("light-dim")->text(), "15");
  EXPECT_EQ(page.find<BrindleSegmented>("light-motion")->selected(), "TORCH");
}

TEST(ContentLightFields, RadiiAreClampedAndTheProblemLineShowsWithoutAnyRadius) {
  // A fraction, an unreadable colour and an unknown motion: 10.7 shows as 10, not rounded up to
  // 11, and the other two fall back to white and Steady.
  LightPage page(Json::parse(R"({"light": {"bright": 10.7, "dim": 0, "color": "#12", "animation": "SPIN"}})"));
  EXPECT_EQ(page.find<characters::NumberField>("light-bright")->text(), "10");
  EXPECT_FALSE(page.shows("light-problem"));
  EXPECT_TRUE(page.find<LightColorPicker>("light-colour")->swatch(QStringLiteral("light-color-white"))->isPicked());
  EXPECT_EQ(page.find<BrindleSegmented>("light-motion")->selected(), "NONE");

  page.type("light-bright", QStringLiteral("5000"));
  EXPECT_EQ(page.data["light"]["bright"], 1000);
  QLineEdit* bright = page.find<characters::NumberField>("light-bright")->lineEdit();
  bright->setFocus();
  bright->selectAll();
  // Emptying the field stores 0, and with dim also 0 no radius is left, which brings up the
  // problem line.
  QTest::keyClick(bright, Qt::Key_Backspace);
  EXPECT_EQ(page.data["light"]["bright"], 0);
  EXPECT_EQ(bright->text(), "");  // an empty field stands for 0
  EXPECT_TRUE(page.shows("light-problem"));
  EXPECT_EQ(page.find<QWidget>("light-problem")->findChild<QLabel*>()->text(), "A light needs a bright or dim radius.");
  page.snap("light-fields-problem");
  // One radius above 0 is enough: bright is still 0 here.
  page.type("light-dim", QStringLiteral("5"));
  EXPECT_FALSE(page.shows("light-problem"));

  page.pressSegment("light-motion-pulse");
  EXPECT_EQ(page.data["light"]["animation"], "PULSE");
  page.snap("light-fields-pulse");
  // Steady removes the key instead of storing "NONE"; white does the same for "color" below.
  page.pressSegment("light-motion-steady");
  EXPECT_FALSE(page.data["light"].contains("animation"));
  page.snap("light-fields-steady");
  page.find<LightColorPicker>("light-colour")->swatch(QStringLiteral("light-color-arcane"))->press();
  EXPECT_TRUE(page.data["light"].contains("color"));
  page.find<LightColorPicker>("light-colour")->swatch(QStringLiteral("light-color-white"))->press();
  EXPECT_FALSE(page.data["light"].contains("color"));
}

}  // namespace
}  // namespace app::content_editors
