#pragma once
// The About tab: who the character is, in the sections "Identity", "Appearance", "Personality" and "Story"
// ("Other notes" is the build's notes), each shown only with a field that is set. A short value (60
// characters at most, one line) is a label–value line, a longer one its label over the whole text, kept
// as written and selectable. With nothing set it points to the builder's About step.
//
//   auto* about = new SheetAbout;
//   about->setBuild(character.build());
#include <QString>
#include <QWidget>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_build.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

struct SheetAboutField {
  QString label;
  QString value;
};
struct SheetAboutSection {
  QString title;
  std::vector<SheetAboutField> fields;  // only those set
};

// The sections that have a field set, in order, with those fields.
std::vector<SheetAboutSection> sheetAboutSections(const rules::CharacterBuild& build);
// Whether a value is shown as a label–value line rather than a block.
bool isShortAboutValue(const QString& value);

class SheetAbout : public QWidget {
  Q_OBJECT

 public:
  explicit SheetAbout(QWidget* parent = nullptr);

  void setBuild(const rules::CharacterBuild& build);

 private:
  QVBoxLayout* _column;
  std::vector<SheetAboutSection> _shown;
  bool _built = false;
};

}  // namespace app::characters
