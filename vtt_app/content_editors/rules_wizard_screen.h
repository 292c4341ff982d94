#pragma once
// The wizard screen of a spell, an item or a feat: one screen over the kind's `RulesController`, which owns
// the name and data and gives the steps, pages, titles, summary and gaps; the screen adds moving between
// steps, the gaps dialog, the unsaved-change question, Edit as JSON and storing through the scope's
// `ContentController`. It sits in the builder's `WizardFrame` as a title page; every pop of the page goes
// through its close, which asks before unsaved work is dropped.
//
// What the kinds differ in is a `RulesWizardColumn` of texts and rules and a `RulesWizardModel` over the
// kind's controller (`SpellWizardScreen` gives the spell's).
//
//   auto* screen = new RulesWizardScreen(container, scope, SpellWizard::column(), std::move(model), entry);
//
// `KindWizardScreen<Kind>` makes and opens any kind's screen from its column and model.
//
// The page of a step is built once per step, revision of the controller and library; every keystroke only
// notifies, and the rail, gaps, summary and page then update in place.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;

namespace app {
class BrindleMenuButton;
class Route;
}  // namespace app

namespace app::characters {
class WizardFrame;
}

namespace app::content_editors {

// One step as the screen shows it; `name` is the step's stored name ("basics"), used in keys.
struct RulesWizardStep {
  QString name;
  QString label;
  bool offered = true;
  std::optional<QString> note = std::nullopt;
};

// One gap of the kind's own list, at its step's position.
struct RulesWizardGap {
  int step = 0;
  QString text;
  // The sentence that holds saving back, where it differs from `text`.
  QString blocking = {};
  bool blocks = false;
};

// The kind's controller as the screen reads it, with steps as their positions in the enumeration.
class RulesWizardModel {
 public:
  virtual ~RulesWizardModel() = default;
  virtual RulesControllerBase& controller() = 0;
  virtual std::vector<RulesWizardStep> steps() const = 0;
  virtual QWidget* page(int step, const rules::ContentLibrary& library, std::function<void(int)> goTo) = 0;
  virtual QString title(int step) const = 0;
  virtual QString explainer(int step) const = 0;
  virtual QWidget* summary(const rules::ContentLibrary& library) = 0;
  virtual std::vector<RulesWizardGap> gapList() const = 0;
  // What "Edit as JSON" starts from.
  virtual base::Json jsonData() const = 0;
  // Why an edited map is refused (the data then stays); none takes it.
  virtual std::optional<QString> refusal(const base::Json& /*edited*/) const { return std::nullopt; }
  // The scope's library, before every rebuild that follows a new one.
  virtual void useLibrary(const rules::ContentLibrary& /*library*/) {}
};

// The model over a `RulesController<S>` whose steps are the values of S in order; a kind adds its gap list
// and the JSON data it edits.
template <class S>
class RulesWizardModelOf : public RulesWizardModel {
 public:
  explicit RulesWizardModelOf(std::unique_ptr<RulesController<S>> controller) : _rules(std::move(controller)) {}

  RulesControllerBase& controller() override { return *_rules; }
  std::vector<RulesWizardStep> steps() const override {
    std::vector<RulesWizardStep> shown;
    for (const RulesStep<S>& step : _rules->steps()) {
      const std::string_view name = rules::valueName(step.step);
      shown.push_back({.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                       .label = step.label,
                       .offered = step.offered,
                       .note = step.note});
    }
    return shown;
  }
  QWidget* page(int step, const rules::ContentLibrary& library, std::function<void(int)> goTo) override {
    return _rules->page(static_cast<S>(step), library, [goTo = std::move(goTo)](S target) {
      if (goTo) goTo(static_cast<int>(target));
    });
  }
  QString title(int step) const override { return _rules->title(static_cast<S>(step)); }
  QString explainer(int step) const override { return _rules->explainer(static_cast<S>(step)); }
  QWidget* summary(const rules::ContentLibrary& library) override { return _rules->summary(library); }

