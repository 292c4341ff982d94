/*
 * Holds one feature's editable parts as plain values, so an editor's state can be compared with
 * the state it started from. of() reads the parts out of JSON, effectsJson() gives the effects
 * back, and snapshot() and differences() do the comparing. The effects may carry editor marks
 * while they are held here; both comparisons strip them first, so a mark alone is no change.
 */
#include "vtt_app/content_editors/feature_editor/feature_fields.h"

#include <set>

#include "vtt_app/content/modifier_sentences.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

namespace {

QString featureFieldText(const base::Json& feature, const char* key) {
  const auto it = feature.find(key);
  return it != feature.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Keeps the order and length of the input, so index i in the texts is index i in the effects;
// differences() relies on this to describe the right effect.
std::vector<std::string> effectTexts(const std::vector<base::Json>& effects) {
  std::vector<std::string> texts;
  texts.reserve(effects.size());
  for (const base::Json& effect : effects) texts.push_back(rules::withoutJsonMarks(effect).dump());
  return texts;
}

}  // namespace

FeatureFields::FeatureFields(QString name, QString description, std::vector<base::Json> effects)
    : _name(std::move(name)), _description(std::move(description)), _effects(std::move(effects)) {}

FeatureFields FeatureFields::of(const base::Json& feature) {
  // A value that is not an object gives empty fields, and an "effects" entry that is not a list
  // gives no effects.
  if (!feature.is_object()) return {};
  std::vector<base::Json> effects;
  const auto found = feature.find("effects");
  if (found != feature.end() && found->is_array()) effects.assign(found->begin(), found->end());
  return FeatureFields(featureFieldText(feature, "name"), featureFieldText(feature, "description"), std::move(effects));
}

base::Json FeatureFields::effectsJson() const {
  base::Json list = base::Json::array();
  for (const base::Json& effect : _effects) list.push_back(effect);
  rules::stripJsonMarks(list);
  return list;
}

std::string FeatureFields::snapshot() const {
  base::Json state = base::Json::array();
  state.push_back(_name.trimmed().toStdString());
  state.push_back(_description.toStdString());
  state.push_back(effectsJson());
  return state.dump();
}

QStringList FeatureFields::differences(const FeatureFields& base) const {
  QStringList lines;
  if (_name.trimmed() != base._name.trimmed()) lines << QStringLiteral("Name changed from ") + base._name;
  if (_description.trimmed() != base._description.trimmed()) lines << QStringLiteral("Description changed");
  const std::vector<std::string> mine = effectTexts(_effects);
  const std::vector<std::string> theirs = effectTexts(base._effects);
  // Sets answer only whether a text occurs, not how often. With base effects {A} and edited
  // effects {A, A, B}, the second A gives no line and B gives one "Effect added".
  const std::set<std::string> mineSet(mine.begin(), mine.end());
  const std::set<std::string> theirSet(theirs.begin(), theirs.end());
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!theirSet.contains(mine[i])) lines << QStringLiteral("Effect added: ") + describeModifier(rules::withoutJsonMarks(_effects[i]));
  }
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    if (!mineSet.contains(theirs[i]))
      lines << QStringLiteral("Effect taken away: ") + describeModifier(rules::withoutJsonMarks(base._effects[i]));
  }
  return lines;
}

}  // namespace app::content_editors
