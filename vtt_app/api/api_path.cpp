#include "vtt_app/api/api_path.h"

#include <QStringList>
#include <algorithm>

#include "base/errors.h"

namespace app {

namespace {

bool isHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A UUID in the 8-4-4-4-12 form (either case), a run of decimal digits, or a run of 24 or more hex digits.
bool isIdentifier(QStringView segment) {
  if (segment.isEmpty()) return false;
  const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  if (std::all_of(segment.begin(), segment.end(), isDigit)) return true;
  if (segment.size() >= 24 && std::all_of(segment.begin(), segment.end(), isHexDigit)) return true;
  if (segment.size() != 36) return false;
  for (qsizetype i = 0; i < segment.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? segment[i] != QLatin1Char('-') : !isHexDigit(segment[i])) return false;
  }
  return true;
}

bool isPlainWord(QStringView segment) {
  for (const QChar c : segment) {
    const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('-') ||
                         c == QLatin1Char('_') || c == QLatin1Char('.');
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

QString pathSegment(QStringView id) {
  if (id.isEmpty()) throw base::ArgumentError("id", "must not be empty");
  if (id == QLatin1String(".") || id == QLatin1String("..")) {
    throw base::ArgumentError("id", "must not be a dot segment", id.toString().toStdString());
  }
  return QString::fromLatin1(QUrl::toPercentEncoding(id.toString()));
}

QString pathTemplate(QStringView path) {
  const qsizetype end = [&] {
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    if (query < 0) return fragment < 0 ? path.size() : fragment;
    return fragment < 0 ? query : std::min(query, fragment);
  }();
  QString result;
  for (const QStringView segment : path.first(end).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    result += QLatin1Char('/');
    result += !isIdentifier(segment) && isPlainWord(segment) ? segment.toString() : QStringLiteral("{id}");
  }
  return result.isEmpty() ? QStringLiteral("/") : result;
}

QUrl withTrailingSlash(const QUrl& address) {
  const QString path = address.path(QUrl::FullyEncoded);
  if (path.endsWith(QLatin1Char('/'))) return address;
  QUrl result = address;
  result.setPath(path + QLatin1Char('/'), QUrl::StrictMode);
  return result;
}

}  // namespace app
