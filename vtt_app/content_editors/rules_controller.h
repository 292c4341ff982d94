#pragma once
// The state of a spell, item or feat being edited: its name as typed, the data (held by each kind), and
// everything an editor screen asks of the entry: its steps with their pages, titles and summary, its gaps,
// the data to store, a fingerprint to find unsaved changes and a preview entry. Screens keep no entry state
// of their own: step pages change the data in place and call `touched`; a change so large that the fields
// must start afresh calls `restarted` (or `replace` with new data), which raises `revision`, on which hosts
// key the step body. Listeners (`changed`) run synchronously.
//
// The controller also holds the editing session's kept light, so a light switched off and on again in one
// editor comes back.
//
//   SpellRulesController controller(data, name);
//   QObject::connect(&controller, &RulesControllerBase::changed, this, &Wizard::rebuild);
//   if (!blockingTexts(controller.gaps()).isEmpty()) ...; store(controller.saved());
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/content_light_edit.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {

// One step of an entry's editor.
template <class S>
struct RulesStep {
  S step{};
  QString label = {};
  // False when the step does not apply to this entry.
  bool offered = true;
  // Why the step is not offered.
  std::optional<QString> note = std::nullopt;
};

// One gap as a host that only blocks saving sees it: the sentence that stops storing, or none for a warning.
struct RulesGap {
  std::optional<QString> blocking;
  friend bool operator==(const RulesGap&, const RulesGap&) = default;
};

// The blocking sentences of `gaps`, in order.
QStringList blockingTexts(const std::vector<RulesGap>& gaps);

class RulesControllerBase : public QObject {
  Q_OBJECT

 public:
  const QString& name() const { return _name; }
  // Stores the text as typed and notifies; the revision stays.
  void setName(QString name);
  int revision() const { return _revision; }

  // The data to store: a fresh map built from the state, which stays as it is.
  virtual base::Json saved() const = 0;
  // JSON text of {"name": the name as typed, "data": `saved()`}; equal texts mean no unsaved change.
  virtual std::string snapshot() const;
  // The entry as it would be stored: id and key "preview", the trimmed name or "Unnamed <kind>"; none when
  // the data does not read as the kind.
  std::optional<rules::ContentEntry> preview() const;

  // The entry's parent id as the editor holds it (a subclass's class); none for the kinds without one.
  virtual std::optional<std::string> parentId() const { return std::nullopt; }

  // Takes new data wholesale (after "Edit as JSON"), raises the revision and notifies.
  void replace(const base::Json& data);
  // Raises the revision and notifies.
  void restarted();
  // Notifies.
  void touched();

  rules::KeptLight& keptLight() { return _keptLight; }

 signals:
  void changed();

 protected:
  explicit RulesControllerBase(QString name) : _name(std::move(name)) {}
  // Makes a private, prepared copy of `data` the state; does not notify.
  virtual void take(const base::Json& data) = 0;
  virtual rules::ContentKind kind() const = 0;
  // The preview's key; a kind whose page shows the key (a condition's badge letters) gives its own.
  virtual std::string previewKey() const { return "preview"; }

 private:
  QString _name;
  int _revision = 0;
  rules::KeptLight _keptLight;
};

template <class S>
class RulesController : public RulesControllerBase {
 public:
  using GoToStep = std::function<void(S)>;

  // One per value of S, in order.
  virtual std::vector<RulesStep<S>> steps() const = 0;
  // The offered steps, in order.
  std::vector<S> offered() const {
    std::vector<S> found;
    for (const RulesStep<S>& step : steps()) {
      if (step.offered) found.push_back(step.step);
    }
    return found;
  }
  // The body of a step; `goTo` moves the host to another step.
  virtual QWidget* page(S step, const rules::ContentLibrary& library, GoToStep goTo) = 0;
  virtual QString title(S step) const = 0;
  virtual QString explainer(S step) const = 0;
  // The short live summary in the rail.
  virtual QWidget* summary(const rules::ContentLibrary& library) = 0;
  // One per gap of the kind's own list, in order.
  virtual std::vector<RulesGap> gaps() const = 0;

 protected:
  using RulesControllerBase::RulesControllerBase;
};

// The steps of S in order, all offered, labelled as the enumeration labels them.
template <rules::WordEnum S>
std::vector<RulesStep<S>> everyStep() {
  std::vector<RulesStep<S>> steps;
  for (const auto& word : wordsOf(S{})) {
    const auto size = static_cast<qsizetype>(word.label.size());
    steps.push_back({.step = word.value, .label = QString::fromUtf8(word.label.data(), size)});
  }
  return steps;
}

}  // namespace app::content_editors
