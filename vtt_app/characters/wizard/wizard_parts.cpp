/*
 * Assembles the layout pieces for step bodies and holds the leaving protocol of full pages. The
 * widgets are built once, in their constructors, from a shared style. For leaving, a guard on the
 * route refuses a pop, queues the page's close action instead, and lets the route go once the page
 * has marked itself as leaving through OwnLeave. A close action that means to leave therefore has
 * to go through OwnLeave, or its pop is refused again.
 */
#include "vtt_app/characters/wizard/wizard_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

const WizardPartsStyle& WizardPartsStyle::standard() {
  static const WizardPartsStyle style = [] {
    const TextTheme& text = appTheme().text;
    WizardPartsStyle s;
    s.sectionHeading = text.titleSmall;
    s.overviewTitle = text.titleLarge;
    s.overviewSubtitle = text.bodyMedium;
    s.factLabel = text.bodySmall;
    s.factValue = text.bodyMedium;
    s.attention = palette::primary;
    return s;
  }();
  return style;
}

StepPage::StepPage(std::vector<QWidget*> children, QWidget* parent, const WizardPartsStyle& style)
    : QScrollArea(parent) {
  makeScrollClear(*this);
  auto* holder = new QWidget;
  auto* outer = new QHBoxLayout(holder);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _column = new QWidget(holder);
  _column->setMaximumWidth(style.pageWidth);
  // A Maximum vertical policy keeps the column at the height of its content instead of stretching
  // the children over a tall viewport.
  _column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* column = new QVBoxLayout(_column);
  column->setContentsMargins(0, 0, 0, 0);
  for (QWidget* child : children) column->addWidget(child);
  outer->addWidget(_column, 1, Qt::AlignTop);
  // Takes the width beyond the column's maximum, which keeps the column at the left: with the
  // default style, 1000 available gives 760 and 240 empty.
  outer->addStretch(0);
  setClearScrollWidget(*this, holder);
}

SectionHeading::SectionHeading(const QString& text, QWidget* trailing, QWidget* parent, const WizardPartsStyle& style)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  QLabel* label = styledLabel(text, style.sectionHeading, this);
  markAsHeading(label);
  row->addWidget(label, 1);
  if (trailing) row->addWidget(trailing);
}

OverviewHeading::OverviewHeading(const QString& title, const QString& subtitle, QWidget* parent,
                                 const WizardPartsStyle& style)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(styledLabel(title, style.overviewTitle, this));
  if (!subtitle.isEmpty()) {
    QLabel* below = styledLabel(subtitle, style.overviewSubtitle, this);
    below->setWordWrap(true);
    column->addWidget(below);
  }
}

FactsRow::FactsRow(const std::vector<std::pair<QString, QString>>& facts, QWidget* parent,
                   const WizardPartsStyle& style)
    : QWidget(parent) {
  auto* wrap = new WrapLayout(style.factGap, style.factRunGap, this);
  for (const auto& [label, value] : facts) {
    if (value.isEmpty()) continue;
    auto* fact = new QWidget(this);
    fact->setMaximumWidth(style.factWidth);
    auto* column = new QVBoxLayout(fact);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(styledLabel(label, style.factLabel, fact));
    QLabel* shown = styledLabel(value, style.factValue, fact);
    shown->setWordWrap(true);
    column->addWidget(shown);
    wrap->addWidget(fact);
    ++_shown;
  }
  // With no value to show, the whole row is hidden, so its parent's layout gives it no space.
  if (_shown == 0) hide();
}

AttentionDot::AttentionDot(QWidget* parent, const WizardPartsStyle& style) : QWidget(parent), _style(style) {
  setObjectName(QStringLiteral("attention-dot"));
  // sizeHint() reads `_style`, which the initialiser list has already set.
  setFixedSize(sizeHint());
}

void AttentionDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_style.attention);
  painter.drawEllipse(QRectF(rect()));
}

void popThroughClose(Route& route, QPointer<QWidget> page, std::function<bool()> mayLeave, std::function<void()> close) {
  route.setPopGuard([page, mayLeave = std::move(mayLeave), close = std::move(close)] {
    // A page already destroyed, or leaving by itself, is popped without asking.
    if (!page || mayLeave()) return true;
    // The close action is queued because it may pop the route itself, which must not happen inside
    // the pop now asking the guard. With the page as context, the call is dropped when the page
    // dies first.
    QMetaObject::invokeMethod(
        page,
        [page, close] {
          if (page) close();
        },
        Qt::QueuedConnection);
    return false;
  });
}

Route* openGuardedTitlePage(QWidget* context, std::unique_ptr<QWidget> page, std::function<bool()> mayLeave,
                            std::function<void()> close) {
  // Taken before the page is moved away, as the guard needs a pointer that turns null with the
  // page.
  const QPointer<QWidget> shown = page.get();
  Route* route = openTitlePage(context, std::move(page));
  if (!route) return nullptr;
  popThroughClose(*route, shown, std::move(mayLeave), std::move(close));
  return route;
}

void OwnLeave::leave(QWidget* page) {
  // Set before the pop, since the guard reads it during that pop and would otherwise send the page
  // back to its close action. A route that is covered or inactive is just marked.
  _left = true;
  Route* route = Route::of(page);
  if (route && route->isActive() && route->isCurrent()) route->stack()->pop();
}

Route* openGuardedTitlePage(QWidget* context, std::unique_ptr<QWidget> page, const OwnLeave& leaving,
                            std::function<QCoro::Task<>()> close, const char* closing, const QString& area) {
  // `leaving` lives in the page, which the guard checks first.
  const OwnLeave* left = &leaving;
  return openGuardedTitlePage(
      context, std::move(page), [left] { return left->left(); },
      [close = std::move(close), closing, area] {
        // Each refused pop starts the task anew and detaches it. `closing` is kept as a bare
        // pointer, so it must outlive the guard, as a string literal does.
        platform::detach(close(), closing, AppLog::shared().failureSink(area));
      });
}

void showFailedSave(QWidget* page, bool& saving, const std::function<void()>& rebuild, const std::exception_ptr& error) {
  // Cleared first, so that a rebuild reading it draws the page as editable.
  saving = false;
  rebuild();
  showError(page, error);
}

QWidget* centredAlone(QWidget* child, Qt::Alignment alignment) {
  auto* content = new QWidget;
  auto* centring = new QVBoxLayout(content);
  centring->addStretch(1);
  centring->addWidget(child, 0, alignment);
  centring->addStretch(1);
  return content;
}

QWidget* libraryWaitView(const std::exception_ptr& error, const QString& prefix) {
  if (error) {
    auto* problem = new PanelProblem(describeError(error), true);
    problem->setObjectName(prefix + QStringLiteral("-load-problem"));
    return problem;
  }
  auto* bar = new QProgressBar;
  bar->setObjectName(prefix + QStringLiteral("-loading"));
  // A minimum and maximum of 0 put the bar into Qt's moving busy state, as the progress of the
  // load isn't known.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(240, 4);
  return bar;
}

}  // namespace app::characters
