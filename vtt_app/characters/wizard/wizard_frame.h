#pragma once
// The one frame of every multi-step editor (the character wizard, the level-up screen, the entry, feature
// and content editors): a rail of steps on the left, the page (title, description, the step's body) on the
// right and a foot of buttons, as a full title page or as a centred popup panel. It owns no editing state:
// its owner builds the options from its own state and passes them again after every change (`rebuild`),
// and handles every callback. It owns the keys Alt+Right (forward), Alt+Left (back) and Esc (close), and a
// busy state while its owner saves.
//
//   auto* frame = new WizardFrame({.railTitle = QStringLiteral("New character"), .steps = steps, .current = 2,
//                                  .onStep = goTo, .summary = summary, .title = QStringLiteral("Background"),
//                                  .description = ..., .body = body, .primaryLabel = QStringLiteral("Next"),
//                                  .onPrimary = next, .onBack = back, .onForward = next, .onClose = close});
//
// The frame takes every widget of the options as its own; a widget passed again in a rebuild stays as it
// is (a body keeps its fields' text and focus), one left out is deleted.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/text_style.h"

class QLabel;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QScrollArea;

namespace app {
class BrindleButton;
class BrindleIconButton;
class BrindleNameRule;
}  // namespace app

namespace app::characters {

struct WizardRailStep {
  // A section heading above this step ("Rules").
  std::optional<QString> section = std::nullopt;
  // The step's name; also its row's key.
  QString label = {};
  // A second, smaller line ("Not for a wizard").
  std::optional<QString> detail = std::nullopt;
  bool done = false;
  bool needsAttention = false;
  bool reachable = false;
};

struct WizardFrameOptions {
  // Structural: read when the frame is made.
  bool popup = false;
  QWidget* leading = nullptr;
  std::vector<QWidget*> footActions = {};
  std::optional<QString> railNote = std::nullopt;
  QString railTitle = {};
  bool aiMark = false;
  std::vector<WizardRailStep> steps = {};
  int current = 0;
  std::function<void(int)> onStep = nullptr;
  QWidget* summary = nullptr;
  QString title = {};
  QString description = {};
  QWidget* body = nullptr;
  QString primaryLabel = {};
  std::function<void()> onPrimary = nullptr;  // none disables the primary button
  std::optional<QString> secondaryLabel = std::nullopt;
  std::function<void()> onSecondary = nullptr;
  std::function<void()> onBack = nullptr;  // none: no Back button, Alt+Left does nothing
  std::function<void()> onForward = nullptr;
  std::function<void()> onClose = nullptr;
  bool busy = false;
  std::vector<QWidget*> pageActions = {};
};

struct WizardFrameStyle {
  int pageMargin = 48;  // page mode: kept from the available width and height
  int pageMaxWidth = 1120;
  int pageMinHeight = 420;
  int pageMaxHeight = 940;
  int popupSideMargin = 80;
  int popupEndMargin = 48;
  int popupMaxWidth = 1040;
  int popupMaxHeight = 800;
  double popupRadius = 10;
  QColor popupFill, popupBorder;
  int wideRailFrom = 1000;  // panel width
  int wideRail = 240;
  int narrowRail = 200;
  int railPadding = 16;
  QColor divider;
  TextStyle railTitle;  // muted label
  TextStyle small;      // small muted: sections, the rail note, the rail row's detail, the foot's step count
  TextStyle rowLabel;
  QColor rowCurrentFill;
  QColor rowText, rowMuted;
  int rowHeight = 36;
  int rowDetailHeight = 44;
  int rowNumberWidth = 20;
  int rowIconSize = 16;
  int titleSize = 26;
  TextStyle description;  // muted body
  int descriptionWidth = 640;
  int pagePadding = 28;
  int footPadding = 16;
  int fadeMs = 140;

  static const WizardFrameStyle& standard();
};

class WizardBodySwitcher;
class WizardRailRow;

class WizardFrame : public QWidget {
  Q_OBJECT

