// Decoding a timeline page of 80 posts into records, against parsing the
// same bytes with QJsonDocument::fromJson alone, measured side by side in one
// run. Prints the ratio (target: at most 2.5). --quick keeps the run short.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/BaseZupoResponseModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "web/ModelDecoder.h"

using namespace zupo;

namespace {
// A page shaped like the server's: ids as numbers, 0/1 flags, six-digit
// fractions in dates, nested counts, a re-poster now and then, entities.
QByteArray TimelinePage(int posts)
{
    QJsonArray records;
    for (int i = 0; i < posts; ++i) {
        // Ids this large exceed 2^53, so a double could not hold them exactly; the LL suffixes
        // keep the arithmetic in 64-bit integers. Post 79 gets 1200000000000625601.
        const qint64 id = 1200000000000000000LL + i * 7919LL;
        // The index drives the variation, so every run builds identical bytes. Post 79 has created
        // 2016-03-24T18:42:10.123535: the day stays within 01 to 28, and the fraction keeps six
        // digits for any page below 876544 posts. Four posts in five carry a null venueName
        // instead of lacking the key.
        QJsonObject post{
            {"userId", 930000000000000000LL + i},
            {"username", QStringLiteral("looper_%1").arg(i)},
            {"avatarUrl", QStringLiteral("https://media.zupo.test/avatars/%1.jpg").arg(i)},
            {"profileBackground", "0x5082e5"},
            {"postId", id},
            {"liked", i % 3 == 0 ? 1 : 0},
            {"private", 0},
            {"myRepostId", 0},
            {"thumbnailUrl", QStringLiteral("https://media.zupo.test/thumbs/%1.jpg?versionId=abc%1").arg(id)},
            {"videoUrl", QStringLiteral("https://media.zupo.test/videos/%1.mp4?versionId=def%1").arg(id)},
            {"videoLowUrl", QStringLiteral("https://media.zupo.test/videos_low/%1.mp4").arg(id)},
            {"shareUrl", QStringLiteral("https://zupo.test/p/%1").arg(id)},
            {"permalinkUrl", QStringLiteral("https://zupo.test/p/%1").arg(id)},
            {"description", QStringLiteral("loop number %1 with @friend_%1 #loop #fun").arg(i)},
            {"venueName", i % 5 == 0 ? QJsonValue("Harbour Front") : QJsonValue()},
            {"commentSettings", "all"},
            {"created", QStringLiteral("2016-03-%1T18:42:10.%2").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(123456 + i)},
            {"likes", QJsonObject{{"count", 100 + i * 13}, {"anchorStr", ""}, {"records", QJsonArray()}}},
            {"reposts", QJsonObject{{"count", i * 3}, {"records", QJsonArray()}}},
            {"comments", QJsonObject{{"count", i % 17}, {"records", QJsonArray()}}},
            {"loops", QJsonObject{{"count", 1000.0 * i + 0.5}, {"velocity", 1.25 * i}, {"onFire", i % 7 == 0 ? 1 : 0}}},
            {"following", i % 2},
            {"audio_tracks", QJsonArray{QJsonObject{{"track", QJsonObject{{"artistName", "Band"}, {"trackName", QStringLiteral("Song %1").arg(i)}, {"albumArtist", "Band"}}}}}},
            {"entities", QJsonArray{
                QJsonObject{{"type", "mention"}, {"id", 940000000000000000LL + i}, {"title", QStringLiteral("friend_%1").arg(i)}, {"range", QJsonArray{17, 27}}, {"link", QStringLiteral("zupo://user-id/%1").arg(i)}},
                QJsonObject{{"type", "tag"}, {"id", 0}, {"title", "loop"}, {"range", QJsonArray{28, 33}}, {"link", "zupo://tag/loop"}},
                QJsonObject{{"type", "tag"}, {"id", 0}, {"title", "fun"}, {"range", QJsonArray{34, 38}}, {"link", "zupo://tag/fun"}}}},
            {"tags", QJsonArray{QJsonObject{{"tagId", 1}, {"tag", "loop"}}}},
            {"explicitContent", 0},
            {"verified", i % 11 == 0 ? 1 : 0},
        };
        // Posts 0, 4, 8 and so on get a repost object, 20 of 80; in the others the key is absent,
        // not null. Since ids are 7919 apart, id + 1 never equals another post's id.
        if (i % 4 == 0)
            post.insert("repost", QJsonObject{{"repostId", id + 1}, {"user", QJsonObject{
                {"userId", 950000000000000000LL + i}, {"username", QStringLiteral("reposter_%1").arg(i)},
                {"avatarUrl", "https://media.zupo.test/avatars/r.jpg"}, {"following", 1}, {"private", 0}}}});
        records.append(post);
    }
    const QJsonObject page{
        {"code", ""}, {"error", ""}, {"success", true},
        {"data", QJsonObject{{"count", 4000}, {"anchorStr", "1234567890123456789"}, {"anchor", 1234567890123456789LL},
                             {"nextPage", 2}, {"previousPage", QJsonValue()}, {"size", posts}, {"records", records}}}};
    // Compact output leaves out indentation and line breaks, so neither timing includes skipping
    // whitespace.
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

// Returns the wall time of the whole batch of reps calls, not of one call; the caller divides.
template <typename F>
double Seconds(F &&work, int reps)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < reps; ++i) work();
    return double(t.nsecsElapsed()) / 1e9;
}

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty. An
// odd count gives the true middle, index 4 of 9; an even count would give the upper of the two
// middle values.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

// The exit code reports only whether the fixture decoded: a ratio above the target is printed and
// still returns 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // The page size 80 is repeated in the check below and in the printed heading, so change them
    // together.
    const QByteArray body = TimelinePage(80);

    // Check once that the decode really produces the page.
    const auto check = ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(body);
    // The tests run from the outside in, each guarding the next dereference. The timed decode
    // below dereferences its result unchecked and relies on this having passed for the same bytes.
    if (!check || !check->Data || check->Data->Records().size() != 80) {
        std::fprintf(stderr, "bench_decode: the fixture did not decode into 80 posts\n");
        return 1;
    }

    // Both round counts are odd, so each median is a batch that was really measured.
    const int rounds = quick ? 9 : 41;
    const int reps = quick ? 8 : 30;
    std::vector<double> parse, decode;
    // Writing each result to a volatile keeps the compiler from dropping the work as unused.
    volatile qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        // Alternate the two so drift and warm-up hit both alike.
        parse.push_back(Seconds([&] { sink = sink + QJsonDocument::fromJson(body).object().size(); }, reps));
        // The page is destroyed inside the lambda, so freeing the records counts towards the
        // decode time, just as freeing the document counts in the parse batch.
        decode.push_back(Seconds([&] {
            const auto page = ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(body);
            sink = sink + page->Data->Records().size();
        }, reps));
    }
    // Seconds per call: a median batch of 0.024 s over 30 reps gives 0.0008 s, printed as 800.0
    // us.
    const double p = Median(parse) / reps, d = Median(decode) / reps;
    std::printf("bench_decode: %d bytes, 80 posts\n", int(body.size()));
    std::printf("  QJsonDocument::fromJson alone: %8.1f us\n", p * 1e6);
    std::printf("  decode into records:           %8.1f us\n", d * 1e6);
    std::printf("  ratio decode/fromJson: %.2f (target <= 2.5)\n", d / p);
    return 0;
}
