/*
 * Shows the Adventure Packs page and runs its uploads, copies, deletions and removals. `views()`
 * turns the local uploads and the packs read from `packsProvider` into row descriptions, uploads
 * first, and `redraw()` matches those to existing rows by slot, so rows are changed in place.
 * Transfer reports go through a short timer instead, which usually refreshes just the upload rows.
 * Once an upload has a job, `followChecks()` listens to it and `checked()` ends it with an error
 * or opens the pack's preview. The coroutines can outlive the page, so they hold a `QPointer` to
 * it and test it after waiting.
 */
#include "vtt_app/packs/pack_library_screen.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/state/clock.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/legal/legal_screen.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_preview_screen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_wrapped_label.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/size_label.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Side of the square that carries the pack's initial. The row's left margin and least height are
// worked out from it, so a new size needs no other change there.
constexpr int packTile = 40;
// Travels as an int in the menu entries' values and is cast back in the row's selection handler,
// so both ends must use the same enumerators.
enum class PackRowAction { save, remove };

// This pair identifies the guide note. The note itself, the "How this works" button and the test
// in `redraw()` have to agree on it, or the short line and the note would no longer take turns.
const QString packsArea = QStringLiteral("packs");
const QString packsNote = QStringLiteral("what-a-pack-is");

// Rethrows the stored exception to learn its type: an `ApiProblem` gets the pack wording, and
// anything else falls out of the empty handler to the general text. The pointer must not be null,
// since rethrowing a null one is undefined.
QString packProblemOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return packProblemText(problem);
  } catch (...) {
  }
  return describeError(error);
}

// Counts days in the given zone. Zero or less reads "today", which also covers a creation time
// ahead of this machine's clock; 1 gives "yesterday" and 5 gives "5 days ago".
QString packExportedWhen(base::Timestamp created, base::Timestamp now, const LocalZone& zone) {
  const int days = daysBetween(created, now, zone);
  if (days <= 0) return QStringLiteral("today");
  if (days == 1) return QStringLiteral("yesterday");
  return QString::number(days) + QStringLiteral(" days ago");
}

}  // namespace

// A muted line cut with an ellipsis; a new text only repaints it, so a transfer's reports never lay the
// list out again.
class PackRowLine final : public QWidget {
 public:
  PackRowLine(const TextStyle& style, QWidget* parent) : QWidget(parent), _style(style) {
    setFont(_style.font());
    // The width is ignored, so a long text can't widen the row; the height is fixed to one line of
    // the font, which is why a new text needs no new layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  const QString& text() const { return _text; }
  void setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    setAccessibleName(_text);
    update();
  }
  QSize sizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(_style.color);
    // The text is cut while painting, against the present width, so a resized row shows as much as
    // fits without keeping a shortened copy.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  TextStyle _style;
  QString _text;
};

// The upload step gets its file dialog from the container instead of calling it directly. An empty
// answer from the picker ends the upload before anything is listed.
const platform::Provider<PackFilePicker> packFilePickerProvider{[](platform::Ref&) -> PackFilePicker {
  return [](QWidget* context) {
    return chooseOneFile(context, FileTypeGroup{QStringLiteral("Adventure Packs"), {QStringLiteral("zip")}});
  };
}};

// ---- one row ----

PackRow::PackRow(PackRowView view, QWidget* parent) : BrindlePress(parent) {
  const TextTheme& text = appTheme().text;
  auto* row = new QHBoxLayout(this);
  // The tile is painted by `paintPress()` and is no child widget, so the margin has to leave room
  // for it: 12 before it, 40 for the tile and 12 after make 64.
  row->setContentsMargins(packTile + 24, 10, 8, 10);
  row->setSpacing(8);
  _texts = new QVBoxLayout;
  _texts->setSpacing(2);
  _title = new PackWrappedLabel(text.titleSmall, this);
  _texts->addWidget(_title);
  _subtitle = new PackRowLine(text.bodySmall.withColor(palette::secondary), this);
  _texts->addWidget(_subtitle);
  _error = styledLabel({}, text.bodySmall.withColor(palette::error), this);
  _error->setWordWrap(true);
  _texts->addWidget(_error);
  _bar = new QProgressBar(this);
  _bar->setTextVisible(false);
  _bar->setFixedHeight(4);
  _texts->addSpacing(4);
  _texts->addWidget(_bar);
  row->addLayout(_texts, 1);
  _remove = new BrindleButton(QStringLiteral("Remove"), BrindleButtonKind::text, this);
  _remove->setMinimumButtonHeight(28);
  _remove->setObjectName(QStringLiteral("pack-remove"));
  row->addWidget(_remove, 0, Qt::AlignVCenter);
  _actions = new BrindleMenuButton(icons::more, {}, this);
  _actions->setObjectName(QStringLiteral("pack-actions"));
  _actions->setTooltip(QStringLiteral("Pack actions"));
  // Reads `_view` when an entry is chosen, not when the handler is set, so one handler serves
  // every later `setView()`. An action without a callback does nothing.
  _actions->setOnSelected([this](const QVariant& value) {
    const auto action = static_cast<PackRowAction>(value.toInt());
    if (action == PackRowAction::save && _view.save) _view.save();
    if (action == PackRowAction::remove && _view.remove) _view.remove();
  });
  row->addWidget(_actions, 0, Qt::AlignVCenter);
  _chevron = new BrindleIconMark(icons::chevronRight, palette::secondary, 20, this);
  row->addWidget(_chevron, 0, Qt::AlignVCenter);
  setMinimumHeight(packTile + 20);
  // Comes last because it writes to all the child widgets made above.
  setView(std::move(view));
}

