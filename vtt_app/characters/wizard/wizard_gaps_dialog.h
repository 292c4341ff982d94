#pragma once
// The dialog a multi-step editor shows when the user finishes with things still missing: one row per gap
// (its step's label, what is missing, a chevron), a tap on which goes to that step; "Go back"; and "Finish
// anyway", off while finishing is blocked or a problem stands.
//
//   const auto answer = co_await showWizardGapsDialog(this, {.gaps = gaps});
//   if (!answer) co_return;                          // "Go back" or dismissed
//   if (answer->finishAnyway) finish(); else goTo(answer->step);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/text_style.h"

namespace app::characters {

struct WizardGap {
  QVariant step;     // handed back when its row is tapped
  QString stepName;  // stable, for the row's key
  QString stepLabel;
  QString text;  // what is missing
};

struct WizardGapsOptions {
  std::vector<WizardGap> gaps = {};
  bool blocked = false;
  QString blockedReason = {};  // shown only while blocked
  // Shown when given; it also blocks finishing.
  std::optional<QString> problem = std::nullopt;
};

// What the dialog closed with: the tapped gap's step, or finishing anyway.
struct WizardGapsAnswer {
  bool finishAnyway = false;
  QVariant step = {};
};

struct WizardGapsStyle {
  int width = 440;
  int labelWidth = 96;
  int rowHeight = 40;
  TextStyle stepLabel;  // small muted
  TextStyle text;
  TextStyle note;  // small muted
  int chevronSize = 18;

  static const WizardGapsStyle& standard();
};

// The dialog's view; it closes its route with the index of a tapped gap, or −1 for "Finish anyway".
class WizardGapsDialog : public BrindleDialog {
  Q_OBJECT

 public:
  static constexpr int finishAnywayResult = -1;

  explicit WizardGapsDialog(const WizardGapsOptions& options, const WizardGapsStyle& style = WizardGapsStyle::standard());
};

// Shows the dialog over the page stack around `context`; none for "Go back" or a dismissal.
QCoro::Task<std::optional<WizardGapsAnswer>> showWizardGapsDialog(QWidget* context, WizardGapsOptions options);

}  // namespace app::characters
