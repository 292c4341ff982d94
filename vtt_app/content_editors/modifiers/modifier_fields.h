#pragma once
// The fields of an open modifier card: the effect's schema fields laid out as editors, most through
// `JsonFieldEditor` with the card's own labels, the references (counters, uses, states, spells), amounts
// and player choices through editors of their own. Every editor writes straight into the effect map and
// then calls the change callback; a cleared optional member is removed.
//
// The fields never keep a pointer into the data beyond the current one: the owner finds the effect again by
// its mark (`locate`) and passes where it now lives with `rebind` after the list moved it.
//
//   auto* fields = new ModifierFields({.locate = [=] { return list->effectByMark(mark); },
//                                      .context = context, .added = true, .onChanged = changed,
//                                      .onRelayout = [=] { list->relayoutCard(mark); }});
//   auto* uses = new PlainAmountField({.label = "How many", .amount = stored, .optional = false,
//                                      .context = context, .onChanged = store});
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_rules/effect_schema.h"

class QVBoxLayout;

namespace app {
class BrindleSelect;
}

namespace app::content_editors {

class LevelStrip;

struct PlainAmountFieldOptions {
  QString label = {};
  // The stored amount map, or none.
  std::optional<base::Json> amount = std::nullopt;
  // The author may choose no amount ("None").
  bool optional = false;
  std::shared_ptr<const ModifierContext> context = nullptr;
  // The changed amount, or none when "None" was picked.
  std::function<void(std::optional<base::Json>)> onChanged = nullptr;
};

// A select of the amount's kind, 240 wide, then that kind's controls; a by-level amount's strip below.
class PlainAmountField : public QWidget {
  Q_OBJECT

 public:
  explicit PlainAmountField(PlainAmountFieldOptions options, QWidget* parent = nullptr);

  BrindleSelect* typeSelect() const { return _type; }
  LevelStrip* strip() const { return _strip; }

 private:
  void picked(const QString& type);
  void buildControls();
  void changed();

  PlainAmountFieldOptions _options;
  BrindleSelect* _type = nullptr;
  QWidget* _typeBox = nullptr;
  QWidget* _controls = nullptr;
  LevelStrip* _strip = nullptr;
  QVBoxLayout* _column = nullptr;
};

struct ModifierFieldsOptions {
  // The effect as it now is; null once it is gone (a write then does nothing).
  std::function<base::Json*()> locate = nullptr;
  std::shared_ptr<const ModifierContext> context = nullptr;
  // Added through the list while it is shown: a state's key follows its name.
  bool added = false;
  std::function<void()> onChanged = nullptr;
  // Lays the card's fields out afresh from the effect; for an answer that came in after a wait.
  std::function<void()> onRelayout = nullptr;
};

class ModifierFields : public QWidget {
  Q_OBJECT

 public:
  explicit ModifierFields(ModifierFieldsOptions options, QWidget* parent = nullptr);

  // Where the effect lives now; the editors keep their state.
  void rebind(base::Json* effect);

 private:
  void build();
  QWidget* field(const rules::SchemaField& field);
  QWidget* choose(const QString& key, std::optional<int> max, const QString& title, const QString& off,
                  const QString& on, const QString& what);
  QWidget* proficiencyValues();
  QWidget* spellGrants();
  // Writes `value` under `key` (removes it for none) and tells the owner.
  void store(const std::string& key, std::optional<base::Json> value);
  void relayout();

  ModifierFieldsOptions _options;
  base::Json* _effect = nullptr;
  QVBoxLayout* _column = nullptr;
};

}  // namespace app::content_editors
