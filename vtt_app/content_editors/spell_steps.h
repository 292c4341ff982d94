#pragma once
// The spell wizard's first two steps over the controller's live data map: the basics (name, level, school)
// and the casting (casting time with a reaction's trigger, ritual, range with its area, components with the
// material, duration, concentration and the light). Every control writes its key at once and calls the
// change callback; the host then calls `refresh`, which updates the controls in place, so a field being
// typed in keeps its text and caret.
//
//   auto* basics = new SpellBasicsStep({.name = name, .data = &data, .onName = setName, .onChanged = touched});
//   basics->refresh(name);   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_rules/spell_texts.h"

class QLabel;

namespace rules {
struct KeptLight;
}

namespace app {
class BrindleChip;
class BrindleSegmented;
class BrindleSelect;
class BrindleToggle;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class ChipsOrOther;
class ContentLightFields;
class SpellField;

struct SpellBasicsOptions {
  QString name = {};
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void(const QString&)> onName = nullptr;
  std::function<void()> onChanged = nullptr;
};

class SpellBasicsStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellBasicsStep(SpellBasicsOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name);

 private:
  void levelChosen(int level);

  SpellBasicsOptions _options;
  SpellField* _name;
  BrindleSegmented* _level;
  QWidget* _cantripNote;
  std::vector<BrindleChip*> _schools;
};

struct SpellCastingOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  rules::KeptLight* kept = nullptr;  // the light kept while it is switched off
  std::function<void()> onChanged = nullptr;
};

class SpellCastingStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellCastingStep(SpellCastingOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  // Stores the value, or removes the key for none, then calls the change callback.
  void set(const char* key, std::optional<base::Json> value);
  void storeRange(const rules::ParsedRange& range);
  void storeMaterial(const rules::ParsedMaterial& material);
  // The material's three parts as the step holds them, read again when the stored text changed elsewhere.
  rules::ParsedMaterial material();

  SpellCastingOptions _options;
  ChipsOrOther* _castingTime;
  SpellField* _trigger;
  BrindleToggleRow* _ritual;
  std::vector<BrindleChip*> _rangeKinds;
  SpellField* _feet;
  SpellField* _rangeText;
  BrindleSelect* _shape;
  SpellField* _size;
  QLabel* _areaNote;
  BrindleChip* _verbal;
  BrindleChip* _somatic;
  BrindleChip* _material;
  QWidget* _materialBox;
  SpellField* _what;
  SpellField* _cost;
  BrindleToggle* _consumed;
  ChipsOrOther* _duration;
  BrindleToggleRow* _concentration;
  ContentLightFields* _light;
  // Typed parts survive a cost without " GP", which the stored text alone cannot read back.
  std::optional<rules::ParsedMaterial> _keptMaterial;
};

}  // namespace app::content_editors
