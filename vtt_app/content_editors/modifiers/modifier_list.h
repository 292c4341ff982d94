#pragma once
// The modifiers of a feature, trait, benefit, option or item: one card per effect of the host's list, each
// with its catalogue title, its sentence, an open marker and "Remove modifier", its fields while open, and
// "Add modifier" under them, which asks for a type with `pickModifier`. The list edits the host's effect maps
// in place and calls the host's change callback after every change, keystrokes included.
//
// Cards follow their effects by mark (`vtt_rules/json_mark.h`): a card keeps its open state while others come
// and go, and maps the host puts in anew get cards of their own, closed. A card starts open only when its
// effect was added through this list; a state's or resource's key follows its name only then.
//
//   auto* list = new ModifierList({.effects = [this]() -> base::Json& { return feature()["effects"]; },
//                                  .onChanged = [this] { touched(); }, .context = context});
//   list->refresh();   // after the host changed the list itself
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content/modifier_sentences.h"
#include "vtt_app/content_editors/card_header.h"
#include "vtt_app/content_editors/marked_cards.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_rules/json_mark.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleIconButton;
class BrindlePress;
}  // namespace app

namespace app::content_editors {

class ModifierFields;
class ModifierList;

struct ModifierListOptions {
  // The host's effects list (an array) as it now is; anything else shows no cards.
  std::function<base::Json&()> effects = nullptr;
  std::function<void()> onChanged = nullptr;
  ModifierContext context = {};
};

class ModifierCard : public QWidget {
  Q_OBJECT

 public:
  ModifierCard(ModifierList* list, rules::JsonIdentity mark, bool added, QWidget* parent = nullptr);

  rules::JsonIdentity mark() const { return _mark; }
  bool isOpen() const { return _open; }
  void setOpen(bool open);
  // Shows the effect as it now is, where it now lives; open fields keep their state.
  void refresh(base::Json& effect);
  // Lays the open fields out afresh.
  void relayout();

  QLabel* sentence() const { return _sentence; }
  BrindlePress* header() const { return _header; }
  ModifierFields* fields() const { return _fields; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildBody();

  ModifierList* _list;
  rules::JsonIdentity _mark;
  bool _added;
  bool _open;
  CardHeader* _header;
  QLabel* _title;
  QLabel* _sentence;
  QWidget* _body;
  ModifierFields* _fields = nullptr;
};

class ModifierList : public QWidget {
  Q_OBJECT

 public:
  explicit ModifierList(ModifierListOptions options, QWidget* parent = nullptr);

  // Follows the host's list as it now is: a card per effect in list order, sentences read afresh.
  void refresh();
  // New references for the fields; open cards lay their fields out afresh.
  void setContext(ModifierContext context);
  const std::shared_ptr<const ModifierContext>& context() const { return _context; }

  // The effect carrying `mark` in the host's list, or null.
  base::Json* effectByMark(rules::JsonIdentity mark);
  ModifierCard* card(rules::JsonIdentity mark) const;
  // In list order.
  std::vector<ModifierCard*> cards() const;
  BrindleButton* addButton() const { return _add; }
  const SpellNames& spellNames() const { return _spellNames; }

  // Asks for a type and appends a new effect of it, open; nothing when the author cancels.
  QCoro::Task<> add();
  // Removes the very effect carrying `mark`, never an equal one.
  void remove(rules::JsonIdentity mark);
  // After an edit inside a card.
  void changed();
  void relayoutCard(rules::JsonIdentity mark);

 private:
  base::Json* list();

  ModifierListOptions _options;
  std::shared_ptr<const ModifierContext> _context;
  SpellNames _spellNames;
  rules::JsonIdentitySet _added;
  MarkedCards<ModifierCard> _cards;
  QVBoxLayout* _column;
  BrindleButton* _add;
};

// "What does it do?": the catalogue's types by group (three fewer for an item); the chosen type, or none
// when the author cancels or dismisses the dialog.
QCoro::Task<std::optional<QString>> pickModifier(QWidget* context, bool forItem);

}  // namespace app::content_editors
