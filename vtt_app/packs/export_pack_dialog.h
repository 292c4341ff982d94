#pragma once
// Makes an Adventure Pack from chosen scenes of a campaign: the GM names it, ticks scenes, starts the
// service's export job and follows it; the finished Pack is in the user's Adventure Packs and a copy can
// be saved to a file. While the export starts or runs the dialog cannot be closed (Esc is ignored).
//
//   co_await showExportPackDialog(this, container, campaign.id(), campaign.name(), scenes);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/packs/pack_records.h"
#include "vtt_app/scenes/scene_info.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleToggleRow;
class PanelProblem;

class ExportPackDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 432;
  static constexpr int nameLimit = 200;
  static constexpr int scenesHeight = 240;
  // The scene rows made at once, and then per pass of the event loop: more than the list shows.
  static constexpr int rowsPerStep = 24;

  ExportPackDialog(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                   std::vector<SceneInfo> scenes, QWidget* parent = nullptr);
  ~ExportPackDialog() override;

  // "Exported Keep (3 MB). It's in your Adventure Packs; save a copy anywhere with Save to file."
  static QString finishedLine(const PackSummary& pack);
  // The chosen scene ids in the list's order.
  QStringList chosenIds() const;

  bool running() const { return _jobId.has_value() && !_finished; }
  bool starting() const { return _starting; }
  bool saving() const { return _saving; }
  // Whether a request to close it (Esc, the system's back) is honoured now.
  bool mayClose() const { return !running() && !_starting; }
  const std::optional<QString>& error() const { return _error; }
  const std::optional<PackSummary>& finished() const { return _finished; }

  QLineEdit* nameField() const { return _name; }
  // None until the row is made (see `rowsPerStep`).
  BrindleToggleRow* sceneRow(const QString& id) const;
  BrindleButton* cancelButton() const { return _cancel; }
  BrindleButton* exportButton() const { return _export; }
  BrindleButton* saveButton() const { return _save; }
  BrindleButton* doneButton() const { return _done; }
  QProgressBar* jobBar() const { return _jobBar; }
  QLabel* jobLine() const { return _jobLine; }

  void choose(const QString& sceneId, bool on);
  void chooseAll(bool on);
  void startExport();
  void saveCopy();

 protected:
  // Esc closes the dialog unless an export starts or runs; either way it goes no further.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QCoro::Task<> exportTask();
  // Makes the next `rowsPerStep` scene rows and asks for the next step while some are left.
  void makeRowsStep();
  QCoro::Task<> finishTask(PackJob job);
  QCoro::Task<> saveTask(PackSummary pack);
  void refresh();
  void followJob();
  void onJob();
  void showCopyProgress();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::vector<SceneInfo> _scenes;
  std::set<QString> _chosen;
  std::optional<QString> _jobId;
  std::optional<PackSummary> _finished;
  std::optional<QString> _error;
  bool _starting = false;
  bool _saving = false;
  bool _following = false;
  bool _reading = false;  // the finished Pack is being read
  std::optional<std::pair<qint64, qint64>> _copy;  // a copy on its way: written and total

  QWidget* _choosing = nullptr;
  QLineEdit* _name = nullptr;
  QWidget* _sceneBox = nullptr;  // the scene rows, in steps
  std::vector<std::pair<QString, BrindleToggleRow*>> _rows;
  QLabel* _pickLine = nullptr;
  PanelProblem* _problem = nullptr;
  QWidget* _exporting = nullptr;
  QLabel* _jobLine = nullptr;
  QProgressBar* _jobBar = nullptr;
  QWidget* _done_face = nullptr;
  QLabel* _doneLine = nullptr;
  QProgressBar* _copyBar = nullptr;
  QLabel* _copyLine = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _export = nullptr;
  BrindleButton* _save = nullptr;
  BrindleButton* _done = nullptr;
  platform::Subscription _job;
};

// Shows the dialog over `context` (not closed by a press beside it); completes when it closes.
QCoro::Task<> showExportPackDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                   QString campaignName, std::vector<SceneInfo> scenes);

}  // namespace app
