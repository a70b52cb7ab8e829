// Reply records decoded from small fixtures as the transports decode them:
// ids, flags, dates, nested records and lists, wrong types; and the computed
// members of posts, users, activity items and the account records.
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "core/BitmapImageSource.h"
#include "core/json/Serialization.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoMessageActivityCounts.h"
#include "models/ZupoAuthTokenResult.h"
#include "models/UploadResult.h"
#include "models/RezupoModel.h"
#include "models/LoopResponseModel.h"
#include "models/CommentMetaModel.h"
#include "models/ChannelMetaData.h"
#include "models/FbPermissions.h"
#include "models/InteractionMetaModel.h"
#include "models/LiveUser.h"
#include "models/PostCommentModel.h"
#include "models/ReportMenuModel.h"
#include "models/UploadRequestModel.h"
#include "models/ZupoTagModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/ZupoUnifiedSearchMetaModel.h"
#include "models/ZupoUsersMetaModel.h"
#include "support/FakeWebSettings.h"
#include "support/TempAppData.h"
#include "web/ModelDecoder.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// JSON written with single quotes, for short fixtures inline.
QByteArray Q(const char *text) { return QByteArray(text).replace('\'', '"'); }

// One timeline page with one post that uses every member kind.
QByteArray Fixture(const char *name)
{
    // ZUPO_TEST_DATA_DIR must expand to a string literal, because the compiler joins it to "/"
    // inside QStringLiteral. A file that cannot be opened gives empty bytes instead of an error,
    // so a missing fixture shows up in the caller, where the decoded page is checked.
    QFile f(QStringLiteral(ZUPO_TEST_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Qt Test runs the private slots as tests. A slot named X_data fills a table and X then runs once
// for each row, while init runs before each test and each row. The decoded responses are held in
// locals, because the records read from them are plain pointers that the tests do not own.
class TestRecords : public QObject
{
    Q_OBJECT
    std::shared_ptr<FakeWebSettings> _settings;

private slots:
    // Installing the settings again here keeps a sign-in made by one row out of the next; the
    // signed-out rows and the start of followToggle depend on that. The address given is the one
    // host for which thumbnailUrlAuth expects a session id to be added.
    void init() { _settings = FakeWebSettings::Install({QUrl(QStringLiteral("https://media.zupo.test"))}); }

    void timelinePage()
    {
        const auto page = ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(Fixture("timeline_one_post.json"));
        QVERIFY(page && page->Success());
        const ZupoTimelineMetaData *data = page->Data;
        QVERIFY(data);
        // Page numbers are optional values, so "no such page" is an empty optional and cannot be
        // confused with page 0.
        QCOMPARE(data->NextPage(), std::optional<int>(2));
        QCOMPARE(data->PreviousPage(), std::optional<int>());
        // This id is above 2^53, so a trip through a double would round its last digits. Ids are
        // therefore compared as text; the user id below is the largest signed 64-bit number for
        // the same reason.
        QCOMPARE(data->AnchorStr(), QStringLiteral("1234567890123456789"));
        QCOMPARE(data->Records().size(), 1);
        const ZupoModel *post = data->Records().first();
        QCOMPARE(post->PostId(), QStringLiteral("1234567890123456789"));
        QCOMPARE(post->UserId(), QStringLiteral("9223372036854775807"));
        QCOMPARE(post->UserName(), QStringLiteral("ann"));
        QCOMPARE(post->MyRepostId(), QStringLiteral("0"));
        QVERIFY(!post->Liked());
        QVERIFY(post->Private());
        QVERIFY(post->Following());
        QCOMPARE(post->Created().ToString(), QStringLiteral("2016-03-07T18:42:10.123456"));
        // The date carries no zone: its text has no offset, and its kind must stay Unspecified so
        // that nothing later shifts it as if it were local or UTC time.
        QCOMPARE(post->Created().GetKind(), DateTime::Kind::Unspecified);
        QCOMPARE(post->Likes()->Count(), 12);
        QCOMPARE(post->Loops()->Count(), 1234);  // the whole part of a fractional count
        QVERIFY(post->Loops()->OnFire());
        QCOMPARE(post->Repost()->RepostId(), QStringLiteral("555"));
        QCOMPARE(post->Repost()->User()->UserId(), QStringLiteral("77"));
        QCOMPARE(post->AudioTracks().first()->Track()->TrackName(), QStringLiteral("T"));
        QCOMPARE(post->Entities().size(), 2);
        QCOMPARE(post->Entities().first()->Indices(), (QList<int>{3, 7}));
        QCOMPARE(post->Entities().first()->EntityType(), EntityTypes::mention);
        QCOMPARE(post->Entities().last()->Id(), QStringLiteral("0"));
        QCOMPARE(post->RecordType(), RecordTypes::PostMosaic);
        // A mosaic post carries further posts in its own record list, so the same record type is
        // decoded one level down.
        QCOMPARE(post->Records().first()->PostId(), QStringLiteral("2"));
    }

    // Saved timelines keep their posts in the session-state file, written with
    // type names: every record inside a post must be one the file may name.
    void postSurvivesTheSessionStateForm()
    {
        const auto page = ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(Fixture("timeline_one_post.json"));
        QVERIFY(page && page->Data && !page->Data->Records().isEmpty());
        QString text;
        try {
            // A record type that the serializer refuses is reported by an exception. Catching it
            // here puts its message into the test failure, and QFAIL leaves the function, so the
            // checks below never run on an empty text.
            text = Serialization::SerializeType(page->Data->Records().first());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // The type name has to be the first member of the text, since the reader gets no type from
        // its caller and must learn from the text which record to build.
        QVERIFY(text.startsWith(QStringLiteral("{\"$type\":\"Zupo.Models.ZupoModel, Zupo.Windows\"")));
        std::unique_ptr<QObject> back;
        try {
            back = Serialization::DeserializeType(text);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // DeserializeType returns a plain QObject, so the cast is what proves the type. It gives
        // null both for a missing object and for one of another class, and the next check covers
        // both.
        const auto *post = qobject_cast<ZupoModel *>(back.get());
        QVERIFY(post);
        QCOMPARE(post->PostId(), QStringLiteral("1234567890123456789"));
        QCOMPARE(post->Likes()->Count(), 12);
        QCOMPARE(post->Loops()->Count(), 1234);
        QCOMPARE(post->Repost()->User()->UserId(), QStringLiteral("77"));
        QCOMPARE(post->AudioTracks().first()->Track()->TrackName(), QStringLiteral("T"));
        QCOMPARE(post->Entities().first()->Indices(), (QList<int>{3, 7}));
        QCOMPARE(post->Records().first()->PostId(), QStringLiteral("2"));
        // Writing the restored post again must give the identical text, which covers members not
        // compared one by one above. A member left out of the first text would not show here, so
        // the separate comparisons are still needed.
        QCOMPARE(Serialization::SerializeType(post), text);
    }

    void wrongTypeFailsTheDecode_data()
    {
        // Each row is one JSON member that is well formed but has the wrong kind of value. It is
        // placed inside the post record, after a valid postId.
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("flag as text") << QByteArray(R"("liked": "yes")");
        // Flags may arrive as 0 or 1 as well as true or false, as userListAndSearch shows, but
        // other numbers are refused instead of being read as true.
        QTest::newRow("flag of 2") << QByteArray(R"("private": 2)");
        QTest::newRow("record as list") << QByteArray(R"("likes": [])");
        QTest::newRow("list as record") << QByteArray(R"("entities": {})");
        // The list itself is of the right kind here and only its elements are wrong, so the
        // element type has to be checked too.
        QTest::newRow("range of text") << QByteArray(R"("entities": [{"range": ["a", "b"]}])");
        // The record already holds "postId":1 when this row is added, so the name appears twice.
        // The valid first value must not hide the bad second one.
        QTest::newRow("id as object") << QByteArray(R"("postId": {"id": 1})");
        // Ids accept a bare number, but dates do not: they have to come as text.
        QTest::newRow("date as number") << QByteArray(R"("created": 1457376130)");
        QTest::newRow("page as text") << QByteArray(R"("page": "two")");
    }
    void wrongTypeFailsTheDecode()
    {
        QFETCH(QByteArray, member);
        // The closing text ends the record, the list, the data object and the response, in that
        // order. The first row gives {"success":true,"data":{"records":[{"postId":1,"liked":
        // "yes"}]}}, so the added member is the only thing wrong with the body.
        const QByteArray body = R"({"success":true,"data":{"records":[{"postId":1,)" + member + "}]}}";
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException,
                                 ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(body));
        // The checks from here on do not use the row and simply repeat for each one. This body is
        // valid JSON, but its root is a list where a response object is needed; the next one
        // breaks off before a value.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException, ModelDecoder::Decode<BaseZupoResponseModel<>>("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException, ModelDecoder::Decode<BaseZupoResponseModel<>>("{\"code\":"));
        // A blank body is not an error: it decodes to a null pointer. Callers therefore have to
        // test the pointer as well as handle the exception.
        QVERIFY(!ModelDecoder::Decode<BaseZupoResponseModel<>>(" \n "));
        // Broken text inside the payload, or after it, fails as well.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException, ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(
                                                          R"({"data":{"records":[{"postId":1,}]}})"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException, ModelDecoder::Decode<BaseZupoResponseModel<ZupoTimelineMetaData>>(
                                                          R"({"data":{"records":[]}} trailing)"));
        // One good element does not save the list. The second element is text instead of a record,
        // and the whole decode fails, so no shortened list is returned.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeException, ModelDecoder::Decode<BaseZupoResponseModel<QList<ZupoUserModel *>>>(
                                                          R"({"data":[{"userId":1},"text"]})"));
    }

    void userListAndSearch()
    {
        const auto users = ModelDecoder::Decode<BaseZupoResponseModel<QList<ZupoUserModel *>>>(
            R"({"success":1,"data":[{"userId":1,"following":1,"followRequested":0},{"USERID":2,"Private":1}]})");
        QCOMPARE(users->Data.size(), 2);
        QVERIFY(users->Data[0]->Following());
        QCOMPARE(users->Data[1]->UserId(), QStringLiteral("2"));  // names match without regard to case
        QVERIFY(users->Data[1]->Private());
        // The response is the QObject parent of its records, so they are destroyed with it. Keep
        // the response alive for as long as a pointer to one of its records is in use.
        QCOMPARE(users->Data[1]->parent(), users.get());

        const auto search = ModelDecoder::Decode<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>(
            R"({"data":{"suggestions":[{"query":"cats"}],"results":[{"displayCount":3, "users":{"count":1,"records":[{"userId":5}]},"tags":{"records":[{"tag":"cat","postCount":1}]}, "posts":{"nextPage":null,"records":[{"postId":9}]}}]}})");
        const ZupoUnifiedSearchResultMetaModel *section = search->Data->Results().first();
        QCOMPARE(search->Data->Suggestions().first()->Query(), QStringLiteral("cats"));
        QCOMPARE(section->DisplayCount(), std::optional<int>(3));
        QCOMPARE(section->Users()->Count(), 1);
        QCOMPARE(section->Users()->Records().first()->UserId(), QStringLiteral("5"));
        // The "#" is added by the getter; the record itself holds the bare tag "cat".
        QCOMPARE(section->Tags()->Records().first()->FormattedTag(), QStringLiteral("#cat"));
        QCOMPARE(section->Posts()->Records().first()->PostId(), QStringLiteral("9"));
        // This is checked while compiling: the two names must stay the same type, or the build
        // stops here.
        static_assert(std::is_same_v<ZupoUnifiedSearchResult<ZupoModel>, ZupoUnifiedSearchPostResult>);
    }

    void otherFamilies()
    {
        // Q turns every single quote into a double quote, so these inline fixtures cannot hold an
        // apostrophe inside a text. The range 5 to 9 covers "@ann" in "nice @ann": the end is the
        // position after the last character.
        const auto comments = ModelDecoder::Decode<BaseZupoResponseModel<CommentMetaModel>>(
            Q("{'data':{'anchor':'a1','nextPage':null,'records':[{'commentId':1234567890123456789,'postId':7,'comment':'nice @ann', 'created':'2016-03-07T18:42:10.000001','user':{'userId':1,'username':'me'}, 'entities':[{'type':'mention','title':'ann','range':[5,9]}]}]}}"));
        const CommentModel *comment = comments->Data->Records().first();
        QCOMPARE(comment->CommentId(), QStringLiteral("1234567890123456789"));
        // With ten ticks to a microsecond, .000001 seconds is 10 ticks and leaves no remainder. A
        // value cut to whole seconds would pass this line too, so the text comparison after it is
        // what shows that the microsecond survived.
        QCOMPARE(comment->Created().Ticks() % 10, 0);  // micro-second precision kept
        QCOMPARE(comment->Created().ToString(), QStringLiteral("2016-03-07T18:42:10.000001"));
        // The comment was decoded before this sign-in, yet it must count as the user's own: its
        // author has id 1, the id signed in here. The answer therefore depends on who is signed in
        // when the question is asked, not when the record was decoded.
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("k"));
        QVERIFY(comment->IsUserComment());
        QCOMPARE(comment->RichBody().Segments.first().Text, QStringLiteral("me"));  // the author leads

        const auto channels = ModelDecoder::Decode<BaseZupoResponseModel<ChannelMetaData>>(
            Q("{'data':{'records':[{'channelId':10,'exploreName':'Comedy','exploreIconFullUrl':'','exploreRetinaIconFullUrl':'https://m.test/c@2x.png'}]}}"));
        const ChannelModel *channel = channels->Data->Records().first();
        // Only the retina address is filled in this record. Uri and BitmapSource must use it,
        // while IconBitmapSource stays empty and does not borrow it.
        QCOMPARE(channel->Uri(), QStringLiteral("https://m.test/c@2x.png"));
        QCOMPARE(channel->BitmapSource()->UrlSource, QUrl(QStringLiteral("https://m.test/c@2x.png")));
        QCOMPARE(channel->BitmapSource(), channel->BitmapSource());  // made once
        QVERIFY(channel->IconBitmapSource()->UrlSource.isEmpty());  // no icon address
        ZupoUserModel noAvatar;
        // A user without an avatar gets the default picture both as the main address and as the
        // backup, so the image source is never left without an address.
        QCOMPARE(noAvatar.AvatarBitmapSource()->UrlSource, QUrl(ZupoUserModel::DefaultAvatarUrl()));
        QCOMPARE(noAvatar.AvatarBitmapSource()->BackUpUrlSource, QUrl(ZupoUserModel::DefaultAvatarUrl()));

        // This result is decoded directly, not inside BaseZupoResponseModel, because it is itself
        // the whole response with its own Data. The user id is an unquoted number above 2^53 and
        // still has to come out digit for digit.
        const auto token = ModelDecoder::Decode<ZupoAuthTokenResult>(
            Q("{'code':'','success':true,'data':{'userId':906345798374133760,'key':'906345798374133760-abc'}}"));
        QCOMPARE(token->Data->UserId(), QStringLiteral("906345798374133760"));
        QCOMPARE(token->Data->Key(), QStringLiteral("906345798374133760-abc"));

        const auto upload = ModelDecoder::Decode<BaseZupoResponseModel<UploadResult>>(
            Q("{'data':{'postId':5,'permalinkUrl':'https://zupo.test/p/5','created':'2016-01-02T03:04:05.000000'}}"));
        QCOMPARE(upload->Data->PostId(), QStringLiteral("5"));
        const auto rezupo = ModelDecoder::Decode<BaseZupoResponseModel<RezupoModel>>(Q("{'data':{'repostId':9,'postId':5}}"));
        QCOMPARE(rezupo->Data->RepostId(), QStringLiteral("9"));
        const auto loops = ModelDecoder::Decode<BaseZupoResponseModel<LoopResponseModel>>(Q("{'data':{'nextAfter':45}}"));
        QCOMPARE(loops->Data->nextAfter(), 45);
        const auto counts = ModelDecoder::Decode<BaseZupoResponseModel<ZupoMessageActivityCounts>>(Q("{'data':{'notifications':3,'messages':0}}"));
        QCOMPARE(counts->Data->Notifications(), 3);
        // A count written as 1200.0 must still be read as the whole number 1200, and the flag is
        // given as the number 1.
        const auto users = ModelDecoder::Decode<BaseZupoResponseModel<ZupoUsersMetaModel>>(
            Q("{'data':{'anchor':'x','nextPage':3,'records':[{'userId':1,'followerCount':1200.0,'hiddenKwazo':1}]}}"));
        QCOMPARE(users->Data->NextPage(), std::optional<int>(3));
        QCOMPARE(users->Data->Records().first()->FollowerCount(), 1200);
        QVERIFY(users->Data->Records().first()->HiddenKwazo());
    }

    void recordType_data()
    {
        // The expected enum values are kept as int, so the column needs no metatype for the enum,
        // and the test casts the actual value in the same way.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("recordType");
        // A missing type means an ordinary post, while a type that is present but not recognised
        // gives Unknown. The two must stay apart so that a new kind of record is not shown as a
        // post.
        QTest::newRow("none") << QString() << int(RecordTypes::Post);
        QTest::newRow("lower case") << "postmosaic" << int(RecordTypes::PostMosaic);
        QTest::newRow("mixed case") << "USERmosaic" << int(RecordTypes::UserMosaic);
        QTest::newRow("unknown") << "banner" << int(RecordTypes::Unknown);
    }
    void recordType()
    {
        QFETCH(QString, type);
        QFETCH(int, recordType);
        ZupoModel post;
        post.SetType(type);
        QCOMPARE(int(post.RecordType()), recordType);
    }

    void thumbnailUrlAuth_data()
    {
        // The session id is added only when three things hold together: the post is private,
        // someone is signed in and the address is on the media host. The last four rows each take
        // away one condition or the address itself, and the address must then come back unchanged.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expected");
        const QString plain = QStringLiteral("https://media.zupo.test/t/1.jpg");
        // The address already has a query, so the session id is joined with "&"; without one it
        // starts with "?". The key "key/1" is escaped to "key%2F1", since a raw slash would not
        // match the expected text.
        QTest::newRow("private with a query") << plain + "?w=480" << true << true
                                              << plain + "?w=480&zupo-session-id=key%2F1";
        QTest::newRow("private") << plain << true << true << plain + "?zupo-session-id=key%2F1";
        QTest::newRow("public") << plain << false << true << plain;
        QTest::newRow("private, signed out") << plain << true << false << plain;
        QTest::newRow("private, other host") << "https://cdn.example.com/t/1.jpg" << true << true
                                             << "https://cdn.example.com/t/1.jpg";
        QTest::newRow("none") << QString() << true << true << QString();
    }
    void thumbnailUrlAuth()
    {
        QFETCH(QString, url);
        QFETCH(bool, isPrivate);
        QFETCH(bool, signedIn);
        QFETCH(QString, expected);
        if (signedIn) _settings->SignIn(QStringLiteral("1"), QStringLiteral("key/1"));
        ZupoModel post;
        post.SetThumbnailUrl(url);
        post.SetPrivate(isPrivate);
        QCOMPARE(post.ThumbnailUrlAuth(), expected);
    }

    void followStates_data()
    {
        // The first six columns are the stored state and the rest are what the getters must derive
        // from it. "enabled" is checked against both FollowingEnabled and CanFollow, so those two
        // have to agree in every row.
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("miniEnabled");
        QTest::addColumn<bool>("readsFollowing");
        QTest::addColumn<bool>("viewable");
        using S = ZupoToggleButtonStates;
        QTest::newRow("not following") << "2" << false << false << false << false << false << int(S::NotFollowing) << true << true << false << true;
        // Following someone keeps the full button enabled, so that the user can unfollow, but
        // turns the mini button off. A private user's posts are viewable here because the follow
        // is in place.
        QTest::newRow("following private") << "2" << false << false << true << false << true << int(S::Following) << true << false << true << true;
        // The stored following flag is true, but a pending request on a private user makes
        // Following() read false. The posts are then not viewable, and the serialized text must
        // not contain "Following":true either.
        QTest::newRow("request pending") << "2" << false << false << true << true << true << int(S::FollowRequested) << true << true << false << false;
        // Being blocked turns both buttons off but does not clear the follow, which still reads
        // true. The posts stay viewable because this user is not private.
        QTest::newRow("blocked") << "2" << true << false << true << false << false << int(S::Off) << false << false << true << true;
        // The blocking flag alone changes none of these answers: the expected values are the same
        // as in the first row.
        QTest::newRow("blocking alone") << "2" << false << true << false << false << false << int(S::NotFollowing) << true << true << false << true;
        // Id 1 is the signed-in user. There is nothing to follow, so the button is off, and the
        // user's own posts are viewable although the record is private and not followed.
        QTest::newRow("own record, private") << "1" << false << false << false << false << true << int(S::Off) << false << false << false << true;
    }
    void followStates()
    {
        QFETCH(QString, userId);
        QFETCH(bool, blocked);
        QFETCH(bool, blocking);
        QFETCH(bool, following);
        QFETCH(bool, requested);
        QFETCH(bool, isPrivate);
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("k"));
        ZupoUserModel user;
        user.SetUserId(userId);
        user.SetBlocked(blocked);
        user.SetBlocking(blocking);
        user.SetFollowing(following);
        user.SetFollowRequested(requested);
        user.SetPrivate(isPrivate);
        // QTEST looks up the expected value by column name, which is why those columns are not
        // fetched above. A renamed column has to be changed here as well.
        QTEST(int(user.FollowButtonState()), "button");
        QTEST(user.FollowingEnabled(), "enabled");
        QTEST(user.CanFollow(), "enabled");
        QTEST(user.MiniFollowingEnabled(), "miniEnabled");
        QTEST(user.Following(), "readsFollowing");
        QTEST(user.AreZuposViewable(), "viewable");
        // The stored record keeps what the getter reads.
        QCOMPARE(Serialization::Serialize(&user).contains(QStringLiteral("\"Following\":true")), user.Following());
    }

    void countLabels_data()
    {
        // The expected strings contain the name of the text resource that was chosen, so the rows
        // test the choice between singular and plural and not the wording itself.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("posts");
        QTest::addColumn<QString>("loops");
        QTest::addColumn<QString>("formattedLoops");
        QTest::newRow("0") << qint64(0) << "text of ExploreSearchPosts" << "text of FeedCellTextLoops" << "text of profile_loops_other";
        QTest::newRow("1") << qint64(1) << "text of Post" << "text of FeedCellTextLoop" << "text of profile_loops_one";
        QTest::newRow("2") << qint64(2) << "text of ExploreSearchPosts" << "text of FeedCellTextLoops" << "text of profile_loops_other";
        // The singular rules differ. The two rich texts use the singular for -1 as well as for 1,
        // while FormattedLoopCount uses it for 1 only.
        QTest::newRow("-1") << qint64(-1) << "text of Post" << "text of FeedCellTextLoop" << "text of profile_loops_other";
    }
    void countLabels()
    {
        QFETCH(qint64, count);
        ZupoUserModel user;
        user.SetPostCount(count);
        user.SetLoopCount(count);
        QTEST(user.RichPostText(), "posts");
        QTEST(user.RichLoopsText(), "loops");
        QTEST(user.FormattedLoopCount(), "formattedLoops");
    }

    void profileColours_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("brush");
        QTest::addColumn<QColor>("miniFollow");
        // Black is replaced by grey 132, and the mini colour is then worked out from that grey,
        // not from the black. The rows fit red unchanged, green times about 1.22 and blue times
        // about 0.62: 132 gives 132, 161 and 82.
        QTest::newRow("black is grey") << "0x000000" << QColor(132, 132, 132) << QColor(132, 161, 82);
        QTest::newRow("dark grey is green") << "0x333333" << QColor(0x00, 0xBF, 0x8F) << QColor(0, 233, 89);
        QTest::newRow("none is green") << QString() << QColor(0x00, 0xBF, 0x8F) << QColor(0, 233, 89);
        // Green is not capped at 255. Here 0xD2 is 210, and 210 times 1.22 is about 256, which
        // wraps round to 0 in one byte; blue 0x40 is 64 and becomes 40.
        QTest::newRow("green wraps") << "0x10D240" << QColor(0x10, 0xD2, 0x40) << QColor(0x10, 0, 40);
    }
    void profileColours()
    {
        QFETCH(QString, background);
        ZupoUserModel user;
        user.SetProfileBackground(background);
        QTEST(user.ProfileBgBrush(), "brush");
        QTEST(user.ProfileMiniFollowBackgroundBrush(), "miniFollow");
    }

    void notifications()
    {
        ZupoUserModel user;
        QSignalSpy byLine(&user, &ZupoUserModel::ByLineChanged);
        QSignalSpy any(&user, &NotifyObject::PropertyChanged);
        user.SetByLine(QStringLiteral("x"));
        user.SetByLine(QStringLiteral("x"));  // the same value still announces itself
        QCOMPARE(byLine.count(), 3);
        QSignalSpy enabled(&user, &ZupoUserModel::FollowingEnabledChanged);
        // FollowingEnabled is derived from the blocked flag, so setting the flag has to announce
        // the derived property too, or a bound button would keep its old state.
        user.SetBlocked(true);
        QCOMPARE(enabled.count(), 1);
        user.SetKwazoScreenname(QStringLiteral("ann_k"));
        QCOMPARE(user.KwazoDisplayScreenname(), QStringLiteral("@ann_k"));
        user.SetHiddenKwazo(true);
        QVERIFY(!user.IsKwazoDisplayed());
        QCOMPARE(user.KwazoDisplayScreenname(), QString());
        QCOMPARE(user.AvatarUrl(), QStringLiteral("https://media.zupo.test/avatars/default.jpg"));
        QCOMPARE(user.PhoneNumber(), QString(""));
        // QString compares a null string and an empty one as equal, so the comparison above cannot
        // tell them apart. This line adds the rule that the getter returns an empty string that is
        // not null.
        QVERIFY(!user.PhoneNumber().isNull());
    }

    void followToggle()
    {
        int loginPrompts = 0;
        QList<QPair<QString, bool>> follows, unfollows;
        QList<bool> events;
        bool succeed = true;
        // The order of the callbacks matters: unfollow comes first, then follow, the prompt and
        // the follow event. They capture by reference, so changing "succeed" later changes how the
        // next service call answers.
        ZupoUserModel::SetServices({
            [&](QString id, bool p) -> QCoro::Task<bool> { unfollows.append({id, p}); co_return succeed; },
            [&](QString id, bool p) -> QCoro::Task<bool> { follows.append({id, p}); co_return succeed; },
            [&](const ZupoUserModel &, int action) { loginPrompts += action == 5; },
            [&](bool up) { events.append(up); },
        });
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("2"));
        user.SetFollowerCount(10);

        QCoro::waitFor(user.FollowToggle());  // signed out: the sign-in prompt only
        QCOMPARE(loginPrompts, 1);
        QVERIFY(follows.isEmpty());

        _settings->SignIn(QStringLiteral("1"), QStringLiteral("k"));
        // waitFor runs the event loop until the coroutine has finished, so the checks see the
        // final state. A successful follow raises the count from 10 to 11 and sends one event with
        // true.
        QCoro::waitFor(user.FollowToggle());
        QVERIFY(user.Following());
        QCOMPARE(user.FollowerCount(), 11);
        QCOMPARE(events, QList<bool>{true});

        succeed = false;
        // The service is really asked, as the one entry in unfollows shows, but its refusal
        // restores both the flag and the count of 11. No event is sent for it, since the total is
        // still 1 at the end.
        QCoro::waitFor(user.FollowToggle());  // a failed unfollow is undone
        QVERIFY(user.Following());
        QCOMPARE(user.FollowerCount(), 11);
        QCOMPARE(unfollows.size(), 1);

        ZupoUserModel privateUser;
        privateUser.SetUserId(QStringLiteral("3"));
        privateUser.SetPrivate(true);
        QCoro::waitFor(privateUser.FollowToggle());  // failed request: restored
        QVERIFY(!privateUser.FollowRequested());
        succeed = true;
        QCoro::waitFor(privateUser.FollowToggle());
        QCoro::waitFor(privateUser.FollowToggle());  // pending: asked again
        QVERIFY(privateUser.FollowRequested());
        QCOMPARE(follows.last(), qMakePair(QStringLiteral("3"), true));
        // One follow for user 2 and three for the private user make 4: the failed request, the
        // accepted one and the repeat while pending. Toggling a pending request sends it again and
        // does not withdraw it.
        QCOMPARE(follows.size(), 4);
        QCOMPARE(events.size(), 1);  // requests touch no counts and no events
        // The services belong to the class, not to one user, and the callbacks refer to locals of
        // this function. They are cleared before those locals go away.
        ZupoUserModel::SetServices({});
    }

    void activityItems_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("id");
        // Type id 13 decides the kind even though the type text says something else. Id() takes
        // the activity id 5 ahead of the notification id 6.
        QTest::newRow("follow request wins") << QByteArray(R"({"type":"friend post","notificationTypeId":13,"activityId":5,"notificationId":6})")
                                             << int(InteractionTypes::FollowRequest) << QString("") << "5";
        // The words match the enum name once the spaces are dropped, and the next row shows that
        // case does not matter. An empty activity id counts as missing, so Id() falls back to the
        // notification id 6.
        QTest::newRow("spaced words") << QByteArray(R"({"type":"milestone post loops","notificationId":6,"activityId":""})")
                                      << int(InteractionTypes::MilestonePostLoops) << QString("") << "6";
        QTest::newRow("capitals") << QByteArray(R"({"type":"Milestone Post Loops"})") << int(InteractionTypes::MilestonePostLoops) << QString("") << QString();
        QTest::newRow("unknown") << QByteArray(R"({"type":"space invaders"})") << int(InteractionTypes::Unknown) << QString("") << QString();
        QTest::newRow("user entity") << QByteArray(R"({"body":"ann likes your post","entities":[{"type":"user","title":"ann","range":[0,3]}]})")
                                     << int(InteractionTypes::Unknown) << "ann likes your post" << QString();
        // The range 7 to 10 covers "fun", with the end not included. It is replaced by the title
        // with "#" in front, so the body grows by one character.
        QTest::newRow("tag entity") << QByteArray(R"({"body":"posted fun now","entities":[{"type":"tag","title":"fun","range":[7,10]}]})")
                                    << int(InteractionTypes::Unknown) << "posted #fun now" << QString();
        // Ranges count whole characters, but QString stores the emoji as two units. Position 4 is
        // the first letter of "ann" for the sender and index 5 in the string, so the range has to
        // be converted before the text is cut.
        QTest::newRow("after an emoji") << QByteArray(R"({"body":"😀 x ann!","entities":[{"type":"mention","title":"Ann","range":[4,7]}]})")
                                        << int(InteractionTypes::Unknown) << "😀 x Ann!" << QString();
        // A range that ends before it starts is skipped, so "X" never appears. An end past the
        // text is cut back to its length: 4 to 99 becomes 4 to 7, and "def" is replaced by "Y".
        QTest::newRow("backwards, past end") << QByteArray(R"({"body":"abc def","entities":[{"type":"user","title":"X","range":[5,2]},{"type":"user","title":"Y","range":[4,99]}]})")
                                             << int(InteractionTypes::Unknown) << "abc Y" << QString();
    }
    void activityItems()
    {
        QFETCH(QByteArray, item);
        const auto page = ModelDecoder::Decode<BaseZupoResponseModel<InteractionMetaModel>>(
            R"({"data":{"records":[)" + item + "]}}");
        const InteractionModel *m = page->Data->Records().first();
        QTEST(int(m->InteractionType()), "type");
        QTEST(m->FormattedBody(), "body");
        QTEST(m->Id(), "id");
    }

    void sentRecordsKeepTheirOrderAndNames()
    {
        UploadRequestModel upload;
        upload.SetChannelId(QStringLiteral("7"));
        upload.SetDescription(QStringLiteral("hi @ann"));
        upload.SetThumbnailUrl(QStringLiteral("t-key"));
        upload.SetVideoUrl(QStringLiteral("v-key"));
        // The mention is made with the upload as its QObject parent, which destroys it, so the
        // test does not delete it.
        auto *mention = new UserMentionModel(&upload);
        mention->SetIndices({3, 7});
        // Setting the indices does not fill the range, and only the range is written to the
        // request, so it has to be set as well. Positions 3 to 7 cover "@ann" in "hi @ann".
        mention->SetRange(mention->Indices());
        mention->SetType(QStringLiteral("mention"));
        mention->SetId(QStringLiteral("42"));
        upload.SetEntities({mention});
        // The whole text is compared, so the order and spelling of the names are fixed too. The
        // two posting flags were never set and are still written as false.
        QCOMPARE(Serialization::Serialize(&upload),
                 QStringLiteral(R"({"channelId":"7","description":"hi @ann","thumbnailUrl":"t-key","videoUrl":"v-key",)"
                                R"("postToKwazo":false,"postToFacebook":false,"entities":[{"type":"mention","id":"42","range":[3,7]}]})"));
        QCOMPARE(mention->EntityType(), EntityTypes::mention);
        Entity plain;
        plain.SetRange({1, 4});
        QCOMPARE(plain.Indices(), (QList<int>{1, 4}));  // setting the range replaces the indices
        // The link runs one way: setting the range also sets the indices, but changing the indices
        // afterwards leaves the range as it was.
        plain.SetIndices({0, 2});
        QCOMPARE(plain.Range(), (QList<int>{1, 4}));
    }

    void accountRecords()
    {
        // One granted entry for publish_actions is enough, whatever its case, and the declined
        // entry after it does not cancel it. A granted "email" does not help, and an empty list
        // means no permission.
        const auto permissions = ModelDecoder::Decode<FbPermissions>(
            R"({"data":[{"permission":"email","status":"granted"},{"permission":"PUBLISH_ACTIONS","status":"Granted"},{"permission":"publish_actions","status":"declined"}]})");
        QVERIFY(permissions->HasPublishPermission());
        const auto declined = ModelDecoder::Decode<FbPermissions>(R"({"data":[{"permission":"publish_actions","status":"declined"}]})");
        QVERIFY(!declined->HasPublishPermission());
        QVERIFY(!ModelDecoder::Decode<FbPermissions>(R"({"data":[]})")->HasPublishPermission());

        const auto live = ModelDecoder::Decode<LiveUser>(
            R"({"id":"abc","first_name":"Ann","last_name":"Lee","emails":{"preferred":"ann@example.com"}})");
        QCOMPARE(live->FirstName(), QStringLiteral("Ann"));
        QCOMPARE(live->LastName(), QStringLiteral("Lee"));
        QCOMPARE(live->Emails()->Preferred(), QStringLiteral("ann@example.com"));

        const auto menu = ModelDecoder::Decode<BaseZupoResponseModel<ReportMenuModel>>(
            R"({"data":{"POST":{"prompt":"Why?","choices":[{"title":"Spam","value":"spam","isEnabled":1},{"title":"Abuse","value":"abuse","isChecked":true}]}}})");
        QCOMPARE(menu->Data->Post()->Prompt(), QStringLiteral("Why?"));
        // The selected choice is the one marked isChecked. "Spam" comes first and is enabled, but
        // neither of those selects it.
        QCOMPARE(menu->Data->Post()->SelectedChoice(), Choice::Abuse);
        // A section that is absent from the reply is a null pointer, not an empty menu, so callers
        // have to test it before use.
        QVERIFY(!menu->Data->User());

        ZupoTagModel tag;
        tag.SetPostCount(1);
        QCOMPARE(tag.FormattedPostCount(), QStringLiteral("text of profile_posts_one"));
        // Zero takes the plural text; of the two counts tried here, only 1 takes the singular.
        tag.SetPostCount(0);
        QCOMPARE(tag.FormattedPostCount(), QStringLiteral("text of profile_posts_other"));
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class. The included name follows the name of this source file and must change
// with it.
ZUPO_TEST_MAIN(TestRecords)
#include "test_records.moc"
