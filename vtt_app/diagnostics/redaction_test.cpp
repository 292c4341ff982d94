/*
 * Runs sample log lines through redact and compares the whole result, so a case fails when a
 * secret survives and also when harmless text around it is changed. The table test covers
 * credentials, web addresses and e-mail addresses, along with ordinary sentences that must come
 * back untouched. The second test covers realtime addresses, whose query is masked only in part.
 */
#include "vtt_app/diagnostics/redaction.h"

#include <gtest/gtest.h>

namespace app {
namespace {

struct Case {
  const char* text;
  const char* expected;
};

TEST(Redaction, MasksCredentialsAndAddresses) {
  // The expected text is what remains after the whole chain of rules. In the second row the two
  // spaces after "bearer" become one, because the replacement writes its own space, and the comma
  // survives because it cannot be part of a token.
  const Case cases[] = {
      {"Authorization: Bearer abc.def-123=", "Authorization: Bearer [redacted]"},
      {"header bearer  A+b/c~d_e==, next", "header bearer [redacted], next"},
      {"GET /callback?code=abc123&state=xyz&x=1#top", "GET /callback?code=[redacted]&state=[redacted]&x=1#top"},
      {"ws?TICKET=t1 and &access_token=a1", "ws?TICKET=[redacted] and &access_token=[redacted]"},
      {R"({"refreshToken":"r1.abc","user":"u"})", R"({"refreshToken":"[redacted]","user":"u"})"},
      {"access_token = abc def", "access_token = [redacted] def"},
      {"id_token:'x-1', ticket: t-123}", "id_token:'[redacted]', ticket: [redacted]}"},
      {R"({"codeVerifier": "v1"} code_verifier=v2)", R"({"codeVerifier": "[redacted]"} code_verifier=[redacted])"},
      {R"({"token": "t1", "password":"correct horse"})", R"({"token": "[redacted]", "password":"[redacted]"})"},
      {R"(token=t1 password='p \' q' next)", R"(token=[redacted] password='[redacted]' next)"},
      {"Authorization: Basic dXNlcjpwYXNz== sent", "Authorization: Basic [redacted] sent"},
      {R"({"authorization":"basic dXNlcjpwYXNz"})", R"({"authorization":"basic [redacted]"})"},
      {"a basic attack, my token moved", "a basic attack, my token moved"},
      {"token eyJhbGciOi.eyJzdWIi.c2ln rest", "token [jwt] rest"},
      {"eyJhbGciOi.eyJzdWIi", "[jwt]"},
      {"a word like eyJustaword stays", "a word like eyJustaword stays"},
      {"from ada.l+x@mail.example.org now", "from [email] now"},
      {"ApiProblem(401 UNAUTHORIZED: Sign in again)", "ApiProblem(401 UNAUTHORIZED: Sign in again)"},
      {"the state of the code", "the state of the code"},
      // A signed address's query is its credential, whatever its keys are called.
      {"PUT https://files.example/a/b.png?X-Sig=abc&exp=9 failed", "PUT https://files.example/a/b.png?[redacted] failed"},
      {R"(url "http://127.0.0.1:81/f/image?signature=s1#top")", R"(url "http://127.0.0.1:81/f/image?[redacted]#top")"},
      {"see https://example.org/help then", "see https://example.org/help then"},
      // White space is Unicode white space, as in ECMAScript patterns.
      {"Bearer\u00a0abc.def rest", "Bearer [redacted] rest"},
      {"?token=a\u2003b refreshToken:\u00a0r1", "?token=[redacted]\u2003b refreshToken:\u00a0[redacted]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
  }
}

// Its one credential is the ticket; where the session resumes stays readable.
TEST(Redaction, ARealtimeAddressKeepsEveryParameterButItsTicket) {
  // The rule for whole queries wants http or https, so here just the ticket's value goes, up to
  // the next "&".
  EXPECT_EQ(redact("wss://h/ws?ticket=t-1&lastSeq=5&epoch=e1"), "wss://h/ws?ticket=[redacted]&lastSeq=5&epoch=e1");
  EXPECT_EQ(redact("open ws://127.0.0.1:8080/ws?epoch=e2&TICKET=t-2 failed"),
            "open ws://127.0.0.1:8080/ws?epoch=e2&TICKET=[redacted] failed");
}

}  // namespace
}  // namespace app
