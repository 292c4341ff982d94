#include "vtt_app/book_pages/run_guide_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int runRequiredSteps = 3;

QString runStepState(RunStep step, bool done) {
  if (done) return QStringLiteral("done");
  return runStepOptional(step) ? QStringLiteral("optional, not done") : QStringLiteral("not done");
}

QLabel* runText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The row.

RunStepRow::RunStepRow(RunStep step, int number, bool done, bool expanded, QWidget* parent)
    : BrindlePress(parent), _done(done), _expanded(expanded) {
  setObjectName(QStringLiteral("run-guide-step-%1").arg(number));
  setFocusPolicy(Qt::NoFocus);
  setMinimumHeight(rowHeight);
  setSemantics(BrindleSemantics{.label = QStringLiteral("Step %1 of %2, %3, %4")
                                             .arg(number)
                                             .arg(runSteps.size())
                                             .arg(runStepLabel(step), runStepState(step, done)),
                                .expanded = expanded});
  const TextTheme& text = appTheme().text;
  const bool bright = expanded && !done;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(34, 8, 8, 8);
  row->setSpacing(8);
  QLabel* title = runText(runStepLabel(step),
                          bright ? text.bodyMedium.withColor(palette::onSurface).withWeight(700)
                                 : text.bodyMedium.withColor(palette::secondary),
                          this);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(title, 1);
  if (runStepOptional(step)) {
    QLabel* optional = styledLabel(QStringLiteral("Optional"), text.labelSmall.withColor(palette::secondary), this);
    optional->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(optional, 0, Qt::AlignVCenter);
  }
}

void RunStepRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawRoundedRect(box, 6, 6);
  const QRectF mark(box.left() + 8, rowHeight / 2.0 - 9, 18, 18);
  if (_done) {
    paintIcon(painter, icons::check, mark, palette::success);
  } else if (_expanded) {
    painter.setBrush(palette::primary);
    painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::primary, 1.5));
    painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
  } else {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::outline, 1.5));
    painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

// The guide.

RunGuide::RunGuide(RunGuideController& controller, RunGuideActions actions, QWidget* parent)
    : QWidget(parent), _controller(controller), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("run-guide"));
  setFocusPolicy(Qt::NoFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _watch = _controller.listen([this] { refresh(); });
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

std::optional<RunStep> RunGuide::openStep() const {
  if (_controller.openStep()) return _controller.openStep();
  for (RunStep step : runSteps) {
    if (!runStepOptional(step) && !runStepDone(step, _book, _revealed, _controller.seen())) return step;
  }
  return std::nullopt;
}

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

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  if (ready) {
    auto* readyRow = new BrindlePress(content);
    readyRow->setObjectName(QStringLiteral("run-guide-ready"));
    readyRow->setFocusPolicy(Qt::NoFocus);
    readyRow->setSemantics(BrindleSemantics{.label = QStringLiteral("Ready to run."), .expanded = _expanded});
    auto* row = new QHBoxLayout(readyRow);
    row->setContentsMargins(0, 4, 4, 4);
    row->setSpacing(8);
    auto* check = new QLabel(readyRow);
    check->setPixmap(brindleIcon(icons::check, palette::success).pixmap(20, 20));
    row->addWidget(check);
    row->addWidget(styledLabel(QStringLiteral("Ready to run."), text.titleSmall, readyRow), 1);
    for (QWidget* child : readyRow->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    readyRow->setOnTap([this] {
      _expanded = !_expanded;
      refresh();
    });
    header->addWidget(readyRow, 1);
  } else {
    header->addWidget(styledLabel(QStringLiteral("Run your adventure"), text.titleSmall, content));
    QLabel* count = styledLabel(QStringLiteral("%1 of %2").arg(done).arg(runRequiredSteps),
                                text.labelMedium.withColor(palette::secondary), content);
    count->setObjectName(QStringLiteral("run-guide-count"));
    header->addWidget(count);
    header->addStretch(1);
  }
  auto* close = new BrindleIconButton(icons::close, content);
  close->setObjectName(QStringLiteral("run-guide-close"));
  close->setFocusPolicy(Qt::NoFocus);
  close->setTooltip(QStringLiteral("Close the guide. Run your adventure at the foot of this tab brings it back."));
  close->setOnPressed([&controller] { controller.close(); });
  header->addWidget(close);
  column->addLayout(header);
  if (ready && !_expanded) return content;

  const std::optional<RunStep> open = openStep();
  int number = 0;
  for (RunStep step : runSteps) {
    ++number;
    const bool stepDone = runStepDone(step, _book, _revealed, _controller.seen());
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
