#pragma once
// How an update download ends when it does not succeed, and the words the user sees for each reason.
//
//   catch (const UpdateFailed& failed) { toast(updateFailureSentence(failed.reason())); }
//   // "Couldn’t download the update: the download was interrupted."
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

namespace app {

enum class UpdateFailure { interrupted, notInstalled, mismatch, diskFull };

// "interrupted", "notInstalled", ...
QString updateFailureName(UpdateFailure reason);
// "the download was interrupted", "the installer didn’t start", ...
QString updateFailureWords(UpdateFailure reason);
// "Couldn’t download the update: <words>." ("Couldn’t install the update" for notInstalled).
QString updateFailureSentence(UpdateFailure reason);

// A failed download. `what()` is "UpdateFailed: <reason name>" and " (<detail>)" when there is one; the
// detail is for the debug console only.
class UpdateFailed : public std::runtime_error {
 public:
  explicit UpdateFailed(UpdateFailure reason, std::optional<QString> detail = std::nullopt);
  UpdateFailure reason() const { return _reason; }
  const std::optional<QString>& detail() const { return _detail; }

 private:
  UpdateFailure _reason;
  std::optional<QString> _detail;
};

// A download the user cancelled.
class UpdateCancelled : public std::runtime_error {
 public:
  UpdateCancelled() : std::runtime_error("UpdateCancelled") {}
};

// A transfer that moved nothing for longer than its limit.
class TransferTimeout : public std::runtime_error {
 public:
  explicit TransferTimeout(const std::string& what) : std::runtime_error(what) {}
};

// A transfer the network broke off; `what()` names Qt's reason.
class TransferBroken : public std::runtime_error {
 public:
  explicit TransferBroken(const std::string& what) : std::runtime_error(what) {}
};

// The unqualified type name of an error ("TransferTimeout", "FormatError"), for the debug console.
QString errorTypeName(std::exception_ptr error);

}  // namespace app
