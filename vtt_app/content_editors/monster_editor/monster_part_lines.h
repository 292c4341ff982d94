#pragma once
// How the monster editor reads the free text of defences, condition immunities and languages into known
// pieces and a written-in rest, and writes them back in one fixed form. Pieces it does not know are kept as
// written.
//
//   const MonsterReadLine line = readMonsterLine("fire; cold, nonmagical bludgeoning", damageLabels);
//   // line.known == {"cold", "fire"}, line.other == "nonmagical bludgeoning"
//   writeMonsterLine(line.known, line.other, damageLabels) == "Cold, Fire; nonmagical bludgeoning"
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace app::content_editors {

struct MonsterReadLine {
  // The recognised pieces, in lower case.
  std::set<QString> known;
  // The other pieces as written, joined with ", ".
  QString other;
  friend bool operator==(const MonsterReadLine&, const MonsterReadLine&) = default;
};

// Splits at every "," or ";" with the blanks after it, trims the pieces and drops empty ones; a piece equal
// to an option in lower case is known.
MonsterReadLine readMonsterLine(const QString& text, const std::vector<QString>& options);
// The known options in the options' order joined with ", ", then the trimmed other, joined with "; ".
QString writeMonsterLine(const std::set<QString>& known, const QString& other, const std::vector<QString>& options);

struct MonsterLanguages {
  // The languages as written, in order.
  std::vector<QString> list;
  std::optional<int> telepathy;
  friend bool operator==(const MonsterLanguages&, const MonsterLanguages&) = default;
};

// "Common, Elvish; telepathy 60 ft." gives (Common, Elvish) and 60. A telepathy range past a whole number is
// no range: the text stays in the list.
MonsterLanguages readMonsterLanguages(const QString& text);
// "Common, Elvish; telepathy 60 ft.", "telepathy 120 ft.", "Common" or "".
QString writeMonsterLanguages(const std::vector<QString>& list, std::optional<int> telepathy);

}  // namespace app::content_editors
