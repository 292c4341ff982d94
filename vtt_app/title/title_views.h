#pragma once
// The look of every page that is not the live table nor a plain kit page: a darkened map behind everything,
// a dark panel with a faint gilt edge that settles into place, a heading in the title font, a broad gold
// primary button, a quiet back link and, where something went wrong, a pink problem line.
//
//   auto* page = new TitleScreen({new TitleHeading(QStringLiteral("Your profile"), 30), form}, 600);
//   openTitlePage(this, std::unique_ptr<QWidget>(page), QStringLiteral("profile"));
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/title/title_map_drawings.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/text_style.h"

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace app {

class Route;

// The map behind title pages: the packaged picture covering the page, darkened, or a faint grid when the
// picture cannot be loaded; a vignette over either. A large size is drawn on a worker the first time
// (`TitleMapDrawings`): until it lands the page shows the nearest drawing stretched.
class TitleMapBackdrop : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* picturePath = ":/assets/backdrops/sign_in_map.jpg";

  explicit TitleMapBackdrop(QWidget* parent = nullptr, const QString& path = QString::fromLatin1(picturePath));

  bool hasPicture() const { return !_picture.isNull(); }
  // Whether the page shows a stretched stand-in while its size's drawing is made.
  bool isStandingIn() const;
  // The positions of the grid's lines across a length: from (length / 2) modulo the spacing, every spacing.
  static std::vector<int> gridLines(int length, int spacing = 72);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TitleMapDrawings::Key drawingKey() const;

  QImage _picture;
  QImage _drawn;  // the backdrop as last painted, kept while the size and pixel ratio stay
  TitleMapDrawings::Key _drawnFor;
};

// The map backdrop behind `child`, as a whole page without a top bar or Esc handling of its own.
class TitleBackdrop : public BrindleScreen {
  Q_OBJECT

 public:
  explicit TitleBackdrop(QWidget* child, QWidget* parent = nullptr);

  TitleMapBackdrop* map() const { return _map; }
  QWidget* content() const { return _content; }

 private:
  TitleMapBackdrop* _map;
  QWidget* _content;
};

// The panel: the given width (its content's when none), inner space, the decoration, and a column of
// children each stretched to the full width.
class TitlePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TitlePanel(std::vector<QWidget*> children, std::optional<int> width = std::nullopt, int padding = 36,
                      QWidget* parent = nullptr);

  void addWidget(QWidget* child);
  void addSpace(int height);
  QVBoxLayout* column() const { return _column; }

  // As tall as the column needs at the panel's width, so a wrapping text keeps every line. With its width
  // fixed the panel has no height-for-width of its own: a parent column would ask it at its own whole
  // width, where a wrapping text takes a line too few.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int heightAt(int width, int fallback) const;
  bool hasFixedWidth() const { return minimumWidth() == maximumWidth(); }

  QVBoxLayout* _column;
};

// The panel decoration around one child clipped to the panel's corners, for views that lay out their own
// content: the wide two-page spreads (the wizard frame, the sheet, the editors) take `TitleSpreadPanel`, on
// whose fill the child's press washes draw; the hall's panels take `TitlePanelSurface`, which leaves the
// child's own background as it is.
class TitleClippedPanel : public QWidget {
  Q_OBJECT

 public:
  QWidget* child() const { return _child; }
  // Paints the map, the shadow and the panel's fill under the child from one kept picture (`KeptGround`),
  // for a panel whose place over the map changes only with its size: those layers are then not painted again
  // on every paint inside the panel.
  void keepGround();
  // The kept ground, if any.
  KeptGround* ground() const { return _ground; }

 protected:
  TitleClippedPanel(QWidget* child, bool ownSurface, QWidget* parent);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* _child;
  QWidget* _edge;  // the gilt edge, drawn over the child
  KeptGround* _ground = nullptr;
  QImage _fill;    // the panel's fill as last painted, kept while the size and pixel ratio stay
};

class TitleSpreadPanel : public TitleClippedPanel {
  Q_OBJECT

 public:
  explicit TitleSpreadPanel(QWidget* child, QWidget* parent = nullptr) : TitleClippedPanel(child, true, parent) {}
};

class TitlePanelSurface : public TitleClippedPanel {
  Q_OBJECT

