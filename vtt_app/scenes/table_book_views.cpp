/*
 * Fills in only the handout dialog and leaves the other views empty; the dialog's task is
 * detached, so the caller carries on without waiting.
 */
#include "vtt_app/scenes/table_book_views.h"

#include "platform/state/detached_task.h"
#include "vtt_app/book/handout_reader.h"

namespace app {

TableBookViews tableBookViews() {
  TableBookViews views;
  views.handoutDialog = [](QWidget* context, platform::ProviderContainer& container, const QString& campaignId,
                           const protocol::ShownHandoutDto& handout) {
    platform::detach(showHandoutDialog(context, container, campaignId, handout), "Opening a handout", {});
  };
  return views;
}

}  // namespace app
