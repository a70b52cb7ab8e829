// The JSON layer against Qt's own parser, in one run: reading a page of 80
// posts (text -> records) and writing them back, each as a ratio to
// QJsonDocument doing the parse (or the write) alone.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace bench {

// Four nested records and a synthetic reply feed a timing run: an Envelope points to a Page, whose
// Records hold Posts, each with one User in Repost and a list of Entity objects. TimelineReply
// builds the text once, and main decodes it as a check before any clock starts. Nanoseconds then
// times three reads of those same bytes and two writes, passing each result to a shared sink. The
// timed reads use Data() without testing it, so they rely on that first check having passed.
class User : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(bool, Verified)
    ZUPO_PROPERTY(int, FollowerCount)
    ZUPO_PROPERTY(QString, Location)
public:
    Q_INVOKABLE explicit User(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class Entity : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Type)
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QList<int>, Range)
public:
    Q_INVOKABLE explicit Entity(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// Several members differ in form from the reply: userId arrives as a bare number for a QString,
// liked as 0 for a bool, venueName as null, and myRepostId as 0 for an optional string.
class Post : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QString, VideoUrl)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(QString, ShareUrl)
    ZUPO_PROPERTY(QString, PermalinkUrl)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    ZUPO_PROPERTY(QString, VenueName)
    ZUPO_PROPERTY(QString, Location)
    ZUPO_PROPERTY(bool, Liked)
    ZUPO_PROPERTY(bool, Verified)
    ZUPO_PROPERTY(bool, ExplicitContent)
    ZUPO_PROPERTY(int, LikesCount)
    ZUPO_PROPERTY(int, CommentsCount)
    ZUPO_PROPERTY(int, RepostsCount)
    ZUPO_PROPERTY(double, LoopsCount)
    ZUPO_PROPERTY(std::optional<QString>, MyRepostId)
    ZUPO_PROPERTY(bench::User *, Repost)
    ZUPO_PROPERTY(QList<bench::Entity *>, Entities)
    ZUPO_PROPERTY(QStringList, Tags)
public:
    Q_INVOKABLE explicit Post(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class Page : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<bench::Post *>, Records)
    ZUPO_PROPERTY(QString, AnchorStr)
public:
    Q_INVOKABLE explicit Page(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class Envelope : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Code)
    ZUPO_PROPERTY(bool, Success)
    ZUPO_PROPERTY(bench::Page *, Data)
