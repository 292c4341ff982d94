// libFuzzer target for stored markdown: any bytes read as markdown and written again must not crash, the
// document must end with a line break and hold only kept formats, and the written form must be canonical:
// reading and writing it once more gives it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/rich_text/line_breaks.h"
#include "base/rich_text/markdown_delta.h"

namespace {

void requireMarkdown(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using base::MarkdownDelta;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const base::Delta document = MarkdownDelta::toDelta(text);
  requireMarkdown(!document.empty() && document.inserts().back().isText() &&
                  document.inserts().back().text().ends_with('\n'));
  requireMarkdown(MarkdownDelta::keepOnly(document) == document);

  const std::string written = MarkdownDelta::toMarkdown(document);
  requireMarkdown(MarkdownDelta::toMarkdown(MarkdownDelta::toDelta(written)) == written);

  MarkdownDelta::toDelta(base::keepLineBreaks(text));
  return 0;
}
