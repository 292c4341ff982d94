#include "vtt_app/settings_page/about_section.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <variant>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/legal/legal_screen.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/updates/latest_update.h"
#include "vtt_app/updates/restart_to_update.h"
#include "vtt_app/updates/update_flow.h"

namespace app {

namespace {

platform::FailureSink aboutSink() { return AppLog::shared().failureSink("update"); }

QLabel* aboutText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

AboutSection::AboutSection(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("settings.about"));
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SettingsTitle(QStringLiteral("About"), this));
  column->addSpacing(8);
  QLabel* product = styledLabel(QStringLiteral("Brindlemoor"), AppFonts::title(28, palette::primary), this);
  product->setObjectName(QStringLiteral("about.product"));
  // The section's title already names the page; the big name is decoration.
  product->setAccessibleName(QString());
  product->setAccessibleDescription(QString());
  product->setProperty("accessibleHidden", true);
  column->addWidget(product);
  column->addSpacing(4);
  _version = aboutText({}, text.bodyMedium.withColor(palette::secondary), this);
  _version->setObjectName(QStringLiteral("about.version"));
  column->addWidget(_version);
  column->addSpacing(16);

  auto* updateRow = new QHBoxLayout;
  updateRow->setSpacing(12);
  _checkButton = new BrindleButton(QStringLiteral("Check for updates"), BrindleButtonKind::tonal, this);
  _checkButton->setObjectName(QStringLiteral("settings.checkUpdates"));
  _checkButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateRow->addWidget(_checkButton, 0, Qt::AlignVCenter);
  _updateText = aboutText({}, text.bodyMedium, this);
  _updateText->setObjectName(QStringLiteral("about.updateLine"));
  updateRow->addWidget(_updateText, 1, Qt::AlignVCenter);
  _downloadButton = new BrindleButton(QStringLiteral("Download"), BrindleButtonKind::text, this);
  _downloadButton->setObjectName(QStringLiteral("settings.downloadUpdate"));
  updateRow->addWidget(_downloadButton, 0, Qt::AlignVCenter);
  _restartButton = new BrindleButton(QStringLiteral("Restart now"), BrindleButtonKind::text, this);
  _restartButton->setObjectName(QStringLiteral("settings.restartToUpdate"));
  updateRow->addWidget(_restartButton, 0, Qt::AlignVCenter);
  _messageLabel = aboutText({}, text.bodyMedium.withColor(palette::secondary), this);
  _messageLabel->setObjectName(QStringLiteral("about.message"));
  updateRow->addWidget(_messageLabel, 1, Qt::AlignVCenter);
  updateRow->addStretch(0);
  column->addLayout(updateRow);
  column->addSpacing(20);
  column->addWidget(brindleDivider(this));

  _feedback = new QWidget(this);
  _feedback->setObjectName(QStringLiteral("about.feedbackRow"));
  auto* feedbackRow = new QHBoxLayout(_feedback);
  feedbackRow->setContentsMargins(0, 12, 0, 12);
  feedbackRow->setSpacing(12);
  auto* feedbackTexts = new QVBoxLayout;
  feedbackTexts->setSpacing(2);
  feedbackTexts->addWidget(aboutText(QStringLiteral("Found a bug, or have an idea?"), text.bodyMedium, _feedback));
  feedbackTexts->addWidget(aboutText(QStringLiteral("Send it to us from here or the game menu."),
                                     text.bodySmall.withColor(palette::secondary), _feedback));
  feedbackRow->addLayout(feedbackTexts, 1);
  auto* send = new BrindleButton(QStringLiteral("Send feedback"), BrindleButtonKind::tonal, _feedback);
  send->setObjectName(QStringLiteral("about.feedback"));
  feedbackRow->addWidget(send, 0, Qt::AlignVCenter);
  column->addWidget(_feedback);
  _feedbackDivider = brindleDivider(this);
  _feedbackDivider->setObjectName(QStringLiteral("about.feedbackDivider"));
  column->addWidget(_feedbackDivider);

