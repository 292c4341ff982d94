// libFuzzer target for REST problem bodies: any text must give the body's string members or none, never a
// crash or an exception, and a body that reads must read the same from its members written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "vtt_protocol/problem_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<protocol::ProblemBody> body =
      protocol::readProblemBody(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!body) return 0;
  base::Json written = base::Json::object();
  if (body->code) written["code"] = *body->code;
  if (body->detail) written["detail"] = *body->detail;
  if (body->title) written["title"] = *body->title;
  if (body->update) written["update"] = *body->update;
  if (protocol::readProblemBody(written.dump()) != body) std::abort();
  return 0;
}
