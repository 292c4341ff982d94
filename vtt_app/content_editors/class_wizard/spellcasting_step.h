#pragma once
// The "Spellcasting" page of the class and subclass editors: whether the entry casts, its ability and
// progression, the spell lists it learns from and the spell counts per level. It keeps no state: every
// control writes into the data map in place and calls `onChanged`; the host calls `refresh`, which builds
// the page again when its choices changed and otherwise only brings the level strips into line, so a cell
// being typed in keeps its caret. Turning casting on or off is the host's (`onCasting`), which keeps what
// was put aside.
//
//   auto* step = new SpellcastingStep({.data = &data, .library = library, .classKey = key,
//                                      .onCasting = setCasting, .onChanged = touched});
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {

class LevelStrip;

struct SpellcastingStepOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  rules::ContentLibrary library = {};
  // The edited class's key, left out of the lists; none for a new class or a subclass.
  std::optional<std::string> classKey = std::nullopt;
  // A subclass's first level; none for a class.
  std::optional<int> subclassLevel = std::nullopt;
  std::function<void(bool)> onCasting = nullptr;
  std::function<void()> onChanged = nullptr;
};

// "Level 1: 1st · Level 5: 3rd · Level 11: 6th · Level 20: 9th".
QString slotsText(rules::CasterProgression progression);

class SpellcastingStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellcastingStep(SpellcastingStepOptions options, QWidget* parent = nullptr);

  void refresh();
  // Changes the progression, keeping counts the user changed and presetting untouched ones.
  void setProgression(rules::CasterProgression progression);
  void setAbility(rules::Ability ability);
  // Copies the counts of the library class with that key.
  void copyFrom(const std::string& classKey);

 private:
  // What the page shows: none while no "progression" is stored, the stored one, or none for a stored text
  // that names no progression (no card is then selected).
  struct Current {
    std::optional<rules::CasterProgression> progression;
    bool unknown = false;
  };
  Current current() const;
  // The progression the preset, reset and strips follow.
  rules::CasterProgression shownProgression() const;
  SpellCounts preset(rules::CasterProgression progression) const;
  SpellCounts counts() const;
  std::string shape() const;
  void build();
  QWidget* casting();
  LevelStrip* strip(const QString& label, const QString& column, const LevelTexts& values, bool numbers = true);
  void refreshStrips();
  void storeLists(const std::vector<std::string>& lists);
  void changed();

  SpellcastingStepOptions _options;
  std::vector<const rules::ContentEntry*> _casters;
  QWidget* _body = nullptr;
  std::string _shape;
  std::vector<LevelStrip*> _strips;
};

}  // namespace app::content_editors
