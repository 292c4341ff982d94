#pragma once
// Which sheet row a user acted on, and the scopes that hand rows what they may do with it: `SheetRowActions`
// (edit and remove, placed by the sheet only for viewers who may change the character) and
// `SheetValueActions` (the value actions of a wrapped sheet number, listed first in the row menus below it).
//
//   SheetRowActions::provide(*page, SheetRowCallbacks{.edit = [this](const SheetRowRef& r) { edit(r); },
//                                                     .remove = [this](const SheetRowRef& r) { remove(r); }});
//   const SheetRowRef ref{.rowKind = SheetRowKind::spell, .rowId = "s1", .name = "Fire Bolt"};
//   ref.id();   // "s1", the id its view keys use
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/characters/character.h"
#include "vtt_app/ui/sheet/sheet_scope.h"

namespace app::characters {

struct SheetRowRef {
  // A custom row of the character.
  std::optional<SheetEditKind> editKind = std::nullopt;
  // A content entry given to the character.
  std::optional<SheetRowKind> rowKind = std::nullopt;
  // A class, subclass or species feature the character may keep its own copy of.
  std::optional<QString> featureKey = std::nullopt;
  // The custom or given row's id; for a feature, the id of the entry it comes from.
  std::optional<QString> rowId = std::nullopt;
  QString name = {};

  // The id in its view keys: "feature-<key>", else the row id, else "decision-<name>".
  QString id() const;
  // Only a row with an id that is not a feature can be removed.
  bool removable() const { return rowId && !featureKey; }

  friend bool operator==(const SheetRowRef&, const SheetRowRef&) = default;
};

struct SheetRowCallbacks {
  std::function<void(const SheetRowRef&)> edit;
  std::function<void(const SheetRowRef&)> remove;
  // Whether `edit` opens anything for a row; none: it does for every row.
  std::function<bool(const SheetRowRef&)> editable = {};

  // "Edit…" is offered for this row.
  bool edits(const SheetRowRef& ref) const { return edit && (!editable || editable(ref)); }
};

class SheetRowActions : public SheetScope {
  Q_OBJECT

 public:
  // Gives the rows inside `scope` these callbacks; none ends the scope.
  static void provide(QWidget& scope, std::optional<SheetRowCallbacks> callbacks);
  static SheetRowActions* of(const QWidget* widget);

  const SheetRowCallbacks& callbacks() const { return _callbacks; }

 private:
  friend class SheetScope;
  explicit SheetRowActions(QWidget* scope) : SheetScope(scope) {}

  SheetRowCallbacks _callbacks;
};

// One action of a sheet value's menu ("Edit…", "Reset", "Add darkvision").
struct SheetValueAction {
  QString label;
  std::optional<char32_t> icon = std::nullopt;
  QString key = {};
  std::function<void()> run = {};
};

class SheetValueActions : public SheetScope {
  Q_OBJECT

 public:
  // Hands the row menus inside `scope` these actions; none or an empty list ends the scope.
  static void provide(QWidget& scope, std::vector<SheetValueAction> actions);
  static SheetValueActions* of(const QWidget* widget);

  const std::vector<SheetValueAction>& actions() const { return _actions; }

 private:
  friend class SheetScope;
  explicit SheetValueActions(QWidget* scope) : SheetScope(scope) {}

  std::vector<SheetValueAction> _actions;
};

}  // namespace app::characters