  column->addSpacing(12);
  auto* pages = new QHBoxLayout;
  pages->setSpacing(8);
  auto* licences = new BrindleButton(QStringLiteral("Licences"), BrindleButtonKind::text, this);
  licences->setObjectName(QStringLiteral("about.licences"));
  auto* legal = new BrindleButton(QStringLiteral("Legal"), BrindleButtonKind::text, this);
  legal->setObjectName(QStringLiteral("about.legal"));
  pages->addWidget(licences);
  pages->addWidget(legal);
  pages->addStretch(1);
  column->addLayout(pages);
  column->addStretch(1);

  platform::ProviderContainer* shared = &container;
  _checkButton->setOnPressed([this] { platform::detach(check(), "Checking for updates", aboutSink()); });
  _downloadButton->setOnPressed([shared] {
    platform::detach(shared->read(updateStateProvider.notifier()).download(), "Downloading an update", aboutSink());
  });
  _restartButton->setOnPressed([this, shared] {
    platform::detach(restartToUpdate(this, *shared), "Restarting to update", aboutSink());
  });
  send->setOnPressed([this, shared] { openFeedbackDialog(this, *shared, ReportPlace{.place = QStringLiteral("settings")}); });
  licences->setOnPressed([this] { LegalScreen::openLicences(this, LicenceRegistry::shared()); });
  legal->setOnPressed([this] { LegalScreen::open(this, LicenceRegistry::shared()); });

  const auto again = [this](const auto&) { refresh(); };
  _subscriptions.push_back(container.listen(updateStateProvider, again));
  _subscriptions.push_back(container.listen(authProvider, again));
  _subscriptions.push_back(container.listen(currentVersionProvider, again));
  _subscriptions.push_back(container.listen(serverUrlProvider, again));
  refresh();
}

QCoro::Task<void> AboutSection::check() {
  _checking = true;
  _message.reset();
  refresh();
  QPointer<AboutSection> self = this;
  platform::ProviderContainer* container = &_container;
  const bool fetched = co_await container->read(latestUpdateProvider.notifier()).check();
  if (!self) co_return;
  container->read(updateStateProvider.notifier()).bringBack();
  const bool none = std::holds_alternative<NoUpdate>(container->read(updateStateProvider));
  self->_checking = false;
  if (!checkingVersion(container->read(currentVersionProvider))) {
    self->_message = QStringLiteral("This build doesn’t check for updates.");
  } else if (fetched) {
    if (none) self->_message = QStringLiteral("You’re up to date.");
  } else {
    self->_message = QStringLiteral("Couldn’t check for updates.");
  }
  self->refresh();
  if (self->_message) {
    QAccessibleEvent announce(self->_messageLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
  }
}

void AboutSection::refresh() {
  _version->setText(QStringLiteral("Version ") + _container.read(currentVersionProvider) + QStringLiteral(" · ") +
                    _container.read(serverUrlProvider).host());
  _checkButton->setLabel(_checking ? QStringLiteral("Checking…") : QStringLiteral("Check for updates"));
  if (_checking) {
    _checkButton->setOnPressed({});
  } else {
    _checkButton->setOnPressed([this] { platform::detach(check(), "Checking for updates", aboutSink()); });
  }

  const UpdateState& state = _container.read(updateStateProvider);
  const ReleaseInfo* release = releaseOf(state);
  const QString name = release ? QStringLiteral("Brindlemoor ") + release->version().toString() : QString();
  bool download = false;
  bool restart = false;
  QString line;
  if (std::holds_alternative<UpdateReady>(state)) {
    line = name + QStringLiteral(" installs when you quit.");
    restart = true;
  } else if (std::holds_alternative<UpdateChecking>(state) || std::holds_alternative<UpdateDownloading>(state)) {
    line = name + QStringLiteral(" is downloading.");
  } else if (release) {
    line = name + QStringLiteral(" is out.");
    download = true;
  }
  _updateText->setText(line);
  _updateText->setVisible(release != nullptr);
  _downloadButton->setVisible(download);
  _restartButton->setVisible(restart);
  _messageLabel->setText(_message.value_or(QString()));
  _messageLabel->setAccessibleName(_message.value_or(QString()));
  _messageLabel->setVisible(!release && _message.has_value());

  const bool signedIn = signedInUserId(_container).has_value();
  _feedback->setVisible(signedIn);
  _feedbackDivider->setVisible(signedIn);
}

}  // namespace app
