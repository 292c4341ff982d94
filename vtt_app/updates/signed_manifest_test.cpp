/*
 * Tests the signature check, the two manifest readers and the release records. ManifestSigner
 * signs a manifest text with a test key and wraps it as a complete file, so cases can get past the
 * signature and reach the checks behind it. The other helpers build valid data in which a case
 * alters one detail, so that a failure points to that detail. The tests of the legacy reader and
 * the records need no signer.
 */
#include "vtt_app/updates/signed_manifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QByteArray>

#include "base/base64.h"
#include "base/errors.h"
#include "vtt_app/updates/update_keys.h"

namespace app {
namespace {

// Reads two digits per byte, so "af82" gives 0xaf and 0x82, and an empty string gives no bytes.
// The condition i + 1 < size leaves out an unpaired last digit.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A publisher of the tests: its own key pair, from a fixed seed.
struct ManifestSigner {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

  ManifestSigner() {
    // Must come before the other libsodium calls. The result may be 1 when an earlier test has
    // initialised the library, hence "at least 0".
    EXPECT_GE(sodium_init(), 0);
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    // The same seed gives the same key pair in each run, so the signed files are repeatable.
    seed.fill(7);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
  }
  // The table holds one key, under the id that file() writes by default; a file with another id
  // fails as signed by an unknown key.
  UpdateKeys keys() const {
    return {{QStringLiteral("00000000000000aa"), QString::fromStdString(base::base64Encode(publicKey))}};
  }
  std::string sign(const std::string& text) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // The length output may be null, because a detached Ed25519 signature has a fixed size of
    // crypto_sign_BYTES.
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secretKey.data());
    return base::base64Encode(signature);
  }
  QByteArray file(const std::string& manifest, const std::string& key = "00000000000000aa") const {
    // The signature covers the manifest text before dump() escapes it as a JSON string; verify
    // gets the same bytes back when it parses the wrapper. `key` changes only the id written, not
    // the secret key that signs.
    const base::Json wrapper = {{"manifest", manifest}, {"signature", sign(manifest)}, {"key", key}};
    return QByteArray::fromStdString(wrapper.dump());
  }
};

// The tests use only the form of this digest, 64 lower-case hexadecimal digits; no file is hashed.
const std::string kDigest = "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";

// Members in `changes` replace those of a valid entry: {"size", 0} keeps the address and digest,
// so only the size can cause the entry to be dropped. A null value sets the member to null and
// does not remove it.
base::Json windowsEntry(base::Json changes = base::Json::object()) {
  base::Json entry = {{"url", "https://dl.example/0.19.0/Brindlemoor-setup.exe"}, {"sha256", kDigest}, {"size", 1234}};
  for (const auto& [key, value] : changes.items()) entry[key] = value;
  return entry;
}

// Leaves out notes and date, which the reader treats as optional.
std::string manifestWith(const base::Json& downloads) {
  return base::Json({{"version", "0.19.0"}, {"downloads", downloads}}).dump();
}

// Returns the reason of the rejection, or "accepted" when nothing is thrown, so one comparison
// covers both outcomes. Exceptions of other types are not caught and fail the test.
QString rejection(const QByteArray& body, const UpdateKeys& keys) {
  try {
    SignedManifest::verify(body, keys);
  } catch (const ManifestRejected& rejected) {
    EXPECT_EQ(std::string(rejected.what()), "ManifestRejected: " + rejected.reason().toStdString());
    return rejected.reason();
  }
  return QStringLiteral("accepted");
}

TEST(Ed25519Test, VerifiesTheVectorsOfRfc8032AndRefusesTamperedOnes) {
  struct Vector {
    std::string publicKey, message, signature;
  };
  const std::vector<Vector> vectors = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
      {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28"
       "dc027beceea1ec40a"},
  };
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.publicKey);
    const auto key = fromHex(vector.publicKey);
    auto message = fromHex(vector.message);
    auto signature = fromHex(vector.signature);
    EXPECT_TRUE(verifyEd25519(message, signature, key));
    // Flipping one bit must break the signature. The same XOR two lines down restores it, so the
    // next refusal can come only from the lengthened message.
    signature[5] ^= 0x01;
    EXPECT_FALSE(verifyEd25519(message, signature, key));
    signature[5] ^= 0x01;
    message.push_back(0);
    EXPECT_FALSE(verifyEd25519(message, signature, key));
  }
  const auto key = fromHex(vectors[0].publicKey);
  // 63 and 31 are each one byte short. A wrong length must throw, whereas a well-formed signature
  // that does not match returns false.
  EXPECT_THROW(verifyEd25519({}, std::vector<std::uint8_t>(63), key), base::FormatError);
  EXPECT_THROW(verifyEd25519({}, fromHex(vectors[0].signature), std::vector<std::uint8_t>(31)), base::FormatError);
}

