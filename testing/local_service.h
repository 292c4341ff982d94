#pragma once
// The local service (server/local_service.h) as tests name it.
#include "testing/test_realtime_service.h"
#include "testing/test_service.h"
#include "server/local_service.h"

namespace testing_support {
using namespace server;
}  // namespace testing_support
