/*
 * Turns failure reasons into text and exceptions into type names. `updateFailureName` gives the
 * identifier that `UpdateFailed` puts into `what()`, while `updateFailureSentence` wraps the words
 * of `updateFailureWords` into the sentence for the user. `errorTypeName` works on any exception
 * by asking the C++ runtime for its type.
 */
#include "vtt_app/updates/update_errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace app {

QString updateFailureName(UpdateFailure reason) {
  switch (reason) {
    case UpdateFailure::interrupted:
      return QStringLiteral("interrupted");
    case UpdateFailure::notInstalled:
      return QStringLiteral("notInstalled");
    case UpdateFailure::mismatch:
      return QStringLiteral("mismatch");
    case UpdateFailure::diskFull:
      return QStringLiteral("diskFull");
  }
  // Reached only by a value outside the enum, which then reads as an interrupted download.
  return QStringLiteral("interrupted");
}

QString updateFailureWords(UpdateFailure reason) {
  switch (reason) {
    case UpdateFailure::interrupted:
      return QStringLiteral("the download was interrupted");
    case UpdateFailure::notInstalled:
      return QStringLiteral("the installer didn\u2019t start");
    case UpdateFailure::mismatch:
      return QStringLiteral("it didn\u2019t match what we published");
    case UpdateFailure::diskFull:
      return QStringLiteral("there\u2019s no room on the disk");
  }
  return QStringLiteral("the download was interrupted");
}

QString updateFailureSentence(UpdateFailure reason) {
  const QString lead = reason == UpdateFailure::notInstalled ? QStringLiteral("Couldn\u2019t install the update")
                                                             : QStringLiteral("Couldn\u2019t download the update");
  return lead + QStringLiteral(": ") + updateFailureWords(reason) + QLatin1Char('.');
}

// The base class is initialised before the members, so `detail` is still intact when the message
// is built and is moved from only afterwards.
UpdateFailed::UpdateFailed(UpdateFailure reason, std::optional<QString> detail)
    : std::runtime_error(("UpdateFailed: " + updateFailureName(reason) +
                          (detail ? QStringLiteral(" (") + *detail + QLatin1Char(')') : QString()))
                             .toStdString()),
      _reason(reason),
      _detail(std::move(detail)) {}

// Rethrowing makes the error the current one, as the runtime reports a type only inside a handler.
// Null is answered first because rethrowing a null pointer is undefined.
QString errorTypeName(std::exception_ptr error) {
  if (!error) return QStringLiteral("null");
  const std::type_info* type = nullptr;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    type = abi::__cxa_current_exception_type();
  }
  if (!type) return QStringLiteral("unknown");
  int status = 0;
  // The demangled text is allocated with malloc, hence `free` as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                   std::free);
  // Falls back to the mangled name if demangling fails. Template names keep their namespaces:
  // cutting "a::Box<b::Item>" at the last "::" would leave "Item>".
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type->name());
  // Namespaces say nothing to the reader: "base::FormatError" is "FormatError".
  if (!name.contains(QLatin1Char('<'))) name = name.section(QStringLiteral("::"), -1);
  return name;
}

}  // namespace app
