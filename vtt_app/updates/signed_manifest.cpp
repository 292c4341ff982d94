/*
 * Turns update files into a ReleaseInfo or a rejection. SignedManifest::verify parses the outer
 * object, picks the named key, checks the signature over the embedded string and only then gives
 * that same string to SignedManifest::parse. That parse checks no signature yet marks its result
 * as signed, so it must be given verified text only. LegacyRelease::parse starts from decoded JSON
 * and yields an unsigned release without downloads.
 */
#include "vtt_app/updates/signed_manifest.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json_parse.h"

namespace app {

namespace {

// Deeper than any manifest needs; a deeper file is refused before it is built.
constexpr std::size_t manifestMaxDepth = 16;

// The span only views the text, so the text must outlive it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A member's value as the rejection names it: a string as it stands, anything else as JSON, absent as null.
QString manifestValueText(const base::Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return QStringLiteral("null");
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

// A missing, non-string or unparseable version all give nullopt; callers then use
// manifestValueText to show what was there.
std::optional<AppVersion> manifestVersion(const base::Json& object) {
  const auto found = object.find("version");
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return AppVersion::tryParse(QString::fromStdString(found->get<std::string>()));
}

// Repeats the checks of the UpdateDownload constructor beforehand, so a bad entry gives nullopt
// instead of an ArgumentError that would end the reading of the whole manifest.
std::optional<UpdateDownload> readDownloadEntry(const base::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto url = entry.find("url");
  const auto sha256 = entry.find("sha256");
  const auto size = entry.find("size");
  // is_number_integer() holds for signed and unsigned integers but not for 12.5, so a fractional
  // size drops the entry.
  if (url == entry.end() || !url->is_string() || sha256 == entry.end() || !sha256->is_string() || size == entry.end() ||
      !size->is_number_integer()) {
    return std::nullopt;
  }
  // StrictMode makes a malformed address invalid, where Qt's default mode would try to repair it.
  const QUrl address(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
      address.host().isEmpty()) {
    return std::nullopt;
  }
  // The constructor takes lower case only, so an upper-case digest is lowered first and not
  // refused.
  const QString digest = QString::fromStdString(sha256->get<std::string>()).toLower();
  if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
      })) {
    return std::nullopt;
  }
  // The conversion below has no range check: 9223372036854775808, one above INT64_MAX, would come
  // out negative.
  if (size->is_number_unsigned() && size->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  const qint64 length = size->get<std::int64_t>();
  if (length < 1) return std::nullopt;
  return UpdateDownload(address, digest, length);
}

void ensureSodium() {
  // sodium_init() returns 1 when the library is already initialised, so repeated calls are fine
  // and only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool verifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey) {
  // libsodium gets bare pointers and reads a fixed number of bytes from the signature and the key,
  // so a shorter span would be read past its end.
  if (signature.size() != crypto_sign_BYTES) throw base::FormatError("An Ed25519 signature has 64 bytes");
  if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) throw base::FormatError("An Ed25519 public key has 32 bytes");
  ensureSodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), publicKey.data()) == 0;
}

