#pragma once
// The scope that says whether the rows inside may share their descriptions to chat, and how: the table
// screen places it around what it shows; a share button asks the nearest one above it.
//
//   SheetShareScope::provide(*screen, SheetShare{.share = [this](const SheetDescription& d) { post(d); }});
//   if (const SheetShare* share = SheetShareScope::of(button)) ...
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/ui/sheet/sheet_description.h"
#include "vtt_app/ui/sheet/sheet_scope.h"

namespace app {

struct SheetShare {
  // None while sharing is not possible.
  std::function<void(const SheetDescription&)> share = {};
  // Why sharing is off, when there is something to say.
  std::optional<QString> reason = std::nullopt;
};

class SheetShareScope : public SheetScope {
  Q_OBJECT

 public:
  // Gives everything inside `scope` this share; none ends the scope.
  static void provide(QWidget& scope, std::optional<SheetShare> share);
  // The nearest scope at or above `widget`, or none. Its `changed` tells when its share changes.
  static SheetShareScope* of(const QWidget* widget);

  const SheetShare& share() const { return _share; }

 private:
  friend class SheetScope;
  explicit SheetShareScope(QWidget* scope) : SheetScope(scope) {}

  SheetShare _share;
};

}  // namespace app
