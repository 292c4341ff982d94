#pragma once
// The builder's last step, who the character is: the identity views the wizard supplies, alignment, faith
// and languages, then appearance, personality and story. Every edit goes straight to `onChanged` as a new
// build; the owner derives the sheet again and passes both back with `rebuild`, which updates the fields in
// place, so a field being typed keeps its text and caret.
//
//   auto* about = new AboutStep({.build = build, .sheet = sheet, .identity = {nameField}, .onChanged = store});
//   about->rebuild(stored, derived);
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"

class QVBoxLayout;

namespace app {
class BrindleSelect;
}

namespace app::characters {

class StepPickers;

// The alignments offered, after "None"; a stored one outside them is added last so that it stays shown.
const QStringList& alignments();
// The languages the add menu offers, by heading.
const QStringList& standardLanguages();
const QStringList& rareLanguages();

// "Languages: you know Common and pick 2 more (1 left)." while fewer than 2 are chosen, else "Languages".
QString languagesHint(int chosen);

struct AboutStepOptions {
  rules::CharacterBuild build;
  rules::CharacterSheet sheet;
  // Shown first, taken by the step: the name field, a GM's "Played by" select, the token picture.
  std::vector<QWidget*> identity = {};
  std::function<void(rules::CharacterBuild)> onChanged = nullptr;
};

class AboutStep : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxLanguages = 20;
  static constexpr int fieldLimit = 2000;
  static constexpr int backstoryLimit = 20000;

  explicit AboutStep(AboutStepOptions options, QWidget* parent = nullptr);

  void rebuild(rules::CharacterBuild build, rules::CharacterSheet sheet);

 private:
  struct Field;
  void addFields(QVBoxLayout* column);
  void changed(rules::CharacterBuild build);
  void refresh();
  void refreshLanguages();

  AboutStepOptions _options;
  BrindleSelect* _alignment = nullptr;
  std::optional<QString> _alignmentShown;
  QWidget* _languages = nullptr;
  StepPickers* _pickers = nullptr;
  std::vector<std::function<void()>> _refreshers;
};

}  // namespace app::characters
