#pragma once
// The species editor's four pages and its rail summary. Each page edits the editor's working data in place
// and calls its change callback; the editor then calls `refresh` on the page on show, which follows the data
// without building its text fields again, so a keystroke keeps its caret. Edit as JSON gives fresh pages.
//
//   auto* basics = new SpeciesBasicsStep({.data = &data, .name = name, .onRename = rename, .onChanged = changed});
//   basics->refresh(name);   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/species_wizard/species_json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/json_mark.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleChip;
}

namespace app::content_editors {

class OptionCard;
class PickCard;
class SpellField;
class SpellTextBox;

// The fourteen creature types offered, in order.
const std::vector<QString>& creatureTypes();
// "Medium": the size's label.
QString sizeLabel(rules::Size size);

struct SpeciesBasicsOptions {
  base::Json* data = nullptr;  // the editor's, outliving the page
  QString name = {};
  std::function<void(const QString&)> onRename = nullptr;
  std::function<void()> onChanged = nullptr;
};

// Name, description, creature type, sizes and speed.
class SpeciesBasicsStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesBasicsStep(SpeciesBasicsOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name);
  // Whether the four less common sizes show; once true it stays for the page's life.
  bool othersShown() const { return _others; }

 private:
  void buildSizes();
  void changed();

  SpeciesBasicsOptions _options;
  bool _others;
  SpellField* _name;
  QWidget* _sizes;
  std::map<rules::Size, BrindleChip*> _chips;
  QLabel* _pickOne;
};

struct SpeciesTraitsOptions {
  base::Json* data = nullptr;
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void()> onChanged = nullptr;
};

// The kit's feature list over "traits", or a notice while "traits" is no list.
class SpeciesTraitsStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesTraitsStep(SpeciesTraitsOptions options, QWidget* parent = nullptr);
};

struct SpeciesLineagesOptions {
  // The lineage trait while lineages are on, else null.
  std::function<base::Json*()> trait = nullptr;
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void(bool)> onSetLineages = nullptr;
  std::function<void()> onChanged = nullptr;
};

// One kind or lineages; then the lineage trait's name and description and a card per lineage.
class SpeciesLineagesStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesLineagesStep(SpeciesLineagesOptions options, QWidget* parent = nullptr);

  void refresh();
  // In lineage order.
  std::vector<OptionCard*> cards() const;

 private:
  void buildSection();
  void syncCards();
  void addLineage();
  void removeLineage(rules::JsonIdentity mark);
  base::Json* lineages() const;
  void changed();

  SpeciesLineagesOptions _options;
  PickCard* _none;
  PickCard* _yes;
  QVBoxLayout* _column;
  QWidget* _section = nullptr;
  SpellField* _traitName = nullptr;
  SpellTextBox* _traitDescription = nullptr;
  QVBoxLayout* _cardColumn = nullptr;
  // Each card by its lineage's mark, with the number its label shows.
  std::map<rules::JsonIdentity, std::pair<OptionCard*, std::size_t>> _cards;
  std::vector<rules::JsonIdentity> _order;
};

// What is still missing, each row going to its step, then the species as players will see it.
class SpeciesReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesReviewStep(std::function<void(SpeciesStep)> onGo, QWidget* parent = nullptr);

  // `preview`: none when the data does not read as a species.
  void show(const std::optional<rules::ContentEntry>& preview, const std::vector<SpeciesGap>& gaps);

 private:
  std::function<void(SpeciesStep)> _onGo;
  QWidget* _content = nullptr;
};

// The rail's summary: the name, sizes and speed, lineages and traits.
class SpeciesSummary : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesSummary(QWidget* parent = nullptr);
  void refresh(const QString& name, const base::Json& data, const base::Json* lineageTrait);

  QString text() const;

 private:
  QLabel* _title;
  QLabel* _facts;
  QLabel* _lineages;
  QLabel* _traits;
  std::optional<bool> _unnamed;
};

}  // namespace app::content_editors
