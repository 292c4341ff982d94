/*
 * Writes a character's name, origin line, numbers and ability modifiers into a column of labels
 * that is kept between updates. The constructor makes just the title; `set` adds the other labels
 * through `lineAt` the first time the sheet has something for them, and afterwards changes their
 * text or hides them. The labels keep a fixed order in the column, title first and modifiers last,
 * whatever order of sheets made them appear.
 */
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

// The order here is the order in which the modifiers are written.
constexpr rules::Ability summaryAbilities[] = {rules::Ability::strength,     rules::Ability::dexterity,
                                               rules::Ability::constitution, rules::Ability::intelligence,
                                               rules::Ability::wisdom,       rules::Ability::charisma};

// Zero counts as positive and gives "+0". A negative number is negated before printing, so -1
// becomes U+2212 followed by "1" and no second sign appears.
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

BuilderSummary::BuilderSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("builder-summary"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(4);
  _title = new QLabel(this);
  _title->setTextFormat(Qt::PlainText);
  _title->setObjectName(QStringLiteral("summary-name"));
  _title->setWordWrap(true);
  _column->addWidget(_title);
}

// Returns the label in `slot`, making it on first use and storing it through the reference.
// Position, style, name and wrapping are applied at that moment only; later calls with other
// values leave them as they are.
QLabel* BuilderSummary::lineAt(QLabel*& slot, int index, const char* key, bool secondary, bool wrap) {
  if (!slot) {
    const TextTheme& text = appTheme().text;
    slot = styledLabel(QString(), secondary ? text.bodySmall.withColor(palette::secondary) : text.bodySmall, this);
    slot->setObjectName(QString::fromLatin1(key));
    slot->setWordWrap(wrap);
    _column->insertWidget(index, slot);
  }
  return slot;
}

void BuilderSummary::set(const QString& name, const rules::CharacterSheet& sheet) {
  const QString trimmed = name.trimmed();
  const bool unnamed = trimmed.isEmpty();
  // `_unnamed` starts empty and an empty optional differs from both true and false, so the first
  // call always sets the style. Later calls restyle only when the name turns blank or stops being
  // blank.
  if (_unnamed != unnamed) {
    _unnamed = unnamed;
    const TextTheme& text = appTheme().text;
    applyTextStyle(*_title, unnamed ? text.titleSmall.withColor(palette::secondary) : text.titleSmall);
    // Measured after the style is applied, since the two looks may differ in font. It leaves room
    // for two lines: a line height of 20 gives 42.
    _title->setMaximumHeight(static_cast<int>(2 * QFontMetricsF(_title->font()).height()) + 2);
  }
  _title->setText(unnamed ? QStringLiteral("Unnamed") : trimmed);

  const rules::CharacterSheet::Fields& fields = sheet.fields();
  QStringList line;
  if (fields.species) line << QString::fromStdString(fields.species->name());
  if (!fields.classes.empty()) line << QString::fromStdString(sheet.classSummary());
  if (fields.background) line << QString::fromStdString(fields.background->name());
  // With nothing to say the label is not made, and one made earlier keeps its old text while
  // hidden.
  if (!line.isEmpty()) lineAt(_what, 1, "summary-line", false, true)->setText(line.join(QStringLiteral(" · ")));
  if (_what) _what->setVisible(!line.isEmpty());

  const bool numbered = !fields.classes.empty();
  if (numbered) {
    // A sheet without a walking speed is shown with speed 0.
    const auto walk = fields.speeds.find(rules::Movement::walk);
    const int speed = walk == fields.speeds.end() ? 0 : walk->second;
    // A class always adds an entry to the line above, so `_what` exists by now at index 1. The
    // numbers therefore go to 2 and the modifiers to 3.
    const int at = _column->indexOf(_what) + 1;
    lineAt(_numbers, at > 0 ? at : 1, "summary-numbers", false, false)
        ->setText(QStringLiteral("HP %1 · AC %2 · Speed %3 ft.").arg(fields.maxHp).arg(fields.armorClass).arg(speed));
    lineAt(_modifiers, _column->indexOf(_numbers) + 1, "summary-modifiers", true, true)->setText(summaryModifiers(sheet));
  }
  if (_numbers) _numbers->setVisible(numbered);
  if (_modifiers) _modifiers->setVisible(numbered);
}

// Passing a parent hands the summary over to it; without one the caller owns the result.
BuilderSummary* builderSummary(const QString& name, const rules::CharacterSheet& sheet, QWidget* parent) {
  auto* summary = new BuilderSummary(parent);
  summary->set(name, sheet);
  return summary;
}

}  // namespace app::characters
