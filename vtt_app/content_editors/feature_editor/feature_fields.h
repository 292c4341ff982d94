#pragma once
// What a player edits of one feature: its name, its description and its effects (the effect maps as the
// rules store them). Two states of an editor are the same when their snapshots are: the trimmed name, the
// description and the effects as one JSON text, so an effect whose keys moved counts as changed.
//
//   const FeatureFields base = FeatureFields::of(*rules::featureJson(library, "second-wind"));
//   for (const QString& line : edited.differences(base)) ...   // "Description changed", ...
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "base/json.h"

namespace app::content_editors {

class FeatureFields {
 public:
  FeatureFields() = default;
  FeatureFields(QString name, QString description, std::vector<base::Json> effects);

  // "name" and "description" (empty when absent or not text) and a copy of each map in "effects".
  static FeatureFields of(const base::Json& feature);

  const QString& name() const { return _name; }
  const QString& description() const { return _description; }
  const std::vector<base::Json>& effects() const { return _effects; }
  // The effects as a JSON list, without the editors' marks.
  base::Json effectsJson() const;

  // [trimmed name, description, effects] as compact JSON text, without the editors' marks.
  std::string snapshot() const;

  // Against `base`: "Name changed from <base name>", "Description changed", then "Effect added: ..." for each
  // effect whose text no base effect has (in this order) and "Effect taken away: ..." for each base effect
  // whose text none here has (in the base order).
  QStringList differences(const FeatureFields& base) const;

 private:
  QString _name;
  QString _description;
  std::vector<base::Json> _effects;
};

}  // namespace app::content_editors
