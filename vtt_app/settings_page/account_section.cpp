#include "vtt_app/settings_page/account_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/connections/connections_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/profile/profile_controller.h"
#include "vtt_app/settings_page/account_local_data.h"
#include "vtt_app/settings_page/account_providers.h"
#include "vtt_app/settings_page/connected_apps_screen.h"
#include "vtt_app/settings_page/profile_screen.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/plain_tooltip.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/size_label.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int kDeleteDialogWidth = 420;
constexpr int kPreviewMaxHeight = 380;

// One storage line: the name, cut to one line, and its size at the end.
QWidget* storageLine(const QString& name, const QString& size, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(32);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  QLabel* title = styledLabel(name, appTheme().text.bodyMedium, line);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title->setMinimumWidth(40);
  title->setToolTip(plainTooltip(name));
  // The elision follows the width the row gives it.
  title->setText(QFontMetrics(title->font()).elidedText(name, Qt::ElideRight, 440));
  row->addWidget(title, 1);
  QLabel* figure = styledLabel(size, appTheme().text.bodyMedium.withColor(palette::secondary), line);
  figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(figure);
  return line;
}

QString campaignPlayers(const DeletionPreview::RunCampaign& campaign) {
  if (campaign.players == 0) return campaign.name;
  if (campaign.players == 1) return campaign.name + QStringLiteral(" (1 player)");
  return campaign.name + QStringLiteral(" (%1 players)").arg(campaign.players);
}

}  // namespace

AccountSection::AccountSection(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("settings.account"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _column->addWidget(new SettingsTitle(QStringLiteral("Account"), this));
  const auto later = [this](const auto&) { QTimer::singleShot(0, this, [this] { rebuild(); }); };
  _subscriptions.push_back(container.listen(profileProvider, later));
  _subscriptions.push_back(container.listen(storageProvider, later));
  _subscriptions.push_back(container.listen(mcpAvailableProvider, later));
  rebuild();
}

void AccountSection::rebuild() {
  auto* built = new QWidget(this);
  auto* column = titleColumn(built);
  const TextTheme& text = appTheme().text;
  const auto& profile = _container.read(profileProvider);
  const std::optional<MyProfile>& me = profile.value();

  QString who = QStringLiteral("Signed in");
  if (me) who = QStringLiteral("Signed in as ") + me->providerName.value_or(me->displayName);
  auto* profileButton = new BrindleButton(QStringLiteral("Profile"), BrindleButtonKind::text);
  profileButton->setObjectName(QStringLiteral("settings.profile"));
  profileButton->setOnPressed([this] { ProfileScreen::open(this, _container, QStringLiteral("Settings")); });
  auto* whoRow = new SettingsRow(who, QStringLiteral("Edit your name, photo and table colour."), profileButton, built);
  whoRow->setObjectName(QStringLiteral("settings.account.who"));
  column->addWidget(whoRow);

  column->addWidget(new SettingsHeading(QStringLiteral("Storage"), built));
  auto* storage = new QWidget(built);
  storage->setObjectName(QStringLiteral("settings.storage"));
  auto* lines = titleColumn(storage);
  const auto& use = _container.read(storageProvider);
  if (use.isLoading() || (!use.hasValue() && !use.hasError())) {
    lines->addWidget(titleText(QStringLiteral("Adding up your uploads…"), text.bodyMedium.withColor(palette::secondary),
                               storage, false));
  } else if (use.hasValue() && !use.hasError()) {
    const StorageUse& figures = *use.value();
    lines->addWidget(titleText(figures.totalBytes != 0
                                   ? QStringLiteral("You’ve uploaded ") + sizeLabel(figures.totalBytes) + QStringLiteral(".")
                                   : QStringLiteral("You haven’t uploaded anything yet."),
                               text.bodyMedium, storage, false));
    lines->addSpacing(6);
    for (const CampaignStorage& campaign : figures.campaigns) {
      const QString size = campaign.limitBytes
                               ? sizeLabel(campaign.bytes) + QStringLiteral(" of ") + sizeLabel(*campaign.limitBytes)
                               : sizeLabel(campaign.bytes);
      lines->addWidget(storageLine(campaign.name, size, storage));
    }
    if (figures.homebrewBytes > 0) lines->addWidget(storageLine(QStringLiteral("Homebrew"), sizeLabel(figures.homebrewBytes), storage));
  } else {
    lines->addWidget(new PanelProblem(describeError(use.exception()), false, storage));
    lines->addSpacing(8);
    auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, storage);
    again->setObjectName(QStringLiteral("settings.storage.retry"));
    again->setOnPressed([this] { _container.invalidate(storageProvider); });
    lines->addWidget(again, 0, Qt::AlignLeft);
  }
  column->addWidget(storage);

  const auto& mcp = _container.read(mcpAvailableProvider);
  if (mcp.value() && *mcp.value()) {
    column->addWidget(new SettingsHeading(QStringLiteral("Connected apps"), built));
    auto* manage = new BrindleButton(QStringLiteral("Manage"), BrindleButtonKind::tonal);
    manage->setObjectName(QStringLiteral("settings.connectedApps"));
    manage->setOnPressed([this] { ConnectedAppsScreen::open(this, _container); });
    column->addWidget(new SettingsRow(QStringLiteral("AI assistants you’ve let work in Brindlemoor."), std::nullopt, manage, built));
  }

  column->addWidget(new SettingsHeading(QStringLiteral("Delete account"), built));
  auto* remove = new BrindleButton(QStringLiteral("Delete account…"), BrindleButtonKind::outlined);
  remove->setObjectName(QStringLiteral("settings.delete"));
  if (me) {
    const QString name = me->displayName;
    remove->setOnPressed([this, name] {
      platform::detach(showDeleteAccountDialog(this, _container, name), "Deleting the account", AppLog::shared().failureSink("app"));
    });
  }
  column->addWidget(new SettingsRow(QStringLiteral("Delete your account"),
                                    QStringLiteral("Your campaigns go for everyone, and your homebrew and uploads with them."),
                                    remove, built));
  column->addStretch(1);

  if (_built) {
    // Out of the tree at once, so nothing finds it while it waits to go.
    _built->hide();
    _built->setParent(nullptr);
    _built->deleteLater();
  }
  _built = built;
  _column->addWidget(built, 1);
  built->show();
}

