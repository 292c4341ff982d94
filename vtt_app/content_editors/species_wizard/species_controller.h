#pragma once
// The state of a species being edited, as the content wizard screen asks for it: the working copy of the
// data, the name as typed, the traits, lineage trait and lineages added since it opened, and the lineage
// trait held apart from "traits" while the page is open. Turning lineages off keeps the held trait, so
// turning them on again brings it back unchanged; only the data that is saved leaves it out.
//
//   SpeciesRulesController controller(data, entryName);
//   controller.setLineages(true);   // "<name> Lineage" with two empty lineages
//   store(controller.saved());      // the lineage trait back in its place, new traits keyed
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_app/content_editors/species_wizard/species_json.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/library_states.h"

namespace app::content_editors {

class SpeciesRulesController final : public RulesController<SpeciesStep> {
  Q_OBJECT

 public:
  using SpellCreator = std::function<QCoro::Task<std::optional<rules::KeyedName>>()>;

  SpeciesRulesController(const base::Json& data, QString name, QObject* parent = nullptr);

  // The data without the lineage trait.
  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  rules::JsonIdentitySet& added() { return _added; }
  // The held lineage trait, shown or not; null when there is none.
  base::Json* heldLineage() { return _lineageTrait ? &*_lineageTrait : nullptr; }
  // The lineage trait while lineages are on, else null.
  base::Json* lineageTrait() { return _lineagesOn ? heldLineage() : nullptr; }
  const base::Json* lineageTrait() const { return _lineagesOn && _lineageTrait ? &*_lineageTrait : nullptr; }
  bool lineagesOn() const { return _lineagesOn; }
  std::optional<std::size_t> lineageAt() const { return _lineageAt; }

  // A first "Lineages" makes "<name> Lineage" with two empty lineages; later ones bring back the held trait.
  void setLineages(bool on);
  // A lineage trait made on this page whose name still follows the species name is renamed with it.
  void rename(const QString& name);
  // How the modifiers' "Create a custom spell…" opens the spell editor; none offers no such thing.
  void setSpellCreator(SpellCreator create) { _createSpell = std::move(create); }

  // The species as it would be saved, the lineage trait put back while lineages are on; still marked.
  base::Json whole() const;
  std::vector<SpeciesGap> speciesGapList() const;
  ModifierContext modifierContext(const rules::ContentLibrary& library) const;

  std::vector<RulesStep<SpeciesStep>> steps() const override;
  QWidget* page(SpeciesStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(SpeciesStep step) const override;
  QString explainer(SpeciesStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  // None of a species's gaps blocks saving; only its name does, which the screen checks.
  std::vector<RulesGap> gaps() const override;
  // A deep copy of `whole()` with the added traits and lineages keyed.
  base::Json saved() const override;
  // Of the name as typed and `whole()`, so turning lineages off and on again counts as a change.
  std::string snapshot() const override;

 protected:
  // Edit as JSON starts afresh: nothing counts as added, and the lineage trait is split off again.
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::species; }

 private:
  friend QCoro::Task<std::optional<rules::KeyedName>> createHoldingThePage(QPointer<SpeciesRulesController> self,
                                                                           SpellCreator create);
  QWidget* buildPage(SpeciesStep step, const rules::ContentLibrary& library, GoToStep goTo);

  base::Json _data;
  rules::JsonIdentitySet _added;
  std::optional<base::Json> _lineageTrait;
  std::optional<std::size_t> _lineageAt;
  bool _lineagesOn = false;
  SpellCreator _createSpell;
  // While a spell is made from a modifier, and until the library has it, the page on show stays through the
  // library's changes: the grant that asked for it is still there to take it, and the user keeps their place.
  int _creatingSpell = 0;
  std::optional<std::string> _madeSpell;
  QPointer<QWidget> _shownPage;
  SpeciesStep _shownStep = SpeciesStep::basics;
  int _shownRevision = -1;
};

}  // namespace app::content_editors
