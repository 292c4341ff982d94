#pragma once
// The Features tab: the features grouped by where they come from in the order first met, the feats as one
// "Feats" group, "Custom" last (with "Add feature" for editors), then "Proficiencies": one line per
// category with names and the multiclassing notes. Rows open to their descriptions; a repeated id keys its
// rows "<prefix>-<id>-0", "-1" and so on. A row or heading whose data stays is kept across rebuilds; "Add
// feature" calls the `onAddFeature` of the last `setInputs`.
//
//   auto* features = new SheetFeatures;
//   features->setInputs({.sheet = sheet, .name = character.name(), .onAddFeature = [this] { add(); }});
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "vtt_app/ui/keyed_rows.h"

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

struct SheetFeatureGroup {
  QString title;
  std::vector<const rules::SheetFeature*> features;  // none for "Feats", which lists the feats
  bool feats = false;
};

// The groups in the order they show; an empty "Custom" is added when `withEmptyCustom` and there is none.
std::vector<SheetFeatureGroup> sheetFeatureGroups(const rules::CharacterSheet& sheet, bool withEmptyCustom);
// "<name>" or "<name>: <chosen, options>".
QString sheetFeatureTitle(const rules::SheetFeature& feature);

struct SheetFeaturesInputs {
  rules::CharacterSheet sheet;
  QString name = {};
  std::function<bool(const rules::SheetFeature&)> canCopyFeature = {};
  // "<entry id>/<feature key>" to "the SRD's" or "the library's".
  std::map<QString, QString> copyLabels = {};
  std::function<void()> onAddFeature = {};
};

class SheetFeatures : public QWidget {
  Q_OBJECT

 public:
  explicit SheetFeatures(QWidget* parent = nullptr);

  void setInputs(SheetFeaturesInputs inputs);

 private:
  struct FeatureRowShows;
  struct FeatRowShows;
  struct HeadingShows;
  QWidget* groupHeading(const HeadingShows& shows);
  QWidget* featureTile(const FeatureRowShows& shows, const QString& key);
  QWidget* featTile(const FeatRowShows& shows, const QString& key);

  std::optional<SheetFeaturesInputs> _inputs;
  QVBoxLayout* _column;
  KeyedRows _rows;
};

}  // namespace app::characters
