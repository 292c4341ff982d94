/*
 * Builds the editor page for one handout and carries what is written there to the campaign's
 * handout list. Text edits go into _current and restart a timer that ends in saveNow; picture
 * changes go into _current too but call saveNow directly. A save runs as a free coroutine on its
 * own copies, so it can finish after the page is gone, and it settles _saved, which afterSaving
 * waits on before the handout is shown or put on the table. refreshPicture sets the picture,
 * switch and buttons from _current, _shown, _progress and the hooks.
 */
#include "vtt_app/book_pages/handout_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The rounded panel the body is written on.
class HandoutBodyPanel final : public QWidget {
 public:
  explicit HandoutBodyPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

// A running upload wins over the picture state, so a replacement in progress shows its percentage
// too: 0.426 gives "Uploading… 43%".
QString handoutUploadLabel(bool hasPicture, std::optional<double> progress) {
  if (progress) return QStringLiteral("Uploading… %1%").arg(qRound(*progress * 100));
  return hasPicture ? QStringLiteral("Replace…") : QStringLiteral("Add image…");
}

// Takes everything by value except the container, because the page may be destroyed while the save
// is suspended. The container itself has to outlive the save.
QCoro::Task<> saveHandoutTo(platform::ProviderContainer* container, QString campaignId, Handout handout,
                            std::shared_ptr<platform::Completion<>> saved) {
  // The list stays while its save runs, whatever the page does.
  const platform::Subscription holding = container->listen(handoutsProvider(campaignId), [](const auto&) {});
  // The exception is kept rather than left to escape, so that `saved` is settled on both outcomes.
  // Otherwise a failed save would leave afterSaving's callbacks waiting forever.
  std::exception_ptr failure;
  try {
    co_await container->read(handoutsProvider(campaignId).notifier()).save(std::move(handout));
  } catch (...) {
    failure = std::current_exception();
  }
  saved->settle();
  // Rethrown for whoever holds the task, which is the hook's tracker; those waiting on `saved`
  // learn only that the save has ended.
  if (failure) std::rethrow_exception(failure);
}

// A free coroutine, so `then` lives in its frame and not in the page. The callbacks passed in
// guard themselves with a QPointer.
QCoro::Task<> handoutAfterSave(std::shared_ptr<platform::Completion<>> saved, std::function<void()> then) {
  co_await saved->wait();
  then();
}

}  // namespace

// The missing callback is checked first: with neither a callback nor a picture, the answer is the
// Book tab hint, since adding a picture would not enable the button.
std::optional<QString> HandoutPage::showOnTableReason(bool hasCallback, bool hasPicture) {
  if (!hasCallback) return QStringLiteral("Show it from the Book tab at the table");
  if (!hasPicture) return QStringLiteral("Add a picture to show it on the table");
  return std::nullopt;
}