// Gives the letter for the tile: "  dragon keep" becomes "D", and a title that is empty or only
// spaces becomes "?".
QString PackRow::initialOf(const QString& title) {
  const QString trimmed = title.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // One character as the user sees it: a surrogate pair stays whole.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

// Brings every child widget in line with the new view, and may be called again and again on a row
// that stays. An error hides both the subtitle and the bar, and a `removeRow` callback wins over
// `open`. The whole view is replaced, so a callback left out of the new one is gone.
void PackRow::setView(PackRowView view) {
  _view = std::move(view);
  if (!_view.key.isEmpty()) setObjectName(_view.key);
  if (_title->text() != _view.title) _title->setText(_view.title);
  const bool failed = _view.error.has_value();
  _error->setVisible(failed);
  _error->setText(_view.error.value_or(QString()));
  _subtitle->setVisible(!failed && _view.subtitle.has_value());
  _subtitle->setText(_view.subtitle.value_or(QString()));
  _bar->setVisible(!failed && _view.progress.has_value());
  // A negative progress means the total is unknown, and the range 0 to 0 makes Qt draw a busy bar.
  // Otherwise the share is shown in thousandths: 0.375 becomes 375, and 1.2 is held at 1000.
  if (_view.progress) {
    if (*_view.progress < 0) {
      _bar->setRange(0, 0);
    } else {
      _bar->setRange(0, 1000);
      _bar->setValue(static_cast<int>(std::clamp(*_view.progress, 0.0, 1.0) * 1000));
    }
  }
  // The callbacks decide what the row offers: with `removeRow` it shows the Remove button, with
  // only `open` the menu and chevron, and with neither it is plain text.
  const bool removable = static_cast<bool>(_view.removeRow);
  _remove->setVisible(removable);
  _remove->setOnPressed(removable ? _view.removeRow : std::function<void()>{});
  const bool opens = !removable && static_cast<bool>(_view.open);
  _actions->setVisible(opens);
  _chevron->setVisible(opens);
  if (opens) {
    _actions->menu().setEntries(
        {BrindleMenuItem{.value = static_cast<int>(PackRowAction::save), .label = QStringLiteral("Download"),
                         .enabled = !_view.saving && static_cast<bool>(_view.save)},
         BrindleMenuItem{.value = static_cast<int>(PackRowAction::remove), .label = QStringLiteral("Delete"),
                         .enabled = static_cast<bool>(_view.remove)}});
  }
  // An empty function takes the old tap away, so a kept row whose pack is no longer ready can't
  // still open it.
  setOnTap(opens ? _view.open : std::function<void()>{});
  setSemantics(BrindleSemantics{.label = _view.title, .tooltip = failed ? *_view.error : _view.subtitle.value_or(QString()),
                                .button = opens});
  update();
}

// Asks whether the label would show if the row did, so the answer holds even while the page itself
// is not on screen.
QString PackRow::shownSubtitle() const { return _subtitle->isVisibleTo(this) ? _subtitle->text() : QString(); }
QString PackRow::shownError() const { return _error->isVisibleTo(this) ? _error->text() : QString(); }

void PackRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  painter.fillPath(shape, palette::surfaceContainerHigh);
  const QColor wash = state.wash();
  if (wash.alpha() > 0) painter.fillPath(shape, wash);
  // Centres the tile on the row's height: a row 60 high puts it at y = 10, and a row made taller
  // by a wrapped title moves it down to match.
  const QRectF tile(12, (height() - packTile) / 2.0, packTile, packTile);
  QPainterPath tileShape;
  tileShape.addRoundedRect(tile, 6, 6);
  painter.fillPath(tileShape, palette::primaryContainer);
  painter.setPen(palette::onPrimaryContainer);
  painter.setFont(AppFonts::title(18).font());
  painter.drawText(tile, Qt::AlignCenter, initialOf(_view.title));
}