TEST(SignedManifestTest, ReadsASignedReleaseWithItsNotesDownloadsAndDate) {
  const ManifestSigner signer;
  // Mixes in what the reader must tolerate: a number among the notes, an upper-case digest and an
  // unknown member.
  const base::Json manifest = {
      {"version", "0.19.0"},
      {"date", "2026-12-01"},
      {"notes", {"Faster fog", 3, "Fixed \u00e9 in names"}},
      {"downloads",
       {{"windows", windowsEntry({{"sha256", "3A7BD3E2360A3D29EEA436FCFB7E44C735D117C42D1C1835420B6B9942DD4F1B"}})},
        {"linux", windowsEntry({{"url", "https://dl.example/x.tar"}})}}},
      {"extra", true}};
  const ReleaseInfo release = SignedManifest::verify(signer.file(manifest.dump()), signer.keys());

  EXPECT_EQ(release.version(), AppVersion(0, 19, 0));
  EXPECT_EQ(release.date(), QStringLiteral("2026-12-01"));
  // The number 3 is gone and the order of the remaining notes is kept.
  EXPECT_EQ(release.notes(), QStringList({"Faster fog", QString::fromUtf8("Fixed \u00e9 in names")}));
  EXPECT_TRUE(release.isSigned());
  ASSERT_EQ(release.downloads().size(), 2u);
  const auto installer = release.downloadFor();
  ASSERT_TRUE(installer);
  EXPECT_EQ(installer->sha256(), QString::fromStdString(kDigest));  // stored lower-cased
  EXPECT_EQ(installer->size(), 1234);
  EXPECT_EQ(installer->url(), QUrl("https://dl.example/0.19.0/Brindlemoor-setup.exe"));
}

TEST(SignedManifestTest, RejectsEachBadFileWithItsOwnReason) {
  const ManifestSigner signer;
  const std::string manifest = manifestWith({{"windows", windowsEntry()}});
  // A parsed copy of a valid file, from which withMember changes one member at a time and leaves
  // the rest intact.
  const base::Json good = base::Json::parse(signer.file(manifest).toStdString());
  const auto withMember = [&good](const char* key, base::Json value) {
    base::Json changed = good;
    changed[key] = std::move(value);
    return QByteArray::fromStdString(changed.dump());
  };
  // Indenting with dump(2) keeps the JSON value but changes its bytes. Under the old signature
  // this must fail, because the signature covers bytes, not meaning.
  const std::string respaced = base::Json::parse(manifest).dump(2);
  base::Json resigned = good;
  resigned["manifest"] = respaced;

  // The cases follow the order of the checks. Those built by withMember or by hand stop in verify,
  // while those from signer.file are correctly signed and so get as far as parse. For example "{}"
  // passes the signature and is then refused for its missing version.
  const std::vector<std::pair<QByteArray, QString>> cases = {
      {"{not json", "update.json is not JSON"},
      {QByteArray("{\"manifest\": \"\xff\"}"), "update.json is not JSON"},
      {"[1, 2]", "update.json is missing a part"},
      {"{\"manifest\": \"{}\", \"signature\": \"AA==\"}", "update.json is missing a part"},
      {withMember("signature", 12), "update.json is missing a part"},
      {withMember("key", "feedfacefeedface"), "update.json is signed by unknown key feedfacefeedface"},
      {withMember("signature", "not base64!"), "update.json has a malformed signature"},
      {withMember("signature", "AAAA"), "update.json has a malformed signature"},
      {QByteArray::fromStdString(resigned.dump()), "update.json signature does not match"},
      {signer.file("{\"version\": "), "the manifest is not JSON"},
      {signer.file("[\"0.19.0\"]"), "the manifest is not an object"},
      {signer.file("{}"), "the manifest names no version: null"},
      {signer.file("{\"version\": \"0.19\"}"), "the manifest names no version: 0.19"},
      {signer.file("{\"version\": 19}"), "the manifest names no version: 19"},
  };
  for (const auto& [body, reason] : cases) {
    SCOPED_TRACE(body.toStdString());
    EXPECT_EQ(rejection(body, signer.keys()), reason);
  }
  // The unaltered file is accepted, which shows that the rejections above come from the changes
  // and not from the setup.
  EXPECT_EQ(rejection(signer.file(manifest), signer.keys()), "accepted");
  // The build's own key is a well-formed key of the table, so nobody else's signature passes it.
  EXPECT_EQ(rejection(withMember("key", trustedUpdateKeys().begin()->first.toStdString()), trustedUpdateKeys()),
            "update.json signature does not match");
}

