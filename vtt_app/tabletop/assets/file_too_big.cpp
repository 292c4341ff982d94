#include "vtt_app/tabletop/assets/file_too_big.h"

#include <string>

namespace app {

FileTooBig::FileTooBig(int limitMb)
    : std::runtime_error("The file is bigger than " + std::to_string(limitMb) + " MB"), _limit(limitMb) {}

}  // namespace app