 public:
  explicit WizardFrame(WizardFrameOptions options, QWidget* parent = nullptr,
                       const WizardFrameStyle& style = WizardFrameStyle::standard());
  ~WizardFrame() override;

  // The owner's new options, after any change of its state.
  void rebuild(WizardFrameOptions options);
  const WizardFrameOptions& options() const { return _options; }

  // The panel (page mode: the spread panel; popup: the rounded panel) and what lies inside it.
  QWidget* panel() const { return _panel; }
  QWidget* rail() const { return _rail; }
  QWidget* body() const { return _options.body; }
  // The key of the body's place, "page-<current>".
  QString bodyKey() const;
  // True while the step's bodies cross-fade.
  bool isSwitching() const;

  // The rail's width for a panel width, and the panel's size for the available size, in either mode.
  static int railWidthFor(int panelWidth, const WizardFrameStyle& style = WizardFrameStyle::standard());
  static QSize panelSizeFor(QSize available, bool popup, const WizardFrameStyle& style = WizardFrameStyle::standard());

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The keys' intents and what each does now.
  enum class Step { forward, back, close };
  struct StepAction {
    std::function<void()> onForward, onBack, onClose;
    bool isEnabled(Step step) const;
    void invoke(Step step) const;
  };
  static std::optional<Step> stepOf(const QKeyEvent& key);
  // The focus lies inside an editable text field.
  static bool typing();
  StepAction action() const;
  bool holds(QObject* watched) const;

  // What the rail, the header and the foot were last laid out with.
  struct Shape {
    std::vector<bool> sections;  // per step: a section heading above it
    bool aiMark = false;
    bool railNote = false;
    // Guarded: a widget deleted since then never passes for a new one at the same address.
    QPointer<QWidget> summary;
    QPointer<QWidget> leading;
    std::vector<QPointer<QWidget>> footActions;
    std::vector<QPointer<QWidget>> pageActions;
    bool back = false;
    bool secondary = false;
    bool pageActionsPlaced = false;
    bool footPlaced = false;
  };
  static bool same(const std::vector<QPointer<QWidget>>& placed, const std::vector<QWidget*>& now);

  void buildPanel();
  void showRailTitle();
  void placePanel();
  void refreshRail();
  void refreshPage();
  void refreshFoot();
  void releaseUnused(const std::vector<QPointer<QWidget>>& before);

  WizardFrameStyle _style;
  WizardFrameOptions _options;
  QWidget* _backdrop = nullptr;  // page mode
  QWidget* _bed = nullptr;       // where the panel is centred
  QWidget* _settle = nullptr;    // page mode
  QWidget* _panel = nullptr;
  QWidget* _rail = nullptr;
  QScrollArea* _railScroll = nullptr;
  QVBoxLayout* _railColumn = nullptr;
  QLabel* _railTitle = nullptr;
  QWidget* _aiMark = nullptr;
  std::vector<QWidget*> _sections;
  std::vector<WizardRailRow*> _rows;
  QLabel* _railNote = nullptr;
  QWidget* _summaryDivider = nullptr;
  QLabel* _title = nullptr;
  BrindleNameRule* _rule = nullptr;
  QLabel* _description = nullptr;
  QHBoxLayout* _headerRow = nullptr;
  BrindleIconButton* _close = nullptr;
  WizardBodySwitcher* _switcher = nullptr;
  QHBoxLayout* _footRow = nullptr;
  BrindleButton* _back = nullptr;
  QLabel* _stepCount = nullptr;
  BrindleButton* _secondary = nullptr;
  BrindleButton* _primary = nullptr;
  bool _focusPlaced = false;
  std::optional<Shape> _shape;
};

// Puts `options` on show in `frame`, rebuilt in place when there is one; otherwise a new frame of `owner`, named
// `name` when one is given, joins `column`, and the view shown alone until now (loading, or a failure) goes.
void showWizardFrame(QPointer<WizardFrame>& frame, QLayout* column, QWidget* owner, WizardFrameOptions options,
                     QPointer<QWidget>* alone = nullptr, const QString& name = {});

}  // namespace app::characters