ReleaseInfo SignedManifest::verify(const QByteArray& bytes, const UpdateKeys& keys) {
  base::Json file;
  try {
    // The parser refuses malformed UTF-8 as it refuses malformed JSON.
    file = base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           manifestMaxDepth, "update.json");
  } catch (const base::FormatError&) {
    throw ManifestRejected(QStringLiteral("update.json is not JSON"));
  }
  const auto isText = [&file](const char* key) {
    const auto found = file.find(key);
    return found != file.end() && found->is_string();
  };
  // Past this point all three members exist as strings, so the file[...] accesses below cannot
  // insert a null or hit a wrong type.
  if (!file.is_object() || !isText("manifest") || !isText("signature") || !isText("key")) {
    throw ManifestRejected(QStringLiteral("update.json is missing a part"));
  }
  // A reference into `file`, so the bytes verified and the text parsed are the same string; `file`
  // must not change before parse returns.
  const std::string& manifest = file["manifest"].get_ref<const std::string&>();
  const QString keyId = QString::fromStdString(file["key"].get<std::string>());
  const auto key = keys.find(keyId);
  if (key == keys.end()) throw ManifestRejected(QStringLiteral("update.json is signed by unknown key ") + keyId);

  bool matches = false;
  // The try covers decoding and length checks alike: "AAAA" is valid Base64 but gives 3 bytes, so
  // it is reported as malformed, not as a mismatch. A malformed key in the table ends here too.
  try {
    const std::vector<std::uint8_t> signature = base::base64Decode(file["signature"].get<std::string>());
    const std::vector<std::uint8_t> publicKey = base::base64Decode(key->second.toStdString());
    matches = verifyEd25519(bytesOf(manifest), signature, publicKey);
  } catch (const base::FormatError&) {
    throw ManifestRejected(QStringLiteral("update.json has a malformed signature"));
  }
  if (!matches) throw ManifestRejected(QStringLiteral("update.json signature does not match"));
  return parse(manifest);
}

ReleaseInfo SignedManifest::parse(const std::string& text) {
  base::Json manifest;
  try {
    // The depth limit is applied anew, because to the outer parse this text was a single string.
    manifest = base::parseJson(text, manifestMaxDepth, "The manifest");
  } catch (const base::FormatError&) {
    throw ManifestRejected(QStringLiteral("the manifest is not JSON"));
  }
  if (!manifest.is_object()) throw ManifestRejected(QStringLiteral("the manifest is not an object"));
  const std::optional<AppVersion> version = manifestVersion(manifest);
  if (!version) {
    throw ManifestRejected(QStringLiteral("the manifest names no version: ") + manifestValueText(manifest, "version"));
  }

  QStringList notes;
  if (const auto found = manifest.find("notes"); found != manifest.end() && found->is_array()) {
    for (const base::Json& note : *found) {
      // Non-string notes are skipped one by one: ["a", 3, "b"] gives "a" and "b".
      if (note.is_string()) notes.append(QString::fromStdString(note.get<std::string>()));
    }
  }
  ReleaseInfo::Downloads downloads;
  if (const auto found = manifest.find("downloads"); found != manifest.end() && found->is_object()) {
    for (const auto& [platform, entry] : found->items()) {
      const QString name = QString::fromStdString(platform);
      std::optional<UpdateDownload> download = readDownloadEntry(entry);
      const bool known =
          std::any_of(downloads.begin(), downloads.end(), [&name](const auto& kept) { return kept.first == name; });
      // ReleaseInfo throws on a repeated platform, so the first usable entry wins. A dropped entry
      // does not take the name, and a later good one could still use it.
      if (download && !known) downloads.emplace_back(name, std::move(*download));
    }
  }
  std::optional<QString> date;
  // A date that is not a string is ignored here, whereas LegacyRelease::parse throws for one.
  if (const auto found = manifest.find("date"); found != manifest.end() && found->is_string()) {
    date = QString::fromStdString(found->get<std::string>());
  }
  return ReleaseInfo(*version, std::move(date), std::move(notes), true, std::move(downloads));
}

ReleaseInfo LegacyRelease::parse(const base::Json& value) {
  if (!value.is_object()) throw ManifestRejected(QStringLiteral("latest.json is not an object"));
  const std::optional<AppVersion> version = manifestVersion(value);
  if (!version) {
    throw ManifestRejected(QStringLiteral("latest.json names no version: ") + manifestValueText(value, "version"));
  }
  std::optional<QString> date;
  // Null counts as absent. Another non-string raises TypeError, so callers must expect it beside
  // ManifestRejected.
  if (const auto found = value.find("date"); found != value.end() && !found->is_null()) {
    if (!found->is_string()) throw base::TypeError("latest.json: \"date\" must be a string, not " + found->dump());
    date = QString::fromStdString(found->get<std::string>());
  }
  // Notes and downloads present in the file are not read.
  return ReleaseInfo(*version, std::move(date), {}, false);
}

}  // namespace app
