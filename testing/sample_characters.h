#pragma once
// The two sample characters every developer user finds in their roster on the local service: a level-5
// character and a level-20 multiclass one. One place for the local service, the widget tests, the
// screenshots and the benchmark.
#include <array>

#include "base/json.h"

namespace testing_support {

struct SampleCharacter {
  const char* name;
  // The "build" object as the service stores it.
  base::Json build;
};

inline std::array<SampleCharacter, 2> sampleCharacters() {
  return {SampleCharacter{"Brannoc Vell", base::Json{{"classes", {{{"classId", "fighter"}, {"level", 5}}}}}},
          SampleCharacter{"Isolde Marrow",
                          base::Json{{"classes",
                                      {{{"classId", "wizard"}, {"level", 12}}, {{"classId", "cleric"}, {"level", 8}}}}}}};
}

}  // namespace testing_support