 protected:
  std::unique_ptr<RulesController<S>> _rules;
};

// What one kind's wizard differs in.
struct RulesWizardColumn {
  rules::ContentKind kind = rules::ContentKind::spell;
  QString noun;               // "spell": the keys "spell-<revision>", "spell-error" and "spell-json"
  QString newTitle;           // "New spell"
  QString emptyNameError;     // "A spell needs a name."
  QString discardTitle;       // "Discard this spell?"
  QString unsavedNew;         // "The spell hasn't been saved."
  QString nameBlockingLine;   // the gaps dialog's line while the name is empty
  QString gapBlockingLine;    // and while a gap blocks (empty: the name line)
  // Where the line depends on which gaps block: made of the blocking gaps, in place of the two above.
  std::function<QString(const std::vector<RulesWizardGap>& blocking)> blockedText = nullptr;
  // The gaps dialog also lists the blocking sentences, after "It can't be saved yet. ".
  bool notesBlockingSentences = false;
  // An accepted edit as JSON clears the error line, so an earlier refusal is not left on show.
  bool jsonClearsError = false;
  // The step a new wizard opens on.
  int firstStep = 0;
  // The step shown while the current one is not offered.
  int fallbackStep = 0;
};

// The column whose texts follow the kind's noun and the article its sentences start with ("A", "An"): "New
// spell", "A spell needs a name.", "Discard this spell?" and so on; `step` is the step it opens and falls back on.
RulesWizardColumn wordedWizardColumn(rules::ContentKind kind, const QString& noun, const QString& article, int step);

// The model of a kind whose controller `C` gives its gap list and its edited JSON through two functions.
// A kind that refuses some edits as JSON adds `refusal` in a class of its own.
template <class S, class C>
class RulesWizardModelWith : public RulesWizardModelOf<S> {
 public:
  using Gaps = std::vector<RulesWizardGap> (*)(const C&);
  using Data = base::Json (*)(const C&);
  RulesWizardModelWith(std::unique_ptr<C> controller, Gaps gaps, Data data)
      : RulesWizardModelOf<S>(std::move(controller)), _gaps(gaps), _data(data) {}

  std::vector<RulesWizardGap> gapList() const override { return _gaps(rulesOf()); }
  base::Json jsonData() const override { return _data(rulesOf()); }
  // A controller that reads the scope's library is given each new one.
  void useLibrary(const rules::ContentLibrary& library) override {
    if constexpr (requires(C& rules) { rules.useLibrary(library); }) rulesOf().useLibrary(library);
  }

 protected:
  const C& rulesOf() const { return static_cast<const C&>(*this->_rules); }
  C& rulesOf() { return static_cast<C&>(*this->_rules); }

 private:
  Gaps _gaps;
  Data _data;
};

// Gaps that name only their step and text; none holds saving back.
template <class Gap>
std::vector<RulesWizardGap> plainWizardGaps(const std::vector<Gap>& list) {
  std::vector<RulesWizardGap> gaps;
  gaps.reserve(list.size());
  for (const Gap& gap : list) gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text)});
  return gaps;
}

// What a kind's model is made from.
struct WizardStart {
  platform::ProviderContainer& container;
  const ContentScope& scope;
  const std::optional<rules::ContentEntry>& entry;  // the stored entry being edited; none for a new one
  const base::Json& data;                           // what it starts from (the entry's data when editing)
  // The name the controller starts from; empty for a new entry.
  QString name() const { return entry ? QString::fromStdString(entry->name()) : QString(); }
};

class RulesWizardScreen : public QWidget {
  Q_OBJECT

 public:
  // `entry`: the stored entry being edited; none for a new one.
  RulesWizardScreen(platform::ProviderContainer& container, ContentScope scope, RulesWizardColumn column,
                    std::unique_ptr<RulesWizardModel> model, std::optional<rules::ContentEntry> entry,
                    QWidget* parent = nullptr);
  ~RulesWizardScreen() override;

