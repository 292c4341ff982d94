#pragma once
// Every web and mail address the app ships with, fixed when it is built and kept in this one place. The
// product's own (its download page and privacy contact) are the maker's to confirm before a release; the
// service's address is the CMake setting BRINDLE_SERVER_URL, the update source's `updatesUrlProvider`.

namespace app {

// The product's download page: "Download update" on the sign-in page, the update flow and the status bar.
inline constexpr const char* downloadUrl = "https://brindlemoor.app/download";

namespace legal {
// Where the game content comes from, and under which licence.
inline constexpr const char* srdAddress = "https://www.dndbeyond.com/srd";
inline constexpr const char* ccByAddress = "https://creativecommons.org/licenses/by/4.0/legalcode";
inline constexpr const char* open5eAddress = "https://open5e.com";
inline constexpr const char* open5eApiAddress = "https://github.com/open5e/open5e-api";
// The maker's privacy contact, for account deletion by mail.
inline constexpr const char* privacyAddress = "privacy@brindlemoor.app";
}  // namespace legal

}  // namespace app
