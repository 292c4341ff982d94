/*
 * Shows the sheet's skill choices above a grid with one painted cell per skill. The constructor
 * builds the lasting widgets once, the pickers and the grid holder, and then fills them through
 * the same refresh that rebuild uses. A refresh hands the decisions to the pickers and replaces
 * all the cells, reading proficiency and bonus from the sheet in the stored options. A pick leaves
 * through the callback, and the cells change only when the owner calls rebuild with new options.
 */
#include "vtt_app/characters/wizard/skills_step.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/adjustment_target.h"

namespace app::characters {

namespace {

constexpr int skillCellHeight = 32;
constexpr int skillMarkSize = 12;

// One skill of the grid: its proficiency mark, its name and its bonus.
class SkillCell final : public QWidget {
 public:
  // The fixed size makes the cells line up in columns when the layout wraps them. As the text is
  // painted and not held in labels, the accessible name has to carry it all, for example "Arcana ·
  // expertise +7".
  SkillCell(QString name, rules::Proficiency proficiency, QString bonus, QWidget* parent)
      : QWidget(parent), _name(std::move(name)), _proficiency(proficiency), _bonus(std::move(bonus)) {
    setFixedSize(SkillsStep::cellWidth, skillCellHeight);
    setAccessibleName(_name + (_proficiency == rules::Proficiency::expertise ? QStringLiteral(" · expertise") : QString()) +
                      QStringLiteral(" ") + _bonus);
  }

  QString shownName() const {
    return _proficiency == rules::Proficiency::expertise ? _name + QStringLiteral(" · expertise") : _name;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TextTheme& text = appTheme().text;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark tells only trained from untrained, by a filled or hollow circle; expertise shows in
    // the name alone.
    const bool trained = _proficiency != rules::Proficiency::none;
    const QColor markColour = trained ? text.bodyMedium.color : palette::secondary;
    // The mark is centred in the cell's height: (32 - 12) / 2 puts its top at 10.
    const QRectF mark(2, (height() - skillMarkSize) / 2.0, skillMarkSize, skillMarkSize);
    painter.setPen(QPen(markColour, 1.5));
    painter.setBrush(trained ? QBrush(markColour) : QBrush(Qt::NoBrush));
    // The 1 pixel inset leaves room for the 1.5 pixel pen, half of which is drawn outside the
    // ellipse, so the circle stays inside its 12 pixel box.
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    const QFont bonusFont = text.bodySmall.font();  // the body family's figures are tabular
    // Measuring "+00" and not the actual bonus gives every cell the same bonus column, so names
    // are cut at the same place.
    const double bonusWidth = QFontMetricsF(bonusFont).horizontalAdvance(QStringLiteral("+00"));
    const QRectF bonusBox(width() - bonusWidth - 12, 0, bonusWidth, height());
    painter.setFont(bonusFont);
    painter.setPen(palette::secondary);
    painter.drawText(bonusBox, Qt::AlignRight | Qt::AlignVCenter, _bonus);
    const QFont nameFont = text.bodySmall.font();
    // The name keeps 8 pixels clear on both sides, which is the 16 taken off the width; a longer
    // name is elided.
    const QRectF nameBox(mark.right() + 8, 0, bonusBox.left() - mark.right() - 16, height());
    painter.setFont(nameFont);
    painter.setPen(text.bodySmall.color);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(shownName(), Qt::ElideRight, nameBox.width()));
  }

 private:
  QString _name;
  rules::Proficiency _proficiency;
  QString _bonus;
};

}  // namespace

QString skillBonusText(int bonus) { return bonus >= 0 ? QStringLiteral("+") + QString::number(bonus) : QString::number(bonus); }

int shownSkillBonus(const rules::CharacterSheet& sheet, rules::Skill skill) {
  return sheet.adjust(rules::AdjustmentTarget::ofSkill(skill), sheet.workedSkill(skill));
}

// The pickers and the grid with its layout must exist before refresh runs, as it uses them
// unchecked.
SkillsStep::SkillsStep(SkillsStepOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("skills-step"));
  QWidget* body = nullptr;
  QVBoxLayout* column = stepBodyColumn(this, body);
  _pickers = new StepPickers(body);
  column->addWidget(_pickers);
  column->addWidget(new SectionHeading(QStringLiteral("Your skills"), nullptr, body));
  _grid = new QWidget(body);
  _grid->setObjectName(QStringLiteral("skills-grid"));
  auto* wrap = new WrapLayout(8, 4, _grid);
  wrap->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_grid);
  column->addStretch(1);
  layout()->addWidget(new StepPage({body}, this));
  refresh();
}

// The options are replaced before the refresh, which reads nothing else. The picker widget itself
// survives, while the cells are made anew.
void SkillsStep::rebuild(SkillsStepOptions options) {
  _options = std::move(options);
  refresh();
}

void SkillsStep::refresh() {
  _pickers->setDecisions({.decisions = _options.decisions, .choose = _options.onChoose}, _options.sheet);
  clearLayoutWidgets(_grid);
  const rules::CharacterSheet& sheet = _options.sheet;
  for (const auto& word : rules::kSkillWords) {
    const auto found = sheet.fields().skills.find(word.value);
    // A skill that is absent from the sheet's map counts as not proficient, but still gets a cell
    // and a worked-out bonus.
    const rules::Proficiency proficiency = found == sheet.fields().skills.end() ? rules::Proficiency::none : found->second;
    auto* cell = new SkillCell(QString::fromUtf8(word.label.data(), static_cast<qsizetype>(word.label.size())), proficiency,
                               skillBonusText(shownSkillBonus(sheet, word.value)), _grid);
    cell->setObjectName(QStringLiteral("skill-") +
                        QString::fromUtf8(word.name.data(), static_cast<qsizetype>(word.name.size())));
    _grid->layout()->addWidget(cell);
  }
}

}  // namespace app::characters
