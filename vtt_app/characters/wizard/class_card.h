#pragma once
// The card of one class the character has, on the class step: the class's name and hit die, its level
// stepper, the subclass select (allowed from the class's subclass level) and, when the build rolls hit
// points, one field per rolled level. A class the library no longer has shows only a note and a remove
// button. The card stores nothing: each change hands the new `ClassLevel` to `onChanged`, and the owner
// passes the stored one back with `rebuild`, which keeps the fields (and a field being typed) in place.
//
//   auto* card = new ClassCard({.library = library, .classLevel = level, .startingClass = true, .maxLevel = 20,
//                               .rolledHitPoints = rolled, .onChanged = store, .onRemove = remove});
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "vtt_rules/sheet/class_level.h"
#include "vtt_rules/sheet/content_library.h"

class QVBoxLayout;

namespace app::characters {

class NumberField;
class NumberStepper;

// The rolls after a roll field at `index` reads `typed` (already clamped to 0 to the hit die). An empty
// field (none) leaves the stored rolls alone, so clearing a field to type a new number loses nothing; 0
// removes this roll and every later one; a number replaces the roll, or is appended just past the last;
// further on it is not stored.
std::vector<int> rollsAfterEdit(const std::vector<int>& rolls, int index, int typed);

// The class level at level `level`: the subclass cleared below the subclass level, the rolls cut to the
// rolled levels (one fewer for the starting class).
rules::ClassLevel classAtLevel(const rules::ClassLevel& classLevel, int level, int subclassLevel, bool startingClass);

struct ClassCardOptions {
  rules::ContentLibrary library = {};
  rules::ClassLevel classLevel = rules::ClassLevel({});
  std::function<void()> onCreateSubclass = nullptr;
  bool startingClass = false;
  int maxLevel = 20;
  bool rolledHitPoints = false;
  std::function<void(rules::ClassLevel)> onChanged = nullptr;
  std::function<void()> onRemove = nullptr;
};

class ClassCard : public QWidget {
  Q_OBJECT

 public:
  explicit ClassCard(ClassCardOptions options, QWidget* parent = nullptr);

  void rebuild(ClassCardOptions options);

 private:
  QString shape() const;
  void build();
  void refresh();
  void rollEdited(int index, std::optional<int> typed);

  ClassCardOptions _options;
  QString _shape;
  QWidget* _content = nullptr;
  NumberStepper* _stepper = nullptr;
  std::vector<NumberField*> _rolls;
};

}  // namespace app::characters
