#pragma once
// PKCE (RFC 7636, method "S256"): the app keeps a random code verifier and sends only its challenge, so a
// code caught on its way back through the browser is useless to anyone else.
#include <QString>

namespace app {

// 32 bytes from the secure random source as base64url without "=": 43 characters.
QString newCodeVerifier();

// The SHA-256 digest of the verifier's ASCII bytes as base64url without "=".
QString codeChallenge(const QString& verifier);

}  // namespace app
