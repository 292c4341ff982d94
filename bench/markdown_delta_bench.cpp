// A long note in the stored markdown: read when it is opened, written on every change the editor reports.
// Both must stay linear in the note's length, whatever its lines hold: long paragraphs of marked words and
// soft breaks, long numbered lists, many "&".
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/rich_text/markdown_delta.h"

namespace {

// `sections` sections, each a heading, a paragraph of 40 soft-broken lines of marked words and links, a
// numbered list of 25 items and a paragraph of ampersands.
std::string longNote(std::size_t sections) {
  std::string note;
  for (std::size_t section = 0; section < sections; ++section) {
    const std::string number = std::to_string(section);
    note += "## Section " + number + "\n\n";
    for (int line = 0; line < 40; ++line) {
      note += "The **warden " + number + "** keeps _the crypt_ and [[area:crypt|its door]], see ";
      note += "[the map](https://example.org/map?a=1&b=2) & *the* notes;\n";
    }
    note += "\n";
    for (int item = 1; item <= 25; ++item) note += std::to_string(item) + ". step **" + number + "** done\n";
    note += "\nA & B & C & D & E & F & G & H & I & J & K & L & M & N & O & P & Q & R & S & T\n\n";
  }
  return note;
}

void BM_ReadLongNote(benchmark::State& state) {
  const std::string note = longNote(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    base::Delta document = base::MarkdownDelta::toDelta(note);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_ReadLongNote)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_WriteLongNote(benchmark::State& state) {
  const std::string note = longNote(static_cast<std::size_t>(state.range(0)));
  const base::Delta document = base::MarkdownDelta::toDelta(note);
  for (auto _ : state) {
    std::string written = base::MarkdownDelta::toMarkdown(document);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_WriteLongNote)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
