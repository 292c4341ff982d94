#pragma once
// Brings parts of one of the user's ready Packs into a campaign (route "pack-import"): the Pack select,
// then for the chosen Pack what it would bring into this campaign, read by the service. As a new copy the
// GM ticks scenes and the extras they don't bring and settles every clash with what the campaign has; for
// a Pack imported here before, the page opens on updating that earlier import. The import runs as a
// service job followed with its bar; on success the page closes and hands one summary to its caller.
//
//   co_await PackImportScreen::open(this, container, campaign.id(), campaign.name(),
//                                   [this](QString message) { imported(message); })->result();
//
// The rows of a Pack are made once, when its import view arrives: its scenes as kit rows, its extras and
// clashes as painted lists, so a tick or a choice sets numbers and a Pack of thousands of entries changes
// within a frame. The scene rows and the non-SRD entries come a screenful at once and the rest a step per
// pass of the event loop, in order; the non-SRD block counts as read only once it is whole.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/timestamp.h"
#include "platform/state/state.h"
#include "vtt_app/app/local_days.h"
#include "vtt_app/packs/pack_import_lists.h"
#include "vtt_app/packs/pack_job_watch.h"
#include "vtt_app/packs/pack_records.h"
#include "vtt_app/packs/pack_repository.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleSelect;
class BrindleToggleRow;

class PackSeenWatch;
class PanelProblem;
class Route;
class TitlePrimaryButton;
class TitleScreen;

// What the page works out from a Pack's import view and the GM's ticks; no widgets.
struct PackImportPlan {
  // The extras not brought by a ticked scene, in the Pack's order.
  static std::vector<const PackPart*> extrasShown(const PackInto& into, const std::set<QString>& scenes);
  // The clashes of the ticked scenes and of the ticked extras among `shown`, in the Pack's order.
  static std::vector<const PackConflict*> conflictsShown(const PackInto& into, const std::set<QString>& scenes,
                                                         const std::vector<const PackPart*>& shown,
                                                         const std::set<QString>& extras);
  // How many pictures of the ticked scenes and shown ticked extras the campaign has already.
  static int picturesPresent(const PackInto& into, const std::set<QString>& scenes,
                             const std::vector<const PackPart*>& shown, const std::set<QString>& extras);
  // "One picture is already in this campaign, ...", the plural with the count, or none at 0.
  static std::optional<QString> pictureLine(int present);
  // The update view's summary: "1 thing you haven't changed takes the Pack's copy; 3 new things come in."
  static QString updateSummary(const PackEdition& edition);
  // "This campaign has version 1 of this Pack, imported yesterday." and the downgrade sentence.
  static QString editionLine(const PackEdition& edition, std::int64_t packVersion, base::Timestamp now,
                             const LocalZone& zone);
  // The mode select's item of an edition: go back, import again or update.
  static QString modeLabel(const PackEdition& edition, std::int64_t packVersion);
  // The new-copy body: ticked scenes and shown ticked extras in the Pack's order, and a choice for every
  // shown clash ("KEEP_CAMPAIGN" when untouched).
  static PackImportChoices newCopy(const PackInto& into, const std::set<QString>& scenes,
                                   const std::set<QString>& extras, const std::map<QString, ConflictChoice>& choices);
  // The summary handed back after a finished import, its lines joined by single spaces.
  static QString importedMessage(const PackSummary& pack, const PackEdition* edition, const PackJob& job);
  // A failed import in words: the share block, "PACK_BUSY" by its detail, the Pack codes, else the app's.
  static QString describe(const std::exception_ptr& error);
  // A failed job in words: its problem, or "Something went wrong. Try again." for one without.
  static QString jobFailure(const PackJob& job);
};

class PackImportScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int pageWidth = 600;
  // The scene and non-SRD rows made per step: more than a 4K screen shows of them.
  static constexpr int rowsPerStep = 48;
  using OnImported = std::function<void(QString message)>;

  PackImportScreen(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                   OnImported onImported, LocalZone zone = LocalZone::system(), QWidget* parent = nullptr);
  ~PackImportScreen() override;

  // Pushes the page as the route "pack-import"; `onImported` hears the summary once an import finished.
  static Route* open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                     QString campaignName, OnImported onImported);

  const std::optional<QString>& packId() const { return _packId; }
  const std::optional<QString>& again() const { return _again; }
  const std::optional<QString>& error() const { return _error; }
  bool busy() const { return _starting || _jobId.has_value(); }
  bool seen() const;
  // None while the page shows no import button (no Pack, share-blocked).
  TitlePrimaryButton* importButton() const { return _button; }
  BrindleSelect* packSelect() const { return _packSelect; }
  BrindleSelect* modeSelect() const { return _modeSelect; }
  QWidget* nonSrdBlock() const { return _nonSrdBlock; }
  QProgressBar* jobBar() const { return _jobBar; }
  // None until the row is made (see above).
  BrindleToggleRow* sceneRow(const QString& id) const;
  // Whether every scene and non-SRD row of the shown Pack has been made.
  bool rowsWhole() const;
  PackTickList* extrasList() const;
  PackConflictList* conflictList() const;

  // The GM's moves, as the controls make them.
  void pick(const QString& packId);
  void setMode(std::optional<QString> importId);
  void tickScene(const QString& id, bool on);
  void tickAllScenes(bool on);
  void tickExtra(const QString& id, bool on);
  void choose(const QString& conflictId, ConflictChoice choice);
  void startImport();
  // Whether the end of the non-SRD block is on screen now; marks it seen once it is.
  void checkSeen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct PackRows;

  QCoro::Task<> importTask();
  // The pack list and the chosen Pack's view as they are now: the page's frame, then `sync`.
  void redraw();
  // The rows of the shown Pack from the state: ticks, visibility, the small parts rebuilt.
  void sync();
  const PackSummary* shownPack() const;
  const PackEdition* selectedEdition() const;
  void buildPackRows(const PackSummary& pack);
  // Makes the next `rowsPerStep` rows and asks for the next step while some are left; then the clashes'
  // wrapped heights, a step per pass, so a tick that shows hundreds of them measures none.
  void buildRowsStep();
  void measureClashesStep(int generation);
  void holdRowsHeight();
  void syncParts(const PackInto& into);
  void fillUpdate(const PackSummary& pack, const PackEdition& edition);
  void fillActions(const PackSummary& pack);
  void followJob();
  void onJob();
  // A report of the running job on the actions shown: the bar and the step's line set in place, so the page
  // is not laid out anew at every report. False when the actions are to be made again.
  bool showJobInPlace();
  void finish(const PackJob& job);

  platform::ProviderContainer& _container;
  QString _campaignId;
  QString _campaignName;
  OnImported _onImported;
  LocalZone _zone;

  std::optional<QString> _packId;
  std::optional<QString> _modeFor;
  std::optional<QString> _again;
  std::set<QString> _scenes;
  std::set<QString> _extras;
  std::map<QString, ConflictChoice> _choices;
  std::vector<QString> _take;  // in the order taken
  bool _starting = false;
  std::optional<QString> _jobId;
  std::optional<QString> _error;
  bool _finished = false;

  TitleScreen* _screen = nullptr;
  PackSeenWatch* _seenWatch = nullptr;
  QWidget* _frame = nullptr;       // by the state of the pack list
  QWidget* _listFrame = nullptr;   // the intro line and the select, while the list has ready packs
  BrindleSelect* _packSelect = nullptr;
  QWidget* _packArea = nullptr;    // under the select: the body, a problem or "Reading the Pack…"
  std::unique_ptr<PackRows> _rows;  // the shown Pack's kept rows
  BrindleSelect* _modeSelect = nullptr;
  QWidget* _nonSrdBlock = nullptr;
  TitlePrimaryButton* _button = nullptr;
  QProgressBar* _jobBar = nullptr;
  int _frameState = -1;
  int _rowsGeneration = 0;
  platform::Subscription _packs;
  platform::Subscription _into;
  PackJobWatch _jobWatch;  // follows `_jobId`
};

}  // namespace app
