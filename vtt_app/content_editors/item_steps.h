#pragma once
// The item wizard's pages over the controller's `ItemDraft`: kind, basics, weapon or armor, magic and
// review, with the rail's summary. A page writes into the draft and calls its change callback; when the
// host tells it that the draft changed (`refresh`), it builds its controls afresh from the draft, except
// after a keystroke in one of its own fields, which keeps its caret and only updates the lines that read
// what was typed.
//
//   auto* kind = new ItemKindStep({.draft = &draft, .onChanged = touched});
//   kind->refresh();   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_light_edit.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/item_draft.h"
#include "vtt_rules/item_gaps.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;
class QVBoxLayout;

namespace app::content_editors {

class PickCard;
class SummaryTitle;

struct ItemStepOptions {
  rules::ItemDraft* draft = nullptr;  // the controller's, outliving the page
  std::function<void()> onChanged = nullptr;
  // After a start from a standard item: every field starts afresh.
  std::function<void()> onRestart = nullptr;
  // Basics: the name and its callback.
  QString name = {};
  std::function<void(const QString&)> onName = nullptr;
  // Weapon and armor: the standard bases come from here.
  rules::ContentLibrary library = {};
  // Magic.
  ModifierContext context = {};
  rules::KeptLight* kept = nullptr;
};

// A page built from the draft each time it changes, but not after its own keystrokes.
class ItemStepBody : public QWidget {
  Q_OBJECT

 public:
  explicit ItemStepBody(ItemStepOptions options, QWidget* parent = nullptr);

  void refresh();

 protected:
  virtual void build(QVBoxLayout* column) = 0;
  // Runs a write of a text field: the page is not built again for it.
  void typed(const std::function<void()>& write);
  // Calls the change callback.
  void changed();
  // A line that follows typed values; run after every change.
  void follow(std::function<void()> update);
  rules::ItemDraft& draft() { return *_options.draft; }
  base::Json& data() { return _options.draft->data(); }
  ItemStepOptions& options() { return _options; }
  // The select of the library's standard bases of `category`, the one named as the item's type chosen; picking
  // one starts the draft over from it.
  void addStartFrom(QVBoxLayout* column, rules::ItemCategory category, const QString& key, const QString& label);

 private:
  ItemStepOptions _options;
  QWidget* _content = nullptr;
  std::vector<std::function<void()>> _followers;
  bool _typing = false;
};

class ItemKindStep : public ItemStepBody {
  Q_OBJECT

 public:
  using ItemStepBody::ItemStepBody;
  // Cards to a row: 3 under 600 wide, else 5 for the magic group and 4 for the others.
  static int cardsPerRow(int width, rules::ItemKindGroup group);

 protected:
  void build(QVBoxLayout* column) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  std::vector<std::pair<rules::ItemKindGroup, QWidget*>> _groups;
  std::vector<std::pair<rules::ItemKindGroup, PickCard*>> _cards;
  int _placedWidth = -1;
};

class ItemBasicsStep : public ItemStepBody {
  Q_OBJECT

 public:
  using ItemStepBody::ItemStepBody;

 protected:
  void build(QVBoxLayout* column) override;
};

class ItemWeaponStep : public ItemStepBody {
  Q_OBJECT

 public:
  using ItemStepBody::ItemStepBody;

 protected:
  void build(QVBoxLayout* column) override;
};

class ItemArmorStep : public ItemStepBody {
  Q_OBJECT

 public:
  using ItemStepBody::ItemStepBody;

 protected:
  void build(QVBoxLayout* column) override;
};

class ItemMagicStep : public ItemStepBody {
  Q_OBJECT

 public:
  using ItemStepBody::ItemStepBody;

 protected:
  void build(QVBoxLayout* column) override;
};

// The gaps, each a row that moves the wizard to its step, then the item as it will be seen.
class ItemReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit ItemReviewStep(std::function<void(rules::ItemStep)> goTo, QWidget* parent = nullptr);

  void show(const std::optional<rules::ContentEntry>& preview, rules::ItemCategory category,
            const std::vector<rules::ItemGap>& gaps);

 private:
  std::function<void(rules::ItemStep)> _goTo;
  QWidget* _content = nullptr;
};

// An item entry's facts, modifiers, chat card, inventory line and sample attack.
class ItemOverview : public QWidget {
  Q_OBJECT

 public:
  explicit ItemOverview(const rules::ContentEntry& entry, QWidget* parent = nullptr);
};

// The rail's summary: the name, what it is and its magic.
class ItemSummary : public QWidget {
  Q_OBJECT

 public:
  explicit ItemSummary(QWidget* parent = nullptr);
  void refresh(const QString& name, const rules::ItemDraft& draft);

 private:
  SummaryTitle* _title;
  QLabel* _kind;
  QLabel* _magic;
};

}  // namespace app::content_editors
