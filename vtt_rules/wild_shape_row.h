#pragma once
// One row of a wild-shape table: from which class level it applies, how many beast forms are known, the
// highest challenge rating of a form (as written, "1/4") and whether forms may fly.
#include <string>

#include "base/json.h"

namespace rules {

class WildShapeRow {
 public:
  WildShapeRow(int level, int known, std::string maxCr, bool fly);
  // "level" (default 1), "known" (default 0), "maxCr" (default "0"), "fly".
  static WildShapeRow fromJson(const base::Json& object);
  // All four keys, always, in that order.
  base::Json toJson() const;

  int level() const { return _level; }
  int known() const { return _known; }
  const std::string& maxCr() const { return _maxCr; }
  bool fly() const { return _fly; }

  friend bool operator==(const WildShapeRow&, const WildShapeRow&) = default;

 private:
  int _level;
  int _known;
  std::string _maxCr;
  bool _fly;
};

}  // namespace rules
