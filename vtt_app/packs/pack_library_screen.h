#pragma once
// The "Adventure Packs" page: the user's library of packs, by state; uploading a pack file someone gave the
// user (the transfer, then the service's check, then the pack's own page), a pack's page, saving a copy and
// deleting. Local uploads are the page's own and are forgotten when it goes; a transfer under way runs on.
//
//   co_await PackLibraryScreen::open(this, container)->result();
//
// Transfers report once per chunk: the rows take the latest report at most once a frame, updated in place.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/timestamp.h"
#include "platform/state/state.h"
#include "vtt_app/app/local_days.h"
#include "vtt_app/packs/pack_records.h"
#include "vtt_app/ui/brindle_press.h"

class QLabel;
class QProgressBar;
class QTimer;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleMenuButton;
class PackRowLine;
class PackWrappedLabel;
class PanelProblem;
class Route;

// Picks the pack file to upload ("Adventure Packs", .zip): its path, or none when cancelled.
using PackFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
extern const platform::Provider<PackFilePicker> packFilePickerProvider;

// One upload of this page.
struct PackLocalUpload {
  QString name = {};
  qint64 size = 0;
  std::optional<QString> packId = {};  // once declared
  qint64 sent = 0;
  std::optional<QString> jobId = {};  // the service's check, once complete
  std::optional<QString> error = {};
};

// What one row shows and offers; a negative progress is a bar without a known fraction.
struct PackRowView {
  QString key = {};  // "pack-row-<id>" for the service's packs, empty for local uploads
  QString slot = {};  // which pack or local upload the row stands for, so a redraw keeps its widget
  QString title = {};
  std::optional<QString> subtitle = {};
  std::optional<double> progress = {};
  std::optional<QString> error = {};
  std::function<void()> open = {}, save = {}, remove = {}, removeRow = {};
  bool saving = false;  // a copy is on its way: "Download" waits
};

// One row: the initial's tile, the title, the error or the subtitle, the bar; "Remove", or the "Pack actions"
// menu and a chevron when it opens.
class PackRow : public BrindlePress {
  Q_OBJECT

 public:
  explicit PackRow(PackRowView view, QWidget* parent = nullptr);

  // In place: the texts, the bar and the actions.
  void setView(PackRowView view);
  const PackRowView& view() const { return _view; }
  QString shownSubtitle() const;
  QString shownError() const;
  QProgressBar* bar() const { return _bar; }
  BrindleButton* removeButton() const { return _remove; }
  BrindleMenuButton* actionsButton() const { return _actions; }

  // "?" for a blank title, else the first character of the trimmed title in upper case.
  static QString initialOf(const QString& title);

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  PackRowView _view;
  PackWrappedLabel* _title;
  PackRowLine* _subtitle = nullptr;
  QLabel* _error;
  QProgressBar* _bar;
  BrindleButton* _remove;
  BrindleMenuButton* _actions;
  QWidget* _chevron;
  QVBoxLayout* _texts;
};

class PackLibraryScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int pageWidth = 600;

  explicit PackLibraryScreen(platform::ProviderContainer& container, LocalZone zone = LocalZone::system(),
                             QWidget* parent = nullptr);
  ~PackLibraryScreen() override;

  // Pushes the page as the route "packs".
  static Route* open(QWidget* context, platform::ProviderContainer& container);

  // The upload's name: the file name less a trailing ".brindlemoor-pack.zip", else ".zip", in any case.
  static QString uploadName(const QString& fileName);
  // A ready pack's subtitle: "Adventure Pack · version 2 · 3 MB · exported yesterday".
  static QString readySubtitle(const PackSummary& pack, base::Timestamp now, const LocalZone& zone);
  // The row identity of a local upload.
  static QString uploadSlot(const PackLocalUpload& upload);
  // A local upload's row texts and bar.
  static PackRowView uploadView(const PackLocalUpload& upload);
  // A service pack's row texts, without actions.
  static PackRowView packView(const PackSummary& pack, base::Timestamp now, const LocalZone& zone);

  // The rows shown, in order.
  std::vector<PackRow*> rows() const;
  PackRow* rowOf(const QString& key) const;
  const std::vector<std::shared_ptr<PackLocalUpload>>& uploads() const { return _uploads; }
  // How many times the rows were drawn again (a redraw coalesces every report since the last frame).
  int redraws() const { return _redraws; }

  // "Upload a Pack…".
  void upload();
  // A local upload at the top of the list, nothing sent yet.
  std::shared_ptr<PackLocalUpload> addUpload(QString name, qint64 size);
  // One report of an upload's transfer: the row shows it by the next frame.
  void sent(const std::shared_ptr<PackLocalUpload>& upload, qint64 bytes);
  // Picks the redraw for the next frame; reports until then share it.
  void redrawSoon();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> uploadTask();
  QCoro::Task<> removeTask(std::optional<QString> packId);
  QCoro::Task<> deleteTask(PackSummary pack);
  QCoro::Task<> copyTask(PackSummary pack);
  void openPreview(const QString& packId);
  void redraw();
  void redrawUploads();
  void followChecks();
  void checked(const std::shared_ptr<PackLocalUpload>& upload);
  void removeUpload(const std::shared_ptr<PackLocalUpload>& upload);
  std::vector<PackRowView> views();
  bool listed(const std::shared_ptr<PackLocalUpload>& upload) const;

  platform::ProviderContainer& _container;
  LocalZone _zone;
  QWidget* _guide = nullptr;
  QLabel* _line = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  QWidget* _state = nullptr;  // the loading bar, the problem or the empty lines in place of rows
  std::vector<PackRow*> _rows;
  std::vector<std::shared_ptr<PackLocalUpload>> _uploads;  // newest first
  std::map<QString, std::pair<qint64, qint64>> _copies;     // pack id → bytes written, total
  std::map<QString, platform::Subscription> _checks;       // job id → its following
  QTimer* _frame = nullptr;
  bool _uploadsOnly = true;  // what the next frame redraws: only the local rows, or everything
  int _redraws = 0;
  platform::Subscription _packs;
  platform::Subscription _notes;
};

}  // namespace app
