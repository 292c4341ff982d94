/*
 * Builds the body of the export dialog as three stacked faces (choosing, exporting, done), of
 * which refresh() shows one at a time. Handlers and coroutines change state such as _chosen,
 * _jobId, _finished and _error, then call refresh(), which redraws from that state and ends in
 * followJob(). An export runs from startExport() through exportTask(), which obtains a job id, to
 * a container listener that leads to onJob(), and then to finishTask(), which reads the pack the
 * job made. The coroutines keep a QPointer to the dialog and check it after waiting, because the
 * dialog can be destroyed while they are suspended.
 */
#include "vtt_app/packs/export_pack_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_row_steps.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/next_pass.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/size_label.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QLabel* exportPackNote(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QProgressBar* exportPackBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

// A bar at done ÷ total clamped to 0..1, or without a known fraction when the total is 0 or unknown.
void exportPackShowFraction(QProgressBar* bar, std::int64_t done, std::int64_t total) {
  // An empty range 0..0 is how QProgressBar shows a busy bar. Callers pass a total of 0 when they
  // have no figure yet.
  if (total == 0) {
    bar->setRange(0, 0);
    return;
  }
  // The range is set again on every call because an earlier call may have left the busy one. The
  // bar counts in thousandths: 3 of 4 gives 750, and 5 of 4 is clamped to a full 1000.
  bar->setRange(0, 1000);
  bar->setValue(static_cast<int>(std::clamp(double(done) / double(total), 0.0, 1.0) * 1000));
}

}  // namespace

QString ExportPackDialog::finishedLine(const PackSummary& pack) {
  return QStringLiteral("Exported ") + pack.name + QStringLiteral(" (") + sizeLabel(pack.bytes) +
         QStringLiteral("). It's in your Adventure Packs; save a copy anywhere with Save to file.");
}

