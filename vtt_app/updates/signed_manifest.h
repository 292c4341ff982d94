#pragma once
// Readers of the two files of the update source.
//
// "update.json" is {"manifest": "<a JSON text>", "signature": "<Base64 of 64 bytes>", "key": "<key id>"}:
// the signature is Ed25519 over the UTF-8 bytes of the manifest string (its JSON escapes resolved), by a
// key of the trusted table (update_keys.h). Publishing means: write the manifest, sign its bytes, embed
// that same text as a string. Re-spacing the manifest breaks the signature, as it should.
//
// "latest.json" is {"version", "date"}, unsigned: a release read from it is announced but never installed.
//
//   ReleaseInfo release = SignedManifest::verify(body, trustedUpdateKeys());  // throws ManifestRejected
//
// Each reason of a rejection is fixed text (the update check prints it); bad download entries are dropped
// without a word, and the rest of the release still counts.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <span>

#include "base/json.h"
#include "vtt_app/updates/release_info.h"

namespace app {

// Key id → Base64 of a 32-byte Ed25519 public key.
using UpdateKeys = std::map<QString, QString>;

class SignedManifest {
 public:
  // The release of a verified "update.json" body. Throws ManifestRejected; an error of the signature
  // library itself passes on unchanged.
  static ReleaseInfo verify(const QByteArray& bytes, const UpdateKeys& keys);
  // The release of a manifest text whose signature has been checked.
  static ReleaseInfo parse(const std::string& text);
};

class LegacyRelease {
 public:
  // The release named by the decoded JSON of "latest.json". Throws ManifestRejected, or base::TypeError
  // for a "date" that is neither a string nor absent.
  static ReleaseInfo parse(const base::Json& value);
};

// Ed25519 (RFC 8032) verification of a detached signature. Throws base::FormatError unless the signature
// has 64 bytes and the key 32; false when the signature does not verify.
bool verifyEd25519(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature,
                   std::span<const std::uint8_t> publicKey);

}  // namespace app
