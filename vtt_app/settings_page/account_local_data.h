#pragma once
// What a deleted account leaves on this computer account, which others may share, removed once the service
// has deleted it: the asset cache's folders that no other user read (maps, handouts, token pictures, seen
// map copies), and in the small local files everything kept for the account's campaigns: the run guide,
// the preparation guide, the recent library entries, the book reader's places and the last campaign.
//
// What stays is the computer's, not the account's: the app settings, the table's tool settings and the
// sidebar's layout (one choice for whoever uses the app), the guide notes closed (help texts, no content),
// the update check and the app log (diagnostics of this install, which name no campaign's content).
//
//   const std::vector<QString> campaigns = campaignIdsOf(co_await repository->list());
//   co_await removeAccountLocalData(container, userId, campaigns);
#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/book/support_file.h"

namespace app {

// Never fails: what cannot be removed is logged and left.
QCoro::Task<> removeAccountLocalData(platform::ProviderContainer& container, QString userId,
                                     std::vector<QString> campaignIds,
                                     SupportJsonFile::Folder folder = &SupportJsonFile::supportFolder);

}  // namespace app
