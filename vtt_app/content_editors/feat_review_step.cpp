// The feat wizard's review page, the feat overview it shows and the rail's summary.
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/feat_steps.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/feat_data.h"

namespace app::content_editors {

using base::Json;

namespace {

// Makes an empty line for `refresh` to fill. Plain text format keeps QLabel from treating a text
// that looks like markup as rich text.
QLabel* featSummaryLine(QWidget* parent) {
  QLabel* line = styledLabel(QString(), spellNoteStyle(), parent);
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  return line;
}

// The lines of one benefit's row: its description, a sentence per modifier of its stored map, its choice.
std::string benefitDetail(const rules::Feature& benefit, const Json* stored, const SpellNames& spellNames) {
  // Parts that are missing add no line, so a benefit with nothing but a name gives an empty text
  // and no blank lines.
  QStringList lines;
  if (!benefit.description().empty()) lines << QString::fromStdString(benefit.description());
  // Modifiers are described from the stored JSON and not from the parsed benefit. A null map, or
  // "effects" that is missing or no list, simply gives no bullets.
  if (const Json* effects = stored ? rules::editedList(*stored, "effects") : nullptr) {
    for (const Json& effect : *effects) {
      // An entry that is not an object is left out, since there are no members to describe.
      if (effect.is_object()) lines << QStringLiteral("• ") + describeModifier(effect, spellNames);
    }
  }
  if (const auto& choice = benefit.choice()) {
    QStringList names;
    for (const rules::ChoiceOption& option : choice->options()) names << QString::fromStdString(option.name());
    // A fixed count of 1 with the options Fire and Cold gives "Pick 1: Fire, Cold".
    lines << QStringLiteral("Pick ") + describeAmount(choice->count()) + QStringLiteral(": ") +
                 names.join(QStringLiteral(", "));
  }
  return lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

// -- review ----------------------------------------------------------------------------------------------

FeatReviewStep::FeatReviewStep(std::function<void(rules::FeatStep)> goTo, QWidget* parent)
    : QWidget(parent), _goTo(std::move(goTo)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
}

// Builds the whole view anew from its arguments on each call and keeps no part of the old one. The
// gaps come first and are listed whether or not the feat can be read.
void FeatReviewStep::show(const std::optional<rules::ContentEntry>& preview, const SpellNames& spellNames,
                          const std::vector<rules::FeatGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    // Deletion waits for the event loop, so the old body is hidden at once; otherwise both bodies
    // would take up room in the column until then.
    _body->hide();
    _body->deleteLater();
  }
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // `_goTo` is handed over by address. It is a member and not a local, so the pointer is still
  // good when a row is tapped long after this call has returned.
  const std::vector<ReviewGap> missing = reviewGapRows(gaps, &_goTo);
  addReviewGaps(column, missing, _body);
  // Covers both a preview that couldn't be made and one whose data doesn't read as a feat. The
  // overview relies on this check, because it uses the parsed feat without testing for null.
  if (preview && preview->parsedAs<rules::FeatData>()) {
    column->addWidget(new FeatOverview(*preview, spellNames, _body));
  } else {
    QLabel* unread = spellNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), _body);
    unread->setObjectName(QStringLiteral("review-unread"));
    column->addWidget(unread);
  }
  column->addStretch();
  _column->addWidget(_body);
}

// -- overview --------------------------------------------------------------------------------------------

FeatOverview::FeatOverview(const rules::ContentEntry& entry, const SpellNames& spellNames, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("feat-overview"));
  // Precondition: the entry reads as FeatData. A caller that hasn't checked this would dereference
  // null here.
  const rules::FeatData& feat = *entry.parsedAs<rules::FeatData>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new characters::OverviewHeading(QString::fromStdString(entry.name()),
                                                    QString::fromStdString(feat.description()), this));
  // Category and level are shown for every feat; the prerequisite and "Repeatable" join them only
  // when they say something, so a prerequisite of spaces leaves no empty fact.
  std::vector<std::pair<QString, QString>> facts{
      {QStringLiteral("Category"), QString::fromStdString(rules::enumLabel(rules::jsonText(feat.category())))},
      {QStringLiteral("From level"), QString::number(feat.minimumLevel())}};
  if (feat.prerequisite() && !base::isAsciiBlank(*feat.prerequisite())) {
    facts.emplace_back(QStringLiteral("Prerequisite"), QString::fromStdString(*feat.prerequisite()));
  }
  if (feat.repeatable()) facts.emplace_back(QStringLiteral("Repeatable"), QStringLiteral("Yes"));
  column->addWidget(new characters::FactsRow(facts, this));
  column->addWidget(new characters::SectionHeading(QStringLiteral("Benefits"), nullptr, this));
  // The raw list is walked beside the parsed one and matched by position: name, description and
  // choice come from the parsed benefit, the modifier lines from the raw one.
  const Json* stored = rules::editedList(entry.data(), "benefits");
  auto* rows = new QVBoxLayout;
  rows->setSpacing(0);
  for (std::size_t i = 0; i < feat.benefits().size(); ++i) {
    const rules::Feature& benefit = feat.benefits()[i];
    // If the raw list is missing or shorter than the parsed one, the row gets null and shows its
    // text without modifier lines.
    const Json* map = stored && i < stored->size() ? &(*stored)[i] : nullptr;
    auto* row = new characters::FeatureRow({.name = QString::fromStdString(benefit.name()),
                                            .description = benefitDetail(benefit, map, spellNames),
                                            .open = true},
                                           this);
    // The number counts from 0, while the gap texts count from 1: "feat-benefit-0" is the row for
    // benefit 1.
    row->setObjectName(QStringLiteral("feat-benefit-%1").arg(i));
    rows->addWidget(row);
  }
  column->addLayout(rows);
}

// -- summary ---------------------------------------------------------------------------------------------

FeatSummary::FeatSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("feat-summary"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  _title = new SummaryTitle(appTheme().text.titleMedium, QStringLiteral("Unnamed feat"), this);
  column->addWidget(_title);
  // Goes through the members by address, so one loop both creates the labels and stores them. The
  // order here is the order on the screen.
  for (QLabel** line : {&_category, &_repeatable, &_benefits}) {
    *line = featSummaryLine(this);
    column->addWidget(*line);
  }
  _repeatable->setText(QStringLiteral("Repeatable"));
}

// Reads the raw JSON and not a parsed feat, so the summary also works while the data is
// unfinished. `increase` is null when the switch is off.
void FeatSummary::refresh(const QString& name, const Json& data, const Json* increase) {
  _title->setName(name);
  const std::string category = rules::enumLabel(rules::jsonText(rules::categoryOf(data)));
  // A level that is missing or no whole number is shown as 1, the same fallback the level stepper
  // uses.
  const int level = rules::editedWholeNumber(data, "minimumLevel").value_or(1);
  _category->setText(QString::fromStdString(category) + QStringLiteral(" · level %1+").arg(level));
  const auto repeatable = data.find("repeatable");
  // The type is checked before `get<bool>`, which throws on any other type. A text such as "true"
  // therefore counts as not repeatable.
  _repeatable->setVisible(repeatable != data.end() && repeatable->is_boolean() && repeatable->get<bool>());
  const Json* list = rules::editedList(data, "benefits");
  // The increase is not part of the list, so it is added here: an empty list with an increase
  // gives 1, and so the singular wording below.
  const std::size_t count = (list ? list->size() : 0) + (increase ? 1 : 0);
  _benefits->setText(count == 1 ? QStringLiteral("1 benefit") : QStringLiteral("%1 benefits").arg(count));
}

}  // namespace app::content_editors