TEST(SignedManifestTest, DropsBadDownloadEntriesAndKeepsTheRelease) {
  const ManifestSigner signer;
  // The bool says whether the entry is kept. The sizes 0 and 1 sit on both sides of the lower
  // limit, the digests are one digit short, one too long and one with a "g", and "HTTPS" is kept
  // because the scheme is compared in lower case.
  const std::vector<std::pair<base::Json, bool>> entries = {
      {windowsEntry({{"size", 0}}), false},
      {windowsEntry({{"size", -5}}), false},
      {windowsEntry({{"size", 12.5}}), false},
      {windowsEntry({{"size", "12"}}), false},
      {windowsEntry({{"size", 1}}), true},
      {windowsEntry({{"url", "ftp://dl.example/setup.exe"}}), false},
      {windowsEntry({{"url", "/0.19.0/setup.exe"}}), false},
      {windowsEntry({{"url", "HTTPS://dl.example/setup.exe"}}), true},
      {windowsEntry({{"url", "http://dl.example/setup.exe"}}), true},
      {windowsEntry({{"sha256", kDigest.substr(1)}}), false},
      {windowsEntry({{"sha256", kDigest + "0"}}), false},
      {windowsEntry({{"sha256", "g" + kDigest.substr(1)}}), false},
      {windowsEntry({{"sha256", nullptr}}), false},
      {"https://dl.example/setup.exe", false},
  };
  for (const auto& [entry, kept] : entries) {
    SCOPED_TRACE(entry.dump());
    const ReleaseInfo release = SignedManifest::verify(signer.file(manifestWith({{"windows", entry}})), signer.keys());
    // The version is checked even for dropped entries, since a bad installer must not reject its
    // release.
    EXPECT_EQ(release.version(), AppVersion(0, 19, 0));
    EXPECT_EQ(release.downloadFor().has_value(), kept);
  }
}

TEST(SignedManifestTest, ReadsOptionalMembersLeniently) {
  const ManifestSigner signer;
  // The date is a number and the notes are a bare string; both are left out without a rejection.
  const ReleaseInfo release =
      SignedManifest::verify(signer.file(base::Json({{"version", "0.19.0"},
                                                     {"date", 20261201},
                                                     {"notes", "one note"},
                                                     {"downloads", {{"macos", windowsEntry()}}}})
                                             .dump()),
                             signer.keys());
  EXPECT_EQ(release.date(), std::nullopt);
  EXPECT_TRUE(release.notes().isEmpty());
  EXPECT_EQ(release.downloadFor(), std::nullopt);  // only another platform's installer
  EXPECT_TRUE(release.download("macos"));
}

