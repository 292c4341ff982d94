#pragma once
// The service's reference content as tests name it.
#include "server/sample_content.h"

namespace testing_support {
using namespace server;
}  // namespace testing_support
