#include "vtt_app/content_editors/class_wizard/class_controller.h"

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {

using base::Json;

ClassRulesController::ClassRulesController(const Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)) {
  setParent(parent);
  take(data);
}

std::vector<RulesStep<ClassStep>> ClassRulesController::steps() const { return everyStep<ClassStep>(); }

QWidget* ClassRulesController::page(ClassStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  (void)library;
  (void)goTo;
  if (step != ClassStep::basics) return new characters::StepPage({});
  // The basics page holds the name until the step pages come; it updates in place, so the caret stays.
  auto* name = new SpellField({.value = this->name(),
                               .onChanged = [this](const QString& typed) { setName(typed); },
                               .label = QStringLiteral("Name")});
  name->setObjectName(QStringLiteral("class-name"));
  connect(this, &RulesControllerBase::changed, name, [this, name] { name->setValue(this->name()); });
  return new characters::StepPage({name});
}

QString ClassRulesController::title(ClassStep step) const {
  switch (step) {
    case ClassStep::basics:
      return QStringLiteral("Name your class");
    case ClassStep::proficiencies:
      return QStringLiteral("What is it trained in?");
    case ClassStep::spellcasting:
      return QStringLiteral("Does it cast spells?");
    case ClassStep::features:
      return QStringLiteral("What does it gain as it levels?");
    case ClassStep::equipment:
      return QStringLiteral("What does it start with?");
    case ClassStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString ClassRulesController::explainer(ClassStep step) const {
  switch (step) {
    case ClassStep::basics:
      return QStringLiteral(
          "A class is what a character does best. Start with its name, how tough it is, and the ability it leans "
          "on.");
    case ClassStep::proficiencies:
      return QStringLiteral(
          "Proficiencies are what a character adds their proficiency bonus to: two saving throws, a few skills, "
          "and the armor and weapons they use well.");
    case ClassStep::spellcasting:
      return QStringLiteral(
          "Casters prepare spells from their lists and cast them with spell slots. Pick how it casts, which lists "
          "it learns from, and how many spells it knows as it levels.");
    case ClassStep::features:
      return QStringLiteral(
          "Features are what the class gains at each level. A feature can grant modifiers, such as resistance or "
          "limited uses, and counters hold numbers that grow by level.");
    case ClassStep::equipment:
      return QStringLiteral(
          "A character who starts in this class picks one of its packages, or gold to buy their own. This step is "
          "optional.");
    case ClassStep::review:
      return QStringLiteral(
          "This is the class as players will see it when they make a character. Go back to any step to change "
          "it.");
  }
  return {};
}

QWidget* ClassRulesController::summary(const rules::ContentLibrary& library) {
  (void)library;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("class-summary"));
  return view;
}

std::vector<RulesGap> ClassRulesController::gaps() const {
  return std::vector<RulesGap>(classGapList().size(), RulesGap{.blocking = std::nullopt});
}

std::vector<ClassGap> ClassRulesController::classGapList() const { return classGaps(name().toStdString(), _data); }

Json ClassRulesController::saved() const {
  Json copy = _data;
  writeDerivedColumns(copy);
  // The derived columns touch only the table, so the features still pair with the working data's.
  rules::assignFeatureKeys(_data, copy, _added);
  return copy;
}

std::string ClassRulesController::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = name().toStdString();
  fingerprint["data"] = rules::withoutJsonMarks(_data);
  return fingerprint.dump();
}

void ClassRulesController::take(const Json& data) {
  _data = preparedClassData(rules::withoutJsonMarks(data));
  _added = {};
  _stashedCasting.reset();
  _stashedColumns.clear();
}

}  // namespace app::content_editors
