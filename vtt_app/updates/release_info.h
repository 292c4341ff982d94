#pragma once
// The records the update system passes around: one release (`ReleaseInfo`), read from the signed manifest
// "update.json" or from the older, unsigned "latest.json", and one installer file of it (`UpdateDownload`).
// Readers of both files are in signed_manifest.h; a file they cannot accept raises `ManifestRejected`.
//
//   if (const std::optional<UpdateDownload> installer = release.downloadFor()) ...  // signed, for "windows"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "vtt_app/app/app_version.h"

namespace app {

// One installer: where it is, its SHA-256 digest and its length, as the signed manifest names them.
class UpdateDownload {
 public:
  // Throws base::ArgumentError unless `url` is an absolute http or https address, `sha256` is 64 lower-case
  // hexadecimal digits and `size` is at least 1.
  UpdateDownload(QUrl url, QString sha256, qint64 size);

  const QUrl& url() const { return _url; }
  const QString& sha256() const { return _sha256; }
  qint64 size() const { return _size; }

  // The name the installer is saved under: the last non-empty segment of the address's path, decoded;
  // "download" when the path has none, or when the decoded segment could leave its folder or is no file
  // name ("/", "\", "..", ":" or a control character in it).
  QString fileName() const;

  friend bool operator==(const UpdateDownload&, const UpdateDownload&) = default;

 private:
  QUrl _url;
  QString _sha256;
  qint64 _size;
};

class ReleaseInfo {
 public:
  using Downloads = std::vector<std::pair<QString, UpdateDownload>>;  // platform name → installer, file order

  // Throws base::ArgumentError when a platform name comes twice.
  ReleaseInfo(AppVersion version, std::optional<QString> date, QStringList notes, bool isSigned,
              Downloads downloads = {});

  const AppVersion& version() const { return _version; }
  const std::optional<QString>& date() const { return _date; }
  const QStringList& notes() const { return _notes; }
  // True when read from the signed manifest; a release from "latest.json" is announced, never installed.
  bool isSigned() const { return _signed; }
  const Downloads& downloads() const { return _downloads; }

  // The installer of this platform ("windows"), and only for a signed release.
  std::optional<UpdateDownload> downloadFor() const;
  std::optional<UpdateDownload> download(const QString& platform) const;

  // All five fields; the downloads compared as maps (order aside).
  friend bool operator==(const ReleaseInfo& a, const ReleaseInfo& b);

 private:
  AppVersion _version;
  std::optional<QString> _date;
  QStringList _notes;
  bool _signed;
  Downloads _downloads;
};

// The platform whose installer this app reads.
inline const QString updatePlatformName = QStringLiteral("windows");

// A manifest or "latest.json" that cannot be accepted. `what()` is "ManifestRejected: <reason>".
class ManifestRejected : public std::runtime_error {
 public:
  explicit ManifestRejected(QString reason);
  const QString& reason() const { return _reason; }

 private:
  QString _reason;
};

}  // namespace app
