/*
 * Cuts a line of free text into recognised pieces and a remainder, and joins such parts into text
 * again. Both readers share one splitter but not its separators: option lines break at commas and
 * semicolons, languages at commas alone. Recognised pieces travel in lower case, and the writer
 * looks them up that way, so a caller that fills the set itself must use lower case too.
 */
#include "vtt_app/content_editors/monster_editor/monster_part_lines.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>

namespace app::content_editors {

namespace {

QStringList monsterLinePieces(const QString& text, const QRegularExpression& separator) {
  QStringList pieces;
  for (const QString& piece : text.split(separator)) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) pieces.push_back(trimmed);
  }
  return pieces;
}

}  // namespace

MonsterReadLine readMonsterLine(const QString& text, const std::vector<QString>& options) {
  static const QRegularExpression separator(QStringLiteral("[,;]\\s*"));
  std::set<QString> lowerOptions;
  for (const QString& option : options) lowerOptions.insert(option.toLower());
  MonsterReadLine line;
  QStringList others;
  for (const QString& piece : monsterLinePieces(text, separator)) {
    const QString lower = piece.toLower();
    if (lowerOptions.contains(lower)) {
      line.known.insert(lower);
    } else {
      others.push_back(piece);
    }
  }
  line.other = others.join(QStringLiteral(", "));
  return line;
}

QString writeMonsterLine(const std::set<QString>& known, const QString& other, const std::vector<QString>& options) {
  QStringList named;
  // Walking the options rather than the set gives their order and capitals; a known piece without
  // an option is dropped.
  for (const QString& option : options) {
    if (known.contains(option.toLower())) named.push_back(option);
  }
  QStringList parts;
  if (!named.isEmpty()) parts.push_back(named.join(QStringLiteral(", ")));
  const QString rest = other.trimmed();
  if (!rest.isEmpty()) parts.push_back(rest);
  return parts.join(QStringLiteral("; "));
}

MonsterLanguages readMonsterLanguages(const QString& text) {
  // The \z ties the range to the very end, so "telepathy 60 ft. (blind)" stays a list piece.
  static const QRegularExpression telepathy(QStringLiteral(";?\\s*telepathy (\\d+) ft\\.?\\z"));
  static const QRegularExpression separator(QStringLiteral(",\\s*"));
  MonsterLanguages languages;
  QString rest = text;
  const QRegularExpressionMatch match = telepathy.match(text);
  if (match.hasMatch()) {
    bool ok = false;
    const qlonglong range = match.captured(1).toLongLong(&ok);
    // 2147483648 converts but exceeds an int by one; twenty nines fail the conversion. Either way
    // `rest` keeps the full text.
    if (ok && range <= std::numeric_limits<int>::max()) {
      languages.telepathy = static_cast<int>(range);
      rest = text.left(match.capturedStart()).trimmed();
    }
  }
  for (const QString& piece : monsterLinePieces(rest, separator)) languages.list.push_back(piece);
  return languages;
}

QString writeMonsterLanguages(const std::vector<QString>& list, std::optional<int> telepathy) {
  QStringList parts;
  if (!list.empty()) parts.push_back(QStringList(list.begin(), list.end()).join(QStringLiteral(", ")));
  if (telepathy) parts.push_back(QStringLiteral("telepathy %1 ft.").arg(*telepathy));
  return parts.join(QStringLiteral("; "));
}

}  // namespace app::content_editors
