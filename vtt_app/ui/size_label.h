#pragma once
// A count of bytes as the short size text every page shows: "0 bytes", "1 byte", "512 bytes", "1.5 KB",
// "10 KB", "1024 KB", "5.6 MB", "3 GB" (1 KB is 1024 bytes). Below 10 of a unit one decimal is kept when
// the value is not whole; from 10 on, whole numbers. Both round halves away from zero, so 1,280 bytes
// (1.25 KB) reads "1.3 KB".
#include <QString>
#include <cstdint>

namespace app {

QString sizeLabel(std::int64_t bytes);

}  // namespace app
