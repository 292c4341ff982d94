/*
 * Keeps one content widget that is thrown away and made again whenever what it shows has changed.
 * New inputs, a notice from the controller and a press on the header all end in refresh(), which
 * compares a snapshot of the visible state with the last one and calls build() only when they
 * differ. The ticks are not stored as state of their own: they are worked out from the book, the
 * reveals and the controller's seen flag. Presses on rows go to the controller and come back
 * through its notice, so the guide never opens a step directly.
 */
#include "vtt_app/book_pages/run_guide_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Has to match the number of entries in runSteps that are not optional. doneCount() counts just
// those and build() tests for equality, so a new required step without a change here would make
// the guide ready at the wrong moment.
constexpr int runRequiredSteps = 3;

QLabel* runText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The row.

RunStepRow::RunStepRow(RunStep step, int number, bool done, bool expanded, QWidget* parent)
    : GuideStepRow({.key = QStringLiteral("run-guide-step-%1").arg(number),
                    .number = number,
                    .total = static_cast<int>(runSteps.size()),
                    .label = runStepLabel(step),
                    .done = done,
                    .optional = runStepOptional(step),
                    .expanded = expanded},
                   parent) {
  setFocusPolicy(Qt::NoFocus);
}

// The guide.

RunGuide::RunGuide(RunGuideController& controller, RunGuideActions actions, QWidget* parent)
    : QWidget(parent), _controller(controller), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("run-guide"));
  setFocusPolicy(Qt::NoFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The callback holds a bare this. _watch is the last member declared, so it is destroyed before
  // the state that refresh() reads.
  _watch = _controller.listen([this] { refresh(); });
  // _last is still empty here, so this call builds content even for the empty book.
  refresh();
}

void RunGuide::setInputs(const Book& book, const table_state::RevealedBook& revealed) {
  _book = book;
  _revealed = revealed;
  refresh();
}

int RunGuide::doneCount() const {
  int done = 0;
  for (RunStep step : runSteps) {
    if (!runStepOptional(step) && runStepDone(step, _book, _revealed, _controller.seen())) ++done;
  }
  return done;
}

// A chosen step wins even when it is already done, and an optional step can be open only by being
// chosen. So nullopt means that nothing is chosen and the required steps are all done.
std::optional<RunStep> RunGuide::openStep() const {
  if (_controller.openStep()) return _controller.openStep();
  for (RunStep step : runSteps) {
    if (!runStepOptional(step) && !runStepDone(step, _book, _revealed, _controller.seen())) return step;
  }
  return std::nullopt;
}

// Whatever can change what build() draws must be part of this snapshot, or refresh() would take
// the change for no change and leave the old content standing.
RunGuide::Shown RunGuide::shown() const {
  Shown shown{.done = {}, .open = openStep(), .expanded = _expanded};
  for (RunStep step : runSteps) shown.done.push_back(runStepDone(step, _book, _revealed, _controller.seen()));
  return shown;
}

void RunGuide::refresh() {
  if (_controller.disposed()) return;
  Shown now = shown();
  if (_last && *_last == now) return;
  _last = std::move(now);
  // The old content may hold the button whose press got here: it goes once the press has returned.
  if (_content) {
    // Losing its parent takes the old content out of the layout and out of reach of findChild at
    // once, so its object names don't clash with those of the new content.
    _content->hide();
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  _content = build();
  ++_builds;
  layout()->addWidget(_content);
  _content->show();
  updateGeometry();
}

QWidget* RunGuide::build() {
  auto* content = new QWidget(this);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 12, 8);
  column->setSpacing(4);
  const int done = doneCount();
  const bool ready = done == runRequiredSteps;
  RunGuideController& controller = _controller;

  QHBoxLayout* header = guideHeader(
      content, {.keyPrefix = QStringLiteral("run-guide"),
                .title = QStringLiteral("Run your adventure"),
                .readyLabel = QStringLiteral("Ready to run."),
                .closeTooltip = QStringLiteral("Close the guide. Run your adventure at the foot of this tab brings it back."),
                .ready = ready,
                .expanded = _expanded,
                .count = std::pair<int, int>(done, runRequiredSteps),
                .takesFocus = false,
                .toggle =
                    [this] {
                      _expanded = !_expanded;
                      refresh();
                    },
                .close = [&controller] { controller.close(); }});
  column->addLayout(header);
  // A finished guide that is folded is the header alone; no row is made for it.
  if (ready && !_expanded) return content;

  const std::optional<RunStep> open = openStep();
  int number = 0;
  for (RunStep step : runSteps) {
    ++number;
    const bool stepDone = runStepDone(step, _book, _revealed, _controller.seen());
    // An empty optional equals no step, so with nothing open no row is expanded.
    const bool expanded = open == step;
    auto* row = new RunStepRow(step, number, stepDone, expanded, content);
    row->setOnTap([&controller, step] { controller.open(step); });
    column->addWidget(row);
    if (!expanded) continue;
    auto* block = new QWidget(content);
    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(34, 0, 4, 10);
    inner->setSpacing(0);
    inner->addWidget(runText(runStepHelp(step), text.bodySmall.withColor(palette::secondary), block));
    inner->addSpacing(8);
    auto* showMe = new BrindleButton(QStringLiteral("Show me"),
                                     stepDone ? BrindleButtonKind::tonal : BrindleButtonKind::primary, block);
    showMe->setObjectName(QStringLiteral("run-guide-show-me-%1").arg(number));
    showMe->setFocusPolicy(Qt::NoFocus);
    std::function<void()> action;
    switch (step) {
      case RunStep::write:
        action = _actions.write;
        break;
      case RunStep::pin:
        action = _actions.pin;
        break;
      case RunStep::reveal:
        action = _actions.reveal;
        break;
      case RunStep::see:
        action = [&controller, see = _actions.see] {
          // Marked before the action runs, so the step is ticked even when no see action was
          // given.
          controller.markSeen();
          if (see) see();
        };
        break;
    }
    showMe->setOnPressed([action] {
      if (action) action();
    });
    inner->addWidget(showMe, 0, Qt::AlignLeft);
    column->addWidget(block);
  }
  return content;
}

}  // namespace app
