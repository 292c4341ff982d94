#pragma once
// The one update state the whole app shows and acts on (`updateStateProvider`, update_flow.h): no newer
// release, or one of the kinds that concern one release. Each compares by value.
//
//   if (const auto* ready = std::get_if<UpdateReady>(&state)) restartButton->show();
//   if (const ReleaseInfo* release = releaseOf(state)) title->setText(release->version().toString());
#include <QString>
#include <QtGlobal>
#include <variant>

#include "vtt_app/updates/release_info.h"
#include "vtt_app/updates/update_errors.h"

namespace app {

// No release newer than the running version is known.
struct NoUpdate {
  friend bool operator==(const NoUpdate&, const NoUpdate&) = default;
};

// A newer release is known and nothing has been done about it.
struct UpdateOffered {
  ReleaseInfo release;
  friend bool operator==(const UpdateOffered&, const UpdateOffered&) = default;
};

// The user chose to see this version later.
struct UpdatePutOff {
  ReleaseInfo release;
  friend bool operator==(const UpdatePutOff&, const UpdatePutOff&) = default;
};

// Bytes written so far of the manifest's size.
struct UpdateDownloading {
  ReleaseInfo release;
  qint64 received = 0;
  qint64 total = 0;
  friend bool operator==(const UpdateDownloading&, const UpdateDownloading&) = default;
};

// The downloaded file is being verified and the installer prepared.
struct UpdateChecking {
  ReleaseInfo release;
  friend bool operator==(const UpdateChecking&, const UpdateChecking&) = default;
};

// A verified installer waits at `installer`. `putOff`: the user chose "Later" for it; it still installs on
// quit.
struct UpdateReady {
  ReleaseInfo release;
  QString installer;
  bool putOff = false;
  friend bool operator==(const UpdateReady&, const UpdateReady&) = default;
};

struct UpdateFailedState {
  ReleaseInfo release;
  UpdateFailure reason = UpdateFailure::interrupted;
  friend bool operator==(const UpdateFailedState&, const UpdateFailedState&) = default;
};

using UpdateState = std::variant<NoUpdate, UpdateOffered, UpdatePutOff, UpdateDownloading, UpdateChecking, UpdateReady,
                                 UpdateFailedState>;

// The release a state concerns; none for NoUpdate.
inline const ReleaseInfo* releaseOf(const UpdateState& state) {
  return std::visit(
      [](const auto& kind) -> const ReleaseInfo* {
        if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, NoUpdate>) {
          return nullptr;
        } else {
          return &kind.release;
        }
      },
      state);
}

}  // namespace app
