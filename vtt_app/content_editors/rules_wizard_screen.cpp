/*
 * Runs the wizard page in which one entry is edited and stored. Controller notifications, moves
 * between steps, new libraries and errors end in `ruled`, which works out the rail, buttons and
 * page from the current state and hands them to the frame. The page and summary widgets are kept
 * between passes and built again only when what they depend on changes. Closing, editing as JSON
 * and storing are coroutines that check, after a wait, that the screen still exists. A stored
 * entry goes into a box shared with `open`, which returns it once the page is popped.
 */
#include "vtt_app/content_editors/rules_wizard_screen.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_gaps_dialog.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/edit_json_dialog.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::content_editors {

using characters::WizardFrame;
using characters::WizardFrameOptions;
using characters::WizardRailStep;

// For "item" and "An" the name error reads "An item needs a name." With `gapBlockingLine` empty
// and no `blockedText`, `finish` takes the name's line for a blocking gap as well.
RulesWizardColumn wordedWizardColumn(rules::ContentKind kind, const QString& noun, const QString& article, int step) {
  return {.kind = kind,
          .noun = noun,
          .newTitle = QStringLiteral("New %1").arg(noun),
          .emptyNameError = QStringLiteral("%1 %2 needs a name.").arg(article, noun),
          .discardTitle = QStringLiteral("Discard this %1?").arg(noun),
          .unsavedNew = QStringLiteral("The %1 hasn't been saved.").arg(noun),
          .nameBlockingLine = QStringLiteral("%1 %2 needs a name before it can be saved.").arg(article, noun),
          .gapBlockingLine = QString(),
          .blockedText = nullptr,
          .notesBlockingSentences = false,
          .jsonClearsError = false,
          .firstStep = step,
          .fallbackStep = step};
}

// The order matters: the layout, library and menu button must be in place before the closing
// `ruled`, which builds the first page with them.
RulesWizardScreen::RulesWizardScreen(platform::ProviderContainer& container, ContentScope scope, RulesWizardColumn column,
                                     std::unique_ptr<RulesWizardModel> model, std::optional<rules::ContentEntry> entry,
                                     QWidget* parent)
    : QWidget(parent),
      _container(container),
      _scope(std::move(scope)),
      _column(std::move(column)),
      _model(std::move(model)),
      _entry(std::move(entry)) {
  setObjectName(_column.noun + QStringLiteral("-wizard"));
  // Taken before any field can be edited; `changed` compares the later state with it.
  _start = controller().snapshot();
  _step = _column.firstStep;
  // An entry being edited may be walked in any order; a new one only as far as it got.
  if (_entry) {
    // Steps not offered are marked too: the rail keeps them closed, but one offered later can be
    // opened at once.
    for (std::size_t i = 0; i < _model->steps().size(); ++i) _reached.insert(static_cast<int>(i));
  }
  _reached.insert(_step);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // The list is watched only to keep it alive and current while the wizard is open.
  _listWatch = _container.listen(contentProvider(_scope), [](const auto&) {});
  _libraryWatch = _container.listen(scopeLibraryProvider(_scope), [this](const auto&) { libraryChanged(); });
  const platform::AsyncValue<rules::ContentLibrary>& library = _container.read(scopeLibraryProvider(_scope));
  if (library.hasValue()) _library = *library.value();
  _model->useLibrary(_library);
  auto* more = new BrindleMenuButton(icons::more, {BrindleMenuItem{.value = QStringLiteral("json"),
                                                                   .label = QStringLiteral("Edit as JSON…"),
                                                                   .key = QStringLiteral("edit-json")}});
  more->setObjectName(_column.noun + QStringLiteral("-more"));
  more->setTooltip(QStringLiteral("More"));
  const QPointer<RulesWizardScreen> self = this;
  more->setOnSelected([self](const QVariant& value) {
    if (self && value.toString() == QStringLiteral("json")) self->runTask(self->editJson(), "Editing as JSON");
  });
  _more = more;
  connect(&controller(), &RulesControllerBase::changed, this, [this] { ruled(); });
  ruled();
}

// Left to QWidget's destructor, the frame would be deleted as a child only after the members, with
// the model and its controller already gone.
RulesWizardScreen::~RulesWizardScreen() {
  // The pages hold the controller's data; they go first.
  if (_frame) delete _frame.data();
}

WizardFrame* RulesWizardScreen::frame() const { return _frame; }

