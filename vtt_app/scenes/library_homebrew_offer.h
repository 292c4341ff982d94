#pragma once
// The GM's note above a Library section while their own homebrew holds entries of its kind that the
// campaign does not use: a campaign lists only its own content and the homebrew linked into it, so the
// note says why those entries are missing and offers "Use your homebrew here". Once linked, the campaign's
// library reloads with them and the note goes.
//
//   auto* offer = new LibraryHomebrewOffer(container, campaignId, link, showError, parent);
//   offer->showFor(rules::ContentKind::monster, QStringLiteral("monsters and NPCs"));
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_kind.h"
#pragma pop_macro("slots")

class QLabel;

namespace app {

class BrindleButton;

class LibraryHomebrewOffer final : public QWidget {
 public:
  // `link` links the owner's homebrew into the campaign; a failure goes to `showError`.
  LibraryHomebrewOffer(platform::ProviderContainer& container, QString campaignId,
                       std::function<QCoro::Task<>(QString ownerId)> link, std::function<void(std::exception_ptr)> showError,
                       QWidget* parent = nullptr);
  ~LibraryHomebrewOffer() override;

  // The section shown: its kind (none hides the note) and its noun for the note.
  void showFor(std::optional<rules::ContentKind> kind, QString noun);

 private:
  void refresh();
  void use();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::function<QCoro::Task<>(QString)> _link;
  std::function<void(std::exception_ptr)> _showError;
  std::optional<rules::ContentKind> _kind;
  QString _noun;
  bool _busy = false;
  QLabel* _note = nullptr;
  BrindleButton* _use = nullptr;
  platform::Subscription _auth;
  platform::Subscription _links;
  platform::Subscription _homebrew;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
