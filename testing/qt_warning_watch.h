#pragma once
// Collects every warning, critical and fatal message Qt logs while it lives (from any thread), and still
// passes each on to the handler that was installed before it. Made after the app installed its own
// handler, so the app's capture of critical messages does not swallow them first.
//
//   testing_support::QtWarningWatch warnings;
//   ... open the pages ...
//   EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testing_support {

class QtWarningWatch {
 public:
  QtWarningWatch() {
    QMutexLocker lock(&mutex());
    current() = this;
    _previous = qInstallMessageHandler(&QtWarningWatch::handle);
  }
  ~QtWarningWatch() {
    qInstallMessageHandler(_previous);
    QMutexLocker lock(&mutex());
    current() = nullptr;
  }
  QtWarningWatch(const QtWarningWatch&) = delete;
  QtWarningWatch& operator=(const QtWarningWatch&) = delete;

  QStringList messages() const {
    QMutexLocker lock(&mutex());
    return _messages;
  }

 private:
  static QtWarningWatch*& current() {
    static QtWarningWatch* watch = nullptr;
    return watch;
  }
  static QMutex& mutex() {
    static QMutex shared;
    return shared;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous = nullptr;
    {
      QMutexLocker lock(&mutex());
      QtWarningWatch* watch = current();
      if (!watch) return;
      if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        watch->_messages << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") +
                                message;
      }
      previous = watch->_previous;
    }
    if (previous) previous(type, context, message);
  }

  QtMessageHandler _previous = nullptr;
  QStringList _messages;
};

}  // namespace testing_support