QCoro::Task<std::optional<rules::ContentEntry>> RulesWizardScreen::open(QWidget* context,
                                                                        std::unique_ptr<RulesWizardScreen> screen) {
  // These three are taken before `screen` is moved away. The shared box keeps the result readable
  // after the page and its screen are destroyed.
  const QPointer<RulesWizardScreen> self = screen.get();
  const std::shared_ptr<std::optional<rules::ContentEntry>> stored = screen->_stored;
  const QString name = screen->_column.noun + QStringLiteral("-wizard");
  QPointer<Route> route = openTitlePage(context, std::move(screen), name);
  if (!route) co_return std::nullopt;
  // Only the screen's own leave pops it; every other pop asks `close` first.
  characters::popThroughClose(
      *route, QPointer<QWidget>(self.data()), [self] { return self->_leaving; },
      [self] { self->runTask(self->close(), "Closing a content wizard"); });
  (void)co_await route->result();
  co_return *stored;
}

// A library that counts as the same is dropped, so the page in use is not rebuilt. A new one goes
// to the model first, since `ruled` asks the model for steps and gaps, and it makes `body` and
// `summary` build afresh.
void RulesWizardScreen::libraryChanged() {
  const platform::AsyncValue<rules::ContentLibrary>& value = _container.read(scopeLibraryProvider(_scope));
  // While it loads or after a failure the steps keep the library they had (at first the empty one).
  if (!value.hasValue() || value.value()->isSameAs(_library)) return;
  _library = *value.value();
  _model->useLibrary(_library);
  ruled();
}

// Gives positions in the full list, not a renumbering: of five steps with the one at 3 not
// offered, it returns 0, 1, 2, 4.
std::vector<int> RulesWizardScreen::offeredSteps(const std::vector<RulesWizardStep>& steps) const {
  std::vector<int> offered;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].offered) offered.push_back(static_cast<int>(i));
  }
  return offered;
}

// A step can stop being offered while it is on show, when the data or library changes.
// `fallbackStep` is returned unchecked, so a column must name one that stays offered.
int RulesWizardScreen::shownStep(const std::vector<RulesWizardStep>& steps) const {
  const bool offered = _step >= 0 && _step < static_cast<int>(steps.size()) && steps[static_cast<std::size_t>(_step)].offered;
  return offered ? _step : _column.fallbackStep;
}

// Compares texts, so an edit typed and then undone is no change, and neither is anything that
// `saved` leaves out.
bool RulesWizardScreen::changed() const { return _model->controller().snapshot() != _start; }

// Ignores moves while an entry is being stored. A target that is not offered is put right by
// `ruled`, which falls back.
void RulesWizardScreen::go(int target) {
  if (_saving) return;
  _step = target;
  _reached.insert(target);
  _error.reset();
  ruled();
}

QWidget* RulesWizardScreen::summary() {
  // Depends on the library alone: a change of step or data keeps the same widget, which must
  // follow the controller by itself. The pointer goes null if the widget is deleted, and it is
  // then built again.
  if (_summary && _summaryLibrary && _summaryLibrary->isSameAs(_library)) return _summary;
  _summary = _model->summary(_library);
  _summaryLibrary = _library;
  return _summary;
}

QWidget* RulesWizardScreen::body() {
  const int revision = controller().revision();
  // Typing leaves the revision alone, so the fields being typed in are not replaced. Another step,
  // a raised revision, a new library or a deleted widget calls for a new page.
  const bool fresh = !_body || _bodyStep != _step || _bodyRevision != revision || !_bodyLibrary ||
                     !_bodyLibrary->isSameAs(_library);
  if (fresh) {
    auto* holder = new QWidget;
    holder->setObjectName(_column.noun + QLatin1Char('-') + QString::number(revision));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _errorLine = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::error), holder);
    _errorLine->setObjectName(key("error"));
    _errorLine->setWordWrap(true);
    column->addWidget(_errorLine);
    const QPointer<RulesWizardScreen> self = this;
    column->addWidget(_model->page(_step, _library, [self](int target) {
      if (self) self->go(target);
    }), 1);
    _body = holder;
    _bodyStep = _step;
    _bodyRevision = revision;
    _bodyLibrary = _library;
  }
  // Set on every pass, because the error can change while the page stays, as when an edit as JSON
  // is refused.
  _errorLine->setText(_error.value_or(QString()));
  _errorLine->setVisible(_error.has_value());
  return _body;
}

