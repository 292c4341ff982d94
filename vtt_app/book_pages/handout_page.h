#pragma once
// The book editor's page of one handout: its title, whether the players are shown it (and putting its
// picture on the table), the picture with its upload, and the rich-text body. Every edit goes into the
// page's own copy of the handout and is saved 800 ms after the last one; a picture change saves at once,
// and leaving the page with a save pending saves then. Each save's future goes to the editor's tracker.
//
//   auto* page = new HandoutPage(container, campaignId, handout, isShown,
//                                {.track = [this](QCoro::Task<> save) { _saver->track(std::move(save)); }});
//
// Showing to players and putting on the table are offered only with their callbacks (the editor opened from
// the table). Keys: "handout-page-<id>", "handout-title", "handout-shown-switch",
// "handout-page-show-on-table-<id>", "handout-image-upload", "handout-image-remove", "handout-image-problem",
// "handout-body".
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/clock.h"
#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/handouts/handout.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class BookImageView;
class BrindleButton;
class BrindleRichEditor;
class BrindleToggleRow;
class ExtraPageProblem;

struct HandoutPageHooks {
  // Takes the future of each save.
  std::function<void(QCoro::Task<>)> track = {};
  // Shows the handout to the players or hides it; none: the switch is disabled.
  std::function<void(const Handout&, bool shown)> onShownChanged = {};
  // Puts the handout's picture on the table; none: "Show on the table" is disabled.
  std::function<void(const Handout&)> onShowOnTable = {};
};

class HandoutPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds saveDelay{800};

  // The container must outlive the page.
  HandoutPage(platform::ProviderContainer& container, QString campaignId, Handout handout, bool isShown,
              HandoutPageHooks hooks, QWidget* parent = nullptr);
  ~HandoutPage() override;

  const Handout& current() const { return _current; }
  void setShown(bool shown);
  bool isShown() const { return _shown; }
  bool savePending() const { return _timer.isActive(); }
  std::optional<double> uploadProgress() const { return _progress; }

  QLineEdit* titleField() const;
  BrindleToggleRow* shownSwitch() const { return _switch; }
  BrindleButton* showOnTableButton() const { return _showOnTable; }
  BookImageView* picture() const { return _picture; }
  BrindleButton* uploadButton() const { return _upload; }
  BrindleButton* removeButton() const { return _remove; }
  ExtraPageProblem* problem() const { return _problem; }
  BrindleRichEditor* body() const { return _body; }

  // Why "Show on the table" is disabled, or none when it is offered.
  static std::optional<QString> showOnTableReason(bool hasCallback, bool hasPicture);

 private:
  void edited(HandoutChanges changes);
  void saveNow();
  // Runs `then` once what was written has reached the service: players get the service's copy.
  void afterSaving(std::function<void()> then);
  void refreshPicture();
  QCoro::Task<> upload();

  platform::ProviderContainer& _container;
  QString _campaignId;
  Handout _current;
  bool _shown;
  HandoutPageHooks _hooks;
  platform::Timer _timer;
  std::shared_ptr<platform::Completion<>> _saved;  // the last save's end, failed or not
  std::optional<double> _progress;
  std::optional<QString> _pictureShown;
  bool _pictureMade = false;

  class ExtraPageTitle* _title = nullptr;
  BrindleToggleRow* _switch = nullptr;
  BrindleButton* _showOnTable = nullptr;
  QVBoxLayout* _pictureSlot = nullptr;
  BookImageView* _picture = nullptr;
  BrindleButton* _upload = nullptr;
  BrindleButton* _remove = nullptr;
  ExtraPageProblem* _problem = nullptr;
  BrindleRichEditor* _body = nullptr;
  platform::Subscription _listHeld;
  platform::Subscription _uploadHeld;
};

}  // namespace app
