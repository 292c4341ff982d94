#pragma once
// The guide's records held in memory for tests; each write is kept as the records it carried.
#include <map>
#include <vector>

#include "vtt_app/scenes/prep_guide/prep_guide_store.h"

namespace app::testing_prep {

class MemoryPrepStore final : public PrepGuideStore {
 public:
  std::map<QString, PrepRecord> held;
  std::vector<std::map<QString, PrepRecord>> writes;

  QCoro::Task<std::map<QString, PrepRecord>> read(QString) override { co_return held; }
  QCoro::Task<> write(QString, std::map<QString, PrepRecord> records, std::optional<std::set<QString>>) override {
    held = records;
    writes.push_back(std::move(records));
    co_return;
  }
};

}  // namespace app::testing_prep
