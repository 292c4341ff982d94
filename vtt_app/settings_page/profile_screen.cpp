/*
 * Shows the user's own profile for editing: photo, display name and table colour. Edits go to the
 * notifier of `profileProvider`, and the widgets are redrawn by `refresh`, which the constructor
 * registers as listener on that provider. `_lastKnown` is the display name last taken from the
 * profile; it decides both whether the name field may be overwritten and whether there is a rename
 * to send. The edits run as detached coroutines that can outlive the screen, so they hold a
 * `QPointer` to it and check that before using the screen after a wait.
 */
#include "vtt_app/settings_page/profile_screen.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/hall/person_avatar.h"
#include "vtt_app/profile/profile_controller.h"
#include "vtt_app/settings_page/photo_crop.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

// `changePhoto` gets its file chooser from the container instead of calling `chooseOneFile`
// directly, so the dialog is tied in at this one place.
const platform::Provider<PhotoFileChooser> photoFileChooserProvider{[](platform::Ref&) -> PhotoFileChooser {
  return [](QWidget* parent, FileTypeGroup types) { return chooseOneFile(parent, std::move(types)); };
}};

namespace {

constexpr int kSwatchSide = 36;
constexpr int kPhotoRadius = 48;

QString capitalised(std::string_view name) {
  // The length is passed along because a `string_view` need not end in a zero byte.
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // Only the first character changes, and an empty name is returned as it is because it has no
  // character 0 to write to.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// One table colour: a round swatch, ringed when it is the user's.
class ProfileSwatch : public BrindlePress {
 public:
  ProfileSwatch(const TableColor& colour, QWidget* parent) : BrindlePress(parent), _colour(QColor::fromRgba(colour.argb)) {
    const QString label = capitalised(colour.name);
    setObjectName(QStringLiteral("profile.color.") + QString::fromUtf8(colour.name.data(), qsizetype(colour.name.size())));
    setFixedSize(kSwatchSide, kSwatchSide);
    setToolTip(label);
    _label = label + QStringLiteral(" table colour");
    // Has to come after `_label` is set: `setPicked` also publishes the label and the selected
    // state as semantics.
    setPicked(false);
  }

  QColor colour() const { return _colour; }
  void setPicked(bool picked) {
    _picked = picked;
    setSemantics(BrindleSemantics{.label = _label, .selected = picked});
    update();
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the 2 pixel ring inside the widget, since a pen is centred on its
    // outline. In a 36 pixel swatch the ring covers 0 to 2 and the disc starts at 5, which leaves
    // a gap of 3 and a disc 26 wide.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_picked) {
      painter.setPen(QPen(palette::onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(box);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(_colour);
    painter.drawEllipse(box.adjusted(4, 4, -4, -4));
    // The wash for the press state goes over the colour, on the disc alone, so the ring does not
    // change with it.
    painter.setBrush(state.wash());
    painter.drawEllipse(box.adjusted(4, 4, -4, -4));
  }

 private:
  QColor _colour;
  QString _label;
  bool _picked = false;
};

}  // namespace

Route* ProfileScreen::open(QWidget* context, platform::ProviderContainer& container, QString back) {
  return openTitlePage(context, std::make_unique<ProfileScreen>(container, std::move(back)), routeName);
}

ProfileScreen::ProfileScreen(platform::ProviderContainer& container, QString back, QWidget* parent)
    : QWidget(parent), _container(container), _back(std::move(back)) {
  setObjectName(QStringLiteral("profile"));
  setAccessibleName(QStringLiteral("profile"));
  // The screen must be able to hold focus itself, so that `keyPressEvent` gets Escape even when no
  // field or button has focus.
  setFocusPolicy(Qt::StrongFocus);
  const TextTheme& text = appTheme().text;
  auto* backLink = new TitleBackLink(_back);
  backLink->setObjectName(QStringLiteral("profile.back"));
  auto* heading = new TitleHeading(QStringLiteral("Your profile"), 30, palette::onSurface);
  auto* rule = new GiltRule;
  auto* intro = titleText(QStringLiteral("How you appear to your group."), text.bodyMedium.withColor(palette::secondary));
  auto* body = new QWidget;
  // One state shown at a time; the hidden ones take no room.
  _states = titleColumn(body);

  _loading = new QWidget;
  auto* loading = titleColumn(_loading);
  loading->addWidget(titleProgressLine(QString(), _loading));
  _states->addWidget(_loading);
  _loading->hide();

  _failed = new QWidget;
  auto* failed = titleColumn(_failed);
  _failedLine = new PanelProblem(QString(), true, _failed);
  failed->addWidget(_failedLine);
  failed->addSpacing(12);
  auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _failed);
  again->setObjectName(QStringLiteral("profile.retry"));
  // Discards the failed state; the listener set up at the end of the constructor then shows what
  // the provider reports next.
  again->setOnPressed([this] { _container.invalidate(profileProvider); });
  failed->addWidget(again, 0, Qt::AlignHCenter);
  _states->addWidget(_failed);
  _failed->hide();

  _fields = new QWidget;
  auto* fields = titleColumn(_fields);
  _photoSlot = new QWidget(_fields);
  // The slot keeps its 96 × 96 pixels while the avatar in it is replaced, so the fields below do
  // not move.
  _photoSlot->setFixedSize(2 * kPhotoRadius, 2 * kPhotoRadius);
  new QHBoxLayout(_photoSlot);
  _photoSlot->layout()->setContentsMargins(0, 0, 0, 0);
  fields->addWidget(_photoSlot, 0, Qt::AlignHCenter);
  fields->addSpacing(8);
  auto* photoButtons = new QHBoxLayout;
  photoButtons->setSpacing(8);
  photoButtons->addStretch(1);
  auto* change = new BrindleButton(QStringLiteral("Change photo"), BrindleButtonKind::text, _fields);
  change->setObjectName(QStringLiteral("profile.photo.change"));
  change->setOnPressed([this] { platform::detach(changePhoto(), "Changing the photo", AppLog::shared().failureSink("app")); });
  photoButtons->addWidget(change);
  _removePhoto = new BrindleButton(QStringLiteral("Remove photo"), BrindleButtonKind::text, _fields);
  _removePhoto->setObjectName(QStringLiteral("profile.photo.remove"));
  _removePhoto->setOnPressed([this] { platform::detach(removePhoto(), "Removing the photo", AppLog::shared().failureSink("app")); });
  photoButtons->addWidget(_removePhoto);
  photoButtons->addStretch(1);
  fields->addLayout(photoButtons);
  fields->addSpacing(16);
  auto* nameLabel = styledLabel(QStringLiteral("Display name"), text.labelMedium, _fields);
  fields->addWidget(nameLabel);
  fields->addSpacing(6);
  _name = new QLineEdit(_fields);
  _name->setObjectName(QStringLiteral("profile.name"));
  _name->setAccessibleName(QStringLiteral("Display name"));
  _name->setMaxLength(nameLimit);
  nameLabel->setBuddy(_name);
  // Qt sends this on Return and again when the field loses focus, so `commitName` must cope with
  // being called twice for one edit.
  connect(_name, &QLineEdit::editingFinished, this,
          [this] { platform::detach(commitName(), "Renaming", AppLog::shared().failureSink("app")); });
  fields->addWidget(_name);
  _nameProblem = new PanelProblem(QString(), false, _fields);
  _nameProblem->setObjectName(QStringLiteral("profile.name.problem"));
  fields->addSpacing(6);
  fields->addWidget(_nameProblem);
  fields->addSpacing(6);
  fields->addWidget(titleText(QStringLiteral("Shown to your group in chat, on the table and in members."),
                              text.bodySmall.withColor(palette::secondary), _fields, false));
  _provider = new BrindleButton(QString(), BrindleButtonKind::text, _fields);
  _provider->setObjectName(QStringLiteral("profile.name.provider"));
  _provider->setOnPressed([this] { platform::detach(useProviderName(), "Using the Discord name", AppLog::shared().failureSink("app")); });
  fields->addSpacing(4);
  fields->addWidget(_provider, 0, Qt::AlignLeft);
  fields->addSpacing(20);
  fields->addWidget(styledLabel(QStringLiteral("Table colour"), text.titleSmall, _fields));
  fields->addSpacing(2);
  fields->addWidget(titleText(QStringLiteral("Your pings, rulers and cursor."), text.bodySmall.withColor(palette::secondary),
                              _fields, false));
  fields->addSpacing(10);
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(10);
  for (const TableColor& colour : ActivityColors::palette()) {
    auto* swatch = new ProfileSwatch(colour, _fields);
    // A copy of the name goes into the tap handler, which runs long after this loop has ended.
    const QString name = QString::fromUtf8(colour.name.data(), qsizetype(colour.name.size()));
    swatch->setOnTap([this, name] { platform::detach(pickColor(name), "Changing the table colour", AppLog::shared().failureSink("app")); });
    swatches->addWidget(swatch);
    _swatches.push_back(swatch);
  }
  swatches->addStretch(1);
  fields->addLayout(swatches);
  _states->addWidget(_fields);
  _fields->hide();

  auto* page = new TitleScreen({backLink, heading, rule, intro, body}, 600);
  TitlePanel* panel = page->panel();
  panel->column()->setAlignment(backLink, Qt::AlignLeft);
  panel->column()->setSpacing(0);
  // Each index is looked up just before its insertion, because every spacing put in shifts the
  // widgets after it.
  panel->column()->insertSpacing(panel->column()->indexOf(heading), 20);
  panel->column()->insertSpacing(panel->column()->indexOf(intro), 4);
  panel->column()->insertSpacing(panel->column()->indexOf(body), 24);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(page);

  // Listening and the first `refresh` come last because `refresh` uses the state widgets, name
  // field, buttons and swatches built above. The direct call shows the current state without
  // waiting for a change.
  _profile = container.listen(profileProvider, [this](const auto&) { refresh(); });
  refresh();
  settleTitleFocus(this);
}

// Takes over a new display name without wiping out typing. If the last known name is "Ann", the
// field holds "Annie" and the profile now says "Bob", the field keeps "Annie" and "Bob" becomes
// the name to compare with. With no last known name the field is always replaced, which
// `useProviderName` relies on.
void ProfileScreen::follow(const MyProfile& profile) {
  if (_lastKnown == profile.displayName) return;
  const bool untouched = !_lastKnown || _name->text() == *_lastKnown;
  _lastKnown = profile.displayName;
  if (untouched) _name->setText(profile.displayName);
}

void ProfileScreen::showState(QWidget* state) {
  for (QWidget* each : {_loading, _failed, _fields}) each->setVisible(each == state);
}

void ProfileScreen::showProblem() {
  _nameProblem->setText(_problem.value_or(QString()));
  _nameProblem->setVisible(_problem.has_value());
}

void ProfileScreen::refresh() {
  const auto& state = _container.read(profileProvider);
  // An error wins over a value: when the state has both, the failure and its retry button are
  // shown, not the fields.
  if (!state.hasValue() || state.hasError()) {
    if (state.hasError()) {
      _failedLine->setText(describeError(state.exception()));
      showState(_failed);
      // The fields have just been hidden, so focus is offered to the retry button that took their
      // place.
      settleTitleFocus(this, {findChild<QWidget*>(QStringLiteral("profile.retry"))});
    } else {
      showState(_loading);
    }
    return;
  }
  const MyProfile& profile = *state.value();
  follow(profile);
  showState(_fields);
  // The avatar is rebuilt only when its address or name differs, so a change of colour leaves it
  // alone. `_photoMade` forces the first build, when a profile without a photo address could equal
  // the initial values.
  if (!_photoMade || _shownPhoto != profile.avatarUrl || _shownPhotoName != profile.displayName) {
    _photoMade = true;
    _shownPhoto = profile.avatarUrl;
    _shownPhotoName = profile.displayName;
    if (_photo) _photo->deleteLater();
    _photo = new PersonAvatar(_container.read(httpClientProvider), _shownPhotoName, profile.avatarUrl, 2 * kPhotoRadius,
                              std::nullopt, _photoSlot);
    static_cast<PersonAvatar*>(_photo)->setInitialFont(AppFonts::title(40).font());
    _photo->setObjectName(QStringLiteral("profile.photo"));
    _photoSlot->layout()->addWidget(_photo);
  }
  _removePhoto->setVisible(profile.avatarCustom);
  // The button is offered only when the user has replaced the name and the provider's name is
  // known; the label below dereferences that name.
  const bool provider = profile.nameCustom && profile.providerName.has_value();
  if (provider) _provider->setLabel(QStringLiteral("Use my Discord name (") + *profile.providerName + QStringLiteral(")"));
  _provider->setVisible(provider);
  showProblem();
  const std::string id = profile.id.toStdString();
  const std::optional<std::string> chosen = profile.tableColor ? std::optional(profile.tableColor->toStdString()) : std::nullopt;
  // A chosen colour that is absent or not recognised falls back to the colour derived from the
  // user's id.
  const QColor mine = ActivityColors::named(chosen).value_or(ActivityColors::of(id));
  for (QWidget* widget : _swatches) {
    // The cast holds because the constructor puts nothing but `ProfileSwatch` objects into
    // `_swatches`.
    auto* swatch = static_cast<ProfileSwatch*>(widget);
    swatch->setPicked(swatch->colour() == mine);
  }
}

QCoro::Task<> ProfileScreen::commitName() {
  const QString name = _name->text().trimmed();
  // Nothing is sent while a rename is running, before a profile has arrived, or when the trimmed
  // text equals the known name: "Ann " against "Ann" makes no request. The first test also absorbs
  // the second signal when Return is followed by loss of focus.
  if (_savingName || !_lastKnown || name == *_lastKnown) co_return;
  QPointer<ProfileScreen> self = this;
  _savingName = true;
  _problem.reset();
  showProblem();
  std::exception_ptr failure;
  try {
    // On success `_lastKnown` is not set here; it changes when `refresh` hands the new profile to
    // `follow`.
    co_await _container.read(profileProvider.notifier()).rename(name);
  } catch (...) {
    failure = std::current_exception();
  }
  // The screen may have been deleted during the rename, so no member may be touched before this
  // check.
  if (!self) co_return;
  if (failure) {
    _problem = describeError(failure);
    showProblem();
  }
  // Reached after success and failure alike, since the exception was caught; otherwise one failed
  // rename would block later ones.
  _savingName = false;
}

QCoro::Task<> ProfileScreen::useProviderName() {
  QPointer<ProfileScreen> self = this;
  _problem.reset();
  showProblem();
  // Forgetting the known name makes `follow` replace whatever is in the field with the next
  // profile's name. Until then `commitName` sends nothing.
  _lastKnown.reset();
  try {
    co_await _container.read(profileProvider.notifier()).useProviderName();
  } catch (...) {
    if (!self) co_return;
    _problem = describeError(std::current_exception());
    // Nothing changed: the name shown stays the one to compare with.
    if (const auto& state = _container.read(profileProvider); state.hasValue() && !_lastKnown) {
      // Reached only if no refresh has set the name during the wait. Without it, `commitName`
      // would go on ignoring edits after this failure.
      _lastKnown = state.value()->displayName;
    }
    showProblem();
  }
}

QCoro::Task<> ProfileScreen::pickColor(QString name) {
  QPointer<ProfileScreen> self = this;
  try {
    // The swatches are not touched here: the ring moves when `refresh` sees the new colour, so a
    // failed change leaves the old one marked.
    co_await _container.read(profileProvider.notifier()).setTableColor(name);
  } catch (...) {
    // The toast needs a living screen that is also the active route; if the user has moved on, the
    // failure is dropped quietly.
    if (self && Route::of(self) && Route::of(self)->isActive()) {
      BrindleToast::show(self, QStringLiteral("Couldn't change your colour. ") + describeError(std::current_exception()));
    }
  }
}

QCoro::Task<> ProfileScreen::removePhoto() {
  QPointer<ProfileScreen> self = this;
  try {
    // Success needs no step here, as `refresh` replaces the avatar and hides the button once the
    // profile no longer has a custom photo.
    co_await _container.read(profileProvider.notifier()).removePhoto();
  } catch (...) {
    if (self && Route::of(self) && Route::of(self)->isActive()) {
      BrindleToast::show(self, QStringLiteral("Couldn't remove your photo. ") + describeError(std::current_exception()));
    }
  }
}

QCoro::Task<> ProfileScreen::changePhoto() {
  QPointer<ProfileScreen> self = this;
  // Kept in a local so that the chooser lives as long as the wait on it.
  const PhotoFileChooser choose = _container.read(photoFileChooserProvider);
  FileTypeGroup images{QStringLiteral("Images"), {}};
  images.extensions << QStringLiteral("png") << QStringLiteral("jpg") << QStringLiteral("jpeg") << QStringLiteral("webp");
  const std::optional<QString> path = co_await choose(this, std::move(images));
  // No path means nothing was picked, and the screen may have gone while the file dialog was open.
  if (!path || !self) co_return;
  // The size is asked before anything is read.
  if (QFileInfo(*path).size() > photoFileLimit) {
    co_await showPhotoCropDialog(self, std::nullopt, {}, QStringLiteral("That file is over 5 MB. Pick a smaller picture."));
    co_return;
  }
  QFile file(*path);
  QByteArray bytes;
  // Asking for one byte over the limit reveals a file that has grown since its size was checked:
  // 5,242,881 bytes read means too large. A file that cannot be opened leaves `bytes` empty and
  // gets the same message below.
  if (file.open(QIODevice::ReadOnly)) bytes = file.read(photoFileLimit + 1);
  if (!self) co_return;
  if (bytes.isEmpty() || bytes.size() > photoFileLimit) {
    co_await showPhotoCropDialog(self, std::nullopt, {},
                                 QStringLiteral("That file isn't a picture we can read. Pick a PNG, JPEG or WebP."));
    co_return;
  }
  platform::ProviderContainer& container = _container;
  // Captures the container and not the screen, so the upload does not depend on the screen still
  // existing. The container itself has to outlive the upload.
  const PhotoUpload upload = [&container](QByteArray png) -> QCoro::Task<> {
    co_await container.read(profileProvider.notifier()).uploadPhoto(std::move(png));
  };
  co_await showPhotoCropDialog(self, std::move(bytes), upload);
}

void ProfileScreen::keyPressEvent(QKeyEvent* event) {
  // Only plain Escape leaves; with a modifier held, the key goes on to `QWidget`.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    QPointer<ProfileScreen> self = this;
    // The lambda captures nothing and takes the pointer as a parameter, because the coroutine
    // keeps its parameters but not the lambda object, which is gone once this handler returns.
    auto leave = [](QPointer<ProfileScreen> self) -> QCoro::Task<> {
      // Pending typing is sent before the page goes away. `commitName` catches a failed rename
      // itself, so leaving continues either way.
      co_await self->commitName();
      // The page may have been closed some other way during the rename, and then there is nothing
      // left to pop.
      if (!self) co_return;
      if (PageStack* stack = PageStack::of(self); stack && stack->canPop()) stack->maybePop();
    };
    platform::detach(leave(self), "Leaving the profile", AppLog::shared().failureSink("app"));
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
