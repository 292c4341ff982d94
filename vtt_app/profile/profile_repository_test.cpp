/*
 * Runs the repository against the local service and checks both what it returns and which requests
 * the service recorded. The text changes are followed through a rename, a colour and a return to
 * the provider's name. The upload is followed through its three steps, then with the transfer's
 * status on either side of the limit, and last with an upload address that must be refused. Some
 * tests replace a route's answer with one the real route would not give; those replacements come
 * after the calls that need the normal answer.
 */
#include "vtt_app/profile/profile_repository.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "vtt_app/api/web_picture.h"
#include "vtt_app/assets/asset_uploader.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;

QByteArray profilePhotoPng() { return testing_support::encodedImage(testing_support::filledImage(256, 256, Qt::red), "PNG"); }

class ProfileRepositoryOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The repository comes from the user's own container, so its requests carry that user's session.
  // Asking again for the same name is how a test reaches the same user's other providers.
  std::shared_ptr<ProfileRepository> profiles(const QString& name = QStringLiteral("Pat")) {
    return signedIn(name).read(profileRepositoryProvider);
  }
  std::vector<RecordedRequest> sent(const QByteArray& method, const QString& path) {
    return local.service().requests(method, path);
  }
};

TEST_F(ProfileRepositoryOnLocalService, TheThreeChangesAreOnePatchOfTheProfileEach) {
  const auto repository = profiles();
  // The starting point matters for the checks below: the shown name equals the provider's, and
  // nameCustom is false, so later differences come from the patches.
  const MyProfile start = await(repository->load());
  EXPECT_EQ(start.displayName, "Pat");
  EXPECT_EQ(start.providerName, QString("Pat"));
  EXPECT_FALSE(start.nameCustom);
  EXPECT_EQ(start.tableColor, std::nullopt);

  const MyProfile renamed = await(repository->rename("Wren"));
  EXPECT_EQ(renamed.displayName, "Wren");
  EXPECT_TRUE(renamed.nameCustom);
  const MyProfile coloured = await(repository->setTableColor("teal"));
  EXPECT_EQ(coloured.tableColor, QString("teal"));
  // A patch with only a colour must leave the earlier name alone.
  EXPECT_EQ(coloured.displayName, "Wren");
  const MyProfile back = await(repository->useProviderName());
  EXPECT_EQ(back.displayName, "Pat");
  EXPECT_FALSE(back.nameCustom);
  // Going back to the provider's name must not reset the colour with it.
  EXPECT_EQ(back.tableColor, QString("teal"));

  // Exact bodies are compared, so a patch that also sent unchanged fields would fail even if the
  // resulting profile were right.
  const std::vector<RecordedRequest> patches = sent("PATCH", "/api/me");
  ASSERT_EQ(patches.size(), 3u);
  EXPECT_EQ(patches[0].json(), base::Json::parse(R"({"displayName": "Wren"})"));
  EXPECT_EQ(patches[1].json(), base::Json::parse(R"({"tableColor": "teal"})"));
  EXPECT_EQ(patches[2].json(), base::Json::parse(R"({"useProviderName": true})"));
  // A patch answers with the full stored profile: a fresh load must equal the last answer field
  // for field.
  EXPECT_EQ(await(repository->load()), back);
}

TEST_F(ProfileRepositoryOnLocalService, ARefusedChangeOrAnAnswerThatIsNoProfileFails) {
  const auto repository = profiles();
  try {
    await(repository->rename(QString(40, QLatin1Char('x'))));
    ADD_FAILURE() << "a name of 40 characters was taken";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.code(), "VALIDATION_FAILED");
  }
  // Loaded from the service again, to show that the refused name wasn't stored.
  EXPECT_EQ(await(repository->load()).displayName, "Pat");

  // From here the route answers with no body, which fromJson() refuses as no object. The array
  // given to the DELETE route below is refused by removePhoto()'s own check.
  local.service().on("PATCH", QStringLiteral("/api/me"), Reply::empty());
  EXPECT_THROW(await(repository->setTableColor("teal")), base::TypeError) << "an empty answer";
  local.service().on("DELETE", QStringLiteral("/api/me/avatar"), Reply::json(base::Json::array()));
  EXPECT_THROW(await(repository->removePhoto()), base::TypeError);
}

