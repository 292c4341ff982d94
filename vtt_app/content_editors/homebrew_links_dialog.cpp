/*
 * Lists the homebrew linked to a campaign and lets it be linked or unlinked. The rows are never
 * edited singly: `rebuild` clears them and draws them again from the provider's state and the
 * members `_busy` and `_errorLine`. It runs when the sign-in or the links change, and before and
 * after each request. `change` sends the request and only records being busy or failing, leaving
 * the list itself to the provider.
 */
#include "vtt_app/content_editors/homebrew_links_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content/homebrew_link_change.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

// `use` sits among the dialog's buttons, outside this widget, yet `rebuild` sets its visibility
// and handler. It must therefore be non-null and live as long as this widget can rebuild.
HomebrewLinksDialog::HomebrewLinksDialog(platform::ProviderContainer& container, Campaign campaign, BrindleButton* use,
                                         QWidget* parent)
    : QWidget(parent), _container(container), _campaign(std::move(campaign)), _use(use) {
  setObjectName(QStringLiteral("homebrew-links"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  QLabel* note = styledLabel(QStringLiteral("A homebrew used here is live: its owner's changes reach this campaign at once. "
                                            "What the campaign uses can't be deleted."),
                             appTheme().text.bodySmall.withColor(palette::secondary), this);
  note->setWordWrap(true);
  column->addWidget(note);
  auto* rows = new QWidget(this);
  _rows = new QVBoxLayout(rows);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  column->addWidget(rows);
  _error = new PanelProblem(QString(), false, this);
  _error->setObjectName(QStringLiteral("homebrew-links-error"));
  column->addWidget(_error);
  const auto again = [this](const auto&) { rebuild(); };
  _authSubscription = _container.listen(authProvider, again);
  _linksSubscription = _container.listen(homebrewLinksProvider(_campaign.id()), again);
  rebuild();
}

HomebrewLinksDialog::~HomebrewLinksDialog() = default;

// Creates the buttons first because the content needs `use` in its constructor, then waits until
// the dialog closes. The result is dropped, since changes take effect while it is open. If no
// route comes back, it returns at once.
QCoro::Task<> HomebrewLinksDialog::open(QWidget* context, platform::ProviderContainer& container, Campaign campaign) {
  auto* use = new BrindleButton(QStringLiteral("Use your homebrew here"), BrindleButtonKind::tonal);
  use->setObjectName(QStringLiteral("homebrew-links-use"));
  auto* done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text);
  done->setObjectName(QStringLiteral("homebrew-links-done"));
  auto* content = new HomebrewLinksDialog(container, std::move(campaign), use);
  done->setOnPressed([done] { closeBrindleDialog(done); });
  auto* dialog = new BrindleDialog(QStringLiteral("Homebrew in this campaign"), content, {use, done});
  dialog->setFixedWidth(width);
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog));
  if (!route) co_return;
  (void)co_await route->result();
}

void HomebrewLinksDialog::rebuild() {
  const std::optional<QString> user = signedInUserId(_container);
  const auto& links = _container.read(homebrewLinksProvider(_campaign.id()));
  const bool gm = _campaign.role() == CampaignRole::gm;
  // `takeAt` gives up the layout item but not its widget, so both need freeing. The widget is
  // hidden now and deleted later, because a rebuild can start from the press of a "Stop using"
  // button in one of these very rows.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  bool ownLinked = false;
  if (links.hasValue()) {
    if (links.value()->empty()) {
      QLabel* none = styledLabel(QStringLiteral("No homebrew is used here."), appTheme().text.bodyMedium);
      none->setObjectName(QStringLiteral("homebrew-links-none"));
      _rows->addWidget(none);
    }
    for (const HomebrewLink& link : *links.value()) {
      // When nobody is signed in no row counts as the user's own, so each shows its owner's name.
      const bool own = user && link.ownerId == *user;
      ownLinked = ownLinked || own;
      auto* row = new BrindleListRow(own ? QStringLiteral("Your homebrew") : link.ownerName + QStringLiteral("'s homebrew"));
      row->setObjectName(QStringLiteral("homebrew-link-") + link.ownerId);
      row->setSubtitle(link.entries == 1 ? QStringLiteral("1 entry") : QString::number(link.entries) + QStringLiteral(" entries"));
      if (own || gm) {
        auto* stop = new BrindleButton(QStringLiteral("Stop using"), BrindleButtonKind::text);
        stop->setObjectName(QStringLiteral("homebrew-link-stop-") + link.ownerId);
        if (!_busy) {
          // The owner's id is copied, as `link` belongs to a list that may be replaced before the
          // button is pressed.
          stop->setOnPressed([this, owner = link.ownerId] {
            platform::detach(change(owner), "Unlinking homebrew", AppLog::shared().failureSink("content"));
          });
        } else {
          stop->setOnPressed({});
        }
        row->setTrailingWidget(stop);
      }
      _rows->addWidget(row);
    }
  } else if (links.hasError()) {
    auto* problem = new PanelProblem(describeError(links.exception()));
    problem->setObjectName(QStringLiteral("homebrew-links-problem"));
    _rows->addWidget(problem);
  } else {
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("homebrew-links-loading"));
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(2);
    _rows->addWidget(progress);
  }
  // While the links are loading or have failed, it isn't known whether the user's homebrew is
  // linked, so the button stays hidden then too.
  _use->setVisible(gm && user && links.hasValue() && !ownLinked);
  _use->setOnPressed(_busy ? std::function<void()>()
                           : std::function<void()>([this] {
                               platform::detach(change(std::nullopt), "Linking homebrew",
                                                AppLog::shared().failureSink("content"));
                             }));
  _error->setText(_errorLine.value_or(QString()));
  _error->setVisible(_errorLine.has_value());
}

// With an owner it unlinks that owner's homebrew; with none it links the signed-in user's own, and
// does nothing if nobody is signed in.
QCoro::Task<> HomebrewLinksDialog::change(std::optional<QString> unlinkOwner) {
  QPointer<HomebrewLinksDialog> self = this;
  const std::optional<QString> user = signedInUserId(_container);
  if (!unlinkOwner && !user) co_return;
  // The dialog may be closed during the request, so what the request needs is held in locals and
  // `self` tells afterwards whether the widget still exists.
  platform::ProviderContainer& container = _container;
  const Campaign campaign = _campaign;
  // Set and drawn before the wait, so the buttons have lost their handlers by the time the request
  // is under way and a second change can't be started from them. An earlier problem is cleared
  // here as well.
  _busy = true;
  _errorLine.reset();
  rebuild();
  try {
    co_await changeHomebrewLink(container, campaign, unlinkOwner ? *unlinkOwner : *user,
                                unlinkOwner ? HomebrewLinkChange::unlink : HomebrewLinkChange::link);
  } catch (...) {
    if (self) self->_errorLine = describeError(std::current_exception());
  }
  // No member may be touched past this point once the widget is gone. Otherwise both success and
  // failure end here, giving the buttons their handlers back.
  if (!self) co_return;
  _busy = false;
  rebuild();
}

}  // namespace app
