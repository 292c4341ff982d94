#pragma once
// For benchmarks against the in-process local service: the service started, the GM signed in on a new
// provider container and a new campaign "Bench" made, or the benchmark skipped with the reason.
//
//   if (!benchStartGmCampaign(state, local, container, campaign)) return;
#include <benchmark/benchmark.h>

#include <QString>
#include <memory>

#include "bench/bench_sign_in.h"
#include "testing/local_service.h"
#include "vtt_app/campaigns/campaign_repository.h"

// The same without the campaign.
inline bool benchStartGm(benchmark::State& state, testing_support::LocalService& local,
                         std::unique_ptr<platform::ProviderContainer>& container) {
  if (!local.start()) {
    state.SkipWithError("the local service did not start");
    return false;
  }
  container = std::make_unique<platform::ProviderContainer>(benchServiceOverrides(local.url()));
  if (!benchSignInDev(*container, QStringLiteral("Game Master"))) {
    state.SkipWithError("the sign-in failed");
    return false;
  }
  return true;
}

inline bool benchStartGmCampaign(benchmark::State& state, testing_support::LocalService& local,
                                 std::unique_ptr<platform::ProviderContainer>& container, QString& campaign) {
  if (!benchStartGm(state, local, container)) return false;
  campaign = benchAwait(container->read(app::campaignRepositoryProvider)->create(QStringLiteral("Bench"))).id();
  return true;
}
