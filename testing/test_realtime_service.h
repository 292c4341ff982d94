#pragma once
// The service's realtime front as tests name it: scripted frames for network tests.
#include "testing/test_service.h"
#include "server/realtime_service.h"

namespace testing_support {
using namespace server;
using TestRealtimeService = server::RealtimeService;

}  // namespace testing_support
