#pragma once
// The small building blocks that step bodies and option overviews share: `StepPage`, the scrolling body of
// one step (a column at most 760 wide, at the top left); `SectionHeading`, a small title with an optional
// control at its end; `OverviewHeading`, a large title over an optional subtitle; `FactsRow`, labelled
// values that wrap (empty values left out); and `AttentionDot`, the gold dot of a step or row that needs
// attention.
//
//   auto* page = new StepPage({new SectionHeading(QStringLiteral("Skills")), skillList});
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vtt_app/ui/route.h"
#include "vtt_app/ui/text_style.h"

namespace app::characters {

struct WizardPartsStyle {
  int pageWidth = 760;
  TextStyle sectionHeading;   // small title
  TextStyle overviewTitle;    // large title
  TextStyle overviewSubtitle; // body
  TextStyle factLabel;        // small muted
  TextStyle factValue;
  int factWidth = 280;
  int factGap = 24;
  int factRunGap = 8;
  QColor attention;  // gold accent
  int attentionSize = 7;

  static const WizardPartsStyle& standard();
};

class StepPage : public QScrollArea {
  Q_OBJECT

 public:
  // Takes the children.
  explicit StepPage(std::vector<QWidget*> children, QWidget* parent = nullptr,
                    const WizardPartsStyle& style = WizardPartsStyle::standard());

  QWidget* column() const { return _column; }

 private:
  QWidget* _column;
};

class SectionHeading : public QWidget {
  Q_OBJECT

 public:
  // Takes `trailing`.
  explicit SectionHeading(const QString& text, QWidget* trailing = nullptr, QWidget* parent = nullptr,
                          const WizardPartsStyle& style = WizardPartsStyle::standard());
};

class OverviewHeading : public QWidget {
  Q_OBJECT

 public:
  OverviewHeading(const QString& title, const QString& subtitle, QWidget* parent = nullptr,
                  const WizardPartsStyle& style = WizardPartsStyle::standard());
};

class FactsRow : public QWidget {
  Q_OBJECT

 public:
  // (label, value) pairs in order.
  explicit FactsRow(const std::vector<std::pair<QString, QString>>& facts, QWidget* parent = nullptr,
                    const WizardPartsStyle& style = WizardPartsStyle::standard());

  // How many facts are shown.
  int shownCount() const { return _shown; }

 private:
  int _shown = 0;
};

class AttentionDot : public QWidget {
  Q_OBJECT

 public:
  explicit AttentionDot(QWidget* parent = nullptr, const WizardPartsStyle& style = WizardPartsStyle::standard());

  QSize sizeHint() const override { return {_style.attentionSize, _style.attentionSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WizardPartsStyle _style;
};

// Sends every pop of a page's route but the page's own leave (`mayLeave`) to `close`, which runs once the
// stack's own pop has returned (it may ask first, or save).
void popThroughClose(Route& route, QPointer<QWidget> page, std::function<bool()> mayLeave, std::function<void()> close);
// Opens `page` as a title page over `context` with its pops sent through `close` as above; none when there is
// no page stack.
Route* openGuardedTitlePage(QWidget* context, std::unique_ptr<QWidget> page, std::function<bool()> mayLeave,
                            std::function<void()> close);

// How such a page leaves by itself: once it has, its route pops without asking.
class OwnLeave {
 public:
  bool left() const { return _left; }
  // Marks the page as leaving and pops its route when that is the current one.
  void leave(QWidget* page);
  // Marks the page as leaving, for a page that takes its route's place with another.
  void markLeft() { _left = true; }

 private:
  bool _left = false;
};

// Opens `page` as above, its pops running the `close` task (logged as `closing` under `area`) until it leaves
// by `leaving`, which the page holds.
Route* openGuardedTitlePage(QWidget* context, std::unique_ptr<QWidget> page, const OwnLeave& leaving,
                            std::function<QCoro::Task<>()> close, const char* closing, const QString& area);

// After a failed save: the page is editable again, drawn again, and the error shown over it.
void showFailedSave(QWidget* page, bool& saving, const std::function<void()>& rebuild, const std::exception_ptr& error);

// A widget holding `child` centred between two stretches, as a page shown alone is laid out.
QWidget* centredAlone(QWidget* child, Qt::Alignment alignment);

// What an editor shows alone while its content library loads: a thin busy bar ("<prefix>-loading"), or, when
// the load failed, its error with a retry ("<prefix>-load-problem").
QWidget* libraryWaitView(const std::exception_ptr& error, const QString& prefix);

}  // namespace app::characters