// ---- the page ----

PackLibraryScreen::PackLibraryScreen(platform::ProviderContainer& container, LocalZone zone, QWidget* parent)
    : QWidget(parent), _container(container), _zone(std::move(zone)) {
  setObjectName(QStringLiteral("packs"));
  // Lets a click on the page give it the keyboard, so that `keyPressEvent()` can hear Escape.
  setFocusPolicy(Qt::ClickFocus);
  const TextTheme& text = appTheme().text;
  auto* screen = new TitleScreen({}, pageWidth, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(screen);
  TitlePanel* panel = screen->panel();
  panel->column()->addWidget(new TitleBackLink(QStringLiteral("Your campaigns"), panel), 0, Qt::AlignLeft);
  panel->addSpace(12);
  panel->addWidget(new TitleHeading(QStringLiteral("Adventure Packs"), 30, palette::onSurface, panel));
  panel->addWidget(new GiltRule(panel));
  panel->addSpace(12);
  _guide = new GuideNote(container,
                         GuideNoteText{.area = packsArea,
                                       .note = packsNote,
                                       .title = QStringLiteral("What a Pack is"),
                                       .body = QStringLiteral(
                                           "An Adventure Pack is a whole prepared adventure in one file: scenes with "
                                           "their walls and lights, monsters, handouts and the book. Start a new "
                                           "campaign from one, or keep one as a backup. Your players never get the "
                                           "file: they join the campaign as usual.")},
                         panel);
  panel->addWidget(_guide);
  // Stands in for the guide note: `redraw()` shows this line exactly when the note is not shown.
  _line = titleText(QStringLiteral("Prepared adventures you can start a campaign from."),
                    text.bodyMedium.withColor(palette::secondary), panel);
  _line->setObjectName(QStringLiteral("packs-line"));
  panel->addWidget(_line);
  panel->addSpace(16);

  // The rows have a widget and layout of their own, so `redraw()` can switch that layout off while
  // it changes them without touching the rest of the panel.
  _list = new QWidget(panel);
  _listColumn = titleColumn(_list);
  _listColumn->setSpacing(8);
  panel->addWidget(_list);
  panel->addSpace(20);

  auto* upload = new BrindleButton(QStringLiteral("Upload a Pack…"), BrindleButtonKind::tonal, panel);
  upload->setObjectName(QStringLiteral("pack-upload"));
  // The `this->` is needed: the local button is also called `upload` and hides the method.
  upload->setOnPressed([this] { this->upload(); });
  panel->column()->addWidget(upload, 0, Qt::AlignHCenter);
  panel->addSpace(12);

  auto* links = new QWidget(panel);
  auto* row = new QHBoxLayout(links);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  auto* how = new BrindleButton(QStringLiteral("How this works"), BrindleButtonKind::text, links);
  how->setObjectName(QStringLiteral("how-this-works"));
  how->setMinimumButtonHeight(28);
  how->setOnPressed([this] {
    platform::detach(_container.read(guideNotesProvider.notifier()).bringBack(packsArea), "Bringing the notes back",
                     AppLog::shared().failureSink("packs"));
  });
  row->addWidget(how);
  auto* legal = new BrindleButton(QStringLiteral("Legal"), BrindleButtonKind::text, links);
  legal->setObjectName(QStringLiteral("packs-legal"));
  legal->setMinimumButtonHeight(28);
  legal->setOnPressed([this] { LegalScreen::open(this, LicenceRegistry::shared()); });
  row->addWidget(legal);
  row->addStretch(1);
  panel->addWidget(links);

  // Gathers the reports of a transfer: however many arrive within 16 ms, they cause one redraw.
  _frame = new QTimer(this);
  _frame->setSingleShot(true);
  _frame->setInterval(16);
  connect(_frame, &QTimer::timeout, this, [this] {
    // The flag is read when the timer fires, not when it starts, so a full redraw asked for in the
    // meantime is still honoured.
    if (_uploadsOnly) {
      redrawUploads();
    } else {
      redraw();
    }
  });

  // The listeners stay quiet at first because the constructor draws once itself, after both are in
  // place and all the widgets exist.
  const platform::ListenOptions later{.fireImmediately = false};
  _packs = container.listen(packsProvider, [this](const auto&) { redraw(); }, later);
  _notes = container.listen(guideNotesProvider, [this](const auto&) { redraw(); }, later);
  redraw();
}

PackLibraryScreen::~PackLibraryScreen() = default;

Route* PackLibraryScreen::open(QWidget* context, platform::ProviderContainer& container) {
  return openTitlePage(context, std::make_unique<PackLibraryScreen>(container), QStringLiteral("packs"));
}

void PackLibraryScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  settleTitleFocus(this);
}