 public:
  explicit TitlePanelSurface(QWidget* child, QWidget* parent = nullptr) : TitleClippedPanel(child, false, parent) {}
};

// Fades its child in while it rises 8 into place, once, when first shown; at once under reduced motion.
class TitleSettleIn : public QWidget {
  Q_OBJECT

 public:
  static constexpr int duration = 250;  // ms, after the delay
  static constexpr int rise = 8;

  explicit TitleSettleIn(QWidget* child, int delayMs = 0, QWidget* parent = nullptr);

  // The settle value v (0 to 1) at `elapsed` ms: 0 until the delay, then an ease-out cubic curve to 1.
  static double progressAt(int elapsedMs, int delayMs);
  double progress() const { return _progress; }
  QWidget* child() const { return _child; }

 signals:
  void progressChanged(double v);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply(double v);

  QWidget* _child;
  int _delay;
  bool _started = false;
  double _progress = 0;
  QVariantAnimation* _animation = nullptr;
};

// A whole title page: the backdrop, a centred scrolling column (24 at the sides and bottom, 72 at the top)
// holding a settling panel as wide as asked, or the available width less 48, with 36 of inner space; the
// game-menu button sits 16 from the top and end edges.
class TitleScreen : public TitleBackdrop {
  Q_OBJECT

 public:
  TitleScreen(std::vector<QWidget*> children, int width, QWidget* parent = nullptr);

  TitlePanel* panel() const { return _panel; }
  TitleSettleIn* settleIn() const { return _settle; }
  QScrollArea* scrollArea() const { return _scroll; }
  // The game-menu button (a framed `GameMenuButton` unless replaced); the screen takes it.
  void setMenuButton(QWidget* button);
  QWidget* menuButton() const { return _menuButton; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitPanel();
  void placeMenuButton();

  int _width;
  QScrollArea* _scroll;
  TitlePanel* _panel;
  TitleSettleIn* _settle;
  QWidget* _menuButton = nullptr;
};

// A heading in the title font, centred, marked as a heading.
class TitleHeading : public QLabel {
  Q_OBJECT

 public:
  TitleHeading(const QString& text, int size, const QColor& color, QWidget* parent = nullptr);
};

// The broad gold button of title pages; a press without an action is disabled.
class TitlePrimaryButton : public BrindleButton {
  Q_OBJECT

 public:
  explicit TitlePrimaryButton(QString label, bool discordMark = false, QWidget* parent = nullptr);
};

// The quiet link back: pops the page when there is one below it.
class TitleBackLink : public BrindleButton {
  Q_OBJECT

 public:
  explicit TitleBackLink(QString label, QWidget* parent = nullptr);
};

// The inline problem line: the error mark and the text, wrapping, centred when asked.
class PanelProblem : public QWidget {
  Q_OBJECT

 public:
  explicit PanelProblem(const QString& text, bool centred = false, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;

 private:
  QLabel* _text;
};

// The Discord brand mark at a size in a colour.
class DiscordMark : public QWidget {
  Q_OBJECT

 public:
  explicit DiscordMark(int size = 20, QColor color = app::palette::onPrimary, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _size;
  QColor _color;
};

// A plain text of a title page in a text style, wrapping, centred unless asked otherwise.
QLabel* titleText(const QString& text, const TextStyle& style, QWidget* parent = nullptr, bool centred = true);
// An indeterminate progress bar over a small line of text ("Gathering the members…").
QWidget* titleProgressLine(const QString& text, QWidget* parent = nullptr);
// A column without spacing or margins of its own, for parts of a panel whose gaps are given one by one.
QVBoxLayout* titleColumn(QWidget* widget);

// Puts the keyboard focus on a title page once it has been drawn and the event loop has turned once more:
// on the first of `fields` that is still shown, else on `pageNode` (the page's own focus holder). Nothing
// happens when the page has gone or is no longer the current route, or when the focus already lies inside
// `pageNode` (the user chose a field before the page settled).
void settleTitleFocus(QWidget* pageNode, std::vector<QPointer<QWidget>> fields = {});

// Pushes `page` on a plain route named `name` with no transition of its own; the panel settles in.
Route* openTitlePage(QWidget* context, std::unique_ptr<QWidget> page, QString name = {});

}  // namespace app
