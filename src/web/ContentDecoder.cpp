#include "web/ContentDecoder.h"

#include <zlib.h>

namespace zupo {

// One coding of the chain: a zlib inflater, or nothing for an unknown coding.
struct ContentDecoder::Stage
{
    enum class Kind { Gzip, Deflate };
    Kind kind;
    z_stream zs{};
    bool started = false; // inflateInit2 ran
    bool ended = false;   // Z_STREAM_END seen; what follows is ignored
    bool sawInput = false;
    qint64 produced = 0;  // bytes this stage has given out so far
    QByteArray header;    // deflate: the first bytes, until zlib or raw is known

    explicit Stage(Kind k) : kind(k) {}
    ~Stage()
    {
        if (started) inflateEnd(&zs);
    }

    // False on corrupt data.
    bool Start(int windowBits)
    {
        if (inflateInit2(&zs, windowBits) != Z_OK) return false;
        started = true;
        return true;
    }

    // Expands in and appends the result to out; sets overflow instead once
    // this stage's whole output would pass max (max < 0: no limit).
    bool Run(const QByteArray &in, QByteArray &out, qint64 max, bool &overflow)
    {
        if (ended || in.isEmpty()) return true;
        sawInput = true;
        QByteArray input = in;
        if (!started) {
            if (kind == Kind::Gzip) {
                if (!Start(16 + MAX_WBITS)) return false;
            } else {
                // "deflate" means the zlib format; some servers send raw deflate data.
                header += input;
                if (header.size() < 2) return true;
                const unsigned b0 = uchar(header[0]), b1 = uchar(header[1]);
                const bool zlibFormat = (b0 & 0x0f) == 8 && ((b0 << 8) | b1) % 31 == 0;
                if (!Start(zlibFormat ? MAX_WBITS : -MAX_WBITS)) return false;
                input = header;
                header.clear();
            }
        }
        zs.next_in = reinterpret_cast<Bytef *>(input.data());
        zs.avail_in = uInt(input.size());
        char chunk[16384];
        while (zs.avail_in > 0 || zs.avail_out == 0) {
            zs.next_out = reinterpret_cast<Bytef *>(chunk);
            zs.avail_out = sizeof chunk;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
            const qint64 n = qint64(sizeof chunk - zs.avail_out);
            if (max >= 0 && produced + n > max) {
                overflow = true;
                return true;
            }
            out.append(chunk, n);
            produced += n;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (rc == Z_BUF_ERROR && n == 0) break;
        }
        return true;
    }

    bool Complete() const { return !sawInput || ended; }
};

ContentDecoder::ContentDecoder(const QByteArray &contentEncoding, qint64 maxBytes) : _max(maxBytes)
{
    const QList<QByteArray> codings = contentEncoding.split(',');
    for (auto it = codings.rbegin(); it != codings.rend(); ++it) {
        const QByteArray coding = it->trimmed().toLower();
        if (coding.isEmpty() || coding == "identity") continue;
        if (coding == "gzip" || coding == "x-gzip") _stages << std::make_shared<Stage>(Stage::Kind::Gzip);
        else if (coding == "deflate") _stages << std::make_shared<Stage>(Stage::Kind::Deflate);
        else {
            Fail(QStringLiteral("The reply body uses a coding the client does not know."));
            return;
        }
    }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::Fail(const QString &why)
{
    if (_failure.isEmpty()) _failure = why;
    return false;
}

bool ContentDecoder::Feed(const QByteArray &piece, QByteArray &out)
{
    if (Failed()) return false;
    QByteArray data = piece;
    // Every stage is held to the limit: a coding inside another one could
    // expand into a huge intermediate body just as well.
    for (qsizetype i = 0; i < _stages.size(); ++i) {
        QByteArray next;
        bool overflow = false;
        if (!_stages[i]->Run(data, next, _max, overflow))
            return Fail(QStringLiteral("The reply body could not be decompressed."));
        if (overflow) {
            _tooLarge = true;
            return Fail(QStringLiteral("The reply body is larger than %1 bytes.").arg(_max));
        }
        data = std::move(next);
    }
    if (_max >= 0 && _expanded + data.size() > _max) {
        _tooLarge = true;
        return Fail(QStringLiteral("The reply body is larger than %1 bytes.").arg(_max));
    }
    _expanded += data.size();
    out += data;
    return true;
}

bool ContentDecoder::Finish()
{
    if (Failed()) return false;
    // A deflate body shorter than its two header bytes still has to be tried.
    for (const auto &stage : _stages)
        if (!stage->started && !stage->header.isEmpty())
            return Fail(QStringLiteral("The reply body could not be decompressed."));
    for (const auto &stage : _stages)
        if (!stage->Complete()) return Fail(QStringLiteral("The reply body could not be decompressed."));
    return true;
}

} // namespace zupo
