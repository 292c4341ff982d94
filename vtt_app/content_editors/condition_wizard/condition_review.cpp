// The condition editor's review: the gaps, the condition's page and a sample token marked with it.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/condition_wizard/condition_pages.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/enum_words.h"

namespace app::content_editors {

namespace {

constexpr int kSampleSpeed = 30;

QString joinedSources(const std::vector<std::string>& sources) {
  QStringList all;
  for (const std::string& source : sources) all << QString::fromStdString(source);
  return all.join(QStringLiteral(", "));
}

// The dark circle under the sample's badge.
class ConditionSampleDisc : public QWidget {
 public:
  explicit ConditionSampleDisc(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::surfaceContainerLowest);
    painter.drawEllipse(QRectF(rect()));
  }
};

// The panel of the sample's lines.
class ConditionSamplePanel : public QWidget {
 public:
  explicit ConditionSamplePanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
  }
};

bool someSpeedEffect(const rules::ConditionEffects& effects) {
  for (const rules::AppliedCondition& applied : effects.applied()) {
    for (const rules::ConditionEffect& effect : applied.data().effects()) {
      if (effect.as<rules::ConditionSpeed>()) return true;
    }
  }
  return false;
}

}  // namespace

QString conditionRollLine(const rules::ConditionRoll& roll) {
  if (!roll.failSaveSources().empty()) return QStringLiteral("Fails: ") + joinedSources(roll.failSaveSources());
  QStringList parts;
  const std::optional<rules::RollEdge> edge = roll.edge();
  if (edge == rules::RollEdge::advantage) parts << QStringLiteral("Advantage: ") + joinedSources(roll.advantageSources());
  else if (edge == rules::RollEdge::disadvantage) {
    parts << QStringLiteral("Disadvantage: ") + joinedSources(roll.disadvantageSources());
  } else parts << QStringLiteral("Rolled as usual");
  if (const std::optional<std::string> penalty = roll.penaltyText()) parts << QString::fromStdString(*penalty);
  for (const std::string& bonus : roll.bonusTexts()) parts << QString::fromStdString(bonus);
  return parts.join(QStringLiteral(" · "));
}

// -- overview --------------------------------------------------------------------------------------------

ConditionOverview::ConditionOverview(const rules::ContentEntry& entry, const rules::ConditionNames& names,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("condition-overview"));
  const rules::ConditionData& condition = *entry.parsedAs<rules::ConditionData>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(4);
  heading->addWidget(new characters::OverviewHeading(QString::fromStdString(entry.name()), QString(), this));
  // Written by others: the rich view loads nothing the text names.
  if (!condition.description().empty()) {
    auto* description = new BrindleRichView(condition.description(), BrindleRichSize::medium, this);
    description->setObjectName(QStringLiteral("condition-page-description"));
    heading->addWidget(description);
  }
  column->addLayout(heading);
  if (condition.levels()) {
    column->addWidget(new characters::FactsRow({{QStringLiteral("Levels"), QStringLiteral("1 to %1").arg(*condition.levels())}}, this));
  }
  column->addWidget(new characters::SectionHeading(QStringLiteral("What it does"), nullptr, this));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  for (const rules::ConditionEffect& effect : condition.effects()) {
    QLabel* line = styledLabel(QStringLiteral("• ") + QString::fromStdString(rules::describeConditionEffect(effect, names)),
                               appTheme().text.bodyMedium, this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    lines->addWidget(line);
  }
  if (condition.effects().empty()) lines->addWidget(spellNote(QStringLiteral("Nothing the app applies."), this));
  column->addLayout(lines);
}

// -- marked token ----------------------------------------------------------------------------------------

