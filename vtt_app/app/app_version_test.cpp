/*
 * Pins down which texts count as a version, how versions are ordered, and that the running version
 * passes the same parser as the text given to update checks. The refused texts matter as much as
 * the accepted ones.
 */
#include "vtt_app/app/app_version.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/state/provider_container.h"

namespace app {

// GoogleTest finds this by argument-dependent lookup, so it must stay in AppVersion's own
// namespace and outside the unnamed one; failures then print "1.2.3" instead of raw bytes.
void PrintTo(const AppVersion& version, std::ostream* out) { *out << version.toString().toStdString(); }

namespace {

TEST(AppVersion, ParsesOnlyThreeRunsOfDigits) {
  EXPECT_EQ(AppVersion::tryParse(u"1.2.3"), AppVersion(1, 2, 3));
  EXPECT_EQ(AppVersion::tryParse(u"01.2.3"), AppVersion(1, 2, 3));
  // The largest signed 64-bit number; the last text in the list below is one higher and must fail.
  EXPECT_EQ(AppVersion::tryParse(u"9223372036854775807.0.0"), AppVersion(9223372036854775807, 0, 0));
  // "1.2.٣" ends in a Unicode digit outside '0' to '9', which the reader must refuse.
  for (const char16_t* text : {u"1.2", u"1.2.3.4", u"1.2.3-beta", u"1.2.3+21", u"v1.2.3", u" 1.2.3", u"1.2.3 ", u"",
                               u"1..3", u".2.3", u"1.2.", u"1.-2.3", u"1.2.٣", u"9223372036854775808.0.0"}) {
    EXPECT_EQ(AppVersion::tryParse(text), std::nullopt) << QString::fromUtf16(text).toStdString();
  }
}

TEST(AppVersion, ComparesNumerically) {
  // Dereferences without a check, so pass it only text that parses.
  const auto v = [](const char16_t* text) { return *AppVersion::tryParse(text); };
  EXPECT_GT(v(u"0.10.0"), v(u"0.9.12"));
  EXPECT_GT(v(u"0.10.0").compareTo(v(u"0.9.12")), 0);
  EXPECT_LT(v(u"1.9.9").compareTo(v(u"2.0.0")), 0);
  EXPECT_EQ(v(u"1.0.0"), v(u"1.00.0"));
  EXPECT_EQ(v(u"1.0.0").compareTo(v(u"1.00.0")), 0);
  EXPECT_LT(v(u"1.2.3"), v(u"1.2.10"));
  EXPECT_EQ(v(u"01.002.3").toString(), "1.2.3");
  EXPECT_THROW(AppVersion(1, -1, 0), base::ArgumentError);
}

TEST(AppVersion, ChecksWithOneTestSuffixRemoved) {
  EXPECT_EQ(checkingVersion(u"0.18.0"), AppVersion(0, 18, 0));
  EXPECT_EQ(checkingVersion(u"0.18.0-test"), AppVersion(0, 18, 0));
  EXPECT_EQ(checkingVersion(u"0.18.0-test-test"), std::nullopt);
  EXPECT_EQ(checkingVersion(u"0.18.0-beta"), std::nullopt);
}

// The number itself changes with every release; what holds is its shape and where the app reads it.
TEST(AppVersion, TheRunningVersionIsAReleaseVersionThatTheProvidersGive) {
  const QString running = currentVersion();
  const std::optional<AppVersion> parsed = AppVersion::tryParse(running);
  ASSERT_TRUE(parsed.has_value()) << running.toStdString();
  EXPECT_EQ(parsed->toString(), running);  // written without leading zeros
  EXPECT_EQ(checkingVersion(running), parsed);
  platform::ProviderContainer container;
  EXPECT_EQ(container.read(currentVersionProvider), running);
}

}  // namespace
}  // namespace app
