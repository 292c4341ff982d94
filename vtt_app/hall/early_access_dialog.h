#pragma once
// The dialog that shows the user's early-access standing and lets them ask for it ("Brindlemoor is in early
// access"). It holds the standing it was opened with and replaces it only with the service's answer to its
// own request.
//
//   co_await showEarlyAccessDialog(this, container, access);
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/hall/hall_dates.h"

class QWidget;

namespace app {

// The state line (key "access-request-state") for a standing with a request: "Requested on 25 Dec. ...".
QString accessRequestLine(const AccessRequest& request, const LocalZone& zone);

// Completes when the dialog closes.
QCoro::Task<> showEarlyAccessDialog(QWidget* context, platform::ProviderContainer& container, EarlyAccess access,
                                    LocalZone zone = LocalZone::system());

}  // namespace app
