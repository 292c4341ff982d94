/*
 * Holds one spell as a live JSON map, `_data`, and builds the editor pages, gap list, summary and
 * saved form around it. Incoming data goes through `take`, which copies it and adds blank dice
 * rows. The pages get a pointer to `_data`, write to it directly, report through `touched`, and
 * redraw when `changed` fires. `saved` works on a copy, so the open rows are not disturbed.
 */
#include "vtt_app/content_editors/spell_controller.h"

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/spell_effect_step.h"
#include "vtt_app/content_editors/spell_lists_step.h"
#include "vtt_app/content_editors/spell_review_step.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/content_editors/spell_steps.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_lists.h"

namespace app::content_editors {

using base::Json;
using rules::SpellStep;

SpellRulesController::SpellRulesController(const Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)) {
  setParent(parent);
  // `take` is virtual, but the class is final, so calling it while constructing runs the version
  // below.
  take(data);
}

std::vector<RulesStep<SpellStep>> SpellRulesController::steps() const { return everyStep<SpellStep>(); }

// The steps keep `&_data` and callbacks that capture `this`, so the controller must outlive its
// pages. `take` assigns into the same `_data` object, which keeps those pointers good when the
// data is replaced. Each connection names its step widget as context, so it ends when that widget
// is destroyed.
QWidget* SpellRulesController::page(SpellStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  const auto touch = [this] { touched(); };
  switch (step) {
    case SpellStep::basics: {
      auto* basics = new SpellBasicsStep({.name = name(),
                                          .data = &_data,
                                          .onName = [this](const QString& typed) { setName(typed); },
                                          .onChanged = touch});
      // The step updates in place, so a field being typed in keeps its caret.
      connect(this, &RulesControllerBase::changed, basics, [this, basics] { basics->refresh(name()); });
      return new characters::StepPage({basics});
    }
    case SpellStep::casting: {
      auto* casting = new SpellCastingStep({.data = &_data, .kept = &keptLight(), .onChanged = touch});
      connect(this, &RulesControllerBase::changed, casting, [casting] { casting->refresh(); });
      return new characters::StepPage({casting});
    }
    case SpellStep::lists: {
      // The entries are copied because `castingClasses` yields pointers, while the page may live
      // longer than the `library` argument.
      std::vector<rules::ContentEntry> classes;
      for (const rules::ContentEntry* entry : rules::castingClasses(library)) classes.push_back(*entry);
      auto* lists = new SpellListsStep({.data = &_data, .classes = std::move(classes), .onChanged = touch});
      connect(this, &RulesControllerBase::changed, lists, [lists] { lists->refresh(); });
      return new characters::StepPage({lists});
    }
    case SpellStep::effect: {
      auto* effect = new SpellEffectStep({.data = &_data, .onChanged = touch});
      connect(this, &RulesControllerBase::changed, effect, [effect] { effect->refresh(); });
      return new characters::StepPage({effect});
    }
    case SpellStep::review: {
      auto* review = new SpellReviewStep(std::move(goTo));
      // Filled once here, since the connection below only reacts to later changes.
      review->show(preview(), spellGapList());
      connect(this, &RulesControllerBase::changed, review, [this, review] { review->show(preview(), spellGapList()); });
      return new characters::StepPage({review});
    }
  }
  // Reached only for a value outside the cases above; the caller then gets an empty page, not
  // null.
  return new characters::StepPage({});
}

QString SpellRulesController::title(SpellStep step) const {
  switch (step) {
    case SpellStep::basics:
      return QStringLiteral("Name your spell");
    case SpellStep::casting:
      return QStringLiteral("How is it cast?");
    case SpellStep::effect:
      return QStringLiteral("What does it do?");
    case SpellStep::lists:
      return QStringLiteral("Whose spell list is it on?");
    case SpellStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString SpellRulesController::explainer(SpellStep step) const {
  switch (step) {
    case SpellStep::basics:
      return QStringLiteral(
          "Give the spell a name, the level of slot it takes (or make it a cantrip), and its school of magic.");
    case SpellStep::casting:
      return QStringLiteral(
          "How long it takes to cast, how far it reaches, what the caster needs, and how long it lasts.");
    case SpellStep::effect:
      return QStringLiteral(
          "Its text is the rules. What the app rolls is apart from it: an attack or a save and its damage, healing, "
          "temporary hit points or a rider, and any other effects, growing with a higher slot.");
    case SpellStep::lists:
      return QStringLiteral(
          "Classes learn the spells on their lists. Pick the classes that should be able to learn this one.");
    case SpellStep::review:
      return QStringLiteral(
          "This is the spell as the sheet and the chat will show it, and what casting it rolls. Go back to any step "
          "to change it.");
  }
  return {};
}

QWidget* SpellRulesController::summary(const rules::ContentLibrary& library) {
  auto* view = new SpellSummary;
  view->refresh(name(), _data, &library);
  // Libraries are shared handles: the copy keeps the class names readable for later refreshes.
  connect(this, &RulesControllerBase::changed, view,
          [this, view, kept = library] { view->refresh(name(), _data, &kept); });
  return view;
}

std::vector<RulesGap> SpellRulesController::gaps() const {
  std::vector<RulesGap> gaps;
  for (const rules::SpellGap& gap : spellGapList()) {
    // A gap that does not block still gets an entry, with no text, so index i here is index i in
    // `spellGapList`.
    std::optional<QString> text;
    if (rules::blocksSaving(gap)) text = QString::fromStdString(gap.text);
    gaps.push_back({.blocking = std::move(text)});
  }
  return gaps;
}

// Worked out afresh from the current name and data on each call, so there is no cached list to
// invalidate.
std::vector<rules::SpellGap> SpellRulesController::spellGapList() const {
  return rules::spellGaps(name().toStdString(), _data);
}

Json SpellRulesController::saved() const {
  // Marks are stripped from the copy alone. `_data` must keep its marks, because the damage rows
  // find their JSON part by them.
  Json copy = rules::withoutJsonMarks(_data);
  return rules::cleanSpell(copy);
}

// The reference is to the live map, so writing through it changes what the open pages edit without
// telling them.
Json& SpellRulesController::takeData(const Json& data) {
  take(data);
  return _data;
}

void SpellRulesController::take(const Json& data) {
  // `withDiceFields` gets a local copy, so the caller's map never gains blank rows. A roll of
  // `{"kind": "DAMAGE"}` comes out with one damage part whose expression is empty.
  Json copy = data;
  _data = std::move(rules::withDiceFields(copy));
}

}  // namespace app::content_editors