TEST(LegacyReleaseTest, AnnouncesAVersionAndNeverADownload) {
  // The file carries a complete windows entry, yet the result must equal a release built with no
  // downloads.
  const ReleaseInfo release = LegacyRelease::parse(
      {{"version", "0.20.0"}, {"date", "2026-12-02"}, {"downloads", {{"windows", windowsEntry()}}}});
  EXPECT_EQ(release, ReleaseInfo(AppVersion(0, 20, 0), QStringLiteral("2026-12-02"), {}, false));
  EXPECT_EQ(release.downloadFor(), std::nullopt);

  // A number as date raises TypeError rather than ManifestRejected, while null reads the same as a
  // missing date.
  EXPECT_THROW(LegacyRelease::parse({{"version", "0.20.0"}, {"date", 5}}), base::TypeError);
  EXPECT_EQ(LegacyRelease::parse({{"version", "0.20.0"}, {"date", nullptr}}).date(), std::nullopt);
  // The counterpart of rejection() for decoded JSON; a TypeError would pass through it.
  const auto reason = [](const base::Json& value) {
    try {
      LegacyRelease::parse(value);
    } catch (const ManifestRejected& rejected) {
      return rejected.reason();
    }
    return QStringLiteral("accepted");
  };
  EXPECT_EQ(reason(base::Json::array()), "latest.json is not an object");
  // A leading "v" is not accepted, and the reason quotes the string as it stood in the file.
  EXPECT_EQ(reason({{"version", "v0.20.0"}}), "latest.json names no version: v0.20.0");
  EXPECT_EQ(reason({{"name", "x"}}), "latest.json names no version: null");
}

TEST(ReleaseInfoTest, ComparesDownloadsAsAMapAndRefusesBadInstallers) {
  const UpdateDownload a(QUrl("https://dl.example/a.exe"), QString::fromStdString(kDigest), 1);
  const UpdateDownload b(QUrl("https://dl.example/b.exe"), QString::fromStdString(kDigest), 2);
  const AppVersion version(0, 19, 0);
  // The same two installers in opposite order must compare equal.
  EXPECT_EQ(ReleaseInfo(version, {}, {"n"}, true, {{"windows", a}, {"linux", b}}),
            ReleaseInfo(version, {}, {"n"}, true, {{"linux", b}, {"windows", a}}));
  // The platform name alone is not enough for equality: the installers behind it differ here.
  EXPECT_NE(ReleaseInfo(version, {}, {"n"}, true, {{"windows", a}}),
            ReleaseInfo(version, {}, {"n"}, true, {{"windows", b}}));
  EXPECT_NE(ReleaseInfo(version, {}, {}, true), ReleaseInfo(version, {}, {}, false));
  EXPECT_THROW(ReleaseInfo(version, {}, {}, true, {{"windows", a}, {"windows", b}}), base::ArgumentError);
  EXPECT_THROW(UpdateDownload(QUrl("file:///tmp/a.exe"), QString::fromStdString(kDigest), 1), base::ArgumentError);
  EXPECT_THROW(UpdateDownload(QUrl("https://dl.example/a.exe"), QString::fromStdString(kDigest), 0),
               base::ArgumentError);
}

TEST(UpdateDownloadTest, NamesTheFileAfterTheLastSegmentAndNeverOutsideItsFolder) {
  // The query is not part of the path, so "?sig=1" does not reach the name, and a trailing slash
  // only adds an empty part that is skipped. In the first evil.exe case the last segment decodes
  // to "/../../evil.exe", which is refused as a whole and not cut down to its last part.
  const std::vector<std::pair<std::string, QString>> cases = {
      {"https://dl.example/0.19.0/Brindlemoor-setup.exe", "Brindlemoor-setup.exe"},
      {"https://dl.example/builds/setup/", "setup"},
      {"https://dl.example", "download"},
      {"https://dl.example/", "download"},
      {"https://dl.example/a/Brindlemoor%20setup.exe?sig=1", "Brindlemoor setup.exe"},
      {"https://dl.example/a/%2F..%2F..%2Fevil.exe", "download"},
      {"https://dl.example/a/..%5Cevil.exe", "download"},
      {"https://dl.example/a/%5Cevil.exe", "download"},
      {"https://dl.example/a/C%3Aevil.exe", "download"},
      {"https://dl.example/a/evil%0A.exe", "download"},
      {"https://dl.example/a/%2E%2E", "download"},
  };
  for (const auto& [url, name] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(UpdateDownload(QUrl(QString::fromStdString(url)), QString::fromStdString(kDigest), 1).fileName(), name);
  }
}

}  // namespace
}  // namespace app
