/*
 * Shows a note and a button while the signed-in user's own homebrew holds custom entries of the
 * current kind that the campaign does not link. Changes of sign-in, links or homebrew all lead to
 * refresh(), which works the answer out afresh from the container, so no verdict is stored that
 * could go stale. Pressing the button runs use(), which starts the link callback as a detached
 * task and holds off a second press through _busy until it ends.
 */
#include "vtt_app/scenes/library_homebrew_offer.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

LibraryHomebrewOffer::LibraryHomebrewOffer(platform::ProviderContainer& container, QString campaignId,
                                           std::function<QCoro::Task<>(QString ownerId)> link,
                                           std::function<void(std::exception_ptr)> showError, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _link(std::move(link)),
      _showError(std::move(showError)) {
  setObjectName(QStringLiteral("library-homebrew-offer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  _note = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), this);
  _note->setObjectName(QStringLiteral("library-homebrew-note"));
  _note->setWordWrap(true);
  column->addWidget(_note);
  _use = new BrindleButton(QStringLiteral("Use your homebrew here"), BrindleButtonKind::tonal, this);
  _use->setObjectName(QStringLiteral("library-homebrew-use"));
  _use->setFocusPolicy(Qt::NoFocus);
  column->addWidget(_use, 0, Qt::AlignLeft);
  hide();
  // One generic lambda serves three providers of different value types: the value is ignored
  // because refresh() reads them all again.
  const auto again = [this](const auto&) { refresh(); };
  _auth = _container.listen(authProvider, again);
  _links = _container.listen(homebrewLinksProvider(_campaignId), again);
  _homebrew = _container.listen(contentProvider(ContentScope::homebrew()), again);
}

LibraryHomebrewOffer::~LibraryHomebrewOffer() { *_alive = false; }

void LibraryHomebrewOffer::showFor(std::optional<rules::ContentKind> kind, QString noun) {
  _kind = kind;
  _noun = std::move(noun);
  refresh();
}

void LibraryHomebrewOffer::refresh() {
  const std::optional<QString> user = signedInUserId(_container);
  const auto& links = _container.read(homebrewLinksProvider(_campaignId));
  const auto& homebrew = _container.read(contentProvider(ContentScope::homebrew()));
  // Shown only once both are known: a guess would flash the note at every reload.
  bool offered = _kind && user && links.hasValue() && homebrew.hasValue();
  if (offered) {
    // With only another owner's link and one custom monster of the user's, the monsters section
    // makes the offer and the items section does not.
    offered = std::none_of(links.value()->begin(), links.value()->end(),
                           [&](const HomebrewLink& link) { return link.ownerId == *user; }) &&
              std::any_of(homebrew.value()->begin(), homebrew.value()->end(), [&](const rules::ContentSummary& entry) {
                return entry.kind() == *_kind && entry.source() == rules::ContentSource::custom;
              });
  }
  _note->setText(QStringLiteral("Your homebrew isn't used in this campaign, so its ") + _noun + QStringLiteral(" aren't listed."));
  // While the link is being made the button has no handler; use() tests _busy as well.
  _use->setOnPressed(_busy ? std::function<void()>() : std::function<void()>([this] { use(); }));
  setVisible(offered);
}

void LibraryHomebrewOffer::use() {
  const std::optional<QString> user = signedInUserId(_container);
  if (!user || !_link || _busy) return;
  _busy = true;
  refresh();
  // Everything goes in as parameters, which a coroutine keeps in its own frame; captures would die
  // with the lambda object while the link is still running.
  platform::detach(
      [](std::function<QCoro::Task<>(QString)> link, QString owner, std::function<void(std::exception_ptr)> showError,
         LibraryHomebrewOffer* self, std::weak_ptr<bool> alive) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
          co_await link(owner);
        } catch (...) {
          failure = std::current_exception();
        }
        // The widget may be gone after the await: its destructor clears the flag, and the lock
        // fails once the member is destroyed, so self is touched only after both tests.
        const std::shared_ptr<bool> live = alive.lock();
        if (!live || !*live) co_return;
        self->_busy = false;
        self->refresh();
        if (failure && showError) showError(failure);
      }(_link, *user, _showError, this, _alive),
      "Using the GM's homebrew in the campaign", {});
}

}  // namespace app
