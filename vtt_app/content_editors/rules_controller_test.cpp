/*
 * Tests the controller base through a small concrete controller over spell data. It adds blank
 * dice rows when it takes data and cleans them away when it saves, so the state and the stored
 * form differ and the tests can tell them apart. They follow notifications and revisions, then the
 * snapshot and preview made from the saved form, then the turning of a kind's gaps into blocking
 * sentences.
 */
#include "vtt_app/content_editors/rules_controller.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_gaps.h"

namespace app::content_editors {
namespace {

using base::Json;

// A least kind over spell data: blank dice rows on the way in, cleaned on the way out, and one step left
// out when the data says so.
class SketchController final : public RulesController<rules::SpellStep> {
 public:
  // `take` is called in this body because a virtual call from the base's constructor would not
  // reach this override, and `_data` would not exist yet.
  SketchController(const Json& data, QString name) : RulesController(std::move(name)) { take(data); }

  Json& data() { return _data; }

  std::vector<RulesStep<rules::SpellStep>> steps() const override {
    auto steps = everyStep<rules::SpellStep>();
    // Read on every call, so replaced data changes the steps at once. The step at index 3 stays in
    // the list, marked as not offered, which keeps one entry per value.
    if (_data.value("noLists", false)) {
      steps[3].offered = false;
      steps[3].note = QStringLiteral("Nothing to list");
    }
    return steps;
  }
  QWidget* page(rules::SpellStep step, const rules::ContentLibrary&, GoToStep) override {
    return new QLabel(QString::fromUtf8(rules::valueName(step).data()));
  }
  QString title(rules::SpellStep) const override { return {}; }
  QString explainer(rules::SpellStep) const override { return {}; }
  QWidget* summary(const rules::ContentLibrary&) override { return new QLabel; }
  std::vector<RulesGap> gaps() const override {
    std::vector<RulesGap> gaps;
    // Warnings go in as empty entries, so the count still matches the kind's own list.
    for (const rules::SpellGap& gap : rules::spellGaps(name().toStdString(), _data)) {
      gaps.push_back({rules::blocksSaving(gap) ? std::optional<QString>(QString::fromStdString(gap.text)) : std::nullopt});
    }
    return gaps;
  }
  Json saved() const override {
    // `_data` keeps its blank rows for the fields on screen; only a copy goes through cleaning.
    Json copy = _data;
    return rules::cleanSpell(copy);
  }

 protected:
  void take(const Json& data) override {
    // Copied before the blank rows are added, so they never reach the caller's map.
    _data = data;
    rules::withDiceFields(_data);
  }
  rules::ContentKind kind() const override { return rules::ContentKind::spell; }

 private:
  Json _data;
};

TEST(RulesController, NotifiesOnEveryChangeAndRaisesTheRevisionOnlyForNewData) {
  const Json given = Json::parse(R"({"level": 1, "roll": {"kind": "HEALING"}})");
  SketchController controller(given, {});
  EXPECT_EQ(controller.data()["roll"]["damage"], Json::parse(R"([{"expression": ""}])"));
  EXPECT_FALSE(given["roll"].contains("damage"));  // the map handed in stays as it was
  int changes = 0;
  QObject::connect(&controller, &RulesControllerBase::changed, [&] { ++changes; });

  controller.setName(QStringLiteral("Cure"));
  controller.touched();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(controller.revision(), 0);
  // These two calls each notify once and raise the revision by one: 2 + 2 changes, revision 0 + 2.
  controller.replace(Json::parse(R"({"level": 2, "noLists": true})"));
  controller.restarted();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(controller.revision(), 2);
  EXPECT_EQ(controller.data()["level"], 2);

  EXPECT_EQ(controller.offered(), (std::vector<rules::SpellStep>{rules::SpellStep::basics, rules::SpellStep::casting,
                                                                 rules::SpellStep::effect, rules::SpellStep::review}));
  EXPECT_EQ(controller.steps()[2].label, "Effect");
}

TEST(RulesController, TheSnapshotKeepsTheNameAsTypedAndThePreviewTrimsIt) {
  SketchController controller(Json::parse(R"({"level": 1, "school": "EVOCATION", "roll": {"kind": "DAMAGE"}})"),
                              QStringLiteral("  Frost  "));
  const std::string before = controller.snapshot();
  EXPECT_EQ(before, R"({"name":"  Frost  ","data":{"level":1,"school":"EVOCATION","roll":{"kind":"DAMAGE"}}})");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(controller.preview().has_value());
    EXPECT_EQ(controller.preview()->name(), "Frost");
  }
  EXPECT_EQ(controller.preview()->id(), "preview");
  EXPECT_EQ(controller.preview()->key(), "preview");
  EXPECT_EQ(controller.snapshot(), before);
  // One more trailing space gives the same trimmed name, yet the snapshot differs because it holds
  // the text as typed.
  controller.setName(QStringLiteral("  Frost   "));
  EXPECT_NE(controller.snapshot(), before);

  // Marks of the editors never reach the fingerprint or the preview.
  rules::markJson(controller.data()["roll"]);
  EXPECT_EQ(controller.snapshot().find(rules::kDraftMarkKey), std::string::npos);
  EXPECT_FALSE(controller.preview()->data()["roll"].contains(rules::kDraftMarkKey));

  controller.setName(QStringLiteral("   "));
  EXPECT_EQ(controller.preview()->name(), "Unnamed spell");
  // A level given as text does not read as a spell, so there is no preview; the steps need only
  // the `noLists` flag, which is absent here.
  controller.replace(Json::parse(R"({"level": "high"})"));
  EXPECT_EQ(controller.preview(), std::nullopt);
  EXPECT_EQ(controller.offered().size(), 5u);  // still usable
}

TEST(RulesController, GapsCarryOnlyTheBlockingSentences) {
  // A casting time of one space counts as missing. Two of the four gaps block; the other two are
  // warnings and give no sentence.
  SketchController controller(Json::parse(R"({"castingTime": " ", "range": "Self", "duration": "1 round",
                                              "roll": {"kind": "DAMAGE"}})"),
                              QStringLiteral("Burn"));
  EXPECT_EQ(controller.gaps().size(), 4u);  // and no "Damage with no type": the blank part is typed
  EXPECT_EQ(blockingTexts(controller.gaps()), (QStringList{"No casting time", "No damage to roll"}));
}

}  // namespace
}  // namespace app::content_editors
