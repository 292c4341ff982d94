/*
 * Checks release data as it is constructed, then answers from it which installer applies and under
 * what file name. UpdateDownload's constructor refuses a bad address, digest or size, so its other
 * methods need no checks of their own. ReleaseInfo refuses a repeated platform name, and both the
 * lookup that stops at the first match and the comparison by lookup rest on that.
 */
#include "vtt_app/updates/release_info.h"

#include <algorithm>

#include "base/errors.h"

namespace app {

namespace {

bool isLowerHexDigest(const QString& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
           return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
         });
}

// A decoded path segment that is safe as a file name inside the version folder.
bool isPlainFileName(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1String(".."))) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
           c.unicode() == 0x7f || c.category() == QChar::Other_Control;
  });
}

}  // namespace

UpdateDownload::UpdateDownload(QUrl url, QString sha256, qint64 size)
    : _url(std::move(url)), _sha256(std::move(sha256)), _size(size) {
  // The checks read the members, because the parameters have already been moved from.
  const QString scheme = _url.scheme().toLower();
  if (!_url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
      _url.host().isEmpty()) {
    throw base::ArgumentError("url", "must be an absolute http or https address", _url.toString().toStdString());
  }
  if (!isLowerHexDigest(_sha256)) {
    throw base::ArgumentError("sha256", "must be 64 lower-case hexadecimal digits", _sha256.toStdString());
  }
  if (_size < 1) throw base::ArgumentError("size", "must be >= 1", std::to_string(_size));
}

QString UpdateDownload::fileName() const {
  // Split before decoding: an encoded "/" ("%2F") belongs to its segment and must not make a new one.
  const QStringList segments = _url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.isEmpty()) return QStringLiteral("download");
  // A last segment "a%2Fb.exe" decodes to "a/b.exe" here, and its slash then makes the result
  // "download".
  const QString name = QUrl::fromPercentEncoding(segments.last().toUtf8());
  return isPlainFileName(name) ? name : QStringLiteral("download");
}

ReleaseInfo::ReleaseInfo(AppVersion version, std::optional<QString> date, QStringList notes, bool isSigned,
                         Downloads downloads)
    : _version(version),
      _date(std::move(date)),
      _notes(std::move(notes)),
      _signed(isSigned),
      _downloads(std::move(downloads)) {
  // Each pair is compared once: for windows, linux, windows the pair i = 0, j = 2 throws.
  for (std::size_t i = 0; i < _downloads.size(); ++i) {
    for (std::size_t j = i + 1; j < _downloads.size(); ++j) {
      if (_downloads[i].first == _downloads[j].first) {
        throw base::ArgumentError("downloads", "must name each platform once", _downloads[i].first.toStdString());
      }
    }
  }
}

std::optional<UpdateDownload> ReleaseInfo::download(const QString& platform) const {
  for (const auto& [name, entry] : _downloads) {
    if (name == platform) return entry;
  }
  return std::nullopt;
}

std::optional<UpdateDownload> ReleaseInfo::downloadFor() const {
  // download() does not look at the signature, so this test is what keeps an unsigned release from
  // offering an installer.
  if (!_signed) return std::nullopt;
  return download(updatePlatformName);
}

bool operator==(const ReleaseInfo& a, const ReleaseInfo& b) {
  if (a._version != b._version || a._date != b._date || a._notes != b._notes || a._signed != b._signed ||
      a._downloads.size() != b._downloads.size()) {
    return false;
  }
  // Sizes are equal and names unique by now, so finding each entry of a in b leaves none of b
  // over. A name that b lacks gives nullopt, which equals no entry.
  return std::all_of(a._downloads.begin(), a._downloads.end(),
                     [&b](const auto& entry) { return b.download(entry.first) == entry.second; });
}

// The base class is initialised before _reason, so the text is read before it is moved.
ManifestRejected::ManifestRejected(QString reason)
    : std::runtime_error("ManifestRejected: " + reason.toStdString()), _reason(std::move(reason)) {}

}  // namespace app