// Runs inside the controller's change, since `changed` is delivered synchronously. `_step` is
// settled first because the neighbours, the rail and the page depend on it.
void RulesWizardScreen::ruled() {
  const std::vector<RulesWizardStep> steps = _model->steps();
  const std::vector<int> offered = offeredSteps(steps);
  _step = shownStep(steps);
  std::set<int> gapSteps;
  for (const RulesWizardGap& gap : _model->gapList()) gapSteps.insert(gap.step);

  // Neighbours are looked up among the offered steps only: with 0, 1, 2, 4 offered and 2 on show,
  // next is 4 and back is 1.
  const auto at = std::find(offered.begin(), offered.end(), _step);
  // -1 where there is none.
  const int next = at != offered.end() && at + 1 != offered.end() ? *(at + 1) : -1;
  const int back = at != offered.end() && at != offered.begin() ? *(at - 1) : -1;

  std::vector<WizardRailStep> rail;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int step = static_cast<int>(i);
    const RulesWizardStep& shown = steps[i];
    // A step that is not offered still gets an entry, so a place in the rail equals the step's
    // position, as `current` and `onStep` expect.
    if (!shown.offered) {
      rail.push_back({.label = shown.label, .detail = shown.note});
      continue;
    }
    const bool reached = _reached.contains(step);
    const bool passed = reached && step != _step;
    rail.push_back({.label = shown.label,
                    .done = passed && !gapSteps.contains(step),
                    .needsAttention = passed && gapSteps.contains(step),
                    .reachable = reached});
  }

  const QPointer<RulesWizardScreen> self = this;
  auto goTo = [self](int target) {
    return std::function<void()>([self, target] {
      if (self) self->go(target);
    });
  };
  const std::function<void()> finishing = [self] {
    if (self) self->runTask(self->finish(), "Storing a content entry");
  };
  const auto labelOf = [&steps](int step) { return QStringLiteral("Next: ") + steps[static_cast<std::size_t>(step)].label; };
  // A stored entry can be saved from any step, so its primary button is Save and the next step is
  // the secondary one. A new entry has only the primary button, which leads on until the last
  // offered step and finishes there.
  WizardFrameOptions options{
      .railTitle = _entry ? QStringLiteral("Editing ") + QString::fromStdString(_entry->name()) : _column.newTitle,
      .aiMark = _entry && _entry->aiGenerated(),
      .steps = std::move(rail),
      .current = _step,
      .onStep =
          [self](int k) {
            if (self && self->_reached.contains(k)) self->go(k);
          },
      .summary = summary(),
      .title = _model->title(_step),
      .description = _model->explainer(_step),
      .body = body(),
      .primaryLabel = _entry ? QStringLiteral("Save") : next >= 0 ? labelOf(next) : QStringLiteral("Finish"),
      .onPrimary = _entry || next < 0 ? finishing : goTo(next),
      .secondaryLabel = _entry && next >= 0 ? std::optional<QString>(labelOf(next)) : std::nullopt,
      .onSecondary = _entry && next >= 0 ? goTo(next) : nullptr,
      .onBack = back >= 0 ? goTo(back) : nullptr,
      .onForward = next >= 0 ? goTo(next) : nullptr,
      .onClose =
          [self] {
            if (self) self->runTask(self->close(), "Closing a content wizard");
          },
      .busy = _saving,
      .pageActions = {_more.data()},
  };
  if (_frame) {
    _frame->rebuild(std::move(options));
    return;
  }
  _frame = new WizardFrame(std::move(options), this);
  layout()->addWidget(_frame);
}

// Does nothing while an entry is being stored; an unchanged entry closes without a question.
QCoro::Task<> RulesWizardScreen::close() {
  if (_saving) co_return;
  if (changed()) {
    const QPointer<RulesWizardScreen> self = this;
    const QString message = _entry ? QStringLiteral("The changes to ") + QString::fromStdString(_entry->name()) +
                                         QStringLiteral(" haven't been saved.")
                                   : _column.unsavedNew;
    auto asked = confirm(this, message, _column.discardTitle, QStringLiteral("Discard"), QStringLiteral("Cancel"));
    const bool discard = co_await std::move(asked);
    if (!self || !discard) co_return;
  }
  leave();
}

QCoro::Task<> RulesWizardScreen::editJson() {
  const QPointer<RulesWizardScreen> self = this;
  auto editing = editAsJson(this, _model->jsonData(), key("json"));
  std::optional<base::Json> edited = co_await std::move(editing);
  if (!self || !edited) co_return;
  if (std::optional<QString> refused = _model->refusal(*edited)) {
    _error = std::move(refused);
    ruled();
    co_return;
  }
  // Cleared before `replace`, whose notification runs `ruled` at once and would show the old error
  // again.
  if (_column.jsonClearsError) _error.reset();
  controller().replace(*edited);
}

