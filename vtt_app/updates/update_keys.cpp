#include "vtt_app/updates/update_keys.h"

// The build passes the key in (the root CMakeLists.txt holds its values).
#if !defined(BRINDLE_UPDATE_KEY_ID) || !defined(BRINDLE_UPDATE_PUBLIC_KEY)
#error "BRINDLE_UPDATE_KEY_ID and BRINDLE_UPDATE_PUBLIC_KEY are settings of the build"
#endif

namespace app {

UpdateKeys trustedUpdateKeys() {
  return {{QStringLiteral(BRINDLE_UPDATE_KEY_ID), QStringLiteral(BRINDLE_UPDATE_PUBLIC_KEY)}};
}

}  // namespace app
