/*
 * Drives the background pages one at a time on a bare kit window, with no wizard around them. Each
 * test makes a host that owns a data map, shows a page pointed at that map, presses widgets found
 * by object name, then checks the map, the widgets on screen and the count of `onChanged` calls.
 * The host only counts changes and never builds a page again, so what a test sees after a press is
 * the page's own update.
 */
#include "vtt_app/content_editors/background_wizard/background_steps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;

// The id is made from the key, so "alert" becomes "id-alert", and `data` is JSON text that must
// parse.
rules::ContentEntry backgroundStepFeat(const char* key, const char* name, const char* data) {
  const Json object = {
      {"id", std::string("id-") + key}, {"source", "CUSTOM"}, {"kind", "FEAT"}, {"key", key}, {"name", name},
      {"data", Json::parse(data)}};
  return rules::ContentEntry::fromJson(object);
}

// One choice with two options. Only the cleric has a description, which the feat page test expects
// as its card's subtitle.
const char* const kInitiateData = R"json({"category": "ORIGIN", "benefits": [{"key": "b", "name": "Spells",
  "choice": {"count": {"type": "fixed", "value": 1}, "options": [{"key": "cleric", "name": "Cleric",
  "description": "Divine magic"}, {"key": "druid", "name": "Druid"}]}}]})json";

// One background page on a kit window; `onChanged` counts.
struct BackgroundPageHost {
  KitTestWindow kit{QSize(1000, 800)};
  Json data = newBackgroundData();
  rules::ContentLibrary library{{backgroundStepFeat("initiate", "Magic Initiate", kInitiateData),
                                 backgroundStepFeat("alert", "Alert", R"({"category": "ORIGIN"})"),
                                 backgroundStepFeat("tough", "Tough Hide", R"({"category": "GENERAL"})")}};
  int changed = 0;

  // The route takes ownership of the page and becomes the current one, so later `find` calls
  // search this page and not one shown before it.
  void show(QWidget* page) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    settle();
  }
  // Deferred deletes are sent by hand so that widgets a page has replaced are gone before the next
  // `find`; otherwise an old chip or card could still answer to the same key.
  static void settle() {
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns the last match that isn't hidden within the page, or null. Tests can therefore check
  // that something is hidden by expecting null, even when the widget still exists.
  template <class Widget = QWidget>
  Widget* find(const QString& key) {
    Widget* found = nullptr;
    for (Widget* each : kit.stack().current()->page()->findChildren<Widget*>(key)) {
      if (each->isVisibleTo(kit.stack().current()->page())) found = each;
    }
    return found;
  }
  // The assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test too.
  void press(const QString& key) {
    auto* pressed = find<BrindlePress>(key);
    ASSERT_NE(pressed, nullptr) << key.toStdString();
    pressed->press();
    settle();
  }
  void showFeat() {
    show(new BackgroundFeatStep({.data = &data, .library = library, .onChanged = [this] { ++changed; }}));
  }
};

// Three taps are stored in ability order, not tap order: WIS, STR, CHA becomes STR, WIS, CHA. The
// fourth tap, DEX, changes neither the map nor the count, which stays at 3. Taking WIS back
// succeeds and also hides the refusal note.
TEST(BackgroundSteps, AFourthAbilityIsRefusedUntilOneIsTakenBack) {
  BackgroundPageHost host;
  host.show(new BackgroundAbilitiesStep({.data = &host.data, .onChanged = [&host] { ++host.changed; }}));
  for (const char* key : {"ability-WIS", "ability-STR", "ability-CHA", "ability-DEX"}) {
    ASSERT_NO_FATAL_FAILURE(host.press(QString::fromLatin1(key)));
  }
  EXPECT_EQ(host.data["abilityScores"], Json::parse(R"(["STR", "WIS", "CHA"])"));
  EXPECT_EQ(host.changed, 3);
  EXPECT_FALSE(host.find<BrindleChip>("ability-DEX")->isSelected());
  ASSERT_NE(host.find<QLabel>("abilities-refused"), nullptr);
  ASSERT_NO_FATAL_FAILURE(host.press("ability-WIS"));
  EXPECT_EQ(host.find<QLabel>("abilities-refused"), nullptr);
  EXPECT_FALSE(host.find<BrindleChip>("ability-WIS")->isSelected());
}

