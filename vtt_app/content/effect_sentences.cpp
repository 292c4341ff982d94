#include "vtt_app/content/effect_sentences.h"

#include <QStringList>

namespace app {

namespace {

// " (<condition>)" after a blank; nothing for an empty or missing condition.
QString whileCondition(const std::optional<std::string>& condition) {
  if (!condition || condition->empty()) return {};
  return QStringLiteral(" (") + QString::fromStdString(*condition) + QLatin1Char(')');
}

}  // namespace

QString describeEffect(const rules::Effect& effect) {
  if (const auto* bonus = effect.as<rules::ArmorClassBonusEffect>()) {
    return QStringLiteral("+%1 Armor Class").arg(bonus->bonus()) + whileCondition(bonus->condition());
  }
  if (const auto* resistance = effect.as<rules::ResistanceEffect>()) {
    QStringList labels;
    for (rules::DamageType type : resistance->damageTypes()) labels << QString::fromUtf8(rules::label(type).data());
    return QStringLiteral("Resistance to ") + labels.join(QStringLiteral(", ")) + whileCondition(resistance->condition());
  }
  if (const auto* unknown = effect.as<rules::UnknownEffect>()) {
    return QStringLiteral("Unknown effect: ") + QString::fromStdString(unknown->type());
  }
  return {};
}

}  // namespace app
