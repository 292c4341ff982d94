#pragma once
// The service's HTTP front as tests name it: a scripted stand-in for the service in network tests.
#include "server/http_service.h"

namespace testing_support {
using namespace server;
using TestService = server::HttpService;

}  // namespace testing_support