// Creates the widgets once, several of them without their final label or handler. The closing
// refreshPicture fills those in, so it has to come after every widget it touches exists.
HandoutPage::HandoutPage(platform::ProviderContainer& container, QString campaignId, Handout handout, bool isShown,
                         HandoutPageHooks hooks, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _current(std::move(handout)),
      _shown(isShown),
      _hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("handout-page-") + _current.id());
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _title = new ExtraPageTitle(QString::fromLatin1(untitledHandout), _current.title(),
                              [this](const QString& title) { edited({.title = title}); }, this);
  _title->field()->setObjectName(QStringLiteral("handout-title"));
  column->addWidget(_title);
  column->addSpacing(18);

  auto* showing = new QHBoxLayout;
  showing->setSpacing(16);
  _switch = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Shown to players"), _shown, {}, this);
  _switch->setObjectName(QStringLiteral("handout-shown-switch"));
  if (_hooks.onShownChanged) {
    // The handler leaves _shown alone; that changes only through setShown. Text still waiting for
    // its timer is saved first, so the hook runs after that save has ended.
    _switch->setOnChanged([this](bool on) {
      const QPointer<HandoutPage> self = this;
      afterSaving([self, on] {
        if (self && self->_hooks.onShownChanged) self->_hooks.onShownChanged(self->_current, on);
      });
    });
  } else {
    _switch->setToolTip(QStringLiteral("Show it from the Book tab at the table"));
  }
  showing->addWidget(_switch, 1);
  _showOnTable = new BrindleButton(QStringLiteral("Show on the table"), BrindleButtonKind::tonal, this);
  _showOnTable->setObjectName(QStringLiteral("handout-page-show-on-table-") + _current.id());
  _showOnTable->setIcon(icons::showOnTable);
  showing->addWidget(_showOnTable, 0, Qt::AlignVCenter);
  column->addLayout(showing);
  column->addSpacing(14);

  column->addWidget(new GuideNote(container, {.area = QStringLiteral("book-editor"),
                                              .note = QStringLiteral("handouts"),
                                              .title = QStringLiteral("Handouts"),
                                              .body = QStringLiteral("A handout is something your players can keep: a "
                                                                     "letter, a map, a notice. Show it from the Book "
                                                                     "tab when they find it."),
                                              .padding = QMargins(0, 0, 0, 14)},
                              this));

  // An empty slot that holds the place above the upload row, so a picture added later lands there
  // and not at the end of the column.
  _pictureSlot = new QVBoxLayout;
  _pictureSlot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_pictureSlot);

  auto* pictureRow = new QHBoxLayout;
  pictureRow->setSpacing(10);
  _upload = new BrindleButton(QString(), BrindleButtonKind::tonal, this);
  _upload->setObjectName(QStringLiteral("handout-image-upload"));
  _upload->setIcon(icons::imageUpload);
  pictureRow->addWidget(_upload);
  _remove = new BrindleButton(QStringLiteral("Remove"), BrindleButtonKind::text, this);
  _remove->setObjectName(QStringLiteral("handout-image-remove"));
  pictureRow->addWidget(_remove);
  pictureRow->addSpacing(4);
  pictureRow->addWidget(styledLabel(QStringLiteral("PNG, JPEG or WebP, up to 20 MB"),
                                    text.bodySmall.withColor(palette::secondary), this),
                        0, Qt::AlignVCenter);
  pictureRow->addStretch(1);
  column->addLayout(pictureRow);
  _problem = new ExtraPageProblem(this);
  _problem->setObjectName(QStringLiteral("handout-image-problem"));
  _problem->setContentsMargins(0, 8, 0, 0);
  column->addWidget(_problem);
  column->addSpacing(20);

  auto* panel = new HandoutBodyPanel(this);
  auto* inside = new QVBoxLayout(panel);
  inside->setContentsMargins(18, 14, 18, 14);
  BrindleRichEditorOptions bodyOptions;
  bodyOptions.size = BrindleRichSize::large;
  bodyOptions.hint = QStringLiteral("What the handout says");
  _body = new BrindleRichEditor(_current.body().toStdString(),
                                [this](const std::string& markdown) { edited({.body = QString::fromStdString(markdown)}); },
                                std::move(bodyOptions), panel);
  _body->setObjectName(QStringLiteral("handout-body"));
  _body->setMinimumHeight(220);
  inside->addWidget(_body);
  column->addWidget(panel);

  // The list (for its saves) and the upload function (with what it holds) stay while the page does.
  _listHeld = _container.listen(handoutsProvider(_campaignId), [](const auto&) {});
  _uploadHeld = _container.listen(handoutUploadProvider(_campaignId), [](const HandoutUpload&) {});
  refreshPicture();
}

HandoutPage::~HandoutPage() {
  // Leaving with a save pending saves what was written.
  if (!_timer.isActive()) return;
  // Cancelled before saving, so the timer cannot fire for a page that is being torn down.
  _timer.cancel();
  try {
    saveNow();
  } catch (...) {
    // Nothing may leave a destructor; the save's own failure shows in the status line.
  }
}

QLineEdit* HandoutPage::titleField() const { return _title->field(); }

// Called from outside when the shown state changes. It saves nothing, as _shown is not part of the
// handout's copy.
void HandoutPage::setShown(bool shown) {
  if (shown == _shown) return;
  _shown = shown;
  refreshPicture();
}

// Every keystroke in the title or body comes through here. Storing a new timer over the old one
// pushes the save back: edits at 0 and 500 ms give one save at 1300 ms, holding both.
void HandoutPage::edited(HandoutChanges changes) {
  _current = _current.copyWith(changes);
  // The picture view is rebuilt only when the asset changes, so a new title has to be handed to it
  // here.
  if (changes.title && _picture) _picture->setAlt(_current.title());
  const QPointer<HandoutPage> self = this;
  _timer = _container.read(platform::clockProvider)->singleShot(saveDelay, [self] {
    if (self) self->saveNow();
  });
}

// Sends the whole of _current, so any text still waiting goes along, and cancelling the timer
// keeps it from being saved a second time. Without a track hook no save is started and _saved
// stays as it was.
void HandoutPage::saveNow() {
  _timer.cancel();
  if (!_hooks.track) return;
  // Each save gets its own completion, so afterSaving waits for the newest save and an earlier one
  // settling does not release it.
  _saved = std::make_shared<platform::Completion<>>();
  _hooks.track(saveHandoutTo(&_container, _campaignId, _current, _saved));
}

