#pragma once
// The builder's summary of the character so far ("builder-summary"): the typed name (a muted "Unnamed"
// while blank), species · classes · background, and, once it has a class, hit points, armor class, speed
// and the six ability modifiers.
//
//   frameOptions.summary = builderSummary(build.name(), sheet);
//   summary->set(typed, derived);   // a kept summary changes only the lines whose text differs
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_rules/sheet/character_sheet.h"

class QLabel;
class QVBoxLayout;

namespace app::characters {

// "STR +2  DEX −1 ..." as the summary writes them: a missing score counts as 10, the minus sign is U+2212.
QString summaryModifiers(const rules::CharacterSheet& sheet);

class BuilderSummary : public QWidget {
  Q_OBJECT

 public:
  explicit BuilderSummary(QWidget* parent = nullptr);

  // Shows the name and the sheet; a line the sheet has no text for is hidden, and made only once needed.
  void set(const QString& name, const rules::CharacterSheet& sheet);

 private:
  QLabel* lineAt(QLabel*& slot, int index, const char* key, bool secondary, bool wrap);

  QVBoxLayout* _column;
  QLabel* _title;
  std::optional<bool> _unnamed;
  QLabel* _what = nullptr;
  QLabel* _numbers = nullptr;
  QLabel* _modifiers = nullptr;
};

BuilderSummary* builderSummary(const QString& name, const rules::CharacterSheet& sheet, QWidget* parent = nullptr);

}  // namespace app::characters
