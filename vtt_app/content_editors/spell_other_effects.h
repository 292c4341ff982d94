#pragma once
// The other effects of a spell's roll: the roll's own name, the die that picks an effect, and one folding
// card per effect (its name, what it rolls and the fields of that kind). Cards are kept by their effect's
// identity mark, so an open card follows its effect through a reorder or a removal; a drag on a card's
// handle (press, move, release) moves it live and `moveEffect` stores the move on release. As everywhere in
// the step, controls write at once and call the change callback, and the host calls `refresh`.
//
//   auto* effects = new OtherEffects({.roll = rollHolder, .onChanged = touched});
//   effects->refresh();   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/content_editors/spell_effect_parts.h"
#include "vtt_rules/spell_roll.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleSelect;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class EffectCardHeader;
class SpellField;

struct EffectCardOptions {
  JsonHolder effect;
  // The roll's "save" code, when it has one.
  std::function<std::optional<std::string>()> rollSave = nullptr;
  std::function<void()> onChanged = nullptr;
  std::function<void()> onRemove = nullptr;
  bool startsOpen = false;
  // The handle's drag, in the card list's coordinates.
  std::function<void(int y)> dragStart = nullptr;
  std::function<void(int y)> dragMove = nullptr;
  std::function<void()> dragEnd = nullptr;
};

class EffectCard : public QWidget {
  Q_OBJECT

 public:
  explicit EffectCard(EffectCardOptions options, QWidget* parent = nullptr);

  // Its index in the list (which keys it "effect-<i>-…") and its die face, when the picker is on.
  void setPlace(std::size_t index, std::optional<std::size_t> face);
  void refresh();
  bool isOpen() const { return _open; }
  void toggle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString prefix() const;
  // The kind the card shows: an unreadable or missing one counts as text.
  rules::SpellEffectKind shownKind() const;
  void buildKindFields(rules::SpellEffectKind kind);
  void rekey();
  std::vector<BrindleMenuItem> saveItems() const;

  EffectCardOptions _options;
  std::size_t _index = 0;
  std::optional<std::size_t> _face;
  bool _open;
  EffectCardHeader* _header;
  QLabel* _number;
  QLabel* _kindLabel;
  QLabel* _summary;
  QWidget* _remove;
  QWidget* _divider;
  QWidget* _fields;
  SpellField* _name;
  BrindleSelect* _kind;
  QVBoxLayout* _kindColumn;
  std::optional<rules::SpellEffectKind> _builtKind;
  // The fields of the built kind; those it lacks stay null.
  SpellField* _text = nullptr;
  BrindleSelect* _save = nullptr;
  OnSave* _onSave = nullptr;
  DamageParts* _parts = nullptr;
};

struct OtherEffectsOptions {
  JsonHolder roll;
  std::function<void()> onChanged = nullptr;
};

class OtherEffects : public QWidget {
  Q_OBJECT

 public:
  explicit OtherEffects(OtherEffectsOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  void addEffect();
  base::Json* effectOf(rules::JsonIdentity mark) const;
  std::optional<std::size_t> indexOf(rules::JsonIdentity mark) const;
  void changed();
  void dragStart(rules::JsonIdentity mark);
  void dragMove(int y);
  void dragEnd();

  OtherEffectsOptions _options;
  QWidget* _effectsBox;
  SpellField* _firstName;
  BrindleToggleRow* _picker;
  QWidget* _dieRow;
  SpellField* _die;
  QWidget* _cardsBox;
  QVBoxLayout* _cardsColumn;
  BrindleButton* _add;
  QLabel* _note;
  std::vector<rules::JsonIdentity> _order;
  std::map<rules::JsonIdentity, EffectCard*> _cards;
  // The effect this view added last, whose card opens at once.
  rules::JsonIdentity _added = 0;
  std::optional<rules::JsonIdentity> _dragged;
  std::size_t _dragFrom = 0;
  std::size_t _dragTo = 0;
};

}  // namespace app::content_editors