// Flushes a pending edit, then either calls `then` directly or waits for the running save.
// Toggling the switch 300 ms after a keystroke saves at once and calls the hook when that save
// ends; with nothing pending or running, the hook is called before this returns.
void HandoutPage::afterSaving(std::function<void()> then) {
  if (_timer.isActive()) saveNow();
  if (!_saved || _saved->isSettled()) return then();
  platform::detach(handoutAfterSave(_saved, std::move(then)), "Showing a handout after its save",
                   AppLog::shared().failureSink("app"));
}

void HandoutPage::refreshPicture() {
  const std::optional<QString>& asset = _current.imageAssetId();
  // The flag lets the first call through for a handout without a picture, where both optionals are
  // empty and compare equal. Later calls keep the existing view unless the asset differs, so a
  // toggle or a progress change does not load the picture again.
  if (!_pictureMade || asset != _pictureShown) {
    _pictureMade = true;
    _pictureShown = asset;
    delete _picture;
    _picture = nullptr;
    if (asset) {
      _picture = new BookImageView(&_container,
                                   {.campaignId = _campaignId,
                                    .assetId = asset,
                                    .alt = _current.title(),
                                    .size = BrindleRichSize::large,
                                    .heightLimit = 480},
                                   this);
      _picture->setObjectName(QStringLiteral("handout-picture"));
      _pictureSlot->addWidget(_picture);
    }
    // The gap under the picture belongs to the slot, so it disappears together with the picture.
    _pictureSlot->setContentsMargins(0, 0, 0, asset ? 14 : 0);
  }
  _switch->setValue(_shown);
  _switch->setSubtitle(_shown ? QStringLiteral("Shown: it's in your players' Journal.")
                              : QStringLiteral("Hidden: only you can see it."));
  const bool hasPicture = asset.has_value();
  const std::optional<QString> reason = showOnTableReason(static_cast<bool>(_hooks.onShowOnTable), hasPicture);
  _showOnTable->setToolTip(reason.value_or(QString()));
  // The handler is set anew on each refresh, because adding or removing the picture changes
  // whether the button is offered.
  if (reason) {
    _showOnTable->setOnPressed({});
  } else {
    _showOnTable->setOnPressed([this] {
      const QPointer<HandoutPage> self = this;
      afterSaving([self] {
        if (self && self->_hooks.onShowOnTable) self->_hooks.onShowOnTable(self->_current);
      });
    });
  }
  _upload->setLabel(handoutUploadLabel(hasPicture, _progress));
  // Without a handler during an upload, the button cannot start a second one that would share
  // _progress.
  if (_progress) {
    _upload->setOnPressed({});
  } else {
    _upload->setOnPressed([this] { platform::detach(upload(), "Uploading a handout picture", AppLog::shared().failureSink("app")); });
  }
  _remove->setVisible(hasPicture);
  // Removing is also held back during an upload, which will set the picture itself when it ends.
  if (_progress || !hasPicture) {
    _remove->setOnPressed({});
  } else {
    _remove->setOnPressed([this] {
      // The asset itself stays: another record may show it.
      _current = _current.copyWith({.clearImage = true});
      saveNow();
      refreshPicture();
    });
  }
}

// The page can be destroyed at either co_await, so the container and campaign id are copied to
// locals and `self` is checked after each one before a member is used.
QCoro::Task<> HandoutPage::upload() {
  const QPointer<HandoutPage> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const std::optional<QString> path = co_await container.read(pickHandoutImageProvider)();
  // No path means nothing was picked; the page is left as it was, including an earlier problem
  // text.
  if (!self || !path) co_return;
  // The page's own _uploadHeld goes with the page, so the run holds the upload function itself
  // until it ends.
  const platform::Subscription holding = container.listen(handoutUploadProvider(campaignId), [](const HandoutUpload&) {});
  const HandoutUpload run = container.read(handoutUploadProvider(campaignId));
  _progress = 0.0;
  _problem->setProblem(std::nullopt);
  refreshPicture();
  const std::function<void(double)> progress = [self](double fraction) {
    // A report that arrives after _progress was reset is dropped, so it cannot put the percentage
    // back on the label.
    if (!self || !self->_progress) return;
    self->_progress = fraction;
    self->_upload->setLabel(handoutUploadLabel(self->_current.imageAssetId().has_value(), fraction));
  };
  std::optional<QString> assetId;
  std::exception_ptr failure;
  try {
    assetId = co_await run(*path, progress);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (assetId) {
    // Copies from _current as it is now, so text typed during the upload is kept.
    _current = _current.copyWith({.imageAssetId = *assetId});
    saveNow();
  } else {
    _problem->setProblem(BookBlockFields::uploadProblemText(failure));
  }
  // Reset before the refresh, which reads it to give the buttons their handlers and label back.
  _progress.reset();
  refreshPicture();
}

}  // namespace app