ConditionMarkedToken::ConditionMarkedToken(const rules::ContentEntry& entry, const rules::ConditionEffects& effects,
                                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("condition-sample"));
  const rules::ConditionData& condition = *entry.parsedAs<rules::ConditionData>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* token = new QWidget(this);
  token->setFixedSize(44, 44);
  auto* disc = new ConditionSampleDisc(token);
  QWidget* mark = ConditionBadges::mark(entry.key(), condition.icon(), 28, token);
  mark->setParent(token);
  auto* badge = new BrindleBadge(mark, token);
  badge->setObjectName(QStringLiteral("condition-sample-level"));
  badge->setColor(argb(0xFFB3382F));
  badge->setLabel(QStringLiteral("1"));
  badge->setShow(condition.levels().has_value());
  badge->setGeometry(8, 8, 28, 28);
  disc->lower();
  row->addWidget(token, 0, Qt::AlignVCenter);
  const QString name = QString::fromStdString(entry.name());
  const QString title =
      condition.levels() ? name + QStringLiteral(" 1 (up to %1)").arg(*condition.levels()) : name;
  QLabel* heading = styledLabel(title, appTheme().text.titleSmall, this);
  heading->setTextFormat(Qt::PlainText);
  heading->setObjectName(QStringLiteral("condition-sample-title"));
  row->addWidget(heading, 1, Qt::AlignVCenter);
  column->addLayout(row);
  column->addSpacing(12);

  auto* panel = new ConditionSamplePanel(this);
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(12, 12, 12, 12);
  lines->setSpacing(6);
  std::vector<std::pair<QString, QString>> shown{
      {QStringLiteral("Attack roll"), conditionRollLine(effects.roll(rules::D20Test::attack))},
      {QStringLiteral("Ability check"), conditionRollLine(effects.roll(rules::D20Test::check, rules::Ability::strength))},
      {QStringLiteral("Dexterity save"),
       conditionRollLine(effects.roll(rules::D20Test::save, rules::Ability::dexterity))}};
  if (someSpeedEffect(effects)) {
    shown.emplace_back(QStringLiteral("Speed"),
                       QStringLiteral("%1 ft. (%2)").arg(effects.speed(kSampleSpeed).speed).arg(kSampleSpeed));
  }
  for (const auto& [label, value] : shown) {
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    QLabel* left = styledLabel(label, spellNoteStyle(), panel);
    left->setFixedWidth(120);
    line->addWidget(left, 0, Qt::AlignTop);
    QLabel* right = styledLabel(value, appTheme().text.bodyMedium, panel);
    right->setTextFormat(Qt::PlainText);
    right->setWordWrap(true);
    right->setObjectName(QStringLiteral("sample-") + label);
    line->addWidget(right, 1);
    lines->addLayout(line);
  }
  column->addWidget(panel);
  column->addSpacing(8);
  column->addWidget(new ConditionReminders(effects, QMargins(), this));
}

// -- review ----------------------------------------------------------------------------------------------

ConditionReviewStep::ConditionReviewStep(std::function<void(ConditionStep)> onGo, QWidget* parent)
    : QWidget(parent), _onGo(std::move(onGo)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
}

void ConditionReviewStep::show(const std::optional<rules::ContentEntry>& entry, const rules::ConditionEffects& effects,
                               const rules::ConditionNames& names, const std::vector<ConditionGap>& gaps) {
  // A gap row's own tap may be what is running: the old view goes once it has returned.
  if (_body) {
    _body->hide();
    _body->deleteLater();
  }
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  std::vector<ReviewGap> missing;
  for (const ConditionGap& gap : gaps) {
    const std::string_view step = rules::label(gap.step);
    missing.push_back({.stepLabel = QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size())),
                       .text = QString::fromStdString(gap.text),
                       .onTap = [this, step = gap.step] {
                         const auto onGo = _onGo;
                         if (onGo) onGo(step);
                       }});
  }
  addReviewGaps(column, missing, _body, 110);
  if (entry && entry->parsedAs<rules::ConditionData>()) {
    column->addWidget(new ConditionOverview(*entry, names, _body));
    column->addWidget(new characters::SectionHeading(QStringLiteral("On a token"), nullptr, _body));
    column->addWidget(new ConditionMarkedToken(*entry, effects, _body));
  } else {
    QLabel* unread = spellNote(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), _body);
    unread->setObjectName(QStringLiteral("review-unread"));
    column->addWidget(unread);
  }
  column->addStretch();
  _column->addWidget(_body);
}

}  // namespace app::content_editors
