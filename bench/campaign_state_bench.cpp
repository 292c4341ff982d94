// The campaign state on the realtime path: every sequenced event is folded into it (and every pending
// optimistic fold replayed over it), and every reconnect decodes a whole snapshot. A campaign of 5 scenes
// with 500 tokens each, and one crowded scene of 5,000 tokens; 10,000 TOKEN_MOVED events, each moving one
// token of one scene. The fold's cost per event must not grow with the scene's size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "base/json.h"
#include "table_state/campaign_state.h"
#include "tabletop_core/token_model.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/envelope.h"

namespace {

using base::Json;
using protocol::Envelope;
using protocol::MessageKind;
using protocol::TokenWire;
using table_state::CampaignState;
using tabletop::TokenModel;

constexpr int sceneCount = 5;
constexpr int tokensPerScene = 500;
constexpr int moveCount = 10000;

// The campaign's shape: scenes and tokens in each.
struct Shape {
  int scenes = sceneCount;
  int tokens = tokensPerScene;
};

Shape shapeOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

std::string sceneId(int scene) { return "scene-" + std::to_string(scene); }
std::string tokenId(int scene, int token) { return "token-" + std::to_string(scene) + "-" + std::to_string(token); }

TokenModel token(int scene, int index, double x, double y) {
  return TokenModel(tokenId(scene, index), "Goblin " + std::to_string(index), {x, y},
                    {.currentHp = 7, .maxHp = 7, .ac = 15, .ownerIds = {"user-1"}, .monsterId = "goblin"});
}

Json snapshotPayload(Shape shape = {}) {
  Json tokens = Json::object();
  for (int scene = 0; scene < shape.scenes; ++scene) {
    Json list = Json::array();
    for (int index = 0; index < shape.tokens; ++index) {
      list.push_back(
          TokenWire::toDto(token(scene, index, 35.0 + 70 * (index % 25), 35.0 + 70 * (index / 25))).toJson());
    }
    tokens[sceneId(scene)] = std::move(list);
  }
  return Json{{"tokens", std::move(tokens)}};
}

std::vector<Envelope> moveEvents(Shape shape) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, shape.tokens - 1);
  std::uniform_int_distribution<int> cell(0, 40);
  std::vector<Envelope> events;
  events.reserve(moveCount);
  for (int i = 0; i < moveCount; ++i) {
    const int scene = i % shape.scenes;
    const TokenModel moved = token(scene, pick(random), 35.0 + 70 * cell(random), 35.0 + 70 * cell(random));
    events.emplace_back(Envelope::Fields{
        .kind = MessageKind::event,
        .type = "TOKEN_MOVED",
        .seq = i + 1,
        .campaignId = "campaign-1",
        .sceneId = sceneId(scene),
        .payload = Json{{"tokens", Json::array({TokenWire::toDto(moved).toJson()})}},
    });
  }
  return events;
}

void BM_CampaignStateFoldTokenMoved(benchmark::State& state) {
  const Shape shape = shapeOf(state);
  const CampaignState start = CampaignState::fromSnapshot(snapshotPayload(shape));
  const std::vector<Envelope> events = moveEvents(shape);
  for (auto _ : state) {
    CampaignState folded = start;
    for (const Envelope& event : events) folded = folded.apply(event);
    benchmark::DoNotOptimize(folded);
  }
  state.SetItemsProcessed(state.iterations() * moveCount);
}
BENCHMARK(BM_CampaignStateFoldTokenMoved)
    ->ArgNames({"scenes", "tokens"})
    ->Args({sceneCount, tokensPerScene})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond);

void BM_CampaignStateDecodeSnapshot(benchmark::State& state) {
  const Json payload = snapshotPayload();
  for (auto _ : state) {
    CampaignState decoded = CampaignState::fromSnapshot(payload);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * sceneCount * tokensPerScene);
}
BENCHMARK(BM_CampaignStateDecodeSnapshot)->Unit(benchmark::kMillisecond);

// The same snapshot from the frame text, as the realtime client receives it.
void BM_CampaignStateDecodeSnapshotFrame(benchmark::State& state) {
  const std::string frame =
      Envelope(Envelope::Fields{.kind = MessageKind::snapshot, .seq = 1, .payload = snapshotPayload()}).encode();
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  for (auto _ : state) {
    const Envelope envelope = Envelope::decode(frame);
    CampaignState decoded = CampaignState::fromSnapshot(*envelope.payload());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * sceneCount * tokensPerScene);
}
BENCHMARK(BM_CampaignStateDecodeSnapshotFrame)->Unit(benchmark::kMillisecond);

}  // namespace
