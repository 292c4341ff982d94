#pragma once
// Where a token's (or a character's) conditions are ticked on and off, moved a level up or down and given a
// short note: the campaign's catalogue in order, then conditions outside it so they can be removed, with the
// dead banner and the reminders of the active conditions above. It stores nothing: it reads the list
// afresh at every build and hands every change on as a whole new list. Notes typed without Enter are
// handed on once when it closes.
//
//   co_await ConditionsDialog::show(this, {.catalogue = catalogue, .current = read, .dead = dead,
//                                          .listen = listen, .onChanged = mark});
//
// `ConditionsButton` is the HUD's: the token's badges and the button that opens the dialog.
#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/token_types.h"
#include "vtt_rules/condition_effects.h"

namespace app {

struct ConditionsDialogInputs {
  rules::ConditionLibrary catalogue;
  std::function<std::vector<tabletop::TokenCondition>()> current;
  std::function<bool()> dead;
  // Starts listening to what rebuilds the dialog (the scene store).
  std::function<platform::Subscription(std::function<void()>)> listen;
  std::function<void(const std::vector<tabletop::TokenCondition>&)> onChanged;
};

class ConditionsDialog final : public QWidget {
  Q_OBJECT

 public:
  // Notes typed and not yet handed on, in the order they were first typed.
  using Drafts = std::vector<std::pair<std::string, QString>>;

  ConditionsDialog(ConditionsDialogInputs inputs, std::shared_ptr<Drafts> drafts, QWidget* parent = nullptr);
  ~ConditionsDialog() override;

  // Opens the dialog over `context` ("Conditions", "Done"; Esc or a click outside closes it too) and
  // completes once it is closed and its drafts are handed on.
  static QCoro::Task<> show(QWidget* context, ConditionsDialogInputs inputs);

  // The list with every condition of the key carrying the trimmed text as its note (none when blank); none
  // when the key is not there or its note would not change.
  static std::optional<std::vector<tabletop::TokenCondition>> noted(const std::vector<tabletop::TokenCondition>& list,
                                                                   const std::string& key, const QString& text);
  // Applies every draft in order and hands the result on once when it differs; the drafts are emptied.
  static void flushNotes(const ConditionsDialogInputs& inputs, Drafts& drafts);

 private:
  void rebuild();
  QWidget* catalogueRow(const std::string& key, const rules::ConditionSource& entry,
                        const std::vector<tabletop::TokenCondition>& current);
  void toggle(const std::string& key, const rules::ConditionSource& entry, bool ticked);
  void replace(const tabletop::TokenCondition& condition);
  void note(const std::string& key, const QString& text);
  void draft(const std::string& key, const QString& text);

  ConditionsDialogInputs _inputs;
  std::shared_ptr<Drafts> _drafts;
  QWidget* _box = nullptr;
  platform::Subscription _listening;
};

// The HUD's conditions: each of the token's conditions as a badge with its description as tooltip, then the
// "Conditions" button (key "token-conditions") that opens the dialog.
class ConditionsButton final : public QWidget {
  Q_OBJECT

 public:
  ConditionsButton(ConditionsDialogInputs inputs, const std::vector<tabletop::TokenCondition>& conditions,
                   QWidget* parent = nullptr);

  // The entry's name (or the bare key), then the level, then ": " and the note.
  static QString describe(const tabletop::TokenCondition& condition, const rules::ConditionSource* entry);

 private:
  ConditionsDialogInputs _inputs;
};

}  // namespace app