ExportPackDialog::ExportPackDialog(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                                   std::vector<SceneInfo> scenes, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _scenes(std::move(scenes)) {
  const TextTheme& text = appTheme().text;
  setFixedWidth(contentWidth);
  // Every scene starts ticked. The choice lives in _chosen and not in the rows, since most rows of
  // a long list do not exist yet at this point.
  for (const SceneInfo& scene : _scenes) _chosen.insert(scene.id());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _choosing = new QWidget(this);
  {
    auto* face = titleColumn(_choosing);
    QLabel* label = styledLabel(QStringLiteral("Pack name"), text.labelMedium, _choosing);
    face->addWidget(label);
    face->addSpacing(6);
    _name = new QLineEdit(campaignName, _choosing);
    _name->setObjectName(QStringLiteral("export-name"));
    _name->setAccessibleName(QStringLiteral("Pack name"));
    _name->setMaxLength(nameLimit);
    // Connected after the initial text and the length limit are set: either could emit
    // textChanged, and refresh() uses widgets that are created further down.
    connect(_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    face->addWidget(_name);
    face->addSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    QLabel* scenesHeading = styledLabel(QStringLiteral("Scenes"), text.titleSmall, _choosing);
    heading->addWidget(scenesHeading, 1);
    auto* all = new BrindleButton(QStringLiteral("All"), BrindleButtonKind::text, _choosing);
    all->setObjectName(QStringLiteral("export-all"));
    all->setMinimumButtonHeight(28);
    all->setOnPressed([this] { chooseAll(true); });
    heading->addWidget(all);
    auto* none = new BrindleButton(QStringLiteral("None"), BrindleButtonKind::text, _choosing);
    none->setObjectName(QStringLiteral("export-none"));
    none->setMinimumButtonHeight(28);
    none->setOnPressed([this] { chooseAll(false); });
    heading->addWidget(none);
    face->addLayout(heading);
    face->addSpacing(4);

    _sceneBox = new QWidget;
    auto* rows = new QVBoxLayout(_sceneBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    // The first rows are made before the scroll area is sized, because the height computed below
    // is taken from them.
    makeRowsStep();
    QWidget* box = _sceneBox;
    auto* scroll = new QScrollArea(_choosing);
    scroll->setObjectName(QStringLiteral("export-scenes"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(box);
    // QScrollArea::setWidget() turns on the background fill of the widget it is given, so both
    // fills are switched off after that call and not before.
    scroll->viewport()->setAutoFillBackground(false);
    box->setAutoFillBackground(false);
    // While rows are still to come, the minimum height set by makeRowsStep() stands for the whole
    // list; otherwise the size hint does. A list of 100 pixels gets a view of 100, and one of 2310
    // gets scenesHeight, 240, and scrolls.
    const int wanted = std::max(box->minimumHeight(), box->sizeHint().height());
    scroll->setFixedHeight(std::min(scenesHeight, std::max(0, wanted)));
    scroll->setVisible(!_scenes.empty());
    face->addWidget(scroll);

    _pickLine = exportPackNote(QStringLiteral("Pick at least one scene"), _choosing);
    _pickLine->setObjectName(QStringLiteral("export-pick"));
    face->addSpacing(4);
    face->addWidget(_pickLine);
    face->addSpacing(12);
    face->addWidget(exportPackNote(
        QStringLiteral("Everything on these scenes goes in: walls, doors, lights, fog, notes and monsters, with what's "
                       "hidden kept hidden. The book, handouts and tables always go in. Player characters never do."),
        _choosing));
    _problem = new PanelProblem({}, false, _choosing);
    _problem->setObjectName(QStringLiteral("export-problem"));
    face->addSpacing(12);
    face->addWidget(_problem);
  }
  column->addWidget(_choosing);

  _exporting = new QWidget(this);
  _exporting->setObjectName(QStringLiteral("pack-job-progress"));
  {
    auto* face = titleColumn(_exporting);
    _jobLine = styledLabel(QStringLiteral("Exporting…"), text.bodyMedium, _exporting);
    _jobLine->setTextFormat(Qt::PlainText);
    _jobLine->setWordWrap(true);
    face->addWidget(_jobLine);
    face->addSpacing(12);
    _jobBar = exportPackBar(_exporting);
    face->addWidget(_jobBar);
    face->addSpacing(8);
  }
  column->addWidget(_exporting);

  _done_face = new QWidget(this);
  _done_face->setObjectName(QStringLiteral("export-done"));
  {
    auto* face = titleColumn(_done_face);
    _doneLine = styledLabel({}, text.bodyMedium, _done_face);
    _doneLine->setTextFormat(Qt::PlainText);
    _doneLine->setWordWrap(true);
    face->addWidget(_doneLine);
    _copyBar = exportPackBar(_done_face);
    _copyBar->setObjectName(QStringLiteral("export-copy-bar"));
    face->addSpacing(12);
    face->addWidget(_copyBar);
    _copyLine = exportPackNote({}, _done_face);
    _copyLine->setObjectName(QStringLiteral("export-copy-line"));
    face->addSpacing(6);
    face->addWidget(_copyLine);
  }
  column->addWidget(_done_face);

  // The dialog's action row takes these. Until then they are the dialog's own: a parentless button that is
  // shown becomes a window of its own, and one never taken would outlive the dialog.
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text, this);
  _cancel->setObjectName(QStringLiteral("export-cancel"));
  // A first handler only: refresh() replaces it according to whether an export is under way.
  _cancel->setOnPressed([this] {
    if (mayClose()) closeBrindleDialog(this);
  });
  _export = new BrindleButton(QStringLiteral("Export"), BrindleButtonKind::primary, this);
  _export->setObjectName(QStringLiteral("export-go"));
  _save = new BrindleButton(QStringLiteral("Save to file…"), BrindleButtonKind::tonal, this);
  _save->setObjectName(QStringLiteral("export-save"));
  _done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::primary, this);
  _done->setObjectName(QStringLiteral("export-finish"));
  _done->setOnPressed([this] { closeBrindleDialog(this); });
  // Sets the visibility, labels and handlers of everything built above, so it has to come last,
  // when no widget pointer is null any more.
  refresh();
}

ExportPackDialog::~ExportPackDialog() = default;

void ExportPackDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (mayClose()) closeBrindleDialog(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Rows are made in the order of _scenes, so the size of _rows is also the index of the next scene
// to make. The constructor runs the first step, and each step schedules the next until the two
// sizes match. An empty scene list makes an empty step and schedules nothing.
void ExportPackDialog::makeRowsStep() {
  // A step's rows go into a widget of their own, shown once when it is full.
  auto* step = new QWidget(_sceneBox);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A row made while an export starts or runs gets no handler, like the rows refresh() has already
  // locked. The next refresh() after the export gives it one.
  const bool busy = running() || _starting;
  for (int made = 0; made < rowsPerStep && _rows.size() < _scenes.size(); ++made) {
    const SceneInfo& scene = _scenes[_rows.size()];
    const QString id = scene.id();
    // The tick is read from _chosen at this moment, so a row made late shows what was chosen while
    // it did not exist.
    auto* row = new BrindleToggleRow(BrindleToggleLook::checkbox, scene.name(), _chosen.count(id) > 0,
                                     busy ? std::function<void(bool)>() : [this, id](bool on) { choose(id, on); }, step);
    row->setObjectName(QStringLiteral("export-scene-") + id);
    row->setDense(true);
    column->addWidget(row);
    _rows.emplace_back(id, row);
  }
  auto* rows = qobject_cast<QVBoxLayout*>(_sceneBox->layout());
  rows->insertWidget(rows->count() - 1, step);  // before the stretch
  step->show();
  // The box is held at the height all its rows will take, so a step changes neither its height nor the
  // scroll bar's range.
  if (_rows.size() < _scenes.size()) {
    // Estimates the rows still missing from the average height in this step, which is full here,
    // so the divisor is rowsPerStep and not zero. With 77 scenes, if 24 rows take 720 pixels, each
    // counts 30 and the 53 left add 1590, giving 2310. After the second step it is 1440 plus 29
    // times 30, again 2310.
    const double each = double(packHeightAt(*step, contentWidth)) / double(column->count());
    const int made = rows->totalHeightForWidth(contentWidth);
    _sceneBox->setMinimumHeight(made + static_cast<int>(each * double(_scenes.size() - _rows.size()) + 0.5));
    onNextPass(this, [this] { makeRowsStep(); });
  } else {
    // With all rows made, their layout gives the true height and the estimate is dropped.
    _sceneBox->setMinimumHeight(0);
  }
}

// Searches only the rows made so far, so null can mean a scene whose row is still to come as well
// as an unknown id.
BrindleToggleRow* ExportPackDialog::sceneRow(const QString& id) const {
  for (const auto& [sceneId, row] : _rows) {
    if (sceneId == id) return row;
  }
  return nullptr;
}

// Walks _scenes and not _chosen, because the set sorts ids as strings and would put "s10" before
// "s2".
QStringList ExportPackDialog::chosenIds() const {
  QStringList ids;
  for (const SceneInfo& scene : _scenes) {
    if (_chosen.count(scene.id())) ids << scene.id();
  }
  return ids;
}

void ExportPackDialog::choose(const QString& sceneId, bool on) {
  // The choice is frozen from the moment an export starts until it ends, whoever calls this.
  if (running() || _starting) return;
  if (on) {
    _chosen.insert(sceneId);
  } else {
    _chosen.erase(sceneId);
  }
  refresh();
}

void ExportPackDialog::chooseAll(bool on) {
  if (running() || _starting) return;
  _chosen.clear();
  if (on) {
    // Fills the set from the scenes and not from the rows, so scenes without a row yet are
    // included.
    for (const SceneInfo& scene : _scenes) _chosen.insert(scene.id());
  }
  refresh();
}

// Redraws everything from the state and can be called at any time after construction. A finished
// pack takes precedence over a job. While _starting is set there is no job id yet, so the choosing
// face stays up with its controls locked.
void ExportPackDialog::refresh() {
  const bool finishedFace = _finished.has_value();
  const bool exportingFace = !finishedFace && running();
  const bool choosingFace = !finishedFace && !exportingFace;
  _choosing->setVisible(choosingFace);
  _exporting->setVisible(exportingFace);
  _done_face->setVisible(finishedFace);
  _cancel->setVisible(!finishedFace);
  _export->setVisible(!finishedFace);
  _save->setVisible(finishedFace);
  _done->setVisible(finishedFace);

  const bool busy = running() || _starting;
  // Handlers are taken away while busy and put back afterwards, so a button or row that must not
  // act has nothing to call.
  _cancel->setOnPressed(busy ? std::function<void()>() : [this] { closeBrindleDialog(this); });
  _export->setLabel(busy ? QStringLiteral("Exporting…") : QStringLiteral("Export"));
  // A name of spaces alone counts as empty, matching the trimmed name that exportTask() sends.
  const bool ready = !busy && !_chosen.empty() && !_name->text().trimmed().isEmpty();
  _export->setOnPressed(ready ? std::function<void()>([this] { startExport(); }) : std::function<void()>());
  _name->setEnabled(!busy);
  for (const auto& [id, row] : _rows) {
    row->setValue(_chosen.count(id) > 0);
    const QString sceneId = id;
    row->setOnChanged(busy ? std::function<void(bool)>() : [this, sceneId](bool on) { choose(sceneId, on); });
  }
  _pickLine->setVisible(_chosen.empty());
  _problem->setText(_error.value_or(QString()));
  _problem->setVisible(_error.has_value());

  // This face implies running(), so _jobId has a value. Until the job has been read, latest is
  // null and the bar is shown busy with a total of 0.
  if (exportingFace) {
    const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
    const PackJob* latest = job.value() ? &*job.value() : nullptr;
    _jobLine->setText(latest && latest->label ? QStringLiteral("Exporting… ") + *latest->label
                                              : QStringLiteral("Exporting…"));
    exportPackShowFraction(_jobBar, latest ? latest->done : 0, latest ? latest->total : 0);
  }
  if (finishedFace) {
    _doneLine->setText(finishedLine(*_finished));
    _save->setLabel(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save to file…"));
    _save->setOnPressed(_saving ? std::function<void()>() : [this] { saveCopy(); });
    _copyBar->setVisible(_copy.has_value());
    _copyLine->setVisible(_copy.has_value());
    showCopyProgress();
  }
  updateGeometry();
  // The faces differ in height, so the parent is told as well that the size hints may have
  // changed.
  if (QWidget* dialog = parentWidget()) dialog->updateGeometry();
  // Every state change passes through here, so this is where listening starts or stops. The flags
  // in followJob() make repeated calls harmless.
  followJob();
}

void ExportPackDialog::startExport() {
  // Repeats the conditions behind the button, because this method is public and can be called
  // without it.
  if (running() || _starting || _chosen.empty() || _name->text().trimmed().isEmpty()) return;
  platform::detach(exportTask(), "Exporting a Pack", AppLog::shared().failureSink("packs"));
}

// Asks the service for an export job and stores its id. The outcome, id or exception, is kept in
// locals so that no member is touched before the check that the dialog still exists.
QCoro::Task<> ExportPackDialog::exportTask() {
  QPointer<ExportPackDialog> self = this;
  // Set before the first wait, so that mayClose() is false and a second startExport() returns at
  // once while the request is out.
  _starting = true;
  _error.reset();
  // running() is false while a finished pack is held, so an earlier result has to go before a new
  // job can count as running.
  _finished.reset();
  refresh();
  const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
  std::optional<QString> jobId;
  std::exception_ptr failure;
  try {
    const PackJob job = co_await repository->exportPack(_campaignId, _name->text().trimmed(), chosenIds());
    jobId = job.id;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The id is stored before _starting is cleared, so mayClose() stays false from starting through
  // running. On failure there is no id, and the choosing face comes back with the error.
  if (jobId) _jobId = jobId;
  if (failure) _error = describeError(failure);
  _starting = false;
  refresh();
}

void ExportPackDialog::followJob() {
  // Without a job the subscription is dropped. With a finished pack, or one being read, onJob()
  // has already dropped it, and this return keeps the refresh from subscribing again.
  if (!_jobId || _finished || _reading) {
    if (!_jobId) {
      _job = {};
      _following = false;
    }
    return;
  }
  if (_following) return;
  _following = true;
  _job = _container.listen(packJobProvider(*_jobId), [this](const auto&) {
    // The work is put off to a later pass of the event loop, so that onJob(), which may release
    // this very subscription, does not run inside its callback. With the dialog as context, the
    // timer does nothing once the dialog is destroyed.
    QTimer::singleShot(0, this, [this] { onJob(); });
  });
  // One look without waiting for a change, for a job that already has a value when listening
  // begins.
  QTimer::singleShot(0, this, [this] { onJob(); });
}

void ExportPackDialog::onJob() {
  // Several calls can be queued before one runs. Those arriving after the job has ended find
  // _following cleared and stop here.
  if (!_jobId || !_following || _reading) return;
  const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*_jobId));
  // An error counts only when no load is in progress; an error still held during a reload is left
  // for the next change to settle.
  if (job.hasError() && !job.isLoading()) {
    // The job is a reference into the container, so the text is taken from it before the
    // subscription is released.
    _error = describeError(job.exception());
    _job = {};
    _following = false;
    _jobId.reset();
    refresh();
    return;
  }
  if (job.hasValue() && job.value()->ended()) {
    // Copied for the same reason, since the subscription is released on the next line and the job
    // is still needed after it.
    const PackJob ended = *job.value();
    _job = {};
    _following = false;
    if (ended.state == PackJobState::failed) {
      _jobId.reset();
      // A failed job is expected to carry its problem; one without says so plainly.
      _error = ended.error && !ended.error->detail().trimmed().isEmpty()
                   ? describeError(std::make_exception_ptr(*ended.error))
                   : QStringLiteral("Something went wrong. Try again.");
      refresh();
      return;
    }
    // _jobId stays set while the pack is read, so running() remains true and the dialog cannot be
    // closed between the job's end and its result.
    _reading = true;
    platform::detach(finishTask(ended), "Reading an exported Pack", AppLog::shared().failureSink("packs"));
    return;
  }
  refresh();
}

// Turns an ended job into a finished pack. A job without a pack id skips the request and leaves
// both locals empty, which ends in the general error text below.
QCoro::Task<> ExportPackDialog::finishTask(PackJob job) {
  QPointer<ExportPackDialog> self = this;
  std::optional<PackSummary> made;
  std::exception_ptr failure;
  if (job.packId) {
    const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
    try {
      made = co_await repository->pack(*job.packId);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!self) co_return;
  _reading = false;
  if (made) {
    // Setting _finished makes running() false even though _jobId is kept, which lets the dialog
    // close and switches the face.
    _finished = made;
    // The library shows the new Pack next time it is read.
    _container.invalidate(packsProvider);
    refresh();
    // Follows refresh() because the button is hidden until then, and a hidden widget cannot take
    // the focus.
    _done->setFocus(Qt::OtherFocusReason);
    co_return;
  }
  // Clearing the id returns to the choosing face. The name and the ticks are untouched, so the
  // export can be tried again as it was.
  _jobId.reset();
  _error = failure ? describeError(failure) : QStringLiteral("Something went wrong. Try again.");
  refresh();
}

void ExportPackDialog::saveCopy() {
  if (!_finished || _saving) return;
  platform::detach(saveTask(*_finished), "Saving a copy of a Pack", AppLog::shared().failureSink("packs"));
}

// Runs one copy at a time, guarded by _saving. Unlike an export, a copy does not hold the dialog
// open, as mayClose() ignores _saving, so the progress callback has to check that the dialog is
// still there.
QCoro::Task<> ExportPackDialog::saveTask(PackSummary pack) {
  QPointer<ExportPackDialog> self = this;
  _saving = true;
  refresh();
  // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
  PackCopyProgress progress = [self](qint64 written, qint64 total) {
    if (!self) return;
    // The bar and its line are hidden while _copy is empty, so the first report needs a full
    // refresh() to reveal them. Later reports update just the two widgets.
    const bool first = !self->_copy;
    self->_copy = std::pair<qint64, qint64>{written, total};
    if (first) {
      self->refresh();
    } else {
      self->showCopyProgress();
    }
  };
  co_await savePackCopy(this, _container, pack, std::move(progress));
  if (!self) co_return;
  // savePackCopy() shows a failed save itself and returns, so saved, failed and cancelled copies
  // all end in this same reset.
  _saving = false;
  _copy.reset();
  refresh();
}

void ExportPackDialog::showCopyProgress() {
  if (!_copy) return;
  const auto [written, total] = *_copy;
  // A total that is not positive becomes 0, which shows the busy bar instead of a false fraction.
  exportPackShowFraction(_copyBar, written, total > 0 ? total : 0);
  _copyLine->setText(QStringLiteral("Saving a copy… ") + packTransferLine(written, total));
}

QCoro::Task<> showExportPackDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                   QString campaignName, std::vector<SceneInfo> scenes) {
  // Created without a parent and handed to the dialog together with its four buttons. The dialog
  // then goes to pushBrindleDialog() as a unique_ptr, so nothing is deleted here.
  auto* body = new ExportPackDialog(container, std::move(campaignId), std::move(campaignName), std::move(scenes));
  auto* dialog = new BrindleDialog(QStringLiteral("Export Pack"), body,
                                   {body->cancelButton(), body->exportButton(), body->saveButton(), body->doneButton()});
  dialog->setObjectName(QStringLiteral("export-pack-dialog"));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), false, body->nameField());
  if (!route) co_return;
  QPointer<ExportPackDialog> guard = body;
  // Puts requests to leave the route under the same rule as Esc. The guard holds a QPointer
  // because it may be asked after the body is gone, and then it allows closing.
  route->setPopGuard([guard] { return !guard || guard->mayClose(); });
  co_await route->result();
}

}  // namespace app
