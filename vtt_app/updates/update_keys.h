#pragma once
// The keys that may sign "update.json": key id → Base64 of an Ed25519 public key. Public keys, so not
// secrets; they are a setting of the build (BRINDLE_UPDATE_KEY_ID and BRINDLE_UPDATE_PUBLIC_KEY in the
// root CMakeLists.txt), so a publisher can rotate the key without touching the code. The matching private
// key is never part of the app. Tests override the provider with a key pair of their own.
#include "platform/state/provider.h"
#include "vtt_app/updates/signed_manifest.h"

namespace app {

// The table this build trusts: exactly one key.
UpdateKeys trustedUpdateKeys();

inline const platform::Provider<UpdateKeys> trustedUpdateKeysProvider{
    [](platform::Ref&) { return trustedUpdateKeys(); }};

}  // namespace app
