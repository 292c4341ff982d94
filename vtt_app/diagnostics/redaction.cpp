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

// White space as ECMAScript patterns mean it: PCRE's \s knows only ASCII white space, so a token after a
// no-break space would slip through. (Inside a PCRE class \v is all vertical space, hence \x0B.)
constexpr char space[] =
    R"(\t\n\x0B\f\r \x{00A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})";

QRegularExpression pattern(const QString& text, QRegularExpression::PatternOptions options = {}) {
  return QRegularExpression(QString(text).replace(QLatin1String("<s>"), QLatin1String(space)), options);
}

// Keys whose values are secrets, in key-value pairs, JSON bodies and message texts.
constexpr char secretKeys[] = R"((?:access_?token|refresh_?token|id_?token|code_?verifier|ticket|token|password))";

QString withSecretKeys(const char* text) { return QString::fromLatin1(text).replace("<keys>", secretKeys); }

// Applied in this order, each to the whole text; "<s>" stands for the white-space characters above. PKCE
// verifiers and passwords are masked with the tokens: a log line must never carry one.
std::array<Rule, 8> makeRules() {
  return {{
      // A web address's query may be its credential (a signed transfer address): all of it goes. Realtime
      // addresses keep theirs: their one credential is the ticket, masked below, and the rest tells where a
      // session resumed.
      {pattern(R"(\b(https?://[^?#"'<>\\<s>]*\?)[^#"'<>\\<s>]+)", ignoreCase), R"(\1[redacted])"},
      {pattern(R"(\b(bearer)[<s>]+[A-Za-z0-9\-._~+/]+=*)", ignoreCase), R"(\1 [redacted])"},
      // Basic credentials only in an Authorization header: "basic" alone is an ordinary word.
      {pattern(R"(\b(authorization["']?[<s>]*[:=][<s>]*["']?basic)[<s>]+[A-Za-z0-9\-._~+/]+=*)", ignoreCase),
       R"(\1 [redacted])"},
      {pattern(R"(\beyJ[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]*){1,2})"), "[jwt]"},
      {pattern(R"(([?&](?:code|state|ticket|token|access_token|refresh_token|code_verifier|password)=)[^&#<s>]+)",
               ignoreCase),
       R"(\1[redacted])"},
      // A quoted value is masked up to its closing quote, spaces and all (a password may hold any).
      {pattern(withSecretKeys(R"((\b<keys>["']?[<s>]*[:=][<s>]*(["']))(?:\\.|(?!\2)[^\\\r\n])+)"), ignoreCase),
       R"(\1[redacted])"},
      {pattern(withSecretKeys(R"((\b<keys>["']?[<s>]*[:=][<s>]*["']?)[^&"',}#<s>]+)"), ignoreCase), R"(\1[redacted])"},
      {pattern(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"), "[email]"},
  }};
}

}  // namespace

QString redact(const QString& text) {
  // One compiled set per thread: a QRegularExpression is reentrant, not shared across threads.
  thread_local const std::array<Rule, 8> rules = makeRules();
  QString result = text;
  for (const Rule& rule : rules) result.replace(rule.pattern, rule.replacement);
  return result;
}

}  // namespace app
