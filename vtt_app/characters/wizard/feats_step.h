#pragma once
// The builder's feats step (and the level-up screen's): the feat choices, each with a row to create a
// custom feat, then the feats the character already has as closed rows. It keeps no state: picks go to
// `onChoose`, a create row to `onCreate`, and the owner passes the new sheet back with `rebuild`, which
// keeps the pickers in place (and the feat rows, open or closed, while the feats stay the same).
//
//   auto* feats = new FeatsStep({.sheet = sheet, .decisions = featDecisions, .onChoose = choose, .onCreate = create});
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/decision.h"

namespace app::characters {

class StepPickers;

struct FeatsStepOptions {
  rules::CharacterSheet sheet;
  std::vector<rules::Decision> decisions = {};
  std::function<void(const std::string& key, std::vector<std::string> picks)> onChoose = nullptr;
  std::function<void(const rules::Decision&)> onCreate = nullptr;
};

class FeatsStep : public QWidget {
  Q_OBJECT

 public:
  explicit FeatsStep(FeatsStepOptions options, QWidget* parent = nullptr);

  void rebuild(FeatsStepOptions options);

 private:
  void refresh();

  FeatsStepOptions _options;
  StepPickers* _pickers;
  QWidget* _feats;
  // The feats the rows were made for, by entry id, so a rebuild keeps open rows open.
  std::vector<std::string> _shownFeats;
};

}  // namespace app::characters
