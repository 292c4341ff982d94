/*
 * Supplies the character wizard's wording and decides which step it lands on. The fixed texts sit
 * in one table indexed by the step's enum value, so the title and description lookups share a
 * single accessor, while the label comes from the rules library. The hit point text first settles
 * whose rules hold, then derives its flags and sentences from them. The two placement functions
 * work on the list of steps that apply to a build, one choosing where a draft opens, the other
 * replacing a step missing from that list.
 */
#include "vtt_app/characters/wizard/wizard_texts.h"

#include <algorithm>
#include <set>

#include "vtt_rules/enum_words.h"

namespace app::characters {

namespace {

struct WizardStepText {
  const char16_t* title;
  const char16_t* description;
};

// In the order of the steps.
constexpr WizardStepText kWizardStepTexts[] = {
    {u"Pick your class",
     u"Your class is what your character does best: how they fight, the magic they can learn and what they're "
     u"trained in. It sets your hit points and the features you gain as you level up."},
    {u"Choose your species",
     u"Your species is the people your character comes from. It sets your size and speed and gives you traits "
     u"such as darkvision. Some species branch into lineages, which you pick here too."},
    {u"Choose your background",
     u"Your background is the life your character led before adventuring. It raises three ability scores, trains "
     u"you in two skills and a tool, and grants your first feat and starting gear."},
    {u"Set your ability scores",
     u"Six abilities measure what your character can do. Set the base scores, then place your background's "
     u"increases. A score's modifier, (score \u2212 10) \u00F7 2 rounded down, is what gets added to your d20 "
     u"rolls."},
    {u"Pick your feats",
     u"Feats are special talents. Your background grants one, and some species and classes offer more. Make their "
     u"choices here."},
    {u"Pick your skills",
     u"Skills are what you're trained in, from Athletics to Persuasion. Your background gives you two; your class "
     u"and species offer more to pick."},
    {u"Pick your spells",
     u"Cantrips are cast at will; other spells are prepared and spend a spell slot. Your class table says how "
     u"many of each you get."},
    {u"Choose your equipment",
     u"Your class and background each offer a starting package, or gold to buy your own. Pick one of each, then "
     u"add anything else your character carries."},
    {u"Who is your character?",
     u"Give your character a name and a story. Only the name is needed; the rest helps you and your table bring "
     u"them to life."},
};
// Catches a missing or extra row when a step is added, but not two swapped rows: the order has to
// be kept by hand.
static_assert(std::size(kWizardStepTexts) == rules::kBuildStepWords.size());

// The enum value is the row index and is not range checked, so the step must be one of the
// declared ones.
const WizardStepText& wizardStepText(rules::BuildStep step) { return kWizardStepTexts[static_cast<std::size_t>(step)]; }

}  // namespace

QString wizardStepTitle(rules::BuildStep step) { return QString::fromUtf16(wizardStepText(step).title); }

QString wizardStepDescription(rules::BuildStep step) { return QString::fromUtf16(wizardStepText(step).description); }

QString wizardStepLabel(rules::BuildStep step) {
  const std::string_view label = rules::label(step);
  // A string_view need not end in a null character, so its length is passed along.
  return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

HitPointSwitchText hitPointSwitchText(const std::optional<rules::TableRules>& tableRules, const rules::CharacterBuild& build) {
  // The table's rules win, then the build's own, then the defaults. The variable may share the
  // namespace's name because lookup before :: ignores variables.
  const rules::TableRules rules = tableRules ? *tableRules : build.tableRules().value_or(rules::TableRules());
  HitPointSwitchText text;
  switch (rules.hitPoints()) {
    case rules::HitPointRule::playerChoice:
      // Only a free choice reads the build's own method; the other two rules override it.
      text.rolled = build.hitPoints() == rules::HitPointMethod::rolled;
      break;
    case rules::HitPointRule::fixed:
      text.rolled = false;
      break;
    case rules::HitPointRule::rolled:
      text.rolled = true;
      break;
  }
  text.forced = rules.hitPoints() != rules::HitPointRule::playerChoice;
  // Filled for a free choice too, where no house rule is behind it, so check forced before showing
  // it.
  text.houseRule = (tableRules ? QStringLiteral("This table uses ") : QStringLiteral("Its house rules use ")) +
                   (text.rolled ? QStringLiteral("rolled") : QStringLiteral("fixed")) + QStringLiteral(" hit points");
  text.subtitle = text.forced ? text.houseRule + QLatin1Char('.')
                              : QStringLiteral("Off: each level after the first takes the hit die's average.");
  return text;
}

rules::BuildStep openingStep(const std::vector<rules::BuildStep>& steps, const std::vector<rules::BuildGap>& gaps) {
  std::set<rules::BuildStep> gapSteps;
  for (const rules::BuildGap& gap : gaps) gapSteps.insert(gap.step);
  for (const rules::BuildStep step : steps) {
    // Walking the steps rather than the gaps gives the earliest step whatever order the gaps come
    // in; gaps in steps that don't apply are ignored.
    if (step != rules::BuildStep::characterClass && gapSteps.contains(step)) return step;
  }
  return rules::BuildStep::about;
}

rules::BuildStep applicableStep(const std::vector<rules::BuildStep>& steps, rules::BuildStep step) {
  // With no steps there is nothing to substitute, and the early return also keeps back() below
  // from reading an empty list.
  if (steps.empty() || std::ranges::find(steps, step) != steps.end()) return step;
  for (const rules::BuildStep candidate : steps) {
    // Compares enum values, so the steps must be in ascending order for the first hit to be the
    // nearest.
    if (candidate >= step) return candidate;
  }
  return steps.back();
}

}  // namespace app::characters
