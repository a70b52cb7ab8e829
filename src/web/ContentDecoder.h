#pragma once
// Undoes a reply's Content-Encoding (gzip, deflate, identity, in any chain)
// piece by piece as the body arrives, and stops once the expanded body would
// pass a size limit: a few hundred kilobytes of gzip can expand to gigabytes.
// The client asks for gzip and deflate itself, so Qt leaves bodies as they came.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace zupo {

class ContentDecoder
{
public:
    // maxBytes: the largest expanded body accepted (negative: no limit).
    ContentDecoder(const QByteArray &contentEncoding, qint64 maxBytes);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Expands the next piece of the body and appends the result to out.
    // False once the body failed (see Failure); later calls do nothing.
    bool Feed(const QByteArray &piece, QByteArray &out);
    // The body ended: false when a coded stream stopped short of its end.
    bool Finish();

    bool Failed() const { return !_failure.isEmpty(); }
    bool TooLarge() const { return _tooLarge; }
    QString Failure() const { return _failure; }
    qint64 ExpandedBytes() const { return _expanded; }

private:
    struct Stage;
    bool Fail(const QString &why);

    QList<std::shared_ptr<Stage>> _stages; // the last applied coding first
    qint64 _max;
    qint64 _expanded = 0;
    bool _tooLarge = false;
    QString _failure;
};

} // namespace zupo
