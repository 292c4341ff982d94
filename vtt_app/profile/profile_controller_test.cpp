/*
 * Drives the controller against the local service with a signed-in user, Pat, and compares three
 * things: the profile shown, the session's user record and the provider's state. Successful
 * changes must reach both the profile and the session. Failed ones must throw to the caller and
 * leave the state as it was, whereas a failed first load becomes the provider's error state.
 */
#include "vtt_app/profile/profile_controller.h"

#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {
namespace {

using testing_support::await;

class ProfileControllerOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  platform::ProviderContainer& pat() { return signedIn("Pat"); }
  // The provider disposes itself when nobody watches it, so the watch has to be in place before
  // the notifier is read and used.
  ProfileController& controller() {
    keepWatching(pat(), profileProvider);
    return pat().read(profileProvider.notifier());
  }
  // Waits on the future instead of reading the state, so a first call made during the load still
  // gets a profile.
  MyProfile shown() { return await(pat().read(profileProvider.future())); }
  UserProfile sessionUser() { return (*pat().read(authProvider).value())->user(); }
};

// A change shows the service's answer, and the renewed session carries the new name and photo.
TEST_F(ProfileControllerOnLocalService, AChangeShowsTheAnswerAndTheSessionFollows) {
  ProfileController& profile = controller();
  EXPECT_EQ(shown().displayName, "Pat");
  // Kept to show later that the session really was renewed: the token must differ after the
  // rename.
  const QString tokenBefore = (*pat().read(authProvider).value())->accessToken();

  await(profile.rename("Wren"));
  EXPECT_EQ(shown().displayName, "Wren");
  EXPECT_TRUE(shown().nameCustom);
  EXPECT_EQ(sessionUser().displayName(), "Wren");
  EXPECT_NE((*pat().read(authProvider).value())->accessToken(), tokenBefore) << "renewed after the change";

  await(profile.setTableColor("violet"));
  EXPECT_EQ(shown().tableColor, QString("violet"));
  // Undoes the rename above, so the name must go back to "Pat" in the profile and in the session
  // alike.
  await(profile.useProviderName());
  EXPECT_EQ(shown().displayName, "Pat");
  EXPECT_EQ(sessionUser().displayName(), "Pat");

  await(profile.uploadPhoto(testing_support::encodedImage(testing_support::filledImage(256, 256, Qt::blue), "PNG")));
  ASSERT_TRUE(shown().avatarUrl.has_value());
  EXPECT_TRUE(shown().avatarCustom);
  EXPECT_EQ(sessionUser().avatarUrl(), shown().avatarUrl);
}

TEST_F(ProfileControllerOnLocalService, RemovingThePhotoAnsweredWithoutAnAddressLeavesNoPhoto) {
  ProfileController& profile = controller();
  await(profile.uploadPhoto(testing_support::encodedImage(testing_support::filledImage(64, 64, Qt::green), "PNG")));
  // Makes sure there is an uploaded photo to remove; without it the checks below would pass on a
  // profile that never had one.
  ASSERT_TRUE(shown().avatarCustom);
  await(profile.removePhoto());
  EXPECT_EQ(shown().avatarUrl, std::nullopt);
  EXPECT_FALSE(shown().avatarCustom);
  EXPECT_EQ(sessionUser().avatarUrl(), std::nullopt);
}

// No optimistic step and no error state: a refusal leaves the very same profile and reaches the caller.
TEST_F(ProfileControllerOnLocalService, ARefusedRenameLeavesTheShownProfileExactlyAsItWas) {
  ProfileController& profile = controller();
  await(profile.setTableColor("amber"));
  // The whole state is kept, not just the name, so the colour set above is compared too.
  const platform::AsyncValue<MyProfile> before = pat().read(profileProvider);
  std::optional<QString> code;
  try {
    // The service refuses a name of 33 characters. Should it be accepted, `code` stays empty and
    // the check below fails.
    await(profile.rename(QString(33, QLatin1Char('n'))));
  } catch (const ApiProblem& problem) {
    code = problem.code();
  }
  EXPECT_EQ(code, QString("VALIDATION_FAILED"));
  const platform::AsyncValue<MyProfile> after = pat().read(profileProvider);
  EXPECT_FALSE(after.hasError());
  EXPECT_FALSE(after.isLoading());
  EXPECT_EQ(after.value(), before.value());

  // A failed photo upload changes nothing either.
  local.setPhotoTransferStatus(403);
  EXPECT_THROW(await(profile.uploadPhoto(testing_support::encodedImage(testing_support::filledImage(8, 8, Qt::red), "PNG"))),
               UploadFailed);
  EXPECT_EQ(pat().read(profileProvider).value(), before.value());
}

TEST_F(ProfileControllerOnLocalService, AFailedLoadIsTheErrorState) {
  // The failing answer has to be set before the first watch, which is what starts the load.
  local.service().on("GET", QStringLiteral("/api/me"), testing_support::Reply::problem(500, "ERROR"));
  keepWatching(pat(), profileProvider);
  EXPECT_THROW(await(pat().read(profileProvider.future())), ApiProblem);
  EXPECT_TRUE(pat().read(profileProvider).hasError());
}

}  // namespace
}  // namespace app
