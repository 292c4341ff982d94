#pragma once
// Masks credentials and addresses in a log line before it is stored anywhere (the tail, the file, a
// feedback report): bearer tokens, JWT-like words, the whole query of a web address, token-bearing
// query parameters and key-value pairs, and e-mail addresses.
//
//   redact("Authorization: Bearer abc.def-123=")  // "Authorization: Bearer [redacted]"
//   redact("GET /cb?code=x1&state=y2")           // "GET /cb?code=[redacted]&state=[redacted]"
//   redact(R"({"refreshToken":"r1"})")           // {"refreshToken":"[redacted]"}
//   redact("mail ada@example.org")               // "mail [email]"
//   redact("PUT https://h/a?sig=s1 failed")       // "PUT https://h/a?[redacted] failed"
//   redact("wss://h/ws?ticket=t-1&lastSeq=5")     // "wss://h/ws?ticket=[redacted]&lastSeq=5"
#include <QString>

namespace app {

QString redact(const QString& text);

}  // namespace app