// Tough Hide is a GENERAL feat, so it isn't listed. Picking the feat and fixing its option are two
// separate changes, hence a count of 2; between them no option is fixed and the "fixed-none" card
// is the selected one.
TEST(BackgroundSteps, TheFeatPageListsOriginFeatsAndFixesTheOption) {
  BackgroundPageHost host;
  host.showFeat();
  EXPECT_NE(host.find("option-alert"), nullptr);
  EXPECT_EQ(host.find("option-tough"), nullptr);
  ASSERT_NO_FATAL_FAILURE(host.press("option-initiate"));
  EXPECT_EQ(grantedKey(host.data), "initiate");
  ASSERT_NE(host.find<PickCard>("fixed-none"), nullptr);
  EXPECT_TRUE(host.find<PickCard>("fixed-none")->options().selected);
  EXPECT_EQ(host.find<PickCard>("fixed-cleric")->options().subtitle, "Divine magic");
  EXPECT_DOUBLE_EQ(host.find<PickCard>("fixed-cleric")->options().width, 220);
  ASSERT_NO_FATAL_FAILURE(host.press("fixed-cleric"));
  EXPECT_EQ(fixedOption(host.data), "cleric");
  EXPECT_TRUE(host.find<PickCard>("fixed-cleric")->options().selected);
  EXPECT_EQ(host.changed, 2);
}

TEST(BackgroundSteps, TheFeatPageShowsWhatTheGrantIs) {
  const struct {
    const char* feat;
    const char* shown;  // the key of a widget that must be shown, or the placeholder's text
  } cases[] = {
      {R"({"key": "tough"})", "not-origin"},
      {R"({"key": "alert", "choice": "x"})", "Its option is fixed as \"x\"."},
      {R"({"key": "lucky-star"})", "This campaign has no feat 'lucky-star'. Pick another, or make it."},
      {R"({"key": ""})", "Pick an Origin feat to see what it gives."},
  };
  // `shown` is tried first as a widget key and then as the exact text of a visible label, so one
  // table covers both kinds of result.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.feat);
    BackgroundPageHost host;
    host.data["feat"] = Json::parse(each.feat);
    host.showFeat();
    bool seen = host.find(QString::fromLatin1(each.shown)) != nullptr;
    for (QLabel* label : host.kit.stack().current()->page()->findChildren<QLabel*>()) {
      if (label->isVisibleTo(host.kit.stack().current()->page()) && label->text() == QString::fromUtf8(each.shown)) {
        seen = true;
      }
    }
    EXPECT_TRUE(seen);
    // A granted feat stays in the list even when its category would keep it out, so the current
    // pick can be seen.
    if (std::string(each.feat).find("tough") != std::string::npos) EXPECT_NE(host.find("option-tough"), nullptr);
  }
}

TEST(BackgroundSteps, ToolsAreStoredAsTrimmedLinesAndTheReviewSaysWhenItCannotShow) {
  BackgroundPageHost host;
  host.show(new BackgroundProficienciesStep({.data = &host.data, .onChanged = [&host] { ++host.changed; }}));
  auto* tools = host.find<QWidget>("background-tools")->findChild<QPlainTextEdit*>();
  ASSERT_NE(tools, nullptr);
  // The map gets trimmed lines without the blank one, while the field keeps the text as typed.
  // Writing the trimmed text back would move the cursor and eat spaces during typing.
  tools->setPlainText(QStringLiteral("  Thieves' Tools \n\nLute"));
  EXPECT_EQ(host.data["tools"], Json::parse(R"(["Thieves' Tools", "Lute"])"));
  EXPECT_EQ(host.find<QWidget>("background-tools")->findChild<QPlainTextEdit*>()->toPlainText(),
            "  Thieves' Tools \n\nLute");

  std::optional<BackgroundStep> went;
  // With no preview the review still lists its gaps, and pressing one hands its step to `goTo`.
  host.show(new BackgroundReviewStep({.preview = std::nullopt,
                                      .library = host.library,
                                      .gaps = backgroundGaps("", host.data, host.library),
                                      .goTo = [&went](BackgroundStep step) { went = step; }}));
  ASSERT_NO_FATAL_FAILURE(host.press("review-gap-Three abilities"));
  EXPECT_EQ(went, BackgroundStep::abilities);
  bool said = false;
  for (QLabel* label : host.kit.stack().current()->page()->findChildren<QLabel*>()) {
    said = said || label->text() == "It can't be shown until its data is fixed (Edit as JSON).";
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace app::content_editors
