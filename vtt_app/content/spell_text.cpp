/*
 * Builds a read-only column for one spell: a summary heading, a row of text for each labelled
 * line, then the description and, if there is one, the higher-level text. The constructor takes
 * its rows from lines(), which works without any widget, so the wording of the rows can be had
 * apart from the view.
 */
#include "vtt_app/content/spell_text.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// "<b>Label:</b> value" without letting the value be read as markup: the label is ours, the value escaped.
QLabel* labelledLine(const QString& label, const QString& value, const TextStyle& style, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setTextFormat(Qt::RichText);
  // The two-argument arg() fills both places in one pass, so a value that itself holds "%1" or
  // "%2" is left as written.
  line->setText(QStringLiteral("<span style=\"font-weight:600\">%1:</span> %2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
  // The label's text carries markup, so the accessible name is set apart as plain, unescaped text.
  line->setAccessibleName(label + QStringLiteral(": ") + value);
  line->setWordWrap(true);
  applyTextStyle(*line, style);
  return line;
}

QLabel* selectable(const QString& value, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(value, style, parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

std::vector<std::pair<QString, QString>> SpellText::lines(const rules::SpellData& spell, const std::optional<QString>& range) {
  std::vector<std::pair<QString, QString>> lines;
  lines.emplace_back(QStringLiteral("Casting time"), contentText(spell.castingTime()) + (spell.ritual() ? QStringLiteral(" or ritual") : QString()));
  // Any given range wins, even an empty one; only nullopt falls back to the spell's own.
  lines.emplace_back(QStringLiteral("Range"), range ? *range : contentText(spell.range()));
  lines.emplace_back(QStringLiteral("Components"), contentText(spell.components()));
  if (spell.roll()) lines.emplace_back(QStringLiteral("Roll"), contentText(spell.roll()->summary()));
  const QString duration = contentText(spell.duration());
  // The duration follows other words when the spell needs concentration, hence lowerFirst;
  // otherwise it stands unchanged.
  lines.emplace_back(QStringLiteral("Duration"),
                     spell.concentration() ? QStringLiteral("Concentration, up to ") + lowerFirst(duration) : duration);
  return lines;
}

SpellText::SpellText(const rules::SpellData& spell, std::optional<QString> range, QWidget* parent) : QWidget(parent) {
  const TextTheme& theme = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(styledLabel(spellSummary(spell), theme.titleSmall, this));
  column->addSpacing(6);
  const TextStyle body = theme.bodyMedium.withColor(palette::onSurface);
  for (const auto& [label, value] : lines(spell, range)) column->addWidget(labelledLine(label, value, body, this));
  column->addSpacing(8);
  column->addWidget(selectable(contentText(spell.description()), body, this));
  // Without higher-level text the gap is left out too, so no blank space trails the description.
  if (!spell.higherLevels().empty()) {
    column->addSpacing(8);
    column->addWidget(selectable(contentText(spell.higherLevels()), body, this));
  }
}

}  // namespace app
