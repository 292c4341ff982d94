#pragma once
// A file over an upload limit, checked before any of it is read. `limitMb()` is the limit in MB (of
// 1,048,576 bytes); `describeError` words it "That image is over <n> MB.".
#include <stdexcept>

namespace app {

class FileTooBig : public std::runtime_error {
 public:
  explicit FileTooBig(int limitMb);
  int limitMb() const { return _limit; }

 private:
  int _limit;
};

}  // namespace app