// A new entry is asked about any gap, an edited one only when a gap blocks, so warnings alone do
// not hold up its save. A blank name and unreadable data are turned down after that, whatever the
// dialog answered.
QCoro::Task<> RulesWizardScreen::finish() {
  if (_saving) co_return;
  const QPointer<RulesWizardScreen> self = this;
  const std::vector<RulesWizardStep> steps = _model->steps();
  const std::vector<RulesWizardGap> gaps = _model->gapList();
  const QString name = controller().name().trimmed();
  const bool blocks = std::any_of(gaps.begin(), gaps.end(), [](const RulesWizardGap& gap) { return gap.blocks; });
  // An edited entry is asked about too when a gap blocks, so it is never stored with one.
  if ((!_entry && !gaps.empty()) || blocks) {
    characters::WizardGapsOptions options;
    QStringList sentences;
    std::vector<RulesWizardGap> blocking;
    for (const RulesWizardGap& gap : gaps) {
      if (gap.blocks) blocking.push_back(gap);
      // The gap's step is used as an index without a check, so a kind's gap list must give
      // positions within `steps`.
      const RulesWizardStep& step = steps[static_cast<std::size_t>(gap.step)];
      options.gaps.push_back({.step = gap.step, .stepName = step.name, .stepLabel = step.label, .text = gap.text});
      if (gap.blocks) sentences << (gap.blocking.isEmpty() ? gap.text : gap.blocking);
    }
    options.blocked = name.isEmpty() || blocks;
    options.blockedReason = name.isEmpty() || _column.gapBlockingLine.isEmpty() ? _column.nameBlockingLine
                                                                                 : _column.gapBlockingLine;
    // Where the blocking sentences are listed, the name's line is only for a missing name.
    if (!name.isEmpty() && _column.notesBlockingSentences) options.blockedReason.clear();
    // Comes after the lines chosen above and replaces them, even when the name is missing too.
    if (_column.blockedText && blocks) options.blockedReason = _column.blockedText(blocking);
    if (_column.notesBlockingSentences && blocks) {
      options.problem = QStringLiteral("It can't be saved yet. ") + sentences.join(QLatin1Char(' '));
    }
    auto asking = characters::showWizardGapsDialog(this, std::move(options));
    const std::optional<characters::WizardGapsAnswer> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    if (!answer->finishAnyway) {
      go(answer->step.toInt());
      co_return;
    }
  }
  // A blank name can get this far when no dialog was needed. The preview below would not catch it,
  // since it puts in an "Unnamed" name.
  if (name.isEmpty()) {
    _error = _column.emptyNameError;
    ruled();
    co_return;
  }
  // Data its kind's reader refuses would fail every later read of the scope's entries.
  if (!controller().preview()) {
    _error = QStringLiteral("This ") + _column.noun +
             QStringLiteral("'s data can't be read, so it can't be saved. Fix it in Edit as JSON.");
    ruled();
    co_return;
  }
  base::Json data = controller().saved();
  // From here until the outcome, moving, closing and a second `finish` are turned away, so a
  // double press cannot store the entry twice.
  _saving = true;
  _error.reset();
  ruled();
  ContentController& list = _container.read(contentProvider(_scope).notifier());
  try {
    // The kind's own parent id (a subclass's class, which its editor may change), else the entry's.
    std::optional<QString> parentId;
    if (const std::optional<std::string> own = controller().parentId()) parentId = QString::fromStdString(*own);
    else if (_entry && _entry->parentId()) parentId = QString::fromStdString(*_entry->parentId());
    auto storing = _entry ? list.save(*_entry, std::move(data), name, std::move(parentId))
                          : list.create(std::move(data), _column.kind, name, std::move(parentId));
    rules::ContentEntry stored = co_await std::move(storing);
    if (!self) co_return;
    *_stored = std::move(stored);
    // `_saving` stays set after success, so no second save can start while the page goes.
    leave();
  } catch (...) {
    if (!self) co_return;
    // Released so that the user can try again; the edited data is still in the controller.
    _saving = false;
    _error = describeError(std::current_exception());
    ruled();
  }
}

// `_leaving` is set before the pop because the guard set up in `open` reads it; without it the pop
// would lead back to `close`. Only a current route is popped, so a page lying above this one is
// not taken off in its place.
void RulesWizardScreen::leave() {
  _leaving = true;
  ruled();
  Route* route = Route::of(this);
  if (route && route->isActive() && route->isCurrent()) route->stack()->pop();
}

// Button and menu callbacks cannot wait for a coroutine, so it runs detached, and a failure goes
// to the app's log.
void RulesWizardScreen::runTask(QCoro::Task<> task, const char* what) {
  platform::detach(std::move(task), what, AppLog::shared().failureSink(QStringLiteral("content-editor")));
}

}  // namespace app::content_editors
