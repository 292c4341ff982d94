/*
 * Turns pasted text into a bare invitation code: it cuts the code out of a link if there is one,
 * folds case, separators and look-alike letters, and only then checks length and alphabet.
 */
#include "vtt_app/campaigns/join_campaign.h"

namespace app {

std::optional<QString> parseInviteCode(const QString& text) {
  static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
  QString rest = text.trimmed();
  const qsizetype link = rest.lastIndexOf(QStringLiteral("/join/"));
  if (link >= 0) {
    rest = rest.mid(link + 6);
    qsizetype end = rest.size();
    // The code ends at the first of these in the text, whichever it is: "ABCD-EFGH?from=mail#top"
    // is cut to "ABCD-EFGH".
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
      const qsizetype at = rest.indexOf(stop);
      if (at >= 0) end = std::min(end, at);
    }
    rest.truncate(end);
  }
  QString code;
  for (const QChar c : rest.toUpper()) {
    if (c.isSpace() || c == QLatin1Char('-')) continue;
    if (c == QLatin1Char('O')) {
      code += QLatin1Char('0');
    } else if (c == QLatin1Char('I') || c == QLatin1Char('L')) {
      code += QLatin1Char('1');
    } else {
      code += c;
    }
  }
  if (code.size() != 8) return std::nullopt;
  for (const QChar c : code) {
    if (!alphabet.contains(c)) return std::nullopt;
  }
  return code;
}

}  // namespace app
