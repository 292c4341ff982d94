#pragma once
// The notes of an offered or ready release, as a kit dialog: a bulleted list, the release date, "Close",
// and "Download" while the release is signed and offered (or put off). The status bar opens it.
//
//   co_await showWhatsNew(this, container, release);   // completes when the dialog closes
//   releaseDateLabel(QStringLiteral("2026-03-04"));    // "Released 4 March 2026"
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/updates/release_info.h"
#include "vtt_app/updates/update_state.h"

namespace app {

class BrindleButton;

// "Released 4 March 2026" for an ISO-8601 date or date-time (the day as written, in its own time zone);
// "Released <text>" for any other text; none without a date.
std::optional<QString> releaseDateLabel(const std::optional<QString>& date);

// The dialog, keyed "whats-new-dialog"; `container` must outlive it.
class WhatsNewDialog : public BrindleDialog {
  Q_OBJECT

 public:
  WhatsNewDialog(platform::ProviderContainer& container, ReleaseInfo release, QWidget* parent = nullptr);

  BrindleButton* downloadButton() const { return _download; }

 private:
  void follow(const UpdateState& state);

  platform::ProviderContainer& _container;
  ReleaseInfo _release;
  BrindleButton* _download = nullptr;
  platform::Subscription _state;
};

// Shows the dialog over `context`'s page stack; completes when it closes.
QCoro::Task<void> showWhatsNew(QWidget* context, platform::ProviderContainer& container, ReleaseInfo release);

}  // namespace app
