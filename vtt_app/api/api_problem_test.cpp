#include "vtt_app/api/api_problem.h"

#include <gtest/gtest.h>

#include "vtt_app/api/api_unreachable.h"

namespace app {

void PrintTo(const ApiProblem& problem, std::ostream* out) { *out << problem.what(); }

namespace {

TEST(ApiProblem, ReadsAnErrorAnswer) {
  struct Case {
    int status;
    QByteArray contentType;
    QByteArray body;
    ApiProblem expected;
  };
  const Case cases[] = {
      {409, "application/problem+json", R"({"code":"NAME_TAKEN","detail":"Taken","title":"T","fields":{"a":"b"}})",
       ApiProblem(409, "NAME_TAKEN", "Taken")},
      {409, "application/json", R"({"code":"NAME_TAKEN","title":"Already there"})",
       ApiProblem(409, "NAME_TAKEN", "Already there")},
      {400, "application/json", R"({"code":"BAD"})", ApiProblem(400, "BAD", "HTTP 400")},
      {400, "application/json", R"({})", ApiProblem(400, "ERROR", "HTTP 400")},
      {426, "application/json", R"({"code":"UNSUPPORTED_VERSION","detail":"Update","update":"client"})",
       ApiProblem(426, "UNSUPPORTED_VERSION", "Update", QString("client"))},
      {426, "application/json", R"({"code":"UNSUPPORTED_VERSION","update":7})",
       ApiProblem(426, "UNSUPPORTED_VERSION", "HTTP 426")},
      // Members of another type count as absent, so the status and the code still come through.
      {422, "application/json", R"({"code":5,"detail":["x"],"fields":"no"})", ApiProblem(422, "ERROR", "HTTP 422")},
      {426, "application/json", R"({"code":"UNSUPPORTED_VERSION","detail":null,"title":{"t":1}})",
       ApiProblem(426, "UNSUPPORTED_VERSION", "HTTP 426")},
      {404, "text/html", "<html><body>Not found</body></html>", ApiProblem(404, "ERROR", "HTTP 404")},
      {500, "application/json", "[1,2]", ApiProblem(500, "ERROR", "HTTP 500")},
      {502, "", "", ApiProblem(502, "ERROR", "HTTP 502")},
      // JSON types without a charset are UTF-8; other types ISO-8859-1 unless they name one.
      {400, "application/problem+json", "{\"detail\":\"Caf\xc3\xa9\"}", ApiProblem(400, "ERROR", "Café")},
      {400, "text/plain", "{\"detail\":\"Caf\xe9\"}", ApiProblem(400, "ERROR", "Café")},
      {400, "text/plain; charset=\"UTF-8\"", "{\"detail\":\"Caf\xc3\xa9\"}", ApiProblem(400, "ERROR", "Café")},
      {400, "application/json", "{\"detail\":\"Caf\xe9\"}", ApiProblem(400, "ERROR", "HTTP 400")},
      {400, "application/json; charset=no-such-charset", R"({"detail":"x"})", ApiProblem(400, "ERROR", "HTTP 400")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApiProblem::fromResponse(c.status, c.contentType, c.body), c.expected) << c.body.toStdString();
  }
}

TEST(ApiProblem, DerivesWhatTheAppMustDo) {
  const ApiProblem outdated(426, "UNSUPPORTED_VERSION", "Update the app", QString("client"));
  EXPECT_TRUE(outdated.unsupportedVersion());
  EXPECT_TRUE(outdated.appMustUpdate());
  EXPECT_FALSE(outdated.needsEarlyAccess());
  const ApiProblem serverOlder(426, "UNSUPPORTED_VERSION", "Wait", QString("server"));
  EXPECT_TRUE(serverOlder.unsupportedVersion());
  EXPECT_FALSE(serverOlder.appMustUpdate());
  EXPECT_TRUE(ApiProblem(403, "EARLY_ACCESS", "Ask").needsEarlyAccess());

  EXPECT_STREQ(ApiProblem(404, "NOT_FOUND", "No such campaign").what(), "ApiProblem(404 NOT_FOUND: No such campaign)");
  EXPECT_STREQ(ApiUnreachable(QUrl("https://vtt.example/"), "Connection refused").what(),
               "Cannot reach the server at https://vtt.example/ (Connection refused)");
}

}  // namespace
}  // namespace app
