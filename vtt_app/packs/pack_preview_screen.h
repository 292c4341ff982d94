#pragma once
// One Adventure Pack of the user's library: what it holds, which entries are not from the SRD and which SRD
// entries changed since it was made, with a campaign made from it (a service job followed with its bar), a
// copy of its file saved where the user chooses and its deletion. A made campaign lands on its own page over
// the hall (through `packHooksProvider`).
//
//   co_await PackPreviewScreen::open(this, container, pack.id)->result();
//
// Creating waits until the end of the non-SRD block has been on screen: the page looks after each frame it
// draws and at each scroll, and stops looking once it has been seen.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/packs/pack_job_watch.h"
#include "vtt_app/packs/pack_records.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace app {

class PackSeenWatch;

class BrindleButton;
class PanelProblem;
class Route;
class TitlePrimaryButton;
class TitleScreen;

// The "Book" fact: "None" without a book, else its sections ("1 section", "3 sections") when it has any,
// else its chapters ("1 chapter", "4 chapters"), else "Empty".
QString bookLabel(const PackPreview& preview);

class PackPreviewScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int pageWidth = 600;
  static constexpr int shownNonSrd = 8;  // before "Show all"
  static constexpr int nameLimit = 100;

  PackPreviewScreen(platform::ProviderContainer& container, QString packId, QWidget* parent = nullptr);
  ~PackPreviewScreen() override;

  // The facts shown in two columns, in order (label, value): the first five on the left.
  static std::vector<std::pair<QString, QString>> facts(const PackSummary& pack, const PackPreview& preview);

  // Pushes the page as the route "pack".
  static Route* open(QWidget* context, platform::ProviderContainer& container, QString packId);

  const QString& packId() const { return _packId; }
  QLineEdit* nameField() const { return _name; }
  // None while the page shows no create button.
  TitlePrimaryButton* createButton() const { return _create; }
  QWidget* nonSrdBlock() const { return _nonSrdBlock; }
  QProgressBar* jobBar() const { return _jobBar; }
  bool seen() const;
  bool busy() const { return _starting || _jobId.has_value(); }
  const std::optional<QString>& error() const { return _error; }

  // "Create campaign": starts the job, then follows it.
  void create();
  // Whether the end of the non-SRD block is on screen now; marks it seen once it is.
  void checkSeen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> createTask();
  QCoro::Task<> saveCopyTask(PackSummary pack);
  QCoro::Task<> deleteTask(PackSummary pack);
  QCoro::Task<> madeTask(PackJob job, PackSummary pack);
  void followJob();
  void onJob();
  void redraw();
  // A redraw once the events being handled now are done: the Pack and the early access often land together,
  // and each would build the whole page again.
  void redrawSoon();
  void fillPage(QVBoxLayout* column, const PackSummary& pack, const PackPreview& preview);
  // The name, the create button, its job or error and the file buttons, at the body's end, made again.
  void fillActionsBox(const PackSummary& pack, const PackPreview& preview);
  void fillActions(QVBoxLayout* column, const PackSummary& pack, const PackPreview& preview);
  void fillFileButtons(QVBoxLayout* column, const PackSummary& pack);
  void showCopyProgress();
  // The text of a failed creation.
  QString describeFailure(const std::exception_ptr& error);

  platform::ProviderContainer& _container;
  QString _packId;
  TitleScreen* _screen = nullptr;
  PackSeenWatch* _seenWatch = nullptr;
  QWidget* _body = nullptr;
  QWidget* _actions = nullptr;  // the end of `_body` that `fillActionsBox` makes
  QLineEdit* _name = nullptr;
  QWidget* _nameBox = nullptr;  // the label and the field, kept across redraws
  TitlePrimaryButton* _create = nullptr;
  QWidget* _nonSrdBlock = nullptr;
  QProgressBar* _jobBar = nullptr;
  QLabel* _copyLine = nullptr;
  QProgressBar* _copyBar = nullptr;
  bool _named = false;
  bool _showAll = false;
  bool _starting = false;
  bool _copyShowPending = false;
  bool _redrawPending = false;
  bool _contentStale = true;  // the Pack changed, or shows all of its non-SRD entries now
  bool _finishing = false;  // the job has succeeded: the new campaign's page is on its way
  std::optional<QString> _jobId;
  std::optional<QString> _error;
  // A copy being saved: bytes written and the total.
  std::optional<std::pair<qint64, qint64>> _copy;
  platform::Subscription _pack;
  platform::Subscription _access;
  PackJobWatch _jobWatch;  // follows `_jobId`
};

}  // namespace app