// The photo is declared, sent to its signed address with exactly the given headers and no token, and
// completed; it is then served from its own address to anyone, and "api/me" shows it as the user's own.
TEST_F(ProfileRepositoryOnLocalService, APhotoGoesUpInThreeStepsAndIsServedFromItsOwnAddress) {
  const auto repository = profiles();
  const QByteArray png = profilePhotoPng();
  const QString address = await(repository->uploadPhoto(png));

  const std::vector<RecordedRequest> declared = sent("POST", "/api/me/avatar");
  ASSERT_EQ(declared.size(), 1u);
  // The declared size must be that of the PNG itself, since the bytes are only sent in the next
  // step.
  EXPECT_EQ(declared[0].json(), (base::Json{{"contentType", "image/png"}, {"bytes", png.size()}}));
  std::vector<RecordedRequest> signedPuts;
  // The signed address isn't known beforehand, so the transfer is picked out of all recorded
  // requests by the start of its path.
  for (const RecordedRequest& request : local.service().requests()) {
    if (request.path.startsWith(QStringLiteral("/api/photo-uploads/"))) signedPuts.push_back(request);
  }
  ASSERT_EQ(signedPuts.size(), 1u);
  EXPECT_EQ(signedPuts[0].method, "PUT");
  EXPECT_EQ(signedPuts[0].header("Content-Type"), QByteArray("image/png"));
  // The address carries its own permission; the session's token must not travel with the photo.
  EXPECT_FALSE(signedPuts[0].header("Authorization").has_value());
  EXPECT_FALSE(signedPuts[0].header("X-VTT-Protocol").has_value()) << "not through the REST client";
  EXPECT_EQ(signedPuts[0].body, png);
  ASSERT_EQ(sent("POST", "/api/me/avatar/complete").size(), 1u);
  const base::Json key = sent("POST", "/api/me/avatar/complete")[0].json()["key"];
  ASSERT_TRUE(key.is_string());
  EXPECT_TRUE(QString::fromStdString(key.get<std::string>()).startsWith("photos/dev-pat/")) << "the key as it came";

  EXPECT_EQ(local.photoOf("dev-pat"), png);
  const MyProfile me = await(repository->load());
  // The address returned by the completion and the one in the profile must agree, since the
  // controller shows the former without loading again.
  EXPECT_EQ(me.avatarUrl, address);
  EXPECT_TRUE(me.avatarCustom);
  const std::shared_ptr<QNetworkAccessManager> http = signedIn("Pat").read(httpClientProvider);
  // Fetched over the plain HTTP client by address alone, and compared byte for byte with what was
  // sent.
  EXPECT_EQ(await(fetchWebPicture(http, QUrl(address))), png);

  // Developer users have no provider photo: the answer names none.
  EXPECT_EQ(await(repository->removePhoto()), std::nullopt);
  const MyProfile without = await(repository->load());
  EXPECT_EQ(without.avatarUrl, std::nullopt);
  EXPECT_FALSE(without.avatarCustom);
}

TEST_F(ProfileRepositoryOnLocalService, ASignedRequestAnsweredAbove299FailsAndNothingIsCompleted) {
  const auto repository = profiles();
  // 300 is the first status that counts as a failure, and 299, tried below, the last that counts
  // as a success.
  local.setPhotoTransferStatus(300);
  try {
    await(repository->uploadPhoto(profilePhotoPng()));
    ADD_FAILURE() << "a refused transfer counted as an upload";
  } catch (const UploadFailed& failed) {
    EXPECT_EQ(failed.path(), "photo");
    EXPECT_EQ(failed.status(), 300);
  }
  // Without a completion the service keeps the old photo state, which the load after it confirms.
  EXPECT_TRUE(sent("POST", "/api/me/avatar/complete").empty());
  EXPECT_FALSE(await(repository->load()).avatarCustom);

  local.setPhotoTransferStatus(299);
  EXPECT_FALSE(await(repository->uploadPhoto(profilePhotoPng())).isEmpty()) << "299 is a success";
  // One in all: the refused upload before it added none.
  EXPECT_EQ(sent("POST", "/api/me/avatar/complete").size(), 1u);
}

// The signed request goes only to https, or http on a loopback host: anywhere else would see the photo and
// the address's own credential in the clear.
TEST_F(ProfileRepositoryOnLocalService, ASignedAddressThatIsNotSafeIsNeverSent) {
  const auto repository = profiles();
  // A well-formed declaration answer whose only flaw is plain http to a host that isn't loopback,
  // so the address alone must cause the refusal.
  local.service().on("POST", QStringLiteral("/api/me/avatar"),
                     Reply::json({{"key", "k1"},
                                  {"upload",
                                   {{"method", "PUT"},
                                    {"url", "http://photos.example/upload?sig=secret"},
                                    {"headers", {{"Content-Type", "image/png"}}}}}}));
  EXPECT_THROW(await(repository->uploadPhoto(profilePhotoPng())), base::ArgumentError);
  // The refusal comes after the declaration was answered, so this shows that the upload stops
  // there.
  EXPECT_TRUE(sent("POST", "/api/me/avatar/complete").empty());
}

}  // namespace
}  // namespace app