void PackLibraryScreen::keyPressEvent(QKeyEvent* event) {
  // Only a bare Escape leaves the page; with a modifier held, or for another key, the event takes
  // Qt's usual way. The key counts as handled even when the page sits in no stack.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The longer suffix has to be tried first: it ends in ".zip" too, so the other order would leave
// its middle part in the name. Case is ignored, so "Keep.ZIP" gives "Keep", and a name with
// neither suffix comes back whole.
QString PackLibraryScreen::uploadName(const QString& fileName) {
  for (const QLatin1String suffix : {QLatin1String(".brindlemoor-pack.zip"), QLatin1String(".zip")}) {
    if (fileName.endsWith(suffix, Qt::CaseInsensitive)) return fileName.left(fileName.size() - suffix.size());
  }
  return fileName;
}

// Joins only the parts that are known. A pack with version 3 made the day before reads "Adventure
// Pack · version 3 · (size) · exported yesterday"; without a version or a date, that part and its
// dot are left out.
QString PackLibraryScreen::readySubtitle(const PackSummary& pack, base::Timestamp now, const LocalZone& zone) {
  QStringList parts{QStringLiteral("Adventure Pack")};
  if (pack.version) parts << QStringLiteral("version ") + QString::number(*pack.version);
  parts << sizeLabel(pack.bytes);
  if (pack.createdAt) parts << QStringLiteral("exported ") + packExportedWhen(*pack.createdAt, now, zone);
  return parts.join(QStringLiteral(" · "));
}

// Uses the upload's address as its identity. That stays the same and unique for as long as
// `_uploads` holds the object, and the prefix keeps it apart from the "pack:" slots.
QString PackLibraryScreen::uploadSlot(const PackLocalUpload& upload) {
  return QStringLiteral("upload:") + QString::number(reinterpret_cast<quintptr>(&upload));
}

// The order of the tests is the order of the stages read backwards: an error hides everything
// else, a job id means the file has been sent and is being checked, and otherwise it is still
// going out. With 3 of 12 bytes sent the progress is 0.25; a size of 0 gives -1, the busy bar, and
// avoids dividing by zero.
PackRowView PackLibraryScreen::uploadView(const PackLocalUpload& upload) {
  PackRowView view{.slot = uploadSlot(upload), .title = upload.name};
  if (upload.error) {
    view.error = upload.error;
  } else if (upload.jobId) {
    view.subtitle = QStringLiteral("Checking the file…");
    view.progress = -1;
  } else {
    view.subtitle = QStringLiteral("Uploading ") + packTransferLine(upload.sent, upload.size) + QStringLiteral("…");
    view.progress = upload.size > 0 ? double(upload.sent) / double(upload.size) : -1.0;
  }
  return view;
}

// Fills in only what the row says; `views()` adds the callbacks that need the page.
PackRowView PackLibraryScreen::packView(const PackSummary& pack, base::Timestamp now, const LocalZone& zone) {
  PackRowView view{.key = QStringLiteral("pack-row-") + pack.id, .slot = QStringLiteral("pack:") + pack.id, .title = pack.name};
  switch (pack.state) {
    case PackState::ready:
      view.subtitle = readySubtitle(pack, now, zone);
      break;
    case PackState::failed:
      view.error = pack.error ? packProblemText(*pack.error) : QStringLiteral("This file isn't an Adventure Pack.");
      break;
    case PackState::uploading:
      // `views()` skips a pack whose upload is in this page's own list, so this text is for an
      // uploading pack that has no local upload here.
      view.subtitle = QStringLiteral("Uploading… (it didn't finish: remove it and upload again)");
      break;
    case PackState::checking:
      view.subtitle = QStringLiteral("Checking the file…");
      break;
  }
  return view;
}

// Compares pointers, not names, so two uploads of the same file stay distinct. Transfers and
// queued checks can still hold an upload that was taken off the list, and ask here before they
// redraw for it.
bool PackLibraryScreen::listed(const std::shared_ptr<PackLocalUpload>& upload) const {
  return std::find(_uploads.begin(), _uploads.end(), upload) != _uploads.end();
}

std::vector<PackRowView> PackLibraryScreen::views() {
  std::vector<PackRowView> shown;
  QStringList uploading;
  for (const std::shared_ptr<PackLocalUpload>& upload : _uploads) {
    PackRowView view = uploadView(*upload);
    // The callback holds its own share of the upload, so the object lives as long as the row's
    // view does, even after it leaves `_uploads`.
    view.removeRow = [this, upload] { removeUpload(upload); };
    shown.push_back(std::move(view));
    // Remembered so that the loop below leaves this pack out; without it one upload would be
    // listed twice, as a local row and as a pack.
    if (upload->packId) uploading << *upload->packId;
  }
  const platform::AsyncValue<std::vector<PackSummary>>& packs = _container.read(packsProvider);
  // Until the packs have been read once, the local uploads alone make up the list.
  if (!packs.value()) return shown;
  const base::Timestamp now = _container.read(platform::clockProvider)->now();
  for (const PackSummary& pack : *packs.value()) {
    if (uploading.contains(pack.id)) continue;
    PackRowView view = packView(pack, now, _zone);
    if (pack.state == PackState::ready) {
      // The callbacks copy the id or the whole summary, because the list they come from belongs to
      // the provider and may be replaced before the row is pressed.
      view.open = [this, id = pack.id] { openPreview(id); };
      view.save = [this, pack] {
        platform::detach(copyTask(pack), "Saving a copy of a Pack", AppLog::shared().failureSink("packs"));
      };
      view.remove = [this, pack] {
        platform::detach(deleteTask(pack), "Deleting a Pack", AppLog::shared().failureSink("packs"));
      };
      // A copy in progress takes over the subtitle and the bar, and `saving` greys out the
      // Download entry. The pair holds the bytes written and the total; a total of 0 gives the
      // busy bar.
      if (const auto copy = _copies.find(pack.id); copy != _copies.end()) {
        view.saving = true;
        view.subtitle = QStringLiteral("Saving a copy… ") + packTransferLine(copy->second.first, copy->second.second);
        view.progress = copy->second.second > 0 ? double(copy->second.first) / double(copy->second.second) : -1.0;
      }
    } else if (pack.state == PackState::failed || pack.state == PackState::uploading) {
      view.removeRow = [this, id = pack.id] {
        platform::detach(removeTask(id), "Removing a Pack", AppLog::shared().failureSink("packs"));
      };
    }
    shown.push_back(std::move(view));
  }
  return shown;
}

// Asks for a full redraw at the next tick. Clearing the flag also widens a tick that a transfer
// report has already started.
void PackLibraryScreen::redrawSoon() {
  _uploadsOnly = false;
  if (!_frame->isActive()) _frame->start();
}

void PackLibraryScreen::redrawUploads() {
  // The local rows lead the list: only they change with a transfer's report.
  const std::size_t count = _uploads.size();
  // Falls back to a full redraw when the rows on screen don't match the uploads. The count is
  // tested first, since the loop indexes `_rows` up to it; the slots then show whether the same
  // uploads are in the same places.
  if (_rows.size() < count) return redraw();
  for (std::size_t index = 0; index < count; ++index) {
    if (_rows[index]->view().slot != uploadSlot(*_uploads[index])) return redraw();
  }
  _frame->stop();
  ++_redraws;
  for (std::size_t index = 0; index < count; ++index) {
    PackRowView view = uploadView(*_uploads[index]);
    // `setView()` replaces the whole view, so the callback must be given again with each report,
    // or the Remove button would vanish during the transfer.
    view.removeRow = [this, upload = _uploads[index]] { removeUpload(upload); };
    _rows[index]->setView(std::move(view));
  }
}

// Rebuilds the list from the present state. It stops a waiting tick, which it makes needless, and
// sets the flag back so that the next tick takes the short way unless `redrawSoon()` says
// otherwise.
void PackLibraryScreen::redraw() {
  _frame->stop();
  _uploadsOnly = true;
  ++_redraws;
  const bool note = _container.read(guideNotesProvider.notifier()).shows(packsArea, packsNote);
  _line->setVisible(!note);
  std::vector<PackRowView> shown = views();
  // A row that is listed again is kept and changed in place; only new rows are made, and the list is laid
  // out again only when its order changed.
  std::map<QString, PackRow*> kept;
  for (PackRow* row : _rows) kept.emplace(row->view().slot, row);
  // Must be worked out before `_rows` is replaced. The same number of rows is not enough: A, B
  // against B, A has equal sizes but fails at index 0.
  bool sameOrder = shown.size() == _rows.size();
  for (std::size_t index = 0; sameOrder && index < shown.size(); ++index) {
    sameOrder = _rows[index]->view().slot == shown[index].slot;
  }
  // Qt lays out every ancestor of a widget as it is shown: 200 new rows shown one by one each laid the whole
  // list out again. The list waits for them all and is laid out once.
  _listColumn->setEnabled(false);
  std::vector<PackRow*> next;
  std::vector<PackRow*> made;
  for (PackRowView& view : shown) {
    const auto found = kept.find(view.slot);
    if (found != kept.end()) {
      found->second->setView(std::move(view));
      next.push_back(found->second);
      // Whatever is left in `kept` after this loop is no longer listed and is taken down below.
      kept.erase(found);
    } else {
      next.push_back(new PackRow(std::move(view), _list));
      made.push_back(next.back());
    }
  }
  for (const auto& [slot, row] : kept) {
    // Later, since a press on the row may be what redraws; out of the list at once (by hand: a disabled
    // layout does not hear of its children leaving).
    _listColumn->removeWidget(row);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  if (!sameOrder) {
    // A row already in its place stays there: its layout item keeps the sizes it has worked out, so a new
    // row at the top of a long list lays out only itself.
    for (int index = 0; index < static_cast<int>(next.size()); ++index) {
      const QLayoutItem* at = _listColumn->itemAt(index);
      if (at && at->widget() == next[index]) continue;
      // With A, B on screen and N, A, B wanted, index 0 holds A, so N is inserted there; A and B
      // have then moved to 1 and 2 and are passed over. A row that moves up is taken from its old
      // place first, so it never has two layout items.
      _listColumn->removeWidget(next[index]);
      _listColumn->insertWidget(index, next[index]);
    }
  }
  // A child added to a visible parent stays hidden until it is shown, so the new rows need this
  // call; with the layout off it costs no layout per row.
  for (PackRow* row : made) row->show();
  _listColumn->setEnabled(true);
  _listColumn->activate();
  _rows = std::move(next);
  // Runs after the layout is back on, so the layout hears the old message leave and drops its item
  // without a `removeWidget()` call.
  if (_state) {
    _state->hide();
    _state->setParent(nullptr);
    _state->deleteLater();
    _state = nullptr;
  }
  if (_rows.empty()) {
    const platform::AsyncValue<std::vector<PackSummary>>& packs = _container.read(packsProvider);
    _state = new QWidget(_list);
    auto* column = titleColumn(_state);
    // The problem is shown only when there is no value to fall back on and no load under way.
    // Having no value otherwise means loading, and an empty value, even one with an error beside
    // it, means there are no packs.
    if (packs.hasError() && !packs.isLoading() && !packs.hasValue()) {
      auto* problem = new PanelProblem(describeError(packs.exception()), true, _state);
      problem->setObjectName(QStringLiteral("packs-problem"));
      column->addWidget(problem);
      column->addSpacing(14);
      auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _state);
      again->setObjectName(QStringLiteral("packs-try-again"));
      // Nothing is redrawn here: the listener set up in the constructor does that when the
      // provider changes.
      again->setOnPressed([this] { _container.invalidate(packsProvider); });
      column->addWidget(again, 0, Qt::AlignHCenter);
    } else if (!packs.hasValue()) {
      auto* bar = new QProgressBar(_state);
      bar->setObjectName(QStringLiteral("packs-loading"));
      bar->setRange(0, 0);
      bar->setTextVisible(false);
      bar->setFixedHeight(4);
      column->addWidget(bar);
    } else {
      QLabel* empty = titleText(QStringLiteral("No Packs yet."), appTheme().text.bodyLarge, _state);
      empty->setObjectName(QStringLiteral("packs-empty"));
      column->addWidget(empty);
      column->addSpacing(6);
      column->addWidget(titleText(QStringLiteral("Export one from a campaign (Export Pack, in campaign home's ⋯ menu), "
                                                 "or upload a file someone gave you."),
                                  appTheme().text.bodySmall.withColor(palette::secondary), _state));
    }
    _listColumn->addWidget(_state);
  }
  // Each full redraw ends here, so the job subscriptions keep step with `_uploads`. A change to an
  // upload's job or error therefore has to be followed by `redraw()`.
  followChecks();
}

std::vector<PackRow*> PackLibraryScreen::rows() const { return _rows; }

// Finds pack rows only: upload rows have an empty key. Null when no row has the key.
PackRow* PackLibraryScreen::rowOf(const QString& key) const {
  for (PackRow* row : _rows) {
    if (row->view().key == key) return row;
  }
  return nullptr;
}

// Builds the wanted set of subscriptions anew: those still needed are moved over, missing ones are
// made, and the rest end when the old map is overwritten. Calling it again with nothing changed
// therefore changes nothing.
void PackLibraryScreen::followChecks() {
  std::map<QString, platform::Subscription> kept;
  for (const std::shared_ptr<PackLocalUpload>& upload : _uploads) {
    if (!upload->jobId || upload->error) continue;
    const QString jobId = *upload->jobId;
    if (auto found = _checks.find(jobId); found != _checks.end()) {
      kept.emplace(jobId, std::move(found->second));
      continue;
    }
    // A weak pointer, so that waiting for a job doesn't keep a removed upload alive.
    std::weak_ptr<PackLocalUpload> watched = upload;
    kept.emplace(jobId, _container.listen(packJobProvider(jobId), [this, watched](const auto&) {
      // Later, so the check step never changes the subscriptions while one of them is being told.
      QTimer::singleShot(0, this, [this, watched] {
        if (const auto upload = watched.lock()) checked(upload);
      });
    }));
    // The job may have ended before anyone listened, with no further change to report, so it is
    // looked at once in any case. It has to wait a turn: `checked()` wants the job in `_checks`,
    // which is only filled in below, and may itself redraw and come back into this method.
    QTimer::singleShot(0, this, [this, watched] {
      if (const auto upload = watched.lock()) checked(upload);
    });
  }
  _checks = std::move(kept);
}

// Several calls can be queued for the same upload. The first to settle it sets an error or takes
// it off the list, and the ones after it stop at this test.
void PackLibraryScreen::checked(const std::shared_ptr<PackLocalUpload>& upload) {
  if (!listed(upload) || !upload->jobId || upload->error || !_checks.contains(*upload->jobId)) return;
  const platform::AsyncValue<PackJob>& job = _container.read(packJobProvider(*upload->jobId));
  if (job.hasError() && !job.isLoading()) {
    // Without a job id the upload is no longer followed, so the redraw below drops its
    // subscription, and the row shows the error with its Remove button.
    upload->jobId.reset();
    upload->error = describeError(job.exception());
    redraw();
    return;
  }
  // Still running: the subscription brings the next change.
  if (!job.hasValue() || !job.value()->ended()) return;
  if (job.value()->state == PackJobState::failed) {
    const std::optional<ApiProblem> problem = job.value()->error;
    upload->jobId.reset();
    upload->error = problem ? packProblemText(*problem) : QStringLiteral("This file isn't an Adventure Pack.");
    redraw();
    return;
  }
  // Taken before the redraw, which ends the job's subscription. The id from declaring the pack
  // comes first, then the job's own; if both are missing, the list is refreshed but no preview
  // opens.
  const QString packId = upload->packId.value_or(job.value()->packId.value_or(QString()));
  // `listed()` was tested above, so the search can't miss. The caller's own pointer keeps `upload`
  // alive after its entry is gone.
  _uploads.erase(std::find(_uploads.begin(), _uploads.end(), upload));
  // With the local row gone, `views()` no longer skips this pack, so a fresh list gives it a row
  // of its own.
  _container.invalidate(packsProvider);
  redraw();
  if (!packId.isEmpty()) openPreview(packId);
}

void PackLibraryScreen::openPreview(const QString& packId) {
  Route* route = PackPreviewScreen::open(this, _container, packId);
  if (!route) return;
  // The list is read again once the preview is done, so changes made there show here. With the
  // page as context, the connection ends when the page does.
  connect(route, &Route::completed, this, [this] { _container.invalidate(packsProvider); });
}

void PackLibraryScreen::upload() {
  platform::detach(uploadTask(), "Uploading a Pack", AppLog::shared().failureSink("packs"));
}

QCoro::Task<> PackLibraryScreen::uploadTask() {
  // The page may be destroyed while the coroutine waits, so every use of it after a `co_await`
  // goes through this pointer.
  QPointer<PackLibraryScreen> self = this;
  const PackFilePicker pick = _container.read(packFilePickerProvider);
  const std::optional<QString> path = co_await pick(this);
  if (!path || !self) co_return;
  const QFileInfo info(*path);
  QFile file(*path);
  // The file is opened only to prove that it can be read and to learn its size; the transfer is
  // given the path and not this handle.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    // Nothing to list: say so, rather than leave the press without an answer.
    BrindleToast::show(this, QStringLiteral("Couldn't read ") + info.fileName() +
                                 QStringLiteral(". Check that the file is still there and try again."));
    co_return;
  }
  // The row appears before the first request, so the press is answered at once and a failure in
  // any later step has a place to be shown.
  const std::shared_ptr<PackLocalUpload> upload = addUpload(uploadName(info.fileName()), file.size());
  file.close();
  // The transfer runs on once the page has gone; only the shown page changes.
  const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
  // The steps build on one another: declaring the pack yields the id, sending needs that
  // declaration, and completing yields the job to follow. A throw from any of them skips the rest
  // and becomes the row's error.
  try {
    const PackUpload declared = co_await repository->declare(*path, upload->name);
    // Set before the redraw, so that `views()` can hide the declared pack behind its local row.
    // From here on, removing the row also removes the pack from the repository.
    upload->packId = declared.pack.id;
    if (self && listed(upload)) self->redraw();
    // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
    PackRepository::SendProgress progress = [self, upload](qint64 sent) {
      if (self) {
        self->sent(upload, sent);
      } else {
        upload->sent = sent;
      }
    };
    co_await repository->send(declared, *path, std::move(progress));
    const PackJob job = co_await repository->complete(declared.pack.id);
    upload->sent = upload->size;
    // Moves the row from "Uploading" to "Checking the file…", and the redraw at the end starts
    // following the job.
    upload->jobId = job.id;
  } catch (...) {
    // Written to the shared upload and not to the page, so it needs no test that the page still
    // exists.
    upload->error = packProblemOf(std::current_exception());
  }
  if (self && listed(upload)) self->redraw();
}