DeleteAccountDialog::DeleteAccountDialog(platform::ProviderContainer& container, QString name, QWidget* parent)
    : QWidget(parent), _container(container), _name(std::move(name)) {
  setObjectName(QStringLiteral("delete"));
  setFixedWidth(kDeleteDialogWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The preview scrolls when it is long; the name field below it stays in view.
  _scroll = new QScrollArea(this);
  makeScrollClear(*_scroll);
  auto* preview = new QWidget;
  _previewColumn = titleColumn(preview);
  setClearScrollWidget(*_scroll, preview);
  column->addWidget(_scroll);
  _nameBlock = new QWidget(this);
  auto* nameColumn = titleColumn(_nameBlock);
  nameColumn->addSpacing(20);
  const TextTheme& text = appTheme().text;
  auto* label = styledLabel(QStringLiteral("Type ") + _name + QStringLiteral(" to confirm"), text.labelMedium, _nameBlock);
  label->setWordWrap(true);
  nameColumn->addWidget(label);
  nameColumn->addSpacing(6);
  _field = new QLineEdit(_nameBlock);
  _field->setObjectName(QStringLiteral("delete.confirmName"));
  _field->setAccessibleName(label->text());
  label->setBuddy(_field);
  nameColumn->addWidget(_field);
  _errorLabel = styledLabel(QString(), text.bodySmall.withColor(palette::error), _nameBlock);
  _errorLabel->setObjectName(QStringLiteral("delete.error"));
  _errorLabel->setWordWrap(true);
  _errorLabel->setMaximumHeight(3 * QFontMetrics(_errorLabel->font()).lineSpacing());
  nameColumn->addSpacing(4);
  nameColumn->addWidget(_errorLabel);
  column->addWidget(_nameBlock);
  connect(_field, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(_field, &QLineEdit::returnPressed, this, [this] {
    if (nameMatches() && !_deleting && previewReady()) {
      platform::detach(deleteAccount(), "Deleting the account", AppLog::shared().failureSink("app"));
    }
  });
  _previewSubscription = container.listen(deletionPreviewProvider, [this](const auto&) {
    rebuildPreview();
    refresh();
  });
  rebuildPreview();
  refresh();
}

bool DeleteAccountDialog::previewReady() const {
  const auto& preview = _container.read(deletionPreviewProvider);
  return preview.hasValue() && !preview.hasError();
}

bool DeleteAccountDialog::nameMatches() const {
  return _field->text().trimmed().toLower() == _name.trimmed().toLower();
}

void DeleteAccountDialog::setButtons(BrindleButton* cancel, BrindleButton* confirm) {
  _cancel = cancel;
  _confirm = confirm;
  refresh();
}

void DeleteAccountDialog::rebuildPreview() {
  auto* built = new QWidget;
  auto* column = titleColumn(built);
  const TextTheme& text = appTheme().text;
  const auto& preview = _container.read(deletionPreviewProvider);
  if (preview.hasError()) {
    column->addWidget(new PanelProblem(describeError(preview.exception()), true, built));
  } else if (preview.hasValue()) {
    const DeletionPreview& what = *preview.value();
    column->addWidget(titleText(QStringLiteral("This can’t be undone."), text.bodyMedium.withColor(palette::secondary), built, false));
    const auto group = [&](const QString& title, const std::vector<QString>& items) {
      if (items.empty()) return;
      column->addSpacing(12);
      column->addWidget(styledLabel(title, text.titleSmall, built));
      column->addSpacing(4);
      for (const QString& item : items) column->addWidget(titleText(QStringLiteral("· ") + item, text.bodyMedium, built, false));
    };
    std::vector<QString> run;
    for (const auto& campaign : what.gmCampaigns) run.push_back(campaignPlayers(campaign));
    group(QStringLiteral("Deleted for everyone"), run);
    group(QStringLiteral("You leave"), what.memberCampaigns);
    group(QStringLiteral("Your characters are deleted"), what.characters);
    std::vector<QString> passed;
    for (const auto& character : what.charactersPassed) {
      passed.push_back(character.name + QStringLiteral(" in ") + character.campaign + QStringLiteral(", to ") + character.toGm);
    }
    group(QStringLiteral("Your characters pass to the GM"), passed);
    std::vector<QString> deleted;
    if (what.homebrewEntries == 1) deleted.push_back(QStringLiteral("1 homebrew entry"));
    if (what.homebrewEntries > 1) deleted.push_back(QStringLiteral("%1 homebrew entries").arg(what.homebrewEntries));
    if (what.uploadsBytes > 0) deleted.push_back(QStringLiteral("Your uploads (") + sizeLabel(what.uploadsBytes) + QStringLiteral(")"));
    group(QStringLiteral("Deleted"), deleted);
  } else {
    auto* bar = new QProgressBar(built);
    bar->setObjectName(QStringLiteral("delete.loading"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    column->addWidget(bar);
  }
  if (_preview) {
    _preview->hide();
    _preview->setParent(nullptr);
    _preview->deleteLater();
  }
  _preview = built;
  _previewColumn->addWidget(built);
  built->show();
  const int wanted = _previewColumn->totalHeightForWidth(kDeleteDialogWidth);
  _scroll->setFixedHeight(std::min(std::max(wanted, 1), kPreviewMaxHeight));
  const bool wasHidden = _nameBlock->isHidden();
  const bool ready = preview.hasValue() && !preview.hasError();
  _nameBlock->setVisible(ready);
  if (wasHidden && ready && isVisible()) _field->setFocus(Qt::OtherFocusReason);
  if (QWidget* dialog = parentWidget()) {
    dialog->updateGeometry();
    dialog->adjustSize();
  }
}

void DeleteAccountDialog::refresh() {
  _field->setEnabled(!_deleting);
  _errorLabel->setText(_error);
  _errorLabel->setVisible(!_error.isEmpty());
  if (_cancel) _cancel->setOnPressed(_deleting ? std::function<void()>() : [this] { closeBrindleDialog(this); });
  if (_confirm) {
    _confirm->setLabel(_deleting ? QStringLiteral("Deleting…") : QStringLiteral("Delete account"));
    const bool ready = nameMatches() && !_deleting && previewReady();
    _confirm->setOnPressed(ready ? [this] { platform::detach(deleteAccount(), "Deleting the account", AppLog::shared().failureSink("app")); }
                                 : std::function<void()>());
  }
}

QCoro::Task<> DeleteAccountDialog::deleteAccount() {
  if (_deleting) co_return;
  QPointer<DeleteAccountDialog> self = this;
  _deleting = true;
  _error.clear();
  refresh();
  platform::ProviderContainer& container = _container;
  const base::Json body = {{"confirmName", _field->text().toStdString()}};
  const QString userId = signedInUserId(container).value_or(QString());
  // Read before the deletion, while the account can still ask: what this computer keeps for them.
  std::vector<QString> campaignIds;
  try {
    const std::vector<Campaign> campaigns = co_await container.read(campaignRepositoryProvider)->list();
    for (const Campaign& campaign : campaigns) campaignIds.push_back(campaign.id());
  } catch (const std::exception& error) {
    AppLog::shared().add(LogLevel::warn, QStringLiteral("app"),
                         QStringLiteral("The campaigns of the account to delete could not be read: ") +
                             QString::fromUtf8(error.what()));
  }
  std::exception_ptr failure;
  try {
    std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    (void)co_await api->send("DELETE", QStringLiteral("api/me"), body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    _deleting = false;
    _error = describeError(failure);
    refresh();
    _field->setFocus(Qt::OtherFocusReason);
    co_return;
  }
  QPointer<PageStack> stack = PageStack::of(this);
  if (!stack) co_return;
  BrindleToast::show(stack, QStringLiteral("Your account is deleted."), std::nullopt, -1, QStringLiteral("account-deleted"));
  _deleting = false;  // the dialog may go now
  stack->popToFirst();
  co_await container.read(authProvider.notifier()).signOut();
  // Signed out, no table reads the cache any more.
  if (!userId.isEmpty()) co_await removeAccountLocalData(container, userId, std::move(campaignIds));
}

QCoro::Task<> showDeleteAccountDialog(QWidget* context, platform::ProviderContainer& container, QString name) {
  auto* body = new DeleteAccountDialog(container, std::move(name));
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("delete.cancel"));
  auto* confirm = new BrindleButton(QStringLiteral("Delete account"), BrindleButtonKind::danger);
  confirm->setObjectName(QStringLiteral("delete.confirm"));
  body->setButtons(cancel, confirm);
  auto* dialog = new BrindleDialog(QStringLiteral("Delete your account?"), body, {cancel, confirm});
  dialog->setObjectName(QStringLiteral("delete.dialog"));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, body->nameField());
  if (!route) co_return;
  QPointer<DeleteAccountDialog> guard = body;
  route->setPopGuard([guard] { return !guard || !guard->isDeleting(); });
  (void)co_await route->result();
  if (guard) guard->closed();
}

}  // namespace app
