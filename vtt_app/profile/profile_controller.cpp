/*
 * Runs the profile's changes against the repository and publishes their results as the shown
 * state. An operation takes the repository from _built(), starts the request and hands the task to
 * _save(), which sets the state and then renews the session. Photo changes pass through
 * _withPhoto() first, because their answer is only an address and has to be merged into a profile.
 */
#include "vtt_app/profile/profile_controller.h"

#include "base/errors.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

// Lets uploadPhoto() share _withPhoto() with removePhoto(), whose answer may name no photo.
QCoro::Task<std::optional<QString>> asOptional(QCoro::Task<QString> task) {
  QString value = co_await std::move(task);
  co_return value;
}

}  // namespace

QCoro::Task<MyProfile> ProfileController::build(platform::Ref& ref) {
  _repository = ref.read(profileRepositoryProvider);
  // The local pointer holds the repository for the whole load, whatever becomes of the member
  // meanwhile.
  std::shared_ptr<ProfileRepository> repository = _repository;
  co_return co_await repository->load();
}

const MyProfile& ProfileController::_current() const {
  if (!mounted() || !state().value()) throw base::StateError("No profile is loaded");
  return *state().value();
}

QCoro::Task<> ProfileController::_save(QCoro::Task<MyProfile> operation) {
  auto alive = keepAlive();
  // Fetched before the first await, so the renewal after it doesn't need ref() again.
  std::shared_ptr<AuthController> auth =
      std::static_pointer_cast<AuthController>(ref().read(authProvider.notifier()).shared_from_this());
  MyProfile next = co_await std::move(operation);
  // The controller may have been disposed during the wait; there is then no state to set, and the
  // session isn't renewed either.
  if (!mounted()) co_return;
  setData(std::move(next));
  // The renewed session carries the service's user record, so the signed-in name and photo follow.
  try {
    (void)co_await auth->accessToken(true);
  } catch (...) {
  }
}

QCoro::Task<MyProfile> ProfileController::_withPhoto(QCoro::Task<std::optional<QString>> answer, bool custom) {
  auto alive = keepAlive();
  std::optional<QString> url = co_await std::move(answer);
  // Read after the wait, not before: if a rename to "Wren" lands during an upload, the result
  // carries "Wren" and the new photo.
  co_return _current().withAvatar(std::move(url), custom);
}

std::shared_ptr<ProfileRepository> ProfileController::_built() const {
  if (!mounted() || !_repository) throw base::StateError("No profile is loaded");
  return _repository;
}

// Each operation is started into a named task first: g++ 12 destroyed a lambda's captures twice when the
// lambda was a temporary of the co_await's operand.
QCoro::Task<> ProfileController::rename(QString name) {
  QCoro::Task<MyProfile> saving = _built()->rename(name);
  co_await _save(std::move(saving));
}

QCoro::Task<> ProfileController::setTableColor(QString name) {
  QCoro::Task<MyProfile> saving = _built()->setTableColor(name);
  co_await _save(std::move(saving));
}

QCoro::Task<> ProfileController::useProviderName() {
  QCoro::Task<MyProfile> saving = _built()->useProviderName();
  co_await _save(std::move(saving));
}

QCoro::Task<> ProfileController::removePhoto() {
  QCoro::Task<MyProfile> saving = _withPhoto(_built()->removePhoto(), false);
  co_await _save(std::move(saving));
}

QCoro::Task<> ProfileController::uploadPhoto(QByteArray png) {
  std::shared_ptr<ProfileRepository> repository = _built();
  QCoro::Task<QString> upload = repository->uploadPhoto(std::move(png));
  QCoro::Task<MyProfile> saving = _withPhoto(asOptional(std::move(upload)), true);
  co_await _save(std::move(saving));
}

}  // namespace app
