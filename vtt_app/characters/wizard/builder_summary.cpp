#include "vtt_app/characters/wizard/builder_summary.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr rules::Ability summaryAbilities[] = {rules::Ability::strength,     rules::Ability::dexterity,
                                               rules::Ability::constitution, rules::Ability::intelligence,
                                               rules::Ability::wisdom,       rules::Ability::charisma};

QString summarySignedModifier(int n) {
  return n >= 0 ? QStringLiteral("+") + QString::number(n) : QStringLiteral("\u2212") + QString::number(-n);
}

}  // namespace

QString summaryModifiers(const rules::CharacterSheet& sheet) {
  QStringList parts;
  for (rules::Ability ability : summaryAbilities) {
    parts << QString::fromStdString(std::string(rules::jsonText(ability))) + QLatin1Char(' ') +
                 summarySignedModifier(sheet.abilityModifier(ability));
  }
  return parts.join(QStringLiteral("  "));
}

QWidget* builderSummary(const QString& name, const rules::CharacterSheet& sheet, QWidget* parent) {
  const TextTheme& text = appTheme().text;
  auto* summary = new QWidget(parent);
  summary->setObjectName(QStringLiteral("builder-summary"));
  auto* column = new QVBoxLayout(summary);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const QString trimmed = name.trimmed();
  QLabel* title = styledLabel(trimmed.isEmpty() ? QStringLiteral("Unnamed") : trimmed,
                              trimmed.isEmpty() ? text.titleSmall.withColor(palette::secondary) : text.titleSmall,
                              summary);
  title->setObjectName(QStringLiteral("summary-name"));
  title->setWordWrap(true);
  title->setMaximumHeight(static_cast<int>(2 * QFontMetricsF(title->font()).height()) + 2);
  column->addWidget(title);
  const rules::CharacterSheet::Fields& fields = sheet.fields();
  QStringList line;
  if (fields.species) line << QString::fromStdString(fields.species->name());
  if (!fields.classes.empty()) line << QString::fromStdString(sheet.classSummary());
  if (fields.background) line << QString::fromStdString(fields.background->name());
  if (!line.isEmpty()) {
    QLabel* what = styledLabel(line.join(QStringLiteral(" · ")), text.bodySmall, summary);
    what->setObjectName(QStringLiteral("summary-line"));
    what->setWordWrap(true);
    column->addWidget(what);
  }
  if (!fields.classes.empty()) {
    const auto walk = fields.speeds.find(rules::Movement::walk);
    const int speed = walk == fields.speeds.end() ? 0 : walk->second;
    QLabel* numbers = styledLabel(QStringLiteral("HP %1 · AC %2 · Speed %3 ft.").arg(fields.maxHp).arg(fields.armorClass).arg(speed),
                                  text.bodySmall, summary);
    numbers->setObjectName(QStringLiteral("summary-numbers"));
    column->addWidget(numbers);
    QLabel* modifiers = styledLabel(summaryModifiers(sheet), text.bodySmall.withColor(palette::secondary), summary);
    modifiers->setObjectName(QStringLiteral("summary-modifiers"));
    modifiers->setWordWrap(true);
    column->addWidget(modifiers);
  }
  return summary;
}

}  // namespace app::characters
