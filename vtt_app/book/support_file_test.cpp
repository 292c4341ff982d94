/*
 * Checks in a real temporary folder that a write cut short keeps the previous file byte for byte
 * and that a later whole write replaces it, using a lowered file size limit to act as a full disk.
 */
#include "vtt_app/book/support_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "testing/await.h"

namespace app {
namespace {

// Files of this process grow no longer than `bytes` while it lives, as on a disk that fills: a write past
// it fails (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_before);
    _signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = _before;
    // Only the soft limit is lowered: an unprivileged process may raise that again up to the hard
    // limit, which the destructor relies on.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_before);
    std::signal(SIGXFSZ, _signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit _before{};
  void (*_signal)(int) = nullptr;
};

base::Json withText(std::size_t length) { return base::Json{{"place", std::string(length, 'x')}}; }

TEST(SupportJsonFileTest, AWriteThatFailsPartWayKeepsTheOldContentAndAWholeWriteReplacesIt) {
  QTemporaryDir folder;
  SupportJsonFile file(QStringLiteral("reader_place.json"), [path = folder.path()] { return path; });
  testing_support::await(file.write(withText(2000)));
  const QByteArray before = [&] {
    QFile written(file.path());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
  }();
  ASSERT_GT(before.size(), 2000);
  {
    // 4096 lies between the old content, a little over 2000 bytes, and the new, over 10000, so the
    // write fails part way. The block ends before the checks, which restores the limit.
    const FileSizeLimit fullDisk(4096);
    testing_support::await(file.write(withText(10000)));
  }
  EXPECT_EQ(testing_support::await(file.read()), withText(2000));
  QFile kept(file.path());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), before);
  // The failed attempt must not leave its temporary file behind either.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("reader_place.json")});

  testing_support::await(file.write(withText(10000)));
  EXPECT_EQ(testing_support::await(file.read()), withText(10000));
}

}  // namespace
}  // namespace app
