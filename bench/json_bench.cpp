// Outside JSON with very many keys in one object: a realtime frame whose payload is one object of N keys,
// as any player can send in a transient the service relays to everyone. Decoding must stay linear in N; the
// goals are a 32 MiB frame of a million keys under 0.5 s and an 80,000-key frame under 50 ms.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "vtt_protocol/envelope.h"

namespace {

// A transient frame whose payload holds `keys` keys, each value a text of `valueLength` characters.
std::string wideFrame(std::size_t keys, std::size_t valueLength) {
  std::string frame = R"({"v":1,"kind":"transient","type":"TOKEN_DRAGGING","sceneId":"s1","payload":{)";
  frame.reserve(frame.size() + keys * (valueLength + 14) + 2);
  const std::string value(valueLength, 'x');
  char key[24];  // "k" and any std::size_t in digits
  for (std::size_t i = 0; i < keys; ++i) {
    std::snprintf(key, sizeof key, "k%07zu", i);
    if (i > 0) frame += ',';
    frame += '"';
    frame += key;
    frame += "\":\"";
    frame += value;
    frame += '"';
  }
  frame += "}}";
  return frame;
}

void decodeFrame(benchmark::State& state, const std::string& frame) {
  for (auto _ : state) {
    protocol::Envelope envelope = protocol::Envelope::decode(frame);
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_DecodeFrameOfAMillionKeys(benchmark::State& state) {
  // 19-character values fill the frame to just under the transport's 32 MiB cap.
  static const std::string frame = wideFrame(1'000'000, 19);
  decodeFrame(state, frame);
}
BENCHMARK(BM_DecodeFrameOfAMillionKeys)->Unit(benchmark::kMillisecond);

void BM_DecodeFrameOf80000Keys(benchmark::State& state) {
  static const std::string frame = wideFrame(80'000, 0);
  decodeFrame(state, frame);
}
BENCHMARK(BM_DecodeFrameOf80000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
