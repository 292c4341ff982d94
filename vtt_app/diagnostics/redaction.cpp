#include "vtt_app/diagnostics/redaction.h"

#include <QRegularExpression>
#include <array>

namespace app {

namespace {

struct Rule {
  QRegularExpression pattern;
  QString replacement;
};

constexpr auto ignoreCase = QRegularExpression::CaseInsensitiveOption;

// Applied in this order, each to the whole text. PKCE verifiers are masked with the tokens: a log line
// must never carry one.
std::array<Rule, 5> makeRules() {
  return {{
      {QRegularExpression(R"(\b(bearer)\s+[A-Za-z0-9\-._~+/]+=*)", ignoreCase), R"(\1 [redacted])"},
      {QRegularExpression(R"(\beyJ[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]*){1,2})"), "[jwt]"},
      {QRegularExpression(
           R"(([?&](?:code|state|ticket|token|access_token|refresh_token|code_verifier)=)[^&\s#]+)", ignoreCase),
       R"(\1[redacted])"},
      {QRegularExpression(
           R"((\b(?:access_?token|refresh_?token|id_?token|code_?verifier|ticket)["']?\s*[:=]\s*["']?)[^&\s"',}#]+)",
           ignoreCase),
       R"(\1[redacted])"},
      {QRegularExpression(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"), "[email]"},
  }};
}

}  // namespace

QString redact(const QString& text) {
  // One compiled set per thread: a QRegularExpression is reentrant, not shared across threads.
  thread_local const std::array<Rule, 5> rules = makeRules();
  QString result = text;
  for (const Rule& rule : rules) result.replace(rule.pattern, rule.replacement);
  return result;
}

}  // namespace app
