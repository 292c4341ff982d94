#pragma once
// The account section of the settings page: who is signed in with the way to the profile page, how much
// the user has uploaded (in all and per campaign), the connected apps page while the service offers
// assistant connections, and the account's deletion. The deletion dialog shows the service's preview of
// what goes and what passes to others, and deletes only once the user typed their name; the service checks
// the name again, as typed. Then the app goes back to its first page, signs out and removes what this
// computer kept for the account (settings_page/account_local_data.h).
//
//   column->addWidget(new AccountSection(container));
//   co_await showDeleteAccountDialog(this, container, profile.displayName);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/state/state.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BrindleButton;

class AccountSection : public QWidget {
  Q_OBJECT

 public:
  explicit AccountSection(platform::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void rebuild();

  platform::ProviderContainer& _container;
  QVBoxLayout* _column;
  QPointer<QWidget> _built;
  std::vector<platform::Subscription> _subscriptions;
};

// The deletion dialog's body: the preview, the name to type, and the delete with its busy state.
class DeleteAccountDialog : public QWidget {
  Q_OBJECT

 public:
  DeleteAccountDialog(platform::ProviderContainer& container, QString name, QWidget* parent = nullptr);

  bool isDeleting() const { return _deleting; }
  const QString& errorText() const { return _error; }
  QLineEdit* nameField() const { return _field; }
  void setButtons(BrindleButton* cancel, BrindleButton* confirm);
  // Whether the typed name is the dialog's, trimmed and in any letter case.
  bool nameMatches() const;
  // Lets go of the preview once the dialog has closed, so the next opening fetches a fresh one.
  void closed() { _previewSubscription.cancel(); }
  // Deletes the account; done when it is gone (and the app signed out) or the dialog shows why not.
  QCoro::Task<> deleteAccount();

 private:
  void rebuildPreview();
  void refresh();
  bool previewReady() const;

  platform::ProviderContainer& _container;
  QString _name;
  bool _deleting = false;
  QString _error;
  QScrollArea* _scroll;
  QVBoxLayout* _previewColumn;
  QPointer<QWidget> _preview;
  QWidget* _nameBlock;
  QLineEdit* _field;
  QLabel* _errorLabel;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _confirm = nullptr;
  platform::Subscription _previewSubscription;
};

// Shows the deletion dialog for the user named `name`; done when it closes.
QCoro::Task<> showDeleteAccountDialog(QWidget* context, platform::ProviderContainer& container, QString name);

}  // namespace app
