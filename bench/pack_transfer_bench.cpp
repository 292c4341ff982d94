// One Adventure Pack of 512 MiB through the local service running as its own process: declaring it (the
// SHA-256 over the file's stream), sending it to its signed address, having it checked, and saving a copy.
// Counters: each stage's seconds and "peak_MiB", how far this process's peak resident memory rose above
// what it held before (the file is streamed both ways, never held).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_application.h"
#include "bench/bench_sign_in.h"
#include "testing/local_service.h"
#include "vtt_app/packs/pack_providers.h"

namespace {

double packBenchStatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// A pack document followed by NUL padding up to the service's limit; sparse, so writing it costs nothing.
QString packBenchFile(QTemporaryDir& folder) {
  const QString path = folder.filePath("big.zip");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(testing_support::LocalService::samplePackFile());
  if (!file.resize(testing_support::LocalService::packLimit)) return {};
  return path;
}

void BM_PackUploadAndCopy(benchmark::State& state) {
  ensureBenchApplication();
  LocalServiceProcess service;
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  QTemporaryDir folder;
  const QString file = packBenchFile(folder);
  if (file.isEmpty()) {
    state.SkipWithError("the pack file could not be written");
    return;
  }
  platform::ProviderContainer container(benchServiceOverrides(service.url()));
  if (!benchSignInDev(container, QStringLiteral("Game Master"))) {
    state.SkipWithError("could not sign in");
    return;
  }
  const std::shared_ptr<const app::PackRepository> packs = container.read(app::packRepositoryProvider);
  double peakRise = 0;
  double declareSeconds = 0;
  double sendSeconds = 0;
  double saveSeconds = 0;
  double declarePeak = 0;  // the peak rise by the end of each stage
  double sendPeak = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = packBenchStatusMiB("VmRSS");
    try {
      QElapsedTimer timer;
      timer.start();
      const app::PackUpload upload = benchAwait(packs->declare(file, QStringLiteral("Big")));
      declareSeconds = timer.nsecsElapsed() / 1e9;
      declarePeak = std::max(declarePeak, packBenchStatusMiB("VmHWM") - before);
      timer.restart();
      benchAwait(packs->send(upload, file));
      sendSeconds = timer.nsecsElapsed() / 1e9;
      sendPeak = std::max(sendPeak, packBenchStatusMiB("VmHWM") - before);
      app::PackJob job = benchAwait(packs->complete(upload.pack.id));
      while (!job.ended()) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        job = benchAwait(packs->job(job.id));
      }
      if (job.state != app::PackJobState::succeeded) {
        state.SkipWithError("the pack check failed");
        return;
      }
      timer.restart();
      benchAwait(packs->saveTo(upload.pack.id, folder.filePath("copy.zip")));
      saveSeconds = timer.nsecsElapsed() / 1e9;
      benchAwait(packs->remove(upload.pack.id));
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
    peakRise = std::max(peakRise, packBenchStatusMiB("VmHWM") - before);
  }
  state.counters["declare_s"] = declareSeconds;
  state.counters["send_s"] = sendSeconds;
  state.counters["save_s"] = saveSeconds;
  state.counters["peak_MiB"] = peakRise;
  state.counters["declare_peak_MiB"] = declarePeak;
  state.counters["send_peak_MiB"] = sendPeak;
}

BENCHMARK(BM_PackUploadAndCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
