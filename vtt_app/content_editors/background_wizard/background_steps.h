#pragma once
// The background editor's pages: basics, abilities, feat, proficiencies and review (the equipment page is
// the kit's starting-packages step). Each is a view over the editor's data map: it changes the map in place
// through the background operations and then calls `onChanged`; it keeps no copy. A page shows its own
// change at once, so it works whether or not the host builds it again.
//
//   auto* page = new BackgroundAbilitiesStep({.data = &data, .onChanged = rebuild});
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "vtt_app/characters/wizard/choice_step.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/background_wizard/background_json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;

namespace app {
class BrindleChip;
}

namespace app::content_editors {

class SpellField;
class SpellTextBox;

struct BackgroundBasicsOptions {
  QString name = {};
  // Outlives the page.
  base::Json* data = nullptr;
  std::function<void(const QString&)> onName = nullptr;
  std::function<void()> onChanged = nullptr;
};

class BackgroundBasicsStep : public characters::StepPage {
  Q_OBJECT

 public:
  explicit BackgroundBasicsStep(BackgroundBasicsOptions options, QWidget* parent = nullptr);

 private:
  BackgroundBasicsOptions _options;
};

struct BackgroundMapOptions {
  base::Json* data = nullptr;
  std::function<void()> onChanged = nullptr;
};

class BackgroundAbilitiesStep : public characters::StepPage {
  Q_OBJECT

 public:
  explicit BackgroundAbilitiesStep(BackgroundMapOptions options, QWidget* parent = nullptr);
  bool isRefused() const { return _refused; }

 private:
  void tap(rules::Ability ability);
  void refresh();

  BackgroundMapOptions _options;
  std::vector<std::pair<rules::Ability, BrindleChip*>> _chips;
  QLabel* _refusedNote;
  bool _refused = false;
};

struct BackgroundFeatOptions {
  base::Json* data = nullptr;
  rules::ContentLibrary library = {};
  std::function<void()> onCreate = nullptr;
  std::function<void()> onChanged = nullptr;
};

class BackgroundFeatStep : public QWidget {
  Q_OBJECT

 public:
  explicit BackgroundFeatStep(BackgroundFeatOptions options, QWidget* parent = nullptr);
  characters::ChoiceStep* choice() const { return _choice; }

 private:
  characters::ChoiceStepOptions choiceOptions();
  QWidget* overview(const rules::ContentEntry& entry);
  void changed();

  BackgroundFeatOptions _options;
  characters::ChoiceStep* _choice;
};

class BackgroundProficienciesStep : public characters::StepPage {
  Q_OBJECT

 public:
  explicit BackgroundProficienciesStep(BackgroundMapOptions options, QWidget* parent = nullptr);

 private:
  BackgroundMapOptions _options;
  std::vector<std::pair<rules::Skill, BrindleChip*>> _chips;
};

struct BackgroundReviewOptions {
  std::optional<rules::ContentEntry> preview = std::nullopt;
  rules::ContentLibrary library = {};
  std::vector<BackgroundGap> gaps = {};
  std::function<void(BackgroundStep)> goTo = nullptr;
};

class BackgroundReviewStep : public characters::StepPage {
  Q_OBJECT

 public:
  explicit BackgroundReviewStep(BackgroundReviewOptions options, QWidget* parent = nullptr);
};

}  // namespace app::content_editors
