#pragma once
// What saving changed table rules would do to the campaign's characters: each affected character with one
// line per problem. Readers follow the rules of campaign.h.
#include <QString>
#include <QStringList>
#include <vector>

#include "base/json.h"

namespace app {

class AffectedCharacter {
 public:
  AffectedCharacter(QString name, QString ownerName, QStringList problems)
      : _name(std::move(name)), _ownerName(std::move(ownerName)), _problems(std::move(problems)) {}
  // Also requires "characterId" to be a text, though it keeps nothing of it.
  static AffectedCharacter fromJson(const base::Json& object);

  const QString& name() const { return _name; }
  const QString& ownerName() const { return _ownerName; }
  const QStringList& problems() const { return _problems; }

  friend bool operator==(const AffectedCharacter&, const AffectedCharacter&) = default;

 private:
  QString _name;
  QString _ownerName;
  QStringList _problems;
};

class TableRulesImpact {
 public:
  explicit TableRulesImpact(std::vector<AffectedCharacter> affected) : _affected(std::move(affected)) {}
  // "affected" must be an array of objects; an empty one means no character is affected.
  static TableRulesImpact fromJson(const base::Json& object);

  const std::vector<AffectedCharacter>& affected() const { return _affected; }

  friend bool operator==(const TableRulesImpact&, const TableRulesImpact&) = default;

 private:
  std::vector<AffectedCharacter> _affected;
};

}  // namespace app
