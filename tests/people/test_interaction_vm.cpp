// An activity row's view model from records as the server sends them: the
// template, the glyph and visible parts, the body chosen, the private
// thumbnail's key, and where the row's links and avatar go.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QtTest>

#include "core/BitmapImageSource.h"
#include "core/Extensions.h"
#include "core/RelayCommand.h"
#include "core/json/Serialization.h"
#include "people/InteractionModelVM.h"
#include "support/FakeWebSettings.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
// The caller owns the model and passes it on with release(), which empties this pointer, so the
// result must not be used after that.
std::unique_ptr<InteractionModel> Read(const QByteArray &json)
{
    return Serialization::Deserialize<InteractionModel>(json);
}
} // namespace

class TestInteractionVM : public QObject
{
    Q_OBJECT
private slots:
    // The key contains "&" on purpose: put into a query unescaped it would end the parameter, so
    // the thumbnail rows can tell whether it was encoded. The host given here is the one that
    // counts as Zupo's own.
    void initTestCase()
    {
        auto web = test::FakeWebSettings::Install({QUrl(QStringLiteral("https://media.zupo.test"))});
        web->SignIn(QStringLiteral("42"), QStringLiteral("k&y"));
    }

    void itemTable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("flags"); // g: glyph, f: followed glyph, h: heart, u: user name, F: follow, p: profile
        QTest::addColumn<QString>("body");
        const QByteArray user = "\"user\":{\"userId\":7,\"username\":\"bob\"}";
        // The type wins over an empty milestone object here, and the full body is shown although a
        // short one is present. Compare the "followed" row, which shows the short one.
        QTest::newRow("follow request, milestone ignored, full body")
            << QByteArray("{\"type\":\"follow request\",\"notificationTypeId\":13,\"milestone\":{},\"body\":\"bob wants to follow you\",\"shortBody\":\"short\"," + user + "}")
            << "FollowRequestTemplate" << "up" << "bob wants to follow you";
        // A milestone with content decides the template even though the type is "liked"; the heart
        // still follows from the type.
        QTest::newRow("milestone of any kind") << QByteArray("{\"type\":\"liked\",\"milestone\":{\"title\":\"t\"},\"body\":\"b\"}")
                                               << "MilestoneTemplate" << "hu" << "b";
        QTest::newRow("count") << QByteArray("{\"type\":\"count\",\"body\":\"3 more\"}") << "GroupCountTemplate" << "u" << "3 more";
        // An empty body in the table means that the body is not checked, since a header has its
        // text elsewhere.
        QTest::newRow("header") << QByteArray("{\"type\":\"Header\",\"headerText\":\"New\"}") << "HeaderTemplate" << "u" << "";
        QTest::newRow("followed") << QByteArray("{\"type\":\"followed\",\"body\":\"long\",\"shortBody\":\"bob followed you\"," + user + "}")
                                  << "NotificationTemplate" << "fuFp" << "bob followed you";
        // The record names a user, yet the row is no profile row, as it carries a post.
        QTest::newRow("reposted with a post") << QByteArray("{\"type\":\"reposted\",\"body\":\"b\",\"post\":{\"postId\":1}," + user + "}")
                                              << "NotificationTemplate" << "gu" << "b";
        QTest::newRow("liked") << QByteArray("{\"type\":\"liked\",\"body\":\"b\"}") << "NotificationTemplate" << "hu" << "b";
        QTest::newRow("recommendation hides the name") << QByteArray("{\"type\":\"recommendation\",\"body\":\"b\"}")
                                                       << "NotificationTemplate" << "" << "b";
        // There is no user record here; the profile comes from the entity of type "user", whose
        // range [0,3] covers "bob".
        QTest::newRow("mention, profile from an entity")
            << QByteArray("{\"type\":\"mentioned\",\"body\":\"bob mentioned you\",\"entities\":[{\"type\":\"user\",\"id\":\"7\",\"range\":[0,3]}]}")
            << "NotificationTemplate" << "gup" << "bob mentioned you";
    }
    // Each letter in flags stands for one visible part, and a missing letter checks that the part
    // is hidden. The search is case-sensitive, so "f" (followed glyph) and "F" (follow button) are
    // separate.
    void itemTable()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, templateName);
        QFETCH(QString, flags);
        QFETCH(QString, body);
        auto model = Read(json);
        QVERIFY(model);
        InteractionModelVM vm(model.release(), QStringLiteral("#00BF8F"));
        QCOMPARE(vm.NotificationTemplate(), templateName);
        QCOMPARE(vm.GlyphVisibility(), flags.contains('g'));
        QCOMPARE(vm.GlyphFollowedVisibility(), flags.contains('f'));
        QCOMPARE(vm.HeartGlyphVisibility(), flags.contains('h'));
        QCOMPARE(vm.UsernameVisible(), flags.contains('u'));
        QCOMPARE(vm.FollowVisibility(), flags.contains('F'));
        QCOMPARE(vm.IsProfile(), flags.contains('p'));
        // Compares just the start, because the row's text may go on after the body.
        if (!body.isEmpty()) QVERIFY2(vm.RichBody().PlainText().startsWith(body), qPrintable(vm.RichBody().PlainText()));
        QCOMPARE(vm.HasPost(), vm.ZupoViewModel() != nullptr);
    }

    // The session key goes only to Zupo's hosts, only for a private post,
    // after "&" when the address has a query.
    void thumbnails_data()
    {
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("public") << "https://media.zupo.test/t.jpg" << false << "https://media.zupo.test/t.jpg";
        // "k&y" becomes "k%26y". The address has no query yet, so the key follows "?"; the next
        // row already has "?s=1" and gets "&" instead.
        QTest::newRow("private") << "https://media.zupo.test/t.jpg" << true << "https://media.zupo.test/t.jpg?zupo-session-id=k%26y";
        QTest::newRow("private with a query") << "https://media.zupo.test/t.jpg?s=1" << true
                                              << "https://media.zupo.test/t.jpg?s=1&zupo-session-id=k%26y";
        QTest::newRow("private, other host") << "https://cdn.example.com/t.jpg" << true << "https://cdn.example.com/t.jpg";
    }
    void thumbnails()
    {
        QFETCH(QString, thumb);
        QFETCH(bool, isPrivate);
        QFETCH(QString, expected);
        // The same address serves as the post's thumbnail and as the milestone's background, so
        // one row checks both getters. The private flag sits on the post alone, yet both are
        // expected to follow it.
        const QByteArray json = "{\"type\":\"liked\",\"post\":{\"postId\":1,\"private\":" + QByteArray(isPrivate ? "1" : "0")
                                + ",\"thumbnailUrl\":\"" + thumb.toUtf8() + "\"},\"milestone\":{\"backgroundImageUrl\":\""
                                + thumb.toUtf8() + "\"}}";
        InteractionModelVM vm(Read(json).release(), QStringLiteral("#00BF8F"));
        QCOMPARE(vm.PostThumbnailUrl(), expected);
        QCOMPARE(vm.MilestoneThumbUrl(), expected);
        InteractionModelVM none(Read("{\"type\":\"liked\"}").release(), QStringLiteral("#00BF8F"));
        // Without a post the address is a null string, not merely an empty one, and the bitmap
        // source stays empty.
        QVERIFY(none.PostThumbnailUrl().isNull());
        QVERIFY(none.PostThumbnailBitmapSource()->Source().isEmpty());
    }

    // Links run the page's commands (user links the profile one, tags the
    // tag one); the avatar shows the row's user; an unset last activity time
    // gives way to the creation time.
    void linksAndAvatar()
    {
        QStringList ran;
        // The view model gets pointers to these commands. They are declared before it, so they are
        // destroyed after it.
        RelayCommand<QString> profile([&](QString id) { ran << "profile " + id; });
        RelayCommand<QString> tag([&](QString t) { ran << "tag " + t; });
        // Ranges count characters with the end left out: in "bob tagged #cats", [0,3] is "bob" and
        // [11,16] is "#cats", the sign included. The record has no last activity time.
        auto model = Read("{\"type\":\"mentioned\",\"body\":\"bob tagged #cats\",\"created\":\"2020-01-02T00:00:00\","
                          "\"user\":{\"userId\":7},\"entities\":[{\"type\":\"user\",\"id\":\"7\",\"title\":\"bob\",\"range\":[0,3]},"
                          "{\"type\":\"tag\",\"id\":\"cats\",\"title\":\"cats\",\"range\":[11,16]}]}");
        InteractionModelVM vm(model.release(), QStringLiteral("#00BF8F"), &profile, &tag);
        const RichText &body = vm.RichBody();
        // A link is named by its segment's index written as text, which is why plain segments are
        // skipped but still counted.
        for (int i = 0; i < body.Segments.size(); ++i)
            if (body.Segments[i].IsLink()) vm.BodyLinkActivated(QString::number(i));
        vm.ToProfile();
        // Two links in text order, then ToProfile(), which runs the profile command once more with
        // the row's user.
        QVERIFY2(ran == (QStringList{"profile 7", "tag cats", "profile 7"}), qPrintable(ran.join(", ")));
        QVERIFY(vm.RichBodyText().contains(vm.CreatedText()));
        QCOMPARE(vm.CreatedText(), Extensions::ToZupoTime(vm.Model()->Created()));
        // outside text is escaped in the styled form
        InteractionModelVM evil(Read("{\"type\":\"liked\",\"body\":\"<b>x</b>\"}").release(), QStringLiteral("#00BF8F"));
        QVERIFY(evil.RichBodyText().contains("&lt;b&gt;x&lt;/b&gt;"));
    }
};

ZUPO_TEST_MAIN(TestInteractionVM)
#include "test_interaction_vm.moc"
