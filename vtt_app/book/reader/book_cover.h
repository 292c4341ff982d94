#pragma once
// A campaign's cover picture for the book's cover page: the service says where its bytes are
// ("api/campaigns/<id>/cover" answers {"assetId", "url"}, or {} without one), and the bytes come through
// the app's shared cover cache, which the hall reads too.
//
//   _cover = container.listen(bookCoverProvider(campaignId), [this](const auto& cover) { show(cover); },
//                             {.fireImmediately = true});
#include <QByteArray>
#include <QString>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"

namespace app {

// Where a cover's bytes are, from the service's answer; none when it names no picture (either key absent
// or null). Throws base::FormatError when the answer is not an object or a key holds something other than
// a text.
struct CoverAddress {
  QString assetId;
  QString url;
};
std::optional<CoverAddress> coverAddressOf(const base::Json& answer);

// The campaign's cover bytes, none when it has no cover; held while anything watches it. A failed call,
// a bad answer or a failed download is the value's error.
extern const platform::AsyncFamily<std::optional<QByteArray>, QString> bookCoverProvider;

}  // namespace app