// Puts the newest upload at the top. The returned pointer is shared with the transfer, which can
// go on updating it after the row has been removed.
std::shared_ptr<PackLocalUpload> PackLibraryScreen::addUpload(QString name, qint64 size) {
  auto upload = std::make_shared<PackLocalUpload>(PackLocalUpload{.name = std::move(name), .size = size});
  _uploads.insert(_uploads.begin(), upload);
  redraw();
  return upload;
}

void PackLibraryScreen::sent(const std::shared_ptr<PackLocalUpload>& upload, qint64 bytes) {
  upload->sent = bytes;
  // A running timer is left alone: starting it afresh with each report would put the redraw off
  // for as long as reports came faster than every 16 ms. `_uploadsOnly` is left alone too, so a
  // full redraw already asked for is not lost.
  if (listed(upload) && !_frame->isActive()) _frame->start();
}

// The row goes at once, without waiting for the repository. A second call for the same upload
// finds nothing and returns.
void PackLibraryScreen::removeUpload(const std::shared_ptr<PackLocalUpload>& upload) {
  const auto found = std::find(_uploads.begin(), _uploads.end(), upload);
  if (found == _uploads.end()) return;
  _uploads.erase(found);
  redraw();
  if (upload->packId) {
    platform::detach(removeTask(*upload->packId), "Removing a Pack", AppLog::shared().failureSink("packs"));
  }
}

