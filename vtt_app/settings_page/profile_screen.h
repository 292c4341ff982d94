#pragma once
// The profile page (route "profile"): how the group sees the user. The photo (changed through the crop
// dialog, or removed when uploaded), the display name (committed on Enter or when the field loses the
// focus; a name that changed on the service replaces the field's text unless the user edited it), the
// way back to the Discord name, and the table colour of the user's pings, rulers and cursor.
//
//   ProfileScreen::open(this, container);                               // back "Your campaigns"
//   ProfileScreen::open(this, container, QStringLiteral("Settings"));   // from the account section
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/ui/file_chooser.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class BrindleButton;
class PanelProblem;
class Route;
struct MyProfile;

// The file chooser of "Change photo"; tests replace it.
using PhotoFileChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, FileTypeGroup types)>;
extern const platform::Provider<PhotoFileChooser> photoFileChooserProvider;

class ProfileScreen : public QWidget {
  Q_OBJECT

 public:
  static inline const QString routeName = QStringLiteral("profile");
  static constexpr int nameLimit = 32;

  ProfileScreen(platform::ProviderContainer& container, QString back, QWidget* parent = nullptr);

  static Route* open(QWidget* context, platform::ProviderContainer& container,
                     QString back = QStringLiteral("Your campaigns"));

  QLineEdit* nameField() const { return _name; }
  bool isSavingName() const { return _savingName; }
  std::optional<QString> nameProblem() const { return _problem; }

  // Commits the field's name; done when the service answered (at once when nothing is to be sent).
  QCoro::Task<> commitName();
  QCoro::Task<> useProviderName();
  QCoro::Task<> pickColor(QString name);
  QCoro::Task<> removePhoto();
  QCoro::Task<> changePhoto();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  void follow(const MyProfile& profile);
  void showProblem();
  void showState(QWidget* state);

  platform::ProviderContainer& _container;
  QString _back;
  bool _savingName = false;
  std::optional<QString> _lastKnown;
  std::optional<QString> _problem;
  std::optional<QString> _shownPhoto;  // the address the round photo shows, with the name it was made for
  QString _shownPhotoName;
  bool _photoMade = false;

  QVBoxLayout* _states;
  QWidget* _loading;
  QWidget* _failed;
  PanelProblem* _failedLine;
  QWidget* _fields;
  QWidget* _photoSlot;
  QWidget* _photo = nullptr;
  BrindleButton* _removePhoto;
  QLineEdit* _name;
  PanelProblem* _nameProblem;
  BrindleButton* _provider;
  std::vector<QWidget*> _swatches;
  platform::Subscription _profile;
};

}  // namespace app
