/*
 * Drives a rules wizard in a test as a user would: it opens the wizard over a plain page, finds
 * visible widgets by object name and presses them. A test hands openWith an opener, works through
 * steps, the JSON view or a dialog, and then reads the outcome from the shared result. Lookups go
 * to the top route's page, so while a dialog is up they see the dialog and not the wizard beneath
 * it.
 */
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/content_entry.h"

namespace app::content_editors {

// A wizard of the family over a stand-in hall, for Gail signed in on the local service. `kind` ("spell",
// "item", "class") prefixes the wizard's own view keys.
class RulesWizardOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  using WizardOpener =
      std::function<QCoro::Task<std::optional<rules::ContentEntry>>(QWidget*, platform::ProviderContainer&)>;

  // The hall has to be on the stack before openWith runs, which takes the current route's page as
  // the wizard's context.
  explicit RulesWizardOnLocalService(QString kind) : kit({1280, 800}, ReduceMotion::on), _kind(std::move(kind)) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Takes routes off from the top down to the hall. This happens in the destructor's body, so the
  // pages go before the members and the base class do.
  ~RulesWizardOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  // Opens a wizard over the hall; `result` takes what it completes with.
  RulesWizardScreen* openWith(WizardOpener open, const char* what) {
    // The opener and the result pointer are parameters and not captures: the lambda object dies
    // with this statement, while the coroutine's frame keeps its parameters until the wizard
    // completes.
    platform::detach(
        [](WizardOpener opener, QWidget* context, platform::ProviderContainer& container,
           std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> into) -> QCoro::Task<> {
          auto opening = opener(context, container);
          *into = co_await std::move(opening);
        }(std::move(open), kit.stack().current()->page(), gail(), result),
        what, {});
    // A wait that runs out marks the test as failed but does not stop it; the caller then gets
    // null.
    EXPECT_TRUE(testing_support::waitUntil([&] { return wizard() != nullptr; }));
    return wizard();
  }
  RulesWizardScreen* wizard() {
    Route* top = kit.stack().current();
    // Null while a dialog is on top, even though the wizard is still open below it.
    return top && !top->isDialog() ? qobject_cast<RulesWizardScreen*>(top->page()) : nullptr;
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  template <class T = QWidget>
  T* find(const QString& key) {
    Route* top = kit.stack().current();
    if (!top) return nullptr;
    // Several widgets may share a name, so hidden ones are passed over and the first visible one
    // wins.
    for (T* each : top->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  BrindleButton* buttonLabelled(const QString& label) {
    for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
      if (button->isVisible() && button->label() == label) return button;
    }
    return nullptr;
  }
  // Call this only while the wizard is on top with its primary button showing. The secondary
  // button may be absent, and then reads as empty.
  QString primary() { return find<BrindleButton>("wizard-primary")->label(); }
  QString secondary() {
    auto* button = find<BrindleButton>("wizard-secondary");
    return button ? button->label() : QString();
  }
  void pressPrimary() { find<BrindleButton>("wizard-primary")->press(); }
  QLineEdit* nameField() { return find<SpellField>(_kind + "-name")->lineEdit(); }
  // The error line's text, empty while none shows.
  QString errorLine() {
    auto* line = find<QLabel>(_kind + "-error");
    return line ? line->text() : QString();
  }
  // Walks a new entry to its last step, presses "Finish" (or "Save") and, when the gaps dialog comes up
  // open, finishes anyway.
  void finishAnyway() {
    while (primary().startsWith("Next: ")) pressPrimary();
    // The loop above stops at the first label without "Next: ", so this press is the one that
    // finishes or saves.
    pressPrimary();
    // Any of four outcomes ends the wait: a dialog, a wizard that has left, a save under way or an
    // error line. Only the dialog needs another press.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return dialogShown() || !wizard() || wizard()->isSaving() || !errorLine().isEmpty(); }));
    if (!dialogShown()) return;
    auto* finish = find<BrindleButton>("finish-anyway");
    ASSERT_TRUE(finish && finish->isEnabledPress());
    finish->press();
  }
  void openJson() {
    ASSERT_TRUE(pickMenuValue(*find<BrindleMenuButton>(_kind + "-more"), QStringLiteral("json")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return find<QPlainTextEdit>(_kind + "-json") != nullptr; }));
  }
  void applyJson(const QString& text) {
    // The text must be in the field before the apply button is pressed. Nothing is awaited
    // afterwards, so the test waits for the effect itself.
    find<QPlainTextEdit>(_kind + "-json")->setPlainText(text);
    find<BrindleButton>("edit-json-apply")->press();
  }
  void pressInDialog(const QString& label) {
    // The label is looked up only once a dialog is on top, so a button of the same name on the
    // wizard's page does not count. A failed ASSERT leaves this helper only, and the calling test
    // runs on.
    ASSERT_TRUE(testing_support::waitUntil([&] { return dialogShown() && buttonLabelled(label) != nullptr; }))
        << label.toStdString();
    buttonLabelled(label)->press();
    // Suits answers that close the dialog; one that leads straight to another dialog keeps this
    // waiting.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dialogShown(); }));
  }
  QString dialogTexts() {
    QStringList texts;
    // Hidden labels are included too. Labels "A" and "B" give "A|B".
    for (QLabel* label : kit.stack().current()->page()->findChildren<QLabel*>()) texts << label->text();
    return texts.join('|');
  }

  KitTestWindow kit;
  // The outer optional is empty until the wizard completes; the inner one is empty when it
  // completed without an entry. It is shared so that the detached coroutine has somewhere to write
  // however long it runs.
  std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> result =
      std::make_shared<std::optional<std::optional<rules::ContentEntry>>>();

 private:
  QString _kind;
};

}  // namespace app::content_editors
