#pragma once
// The body of a download as a readable stream while it arrives: each piece
// is taken from the reply in reads of StreamBufferBytes as it comes in, the
// stream expands the Content-Encoding, and it fails (and stops the download)
// once the expanded body passes its limit. Nothing waits for the whole body.
//
// Reading: read() gives what has arrived; 0 with atEnd() false means "wait
// for readyRead" (also raised at the end); 0 with atEnd() true is the end;
// -1 is a failed body (network, coding or size), from then on.

#include "web/ContentDecoder.h"

#include <QIODevice>
#include <QPointer>

class QNetworkReply;

namespace zupo {

class ReplyStream : public QIODevice
{
    Q_OBJECT
public:
    static constexpr qint64 StreamBufferBytes = 16384;

    // Takes the reply (the stream deletes it); maxBytes limits the expanded body.
    ReplyStream(QNetworkReply *reply, qint64 maxBytes, QObject *parent = nullptr);
    ~ReplyStream() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

    bool Failed() const { return !_failure.isEmpty(); }
    QString Failure() const { return _failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Moves arrived bytes through the decoder until `limit` expanded bytes wait.
    void Pull(qint64 limit);
    void OnReadyRead();
    void OnFinished();
    void Fail(const QString &why);

    QPointer<QNetworkReply> _reply;
    ContentDecoder _decoder;
    QByteArray _decoded;
    bool _ended = false;
    QString _failure;
};

} // namespace zupo
