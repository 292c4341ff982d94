/*
 * Builds the rows and buttons of the gaps dialog and turns the single int it closes with into a
 * typed answer. A row closes it with its own index, "Finish anyway" with −1 and "Go back" with no
 * value, so the three outcomes can't be confused. showWizardGapsDialog awaits that number and maps
 * it back onto its own copy of the gaps, which must keep the order in which the rows were built.
 */
#include "vtt_app/characters/wizard/wizard_gaps_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

QWidget* gapsContent(const WizardGapsOptions& options, const WizardGapsStyle& style) {
  auto* content = new QWidget;
  content->setFixedWidth(style.width);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < options.gaps.size(); ++i) {
    const WizardGap& gap = options.gaps[i];
    auto* row = new BrindlePress(content);
    row->setObjectName(QStringLiteral("gap-%1-%2").arg(gap.stepName, gap.text));
    row->setMinimumHeight(style.rowHeight);
    row->setSemantics(BrindleSemantics{.label = gap.stepLabel + QStringLiteral(", ") + gap.text});
    const int index = static_cast<int>(i);
    // The row closes the dialog through itself, and `index` is captured by value because the tap
    // comes after the loop has ended: the second row closes with 1.
    row->setOnTap([row, index] { closeBrindleDialog(row, index); });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* label = styledLabel(gap.stepLabel, style.stepLabel, row);
    label->setFixedWidth(style.labelWidth);
    line->addWidget(label);
    QLabel* text = styledLabel(gap.text, style.text, row);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    auto* chevron = new BrindlePress(row);
    chevron->setFixedSize(style.chevronSize, style.chevronSize);
    // The chevron is a press widget of its own; letting mouse events through it keeps a tap there
    // a tap on the row.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState&) {
      paintIcon(painter, icons::chevronRight, box, palette::secondary);
    });
    line->addWidget(chevron);
    row->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      painter.fillRect(box, state.wash());
    });
    column->addWidget(row);
  }
  const auto note = [&](const QString& text) {
    QLabel* label = styledLabel(text, style.note, content);
    label->setWordWrap(true);
    column->addSpacing(8);
    column->addWidget(label);
  };
  // Both notes can appear, the blocked reason above the problem.
  if (options.blocked && !options.blockedReason.isEmpty()) note(options.blockedReason);
  if (options.problem) note(*options.problem);
  return content;
}

std::vector<QWidget*> gapsActions(const WizardGapsOptions& options) {
  auto* back = new BrindleButton(QStringLiteral("Go back"), BrindleButtonKind::outlined);
  back->setOnPressed([back] { closeBrindleDialog(back); });
  auto* finish = new BrindleButton(QStringLiteral("Finish anyway"), BrindleButtonKind::primary);
  finish->setObjectName(QStringLiteral("finish-anyway"));
  // Blocked or with a problem, the button gets no handler, so it can't close the dialog with −1;
  // the rows and "Go back" still work.
  if (!options.blocked && !options.problem) {
    finish->setOnPressed([finish] { closeBrindleDialog(finish, WizardGapsDialog::finishAnywayResult); });
  }
  return {back, finish};
}

}  // namespace

const WizardGapsStyle& WizardGapsStyle::standard() {
  // Built on the first call and shared afterwards, so the text styles are those the theme had at
  // that moment.
  static const WizardGapsStyle style = [] {
    const TextTheme& text = appTheme().text;
    WizardGapsStyle s;
    s.stepLabel = text.bodySmall;
    s.text = text.bodyMedium;
    s.note = text.bodySmall;
    return s;
  }();
  return style;
}

WizardGapsDialog::WizardGapsDialog(const WizardGapsOptions& options, const WizardGapsStyle& style)
    : BrindleDialog(QStringLiteral("A few things are still missing"), gapsContent(options, style),
                    gapsActions(options)) {}

QCoro::Task<std::optional<WizardGapsAnswer>> showWizardGapsDialog(QWidget* context, WizardGapsOptions options) {
  const std::vector<WizardGap> gaps = options.gaps;
  const std::optional<int> closed =
      co_await showBrindleDialog<int>(context, std::make_unique<WizardGapsDialog>(options));
  if (!closed) co_return std::nullopt;
  if (*closed == WizardGapsDialog::finishAnywayResult) co_return WizardGapsAnswer{.finishAnyway = true};
  // An index outside the gaps counts as a dismissal: with three gaps, 2 gives the third step and 3
  // gives none. The −1 test has to come first, or this range check would swallow it.
  if (*closed < 0 || static_cast<std::size_t>(*closed) >= gaps.size()) co_return std::nullopt;
  co_return WizardGapsAnswer{.step = gaps[static_cast<std::size_t>(*closed)].step};
}

}  // namespace app::characters