  // Pushes the screen as a title page over `context` and completes with the stored entry, or none when it
  // closed without storing (or there is no page stack).
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, std::unique_ptr<RulesWizardScreen> screen);

  RulesControllerBase& controller() { return _model->controller(); }
  characters::WizardFrame* frame() const;
  int step() const { return _step; }
  const std::set<int>& reached() const { return _reached; }
  const std::optional<QString>& error() const { return _error; }
  bool isSaving() const { return _saving; }
  bool isEditing() const { return _entry.has_value(); }
  // What the screen closed with; none until it stored.
  const std::optional<rules::ContentEntry>& stored() const { return *_stored; }

 private:
  void go(int target);
  QCoro::Task<> close();
  QCoro::Task<> finish();
  QCoro::Task<> editJson();
  bool changed() const;
  void ruled();

  void libraryChanged();
  QWidget* body();
  QWidget* summary();
  std::vector<int> offeredSteps(const std::vector<RulesWizardStep>& steps) const;
  int shownStep(const std::vector<RulesWizardStep>& steps) const;
  QString key(const char* suffix) const { return _column.noun + QLatin1Char('-') + QLatin1String(suffix); }
  void leave();
  void runTask(QCoro::Task<> task, const char* what);

  platform::ProviderContainer& _container;
  ContentScope _scope;
  RulesWizardColumn _column;
  std::unique_ptr<RulesWizardModel> _model;
  std::optional<rules::ContentEntry> _entry;
  std::string _start;
  int _step = 0;
  std::set<int> _reached;
  std::optional<QString> _error;
  bool _saving = false;
  bool _leaving = false;
  // Shared with `open`, which outlives the page.
  std::shared_ptr<std::optional<rules::ContentEntry>> _stored = std::make_shared<std::optional<rules::ContentEntry>>();

  platform::Subscription _listWatch;
  platform::Subscription _libraryWatch;
  rules::ContentLibrary _library;
  QPointer<characters::WizardFrame> _frame;
  QPointer<BrindleMenuButton> _more;
  // The page on show: built again only for another step, revision or library.
  QPointer<QWidget> _body;
  QPointer<QLabel> _errorLine;
  int _bodyStep = -1;
  int _bodyRevision = -1;
  std::optional<rules::ContentLibrary> _bodyLibrary;
  QPointer<QWidget> _summary;
  std::optional<rules::ContentLibrary> _summaryLibrary;
};

// Makes and opens the wizard of one kind. `Kind` gives `column()` and `model(start, extra...)`, the model over
// its controller. A kind whose controller needs the made screen finishes it in `made(screen, container, scope)`.
template <class Kind>
class KindWizardScreen {
 public:
  template <class... Extra>
  static std::unique_ptr<RulesWizardScreen> make(platform::ProviderContainer& container, ContentScope scope,
                                                 std::optional<rules::ContentEntry> entry, const base::Json& data,
                                                 Extra&&... extra) {
    auto model = Kind::model(WizardStart{.container = container, .scope = scope, .entry = entry, .data = data},
                             std::forward<Extra>(extra)...);
    auto screen = std::make_unique<RulesWizardScreen>(container, scope, Kind::column(), std::move(model),
                                                      std::move(entry));
    if constexpr (requires { Kind::made(*screen, container, scope); }) Kind::made(*screen, container, scope);
    return screen;
  }

  // Pushes the made screen over `context`; completes as `RulesWizardScreen::open` does.
  template <class... Extra>
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope,
                                                              std::optional<rules::ContentEntry> entry,
                                                              const base::Json& data, Extra&&... extra) {
    return RulesWizardScreen::open(
        context, make(container, std::move(scope), std::move(entry), data, std::forward<Extra>(extra)...));
  }
};

}  // namespace app::content_editors
