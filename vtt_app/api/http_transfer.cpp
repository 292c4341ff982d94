#include "vtt_app/api/http_transfer.h"

#include <QNetworkRequest>
#include <QPointer>
#include <vector>

#include "platform/state/completion.h"

namespace app {

namespace {

// What the transfer gathers while it runs; the coroutine may resume after the reply is gone.
struct HttpTransferState {
  std::shared_ptr<platform::Completion<>> done = std::make_shared<platform::Completion<>>();
  platform::Timer idle;
  bool ended = false;
  bool headSeen = false;
  HttpOutcome outcome;
};

// Our connections go, a reply still running is aborted, and the reply is deleted from the event loop.
struct HttpReplyRelease {
  QPointer<QNetworkReply> reply;
  std::vector<QMetaObject::Connection> connections;  // ours only: Qt's own stay

  explicit HttpReplyRelease(QNetworkReply* started) : reply(started) {}
  HttpReplyRelease(const HttpReplyRelease&) = delete;
  HttpReplyRelease& operator=(const HttpReplyRelease&) = delete;
  ~HttpReplyRelease() {
    for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
    if (reply) {
      if (!reply->isFinished()) reply->abort();
      reply->deleteLater();
    }
  }
};

}  // namespace

void HttpTransferStop::stop(std::exception_ptr failure) {
  if (_failure) return;
  _failure = std::move(failure);
  if (_end) _end(_failure);
}

QCoro::Task<HttpOutcome> runHttpTransfer(QNetworkReply* started, HttpTransferOptions options) {
  HttpReplyRelease release(started);
  QPointer<QNetworkReply> reply = started;
  auto state = std::make_shared<HttpTransferState>();
  std::weak_ptr<HttpTransferState> weak = state;
  const std::shared_ptr<platform::Clock> clock =
      options.clock ? options.clock : std::make_shared<platform::SystemClock>();

  // The first ending decides. A reply ended early is aborted from the event loop, not from inside one of its
  // own signals: Qt's reply reports its error twice then, corrupting itself.
  const auto end = [weak, reply](HttpEnd how, std::exception_ptr failure) {
    auto held = weak.lock();
    if (!held || held->ended) return;
    held->ended = true;
    held->idle.cancel();
    held->outcome.end = how;
    held->outcome.failure = std::move(failure);
    if (how != HttpEnd::finished && how != HttpEnd::closed) {
      held->outcome.body.clear();
      if (reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    held->done->settle();
  };
  const auto rearm = [weak, end, clock, idle = options.idleLimit] {
    auto held = weak.lock();
    if (!held || held->ended || !idle) return;
    held->idle = clock->singleShot(*idle, [end] { end(HttpEnd::idle, nullptr); });
  };
  const auto takeHead = [weak, reply, end, onHead = options.onHead] {
    auto held = weak.lock();
    if (!held || held->ended || !reply || held->headSeen) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    held->headSeen = true;
    held->outcome.status = status;
    held->outcome.contentType = reply->rawHeader("Content-Type");
    if (!onHead) return;
    try {
      onHead(status.toInt());
    } catch (...) {
      end(HttpEnd::failed, std::current_exception());
    }
  };
  const auto readSome = [weak, reply, end, takeHead, maxBytes = options.maxBytes, sink = options.sink] {
    takeHead();
    auto held = weak.lock();
    if (!held || held->ended || !reply || !reply->isOpen()) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (maxBytes >= 0 && held->outcome.received + chunk.size() > maxBytes) {
      held->outcome.received += chunk.size();
      end(HttpEnd::tooLarge, nullptr);
      return;
    }
    held->outcome.received += chunk.size();
    if (!sink) {
      held->outcome.body += chunk;
      return;
    }
    try {
      sink(chunk);
    } catch (...) {
      end(HttpEnd::failed, std::current_exception());
    }
  };

  release.connections.push_back(
      QObject::connect(started, &QNetworkReply::metaDataChanged, started, [reply, end, takeHead, maxBytes = options.maxBytes] {
        if (!reply) return;
        takeHead();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes >= 0 && length.isValid() && length.toLongLong() > maxBytes) end(HttpEnd::tooLarge, nullptr);
      }));
  release.connections.push_back(QObject::connect(started, &QNetworkReply::readyRead, started, [rearm, readSome] {
    rearm();
    readSome();
  }));
  release.connections.push_back(
      QObject::connect(started, &QNetworkReply::uploadProgress, started, [rearm] { rearm(); }));
  release.connections.push_back(QObject::connect(
      started, &QNetworkReply::downloadProgress, started,
      [weak, rearm, onProgress = options.onProgress](qint64 received, qint64 total) {
        rearm();
        const auto held = weak.lock();
        if (onProgress && held && !held->ended) onProgress(received, total);
      }));
  const auto finish = [weak, reply, end, readSome] {
    auto held = weak.lock();
    if (!held || held->ended || !reply) return;
    readSome();
    if (held->ended) return;
    held->outcome.error = reply->error();
    held->outcome.errorString = reply->errorString();
    end(HttpEnd::finished, nullptr);
  };
  release.connections.push_back(QObject::connect(started, &QNetworkReply::finished, started, finish));
  // The HTTP client was destroyed with the reply in flight: no finished signal follows.
  release.connections.push_back(QObject::connect(started, &QObject::destroyed, [weak, end] {
    auto held = weak.lock();
    if (!held || held->ended) return;
    held->outcome.error = QNetworkReply::OperationCanceledError;
    held->outcome.errorString = QStringLiteral("the HTTP client was closed");
    end(HttpEnd::closed, nullptr);
  }));
  const std::shared_ptr<HttpTransferStop> stop = options.stop;
  if (stop) {
    stop->attach([end](std::exception_ptr failure) { end(HttpEnd::failed, std::move(failure)); });
    if (stop->failure()) end(HttpEnd::failed, stop->failure());
  }
  rearm();
  // Finished before the connections were made (an immediate failure): take what it gave.
  if (started->isFinished()) finish();
  co_await state->done->wait();
  if (stop) stop->detach();
  co_return std::move(state->outcome);
}

}  // namespace app
