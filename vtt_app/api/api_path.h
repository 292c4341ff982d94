#pragma once
// REST paths: building them safely from ids, and showing them in log lines without ids.
//
//   QString path = "api/campaigns/" + pathSegment(campaignId) + "/scenes";
//   pathTemplate("api/campaigns/3F2504E0-4F89-11D3-9A0C-0305E82C3301/scenes/12?x=1")
//       // "/api/campaigns/{id}/scenes/{id}"
#include <QString>
#include <QStringView>
#include <QUrl>

namespace app {

// An id (campaign, scene, character, row, invite code) as one percent-encoded path segment, so that "/",
// "?", "#" or "%" in it can never change where a request goes. Throws base::ArgumentError for an empty id
// and for "." and "..", which no encoding keeps from meaning "this" or "the parent" folder.
QString pathSegment(QStringView id);

// A path as log lines show it: cut at the first "?" or "#", empty segments dropped, every segment that is
// not a plain resource word replaced by "{id}", joined with "/" after a leading "/". A plain resource word
// is lower-case ASCII letters with "-", "_" and "."; so UUIDs, numbers, long hex runs and also invite codes
// and other codes never reach the log.
QString pathTemplate(QStringView path);

// The address unchanged when its path ends with "/", else with "/" appended to its path (an empty path
// becomes "/"), so that relative paths resolve below it rather than beside it.
QUrl withTrailingSlash(const QUrl& address);

}  // namespace app
