#pragma once
// The profile as the pages show it: loaded when a page first watches `profileProvider`, and changed only
// once the service has taken a change. A change that fails leaves the shown profile exactly as it was and
// throws to the caller; one that succeeds replaces the profile with the service's answer (the photo
// operations: the profile held then, with the new photo) and then renews the session, so the signed-in
// user's record (name, photo) follows. Overlapping changes each set their own answer when it arrives.
//
//   const auto& profile = container.read(app::profileProvider);   // AsyncValue<MyProfile>
//   co_await container.read(app::profileProvider.notifier()).rename(QStringLiteral("Wren"));
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <memory>

#include "platform/state/state.h"
#include "vtt_app/profile/my_profile.h"
#include "vtt_app/profile/profile_repository.h"

namespace app {

class ProfileController final : public platform::AsyncNotifier<MyProfile> {
 public:
  QCoro::Task<> rename(QString name);
  QCoro::Task<> setTableColor(QString name);
  QCoro::Task<> useProviderName();
  QCoro::Task<> removePhoto();
  // A PNG, as the photo crop dialog makes it.
  QCoro::Task<> uploadPhoto(QByteArray png);

 private:
  QCoro::Task<MyProfile> build(platform::Ref& ref) override;
  // The profile shown now; throws base::StateError while none is loaded.
  const MyProfile& _current() const;
  // Waits for the operation, shows its result and renews the session; a failure reaches the caller.
  QCoro::Task<> _save(QCoro::Task<MyProfile> operation);
  // The profile shown when the answer arrives, with the answer's photo.
  QCoro::Task<MyProfile> _withPhoto(QCoro::Task<std::optional<QString>> answer, bool custom);
  // The repository read when built; throws base::StateError before that or once disposed.
  std::shared_ptr<ProfileRepository> _built() const;

  std::shared_ptr<ProfileRepository> _repository;  // read once when built
};

// Made when a page first watches it, disposed with its value when none does.
inline const platform::NotifierProvider<ProfileController> profileProvider{platform::autoDispose};

}  // namespace app