public:
    Q_INVOKABLE explicit Envelope(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace bench

// These stand outside namespace bench, so the names are fully qualified. The two types listed are
// the ones held in a QList of pointers; User and Page are reached through single pointers.
ZUPO_JSON_LIST(bench::Entity)
ZUPO_JSON_LIST(bench::Post)

namespace {
// A reply as the server writes it: camel-case names, ids as numbers, flags
// as 0/1, and members the records do not have.
QByteArray TimelineReply(int posts)
{
    QByteArray out = "{\"code\":\"\",\"success\":true,\"data\":{\"anchorStr\":\"1269437234449403904\",\"count\":900,\"records\":[";
    for (int i = 0; i < posts; ++i) {
        // The comma goes before every post but the first, since JSON allows none after the last
        // element. With posts at 0 the array is simply empty.
        if (i) out += ',';
        // Ids of this size lie past 2^53, where neighbouring doubles are 256 apart, so the 80
        // consecutive ids would run together if they were read as doubles.
        out += "{\"postId\":" + QByteArray::number(Q_INT64_C(1269437234449403904) + i)
            + ",\"userId\":1269437234449403905,\"username\":\"Some User Name\","
              "\"description\":\"a caption with #tag and @mention of someone else\","
              "\"videoUrl\":\"https://v.example.test/videos/abc/def/123456789.mp4?versionId=abcdef\","
              "\"thumbnailUrl\":\"https://v.example.test/thumbs/abc/123.jpg\",\"avatarUrl\":\"https://v.example.test/a/1.jpg\","
              "\"shareUrl\":\"https://example.test/v/abcdef\",\"permalinkUrl\":\"https://example.test/v/abcdef\","
              "\"created\":\"2016-03-07T18:42:10.123456\",\"venueName\":null,\"location\":\"Somewhere, CA\","
              "\"liked\":0,\"verified\":1,\"explicitContent\":0,\"likes\":{\"count\":12345,\"records\":[],\"anchorStr\":\"\"},"
              "\"likesCount\":12345,\"commentsCount\":12,\"repostsCount\":45,\"loopsCount\":1234567.0,\"myRepostId\":0,"
              "\"repost\":{\"userId\":5,\"username\":\"x\",\"avatarUrl\":\"u\",\"verified\":1,\"followerCount\":3,\"location\":\"y\"},"
              "\"entities\":[{\"type\":\"tag\",\"id\":12,\"title\":\"tag\",\"range\":[10,14]},"
              "{\"type\":\"mention\",\"id\":1269437234449403904,\"title\":\"someone\",\"range\":[20,28]}],\"tags\":[\"tag\"]}";
    }
    out += "]}}";
    return out;
}

// Returns the mean time per call, loop overhead included, so rounds must be above zero. For
// example, 400 rounds taking 200,000,000 ns give 500,000, which main prints as 500 us.
template <typename F>
double Nanoseconds(int rounds, F work)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) work();
    return double(t.nsecsElapsed()) / rounds;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    const int rounds = quick ? 20 : 400;
    const QByteArray reply = TimelineReply(80);

    // warm the per-class tables, and check what is read
    {
        bench::Envelope e;
        zupo::Serialization::ReadInto(&e, reply);
        // The order matters: the null test guards Records(), and the size test guards index 3.
        // Each post carries one tag and one mention, hence 2 entities.
        if (!e.Data() || e.Data()->Records().size() != 80 || e.Data()->Records()[3]->Entities().size() != 2) {
            std::fprintf(stderr, "decode check failed\n");
            return 1;
        }
    }
    // Writes to a volatile must be carried out, so the compiler cannot discard the results as
    // unused.
    volatile qsizetype sink = 0;
    // The top-level object has three members, code, success and data, so this stores 3.
    const double parse = Nanoseconds(rounds, [&] { sink = QJsonDocument::fromJson(reply).object().size(); });
    // A new Envelope each round puts its construction and destruction inside the measured time.
    const double text = Nanoseconds(rounds, [&] {
        bench::Envelope e;
        zupo::Serialization::ReadInto(&e, reply);
        sink = e.Data()->Records().size();
    });
    // This includes the parse that the baseline measures alone, so the difference between the two
    // approximates the cost of filling records from a ready tree.
    const double tree = Nanoseconds(rounds, [&] {
        bench::Envelope e;
        zupo::Serialization::ReadInto(&e, QJsonDocument::fromJson(reply).object());
        sink = e.Data()->Records().size();
    });
    std::printf("read 80 posts (%lld bytes): QJsonDocument::fromJson %.0f us\n", (long long)reply.size(), parse / 1000);
    std::printf("  Serialization::ReadInto(text)            %.0f us  ratio %.2f (target <= 2.5)\n", text / 1000, text / parse);
    std::printf("  fromJson + ReadInto(QJsonObject)         %.0f us  ratio %.2f\n", tree / 1000, tree / parse);

    // Both sources are prepared before the clocks start, so the write figures contain no reading.
    bench::Envelope e;
    zupo::Serialization::ReadInto(&e, reply);
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    const double qtWrite = Nanoseconds(rounds, [&] { sink = doc.toJson(QJsonDocument::Compact).size(); });
    const double ourWrite = Nanoseconds(rounds, [&] { sink = zupo::Serialization::Serialize(&e).size(); });
    std::printf("write 80 posts: QJsonDocument::toJson %.0f us, Serialization::Serialize %.0f us  ratio %.2f\n",
                qtWrite / 1000, ourWrite / 1000, ourWrite / qtWrite);
    // The ratios are only printed; a missed target does not change the exit code.
    return 0;
}

#include "bench_serialization.moc"
