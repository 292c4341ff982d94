/*
 * Lays out the pages that present one class or one subclass from its library entry. Each
 * constructor parses the entry into typed data and stops after the heading when that fails, so the
 * code below may rely on the data. Otherwise it fills a single column from top to bottom with
 * facts, features and a level table. The widgets keep no state of their own, so a changed entry
 * takes a new overview. Small helpers turn rules values into display text, and classFacts can be
 * used without a widget.
 */
#include "vtt_app/characters/wizard/class_overview.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/level_table.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_rules/class_data.h"

namespace app::characters {

namespace {

QString overviewText(const std::string& value) { return QString::fromStdString(value); }

// Works for the enums that rules::label accepts; another type fails to compile here.
template <class E>
QString overviewLabel(E value) {
  return overviewText(std::string(rules::label(value)));
}

// An empty list gives an empty text, and a single value comes out without the separator.
template <class E>
QString overviewLabels(const std::vector<E>& values, const QString& separator) {
  QStringList names;
  for (E value : values) names << overviewLabel(value);
  return names.join(separator);
}

QString overviewJoined(const std::vector<std::string>& values) {
  QStringList texts;
  for (const std::string& value : values) texts << overviewText(value);
  return texts.join(QStringLiteral(", "));
}

// Making the layout on the widget installs it there, so what is added to the column later also
// becomes the widget's child.
QVBoxLayout* overviewColumnOf(QWidget* overview) {
  auto* column = new QVBoxLayout(overview);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a progression is added. A value outside the cases gives an empty text.
QString overviewProgression(rules::CasterProgression progression) {
  switch (progression) {
    case rules::CasterProgression::full:
      return QStringLiteral("Full caster");
    case rules::CasterProgression::half:
      return QStringLiteral("Half caster");
    case rules::CasterProgression::third:
      return QStringLiteral("Third caster");
    case rules::CasterProgression::pact:
      return QStringLiteral("Pact Magic");
  }
  return {};
}

}  // namespace

// Returns the same eight rows in the same order for every class. Having no armor or weapon
// training is spelled out as "None", while missing tools, skills or spellcasting leave an empty
// value.
std::vector<std::pair<QString, QString>> classFacts(const rules::ClassData& data) {
  QString skills;
  // A count with no listed options is a free choice: 2 gives "Pick 2 from any skill". A count of
  // zero leaves the text empty.
  if (data.skillCount() > 0) {
    const QString from = data.skillOptions().empty() ? QStringLiteral("any skill")
                                                     : overviewLabels(data.skillOptions(), QStringLiteral(", "));
    skills = QStringLiteral("Pick %1 from %2").arg(data.skillCount()).arg(from);
  }
  const QString none = QStringLiteral("None");
  return {
      {QStringLiteral("Hit die"), QStringLiteral("d") + QString::number(data.hitDie())},
      {QStringLiteral("Primary ability"),
       overviewLabels(data.abilities(), data.all() ? QStringLiteral(" and ") : QStringLiteral(" or "))},
      {QStringLiteral("Saving throws"), overviewLabels(data.savingThrows(), QStringLiteral(", "))},
      {QStringLiteral("Armor"), data.armor().empty() ? none : overviewJoined(data.armor())},
      {QStringLiteral("Weapons"), data.weapons().empty() ? none : overviewJoined(data.weapons())},
      {QStringLiteral("Tools"), overviewJoined(data.tools())},
      {QStringLiteral("Skills"), skills},
      {QStringLiteral("Spellcasting"), data.spellcasting() ? overviewLabel(data.spellcasting()->ability()) : QString()},
  };
}

ClassOverview::ClassOverview(ClassOverviewOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("class-overview"));
  QVBoxLayout* column = overviewColumnOf(this);
  const auto* data = options.entry.parsedAs<rules::ClassData>();
  column->addWidget(new OverviewHeading(overviewText(options.entry.name()), data ? overviewText(data->description()) : QString(), this));
  // An entry that does not parse as a class still shows its name, with an empty description.
  if (!data) return;
  column->addWidget(new FactsRow(classFacts(*data), this));
  if (options.extra) column->addWidget(options.extra);
  column->addWidget(new SectionHeading(QStringLiteral("At level 1"), nullptr, this));
  // The rows get a widget of their own with no spacing, so they touch each other while the column
  // keeps its 12 pixels between sections.
  auto* features = new QWidget(this);
  auto* rows = new QVBoxLayout(features);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const rules::Feature& feature : data->features()) {
    // Features gained later are not listed here; the level table below receives the full list.
    if (feature.firstLevel() != 1) continue;
    rows->addWidget(new FeatureRow({.name = overviewText(feature.name()), .description = feature.description()}, features));
  }
  column->addWidget(features);
  column->addWidget(new SectionHeading(QStringLiteral("Levels 2 to 20"), nullptr, this));
  column->addWidget(new LevelTable({.features = data->features(),
                                    .columns = data->table(),
                                    .fromLevel = 1,
                                    .open = options.tableOpen,
                                    .label = QStringLiteral("Show the class table")},
                                   this));
  column->addStretch(1);  // as tall as its parts, however tall the pane
}

// Unlike the class page, this one lists the features of every level, each tagged with its level.
SubclassOverview::SubclassOverview(SubclassOverviewOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("subclass-overview"));
  QVBoxLayout* column = overviewColumnOf(this);
  const auto* data = options.entry.parsedAs<rules::SubclassData>();
  column->addWidget(new OverviewHeading(overviewText(options.entry.name()), data ? overviewText(data->description()) : QString(), this));
  if (!data) return;
  // Many subclasses cast no spells; the facts row is then left out altogether, not shown empty.
  if (const auto& casting = data->spellcasting()) {
    column->addWidget(new FactsRow({{QStringLiteral("Spellcasting"), overviewLabel(casting->ability())},
                                    {QStringLiteral("Progression"), overviewProgression(casting->progression())}},
                                   this));
  }
  // Sorts a copy, as the parsed data is const. The sort is stable, so features of one level keep
  // the order of the data: levels 7, 3, 3 become 3, 3, 7 with the two 3s in their old order.
  std::vector<rules::Feature> sorted = data->features();
  std::stable_sort(sorted.begin(), sorted.end(), [](const rules::Feature& a, const rules::Feature& b) {
    return a.firstLevel() < b.firstLevel();
  });
  auto* features = new QWidget(this);
  auto* rows = new QVBoxLayout(features);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const rules::Feature& feature : sorted) {
    rows->addWidget(new FeatureRow({.name = overviewText(feature.name()),
                                    .description = feature.description(),
                                    .tag = QStringLiteral("Level ") + QString::number(feature.firstLevel())},
                                   features));
  }
  column->addWidget(features);
  // Without columns of its own the subclass gets no table; its features are already listed above
  // with their levels.
  if (!data->table().empty()) {
    column->addWidget(new SectionHeading(QStringLiteral("By level"), nullptr, this));
    column->addWidget(new LevelTable({.features = data->features(),
                                      .columns = data->table(),
                                      .fromLevel = options.fromLevel,
                                      .open = options.tableOpen,
                                      .label = QStringLiteral("Show the subclass table")},
                                     this));
  }
  column->addStretch(1);
}

}  // namespace app::characters
