#include "web/ReplyStream.h"

#include <QNetworkReply>

#include <cstring>
#include <limits>

namespace zupo {

ReplyStream::ReplyStream(QNetworkReply *reply, qint64 maxBytes, QObject *parent)
    : QIODevice(parent), _reply(reply), _decoder(reply->rawHeader("Content-Encoding"), maxBytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    reply->setParent(this);
    connect(reply, &QIODevice::readyRead, this, &ReplyStream::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &ReplyStream::OnFinished);
    if (_decoder.Failed()) Fail(_decoder.Failure());
    else if (reply->isFinished()) OnFinished();
}

ReplyStream::~ReplyStream()
{
    // A download left unread stops here instead of running on.
    if (_reply && !_reply->isFinished()) {
        disconnect(_reply, nullptr, this, nullptr);
        _reply->abort();
    }
}

qint64 ReplyStream::bytesAvailable() const { return _decoded.size() + QIODevice::bytesAvailable(); }

bool ReplyStream::atEnd() const { return _ended && _decoded.isEmpty() && !Failed(); }

void ReplyStream::Fail(const QString &why)
{
    if (Failed()) return;
    _failure = why;
    _decoded.clear();
    _ended = true;
    if (_reply && !_reply->isFinished()) {
        disconnect(_reply, nullptr, this, nullptr);
        _reply->abort();
    }
    setErrorString(why);
}

void ReplyStream::Pull(qint64 limit)
{
    while (!Failed() && _reply && _decoded.size() < limit && _reply->bytesAvailable() > 0) {
        if (!_decoder.Feed(_reply->read(StreamBufferBytes), _decoded)) Fail(_decoder.Failure());
    }
}

void ReplyStream::OnReadyRead()
{
    // All that arrived goes through the decoder at once, so the size limit
    // stops a body as it arrives, not when somebody reads it.
    const qint64 before = _decoded.size();
    Pull(std::numeric_limits<qint64>::max());
    if (Failed() || _decoded.size() > before) emit readyRead();
}

void ReplyStream::OnFinished()
{
    if (_ended) return;
    Pull(std::numeric_limits<qint64>::max()); // the reply holds at most its buffer now
    if (!Failed() && _reply && _reply->error() != QNetworkReply::NoError)
        // The reply's own text may carry the address with its query: not in errors.
        Fail(QStringLiteral("The download stopped (network error %1).").arg(int(_reply->error())));
    if (!Failed() && !_decoder.Finish()) Fail(_decoder.Failure());
    _ended = true;
    emit readyRead();
    emit readChannelFinished();
}

qint64 ReplyStream::readData(char *data, qint64 maxSize)
{
    if (Failed()) return -1;
    if (_decoded.isEmpty()) Pull(StreamBufferBytes);
    if (Failed()) return -1;
    const qint64 n = std::min(maxSize, qint64(_decoded.size()));
    memcpy(data, _decoded.constData(), size_t(n));
    _decoded.remove(0, n);
    return n;
}

} // namespace zupo
