#pragma once
// The values of a creature's quick actions, which the live table builds afresh from a character's sheet
// and spent uses or from a monster's stat block, and the quick bar shows: groups (a bar button each) of
// sections (an optional heading) of items (a row each). Actions capture what they need.
//
//   auto attacks = QuickItemGroup::flat("Attacks", {longsword, handaxe}, /*now=*/true);
//   filterQuickSections(attacks.sections(), "long");   // the sections with the rows that match
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "base/shared.h"
#include "vtt_app/ui/sheet/sheet_description.h"

namespace app {

// Limited uses: a total and how many are spent.
struct QuickUses {
  int total = 0;
  int spent = 0;

  int left() const { return std::max(total - spent, 0); }
  friend bool operator==(const QuickUses&, const QuickUses&) = default;
};

struct QuickDamage {
  std::optional<QString> label = std::nullopt;  // none when the item has one damage
  std::function<void(bool critical)> roll = {};
};

struct QuickItem {
  QString id;  // unique within the group
  QString label;
  std::optional<QString> detail = std::nullopt;  // a short figure after the name
  QString hint = {};                             // what pressing does; also its accessible label
  bool usable = true;
  std::optional<QString> unusableReason = std::nullopt;
  std::optional<QuickUses> uses = std::nullopt;
  std::function<void()> onUse = {};
  std::function<void()> onSecondary = {};  // a right click
  std::vector<QuickDamage> damages = {};
  SheetDescription description = {};
  bool opensCard = false;    // pressing shows the rules text instead of acting
  bool closesOnUse = false;  // rolls, casts and forms close the list; spending a use does not
};

struct QuickItemSection {
  std::optional<QString> title = std::nullopt;
  std::vector<QuickItem> items = {};
  std::optional<QuickUses> pips = std::nullopt;  // a resource the section shares
  std::optional<QString> pipLabel = std::nullopt;
  std::optional<QString> pipHint = std::nullopt;  // how the pips are spoken
};

class QuickItemGroup {
 public:
  QuickItemGroup(QString label, std::vector<QuickItemSection> sections, bool now = false);
  // One untitled section holding `items`.
  static QuickItemGroup flat(QString label, std::vector<QuickItem> items, bool now = false);

  const QString& label() const { return _label; }
  const std::vector<QuickItemSection>& sections() const { return *_sections; }
  // The creature would take it right now (its turn); the bar draws it gold.
  bool now() const { return _now; }
  // The items over all sections.
  int count() const;
  // The same sections, not only equal ones: a rebuilt group is a new one.
  bool isSameAs(const QuickItemGroup& other) const { return _sections.isSameAs(other._sections); }

 private:
  QString _label;
  base::Shared<std::vector<QuickItemSection>> _sections;
  bool _now = false;
};

// The sections whose items' labels contain every word of `query` (lower-cased, split at white space) in
// any order; with no words, every section with items.
std::vector<QuickItemSection> filterQuickSections(const std::vector<QuickItemSection>& sections,
                                                  const QString& query);

}  // namespace app
