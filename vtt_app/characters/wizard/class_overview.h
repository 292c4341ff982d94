#pragma once
// What a class or subclass gives, as the builder and the content editors' review steps show it: the
// heading, the facts (hit die, primary ability, saves, training, the skill choice, spellcasting), an
// optional view of the owner's (the wizard puts the class card there), the first-level features as closed
// rows and the level table behind its button.
//
//   auto* overview = new ClassOverview({.entry = *wizard, .extra = card});
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "vtt_rules/content_entry.h"

namespace rules {
class ClassData;
}

namespace app::characters {

// The class's facts in order ("Hit die", "Primary ability", ...), empty values for the facts left out.
std::vector<std::pair<QString, QString>> classFacts(const rules::ClassData& data);

struct ClassOverviewOptions {
  // A class entry.
  rules::ContentEntry entry;
  bool tableOpen = false;
  // Shown under the facts; taken by the overview.
  QWidget* extra = nullptr;
};

class ClassOverview : public QWidget {
  Q_OBJECT

 public:
  explicit ClassOverview(ClassOverviewOptions options, QWidget* parent = nullptr);
};

struct SubclassOverviewOptions {
  // A subclass entry.
  rules::ContentEntry entry;
  // The first row of its level table: the class's subclass level.
  int fromLevel = 3;
  bool tableOpen = false;
};

class SubclassOverview : public QWidget {
  Q_OBJECT

 public:
  explicit SubclassOverview(SubclassOverviewOptions options, QWidget* parent = nullptr);
};

}  // namespace app::characters
