#pragma once
// The service's sample characters as tests name it.
#include "server/sample_characters.h"

namespace testing_support {
using namespace server;
}  // namespace testing_support
