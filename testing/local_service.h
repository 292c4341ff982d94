#pragma once
// The local service (server/local_service.h) and its pack archives as tests name them.
#include "testing/test_realtime_service.h"
#include "testing/test_service.h"
#include "server/local_pack_archive.h"
#include "server/local_service.h"

namespace testing_support {
using namespace server;
}  // namespace testing_support
