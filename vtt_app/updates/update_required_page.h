#pragma once
// The page that takes the place of every other once the service refuses this client's protocol version:
// the service's own words, the running version, and the way out in place: "Download and install", the
// download's progress and check, "Restart now", any failure with its reason, and the download page. It
// follows the update state, and asks for a check at once when no release is known yet.
//
//   auto page = std::make_unique<UpdateRequiredPage>(container, problem);   // built by the sign-in gate
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_app/updates/update_state.h"

class QLabel;
class QVariantAnimation;

namespace app {

class DecorativeText;

struct UpdateProgressStyle {
  QColor track, fill;
  int barHeight = 4;
  double radius = 2;
  int minHeight = 46;
  int gap = 10;      // between the label and the bar
  int cycle = 1500;  // ms of one sweep of the running bar
  TextStyle label;

  static const UpdateProgressStyle& standard();
};

// A progress block: a centred label over a thin bar filled to `value`, or running while the value is
// unknown (still and empty under reduced motion). Screen readers hear the block, named after its label, at
// each change; the label itself is not read.
class UpdateRequiredProgress : public QWidget {
  Q_OBJECT

 public:
  explicit UpdateRequiredProgress(QWidget* parent = nullptr,
                          const UpdateProgressStyle& style = UpdateProgressStyle::standard());

  // `value` from 0 to 1; none for unknown.
  void setProgress(const QString& label, std::optional<double> value);
  QString label() const;
  std::optional<double> value() const { return _value; }
  bool running() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void follow();
  QRect barRect() const;

  UpdateProgressStyle _style;
  DecorativeText* _label;
  std::optional<double> _value;
  QVariantAnimation* _sweep;
};

class UpdateRequiredPage : public TitleScreen {
  Q_OBJECT

 public:
  // `container` must outlive the page.
  UpdateRequiredPage(platform::ProviderContainer& container, ApiProblem problem, QWidget* parent = nullptr);

  const ApiProblem& problem() const { return _problem; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void fitFailureLine();
  void refresh(const UpdateState& state);
  void focusPrimary();

  platform::ProviderContainer& _container;
  ApiProblem _problem;
  platform::Subscription _state;
  QWidget* _shownPrimary = nullptr;
  bool _focusPending = true;

  UpdateRequiredProgress* _progress = nullptr;
  BrindleButton* _install = nullptr;
  BrindleButton* _restart = nullptr;
  BrindleButton* _onlyDownloadPage = nullptr;
  QLabel* _failure = nullptr;
  BrindleButton* _downloadPage = nullptr;
};

}  // namespace app