// Takes its argument by value, as the coroutine may go on after the caller's copy is gone.
QCoro::Task<> PackLibraryScreen::removeTask(std::optional<QString> packId) {
  if (!packId) co_return;
  QPointer<PackLibraryScreen> self = this;
  const std::shared_ptr<const PackRepository> repository = _container.read(packRepositoryProvider);
  try {
    co_await repository->remove(*packId);
  } catch (...) {
    if (self) showError(self, std::current_exception());
  }
  // Also done after a failure, so the list goes back to what the repository really holds.
  if (self) _container.invalidate(packsProvider);
}

QCoro::Task<> PackLibraryScreen::deleteTask(PackSummary pack) {
  QPointer<PackLibraryScreen> self = this;
  const bool deleted = co_await deletePack(this, _container, pack);
  // The list is read again only if the pack was in fact deleted; any other answer leaves the page
  // as it is.
  if (self && deleted) _container.invalidate(packsProvider);
}

QCoro::Task<> PackLibraryScreen::copyTask(PackSummary pack) {
  QPointer<PackLibraryScreen> self = this;
  // The entry in `_copies` is made by the first progress report, so this turns away a pack whose
  // copy has already reported.
  if (_copies.contains(pack.id)) co_return;
  const QString id = pack.id;
  PackCopyProgress progress = [self, id](qint64 written, qint64 total) {
    if (!self) return;
    // The first report redraws at once, which greys out Download and brings up the bar; later ones
    // only change numbers and wait for the timer.
    const bool first = !self->_copies.contains(id);
    self->_copies[id] = {written, total};
    if (first) return self->redraw();
    self->redrawSoon();
  };
  co_await savePackCopy(this, _container, pack, std::move(progress));
  // The page is tested first because `_copies` belongs to it. Erasing nothing means no progress
  // was ever reported, so the row never changed and needs no redraw.
  if (!self || _copies.erase(id) == 0) co_return;
  redraw();
}

}  // namespace app
