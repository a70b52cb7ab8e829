// The deep-link table: every row and suffix, the prefix order, "every
// occurrence removed", hostile input, stored targets, and navigation of a target.
#include <QGuiApplication>
#include <QMetaProperty>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/LaunchParameters.h"
#include "core/PageTypes.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;

namespace {
// The members of a decoded parameter that differ from a new record's, as
// "Name=value" joined by ";" in declaration order.
QString ChangedMembers(const QString &data)
{
    // Null means that the link carries no parameter. An empty but non-null string would not stop
    // here and would go on to the deserializer.
    if (data.isNull()) return QStringLiteral("<none>");
    std::unique_ptr<QObject> obj = Serialization::DeserializeType(data);
    // A second, untouched object of the same class supplies the defaults, so a property that was
    // explicitly set to its default does not appear in the result.
    std::unique_ptr<QObject> fresh(obj->metaObject()->newInstance());
    QStringList out;
    const QMetaObject *mo = obj->metaObject();
    // Starts behind QObject's own properties, which leaves out objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QVariant v = p.read(obj.get());
        if (v == p.read(fresh.get())) continue;
        QString text;
        // QVariant has no built-in text conversion for this optional type, so toString would give
        // an empty string; null, true and false are told apart by hand.
        if (v.metaType() == QMetaType::fromType<std::optional<bool>>()) {
            const auto o = v.value<std::optional<bool>>();
            text = !o ? QStringLiteral("null") : (*o ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (v.metaType().flags() & QMetaType::IsEnumeration) {
            text = QString::number(v.toInt());
        } else {
            text = v.toString();
        }
        out << QStringLiteral("%1=%2").arg(QString::fromLatin1(p.name()), text);
    }
    return QString::fromLatin1(obj->metaObject()->className()).section(QLatin1String("::"), -1) + QLatin1Char(':')
        + out.join(QLatin1Char(';'));
}

LaunchParameters::Context Ctx(const QString &userId)
{
    // The lookup returns the key in brackets instead of a translation, so a row such as
    // Title=[PopularNow] checks which key was asked for, whatever the language. An empty userId
    // stands for nobody signed in.
    return {userId, [](const QString &key) { return QStringLiteral("[%1]").arg(key); }};
}
} // namespace

class TestDeepLinks : public QObject
{
    Q_OBJECT
private slots:
    // A row holds a link, the id of the signed-in user, and the page type, decoded parameter and
    // signed-out permission expected from them. A link that is not understood gives an empty type
    // and no parameter.
    void table_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("signedInUser");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("allowedSignedOut");
        const QString none = QStringLiteral("<none>");
        const QString timeline = PageTypes::ZupoTimelinePage;
        const QString list = PageTypes::ZupoUserListPage;
        auto row = [&](const char *name, const char *link, const char *user, const QString &type, const QString &data,
                       bool allowed = false) {
            QTest::newRow(name) << QString::fromUtf8(link) << QString::fromUtf8(user) << type << data << allowed;
        };
        row("post", "zupo://post/123", "", timeline, "ZupoTimelinePageParams:Type=16;PostId=123;IsGridMode=false");
        // The page depends on who is signed in: id 42 opens MePage for user 42 but ProfilePage
        // when nobody is signed in, with the same parameter either way.
        row("user is me", "zupo://user/42", "42", PageTypes::MePage, "ProfileNavigationViewModel:UserId=42");
        row("user other", "zupo://user/7", "42", PageTypes::ProfilePage, "ProfileNavigationViewModel:UserId=7");
        row("user signed out", "zupo://user/42", "", PageTypes::ProfilePage, "ProfileNavigationViewModel:UserId=42");
        row("popular", "zupo://popular-now", "", timeline, "ZupoTimelinePageParams:Title=[PopularNow];Type=4");
        row("trending", "zupo://trending-people", "", timeline, "ZupoTimelinePageParams:Title=[OnTheRise];Type=5");
        // The name is percent-decoded to Funny Stuff in double quotes, then the quotes are dropped
        // and the title is marked as custom.
        row("channel named", "zupo://channels/99?name=%22Funny%20Stuff%22", "", timeline,
            "ZupoTimelinePageParams:HasCustomTitle=true;Title=Funny Stuff;Type=7;ChannelId=99");
        // Here name is not the first query item, so no title is read and everything after
        // channels/ stays in the ChannelId.
        row("channel other query", "zupo://channels/99?sort=new&name=x", "", timeline,
            "ZupoTimelinePageParams:Type=7;ChannelId=99?sort=new&name=x");
        row("channel plain", "zupo://channels/99", "", timeline, "ZupoTimelinePageParams:Type=7;ChannelId=99");
        row("tag", "zupo://tag/cats", "", timeline, "ZupoTimelinePageParams:Title=#cats;Type=6;SearchTag=cats");
        // Plus signs become spaces and the ends are trimmed, so +Top+of+the+week+ gives Top of the
        // week; the query is cut off the TimelinePath.
        row("timeline path titled", "zupo://timelines/popular/week/1?title=+Top+of+the+week+", "", timeline,
            "ZupoTimelinePageParams:HasCustomTitle=true;Title=Top of the week;Type=13;TimelinePath=popular/week/1");
        row("home", "zupo://home", "", PageTypes::HomeTimelinePage, none);
        // The home link is matched by prefix, not by whole path segment, so homesick still opens
        // the home page.
        row("home with more text", "zupo://homesick", "", PageTypes::HomeTimelinePage, none);
        row("find friends", "zupo://find-friends", "", PageTypes::FindFriendsPage, none);
        row("activity", "zupo://activity/77", "", PageTypes::NotificationsPage, none);
        row("activity user list", "zupo://activity/77/userList", "", list,
            "UserListNavModel:Source=7;ActivityId=77");
        row("explore", "zupo://explore", "", PageTypes::SearchPage, none);
        row("posts comments", "zupo://posts/55/comments", "", timeline,
            "ZupoTimelinePageParams:Type=16;PostId=55;IsGridMode=false;ShowComments=true");
        row("posts likes", "zupo://posts/55/likes", "", list, "UserListNavModel:Source=5;PageTitle=[LikesTitle];ZupoId=55");
        row("posts reposts", "zupo://posts/55/reposts", "", list,
            "UserListNavModel:Source=6;PageTitle=[RezuposTitle];ZupoId=55");
        // The posts form needs a suffix such as comments, likes or reposts. Without one there is
        // no target, and the link does not fall back to the single post form.
        row("posts without suffix", "zupo://posts/55", "", QString(), none);
        row("user id", "zupo://user-id/42", "42", PageTypes::MePage, "ProfileNavigationViewModel:UserId=42");
        row("sign up", "zupo://sign-up/", "", PageTypes::HomeTimelinePage,
            "HomeTimelineNavigationParameters:ShowSignUp=true", true);
        // prefix order and "every occurrence removed"
        row("posts is not post", "zupo://posts/9/likes", "", list,
            "UserListNavModel:Source=5;PageTitle=[LikesTitle];ZupoId=9");
        row("every occurrence removed", "zupo://tag/zupo://tag/dogs", "", timeline,
            "ZupoTimelinePageParams:Title=#dogs;Type=6;SearchTag=dogs");
        row("post keeps query", "zupo://post/1?ref=mail", "", timeline,
            "ZupoTimelinePageParams:Type=16;PostId=1?ref=mail;IsGridMode=false");
        // not understood
        row("capture", "zupo://kw/capture", "", QString(), none);
        row("unknown path", "zupo://nothing/1", "", QString(), none);
        row("other scheme", "https://zupo.example/post/1", "", QString(), none);
        row("scheme case", "ZUPO://post/1", "", QString(), none);
        row("empty", "", "", QString(), none);
        // hostile values stay as the parser gives them; requests encode them
        row("path climbing id", "zupo://post/../../users/me", "", timeline,
            "ZupoTimelinePageParams:Type=16;PostId=../../users/me;IsGridMode=false");
        row("markup in tag", "zupo://tag/<b>x</b>", "", timeline,
            "ZupoTimelinePageParams:Title=#<b>x</b>;Type=6;SearchTag=<b>x</b>");
        row("json in channel title", "zupo://channels/1?name=%7B%22%24type%22%3A1%7D", "", timeline,
            "ZupoTimelinePageParams:HasCustomTitle=true;Title={$type:1};Type=7;ChannelId=1");
    }
    void table()
    {
        QFETCH(QString, link);
        QFETCH(QString, signedInUser);
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, allowedSignedOut);
        LaunchParameters p;
        // Order matters: SetDataFromLaunchString parses the link stored by SetLaunchString, and
        // the type, data and signed-out answer compared below come from that.
        p.SetLaunchString(link);
        p.SetDataFromLaunchString(Ctx(signedInUser));
        QCOMPARE(p.Type(), type);
        QCOMPARE(ChangedMembers(p.Data()), data);
        QCOMPARE(p.IsAvailableLoggedOut(), allowedSignedOut);
    }

    void storedTargetsDecideSignedOutFromThePage_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("allowed");
        // The answer is worked out from the page and its data, so a true written in the stored
        // text for a ProfilePage still gives false.
        QTest::newRow("flag in text ignored")
            << "{\"Type\":\"Zupo.Views.ProfilePage\",\"IsAvailableLoggedOut\":true}" << false;
        // Data is JSON text inside a JSON string, hence the nested escapes. Its $type names the
        // record to build, and ShowSignUp in that record is what makes the home page allowed, as
        // the next row without Data shows.
        QTest::newRow("sign-up home")
            << "{\"Type\":\"Zupo.Views.HomeTimelinePage\",\"Data\":\"{\\\"$type\\\":\\\"Zupo.Models.HomeTimelineNavigationParameters, Zupo.Windows\\\",\\\"ShowSignUp\\\":true}\"}"
            << true;
        QTest::newRow("plain home") << "{\"Type\":\"Zupo.Views.HomeTimelinePage\"}" << false;
        QTest::newRow("signed-out import") << "{\"Type\":\"Zupo.Views.ImportLoggedOutPage\"}" << true;
    }
    void storedTargetsDecideSignedOutFromThePage()
    {
        QFETCH(QString, json);
        QFETCH(bool, allowed);
        auto p = LaunchParameters::FromJson(json);
        QVERIFY(p);
        QCOMPARE(p->IsAvailableLoggedOut(), allowed);
    }

    void jsonFormRoundTrips()
    {
        LaunchParameters p;
        p.SetLaunchString(QStringLiteral("zupo://tag/cats"));
        p.SetDataFromLaunchString(Ctx(QString()));
        auto back = LaunchParameters::FromJson(Serialization::Serialize(&p));
        QCOMPARE(back->Type(), p.Type());
        QCOMPARE(back->Data(), p.Data());
        QCOMPARE(back->LaunchString(), p.LaunchString());
        QVERIFY_THROWS_EXCEPTION(JsonError, LaunchParameters::FromJson(QStringLiteral("{not json")));
    }

    void navigateSkipsThePageShownAndWithdrawsClearing()
    {
        zupo::test::RegisterTestPages();
        // The tag link opens this page type, so it has to be registered before TryNavigate;
        // RecordingPage takes the place of the real view.
        platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(PageTypes::ZupoTimelinePage, QUrl());
        platform::ui::Frame frame;
        ViewContext::Main()->SetRootFrame(&frame);
        LaunchParameters p;
        p.SetLaunchString(QStringLiteral("zupo://tag/cats"));
        p.SetDataFromLaunchString(Ctx(QString()));
        QVERIFY(!p.IsActivePage());
        QVERIFY(p.TryNavigate());
        QVERIFY(p.IsActivePage());
        // Navigating to the page already shown adds no back stack entry, so the pending request to
        // clear the stack is withdrawn rather than left for a later navigation.
        App::SetClearBackStack(true);
        p.Navigate(); // same page, same data: nothing happens
        QVERIFY(!App::ClearBackStack());
        QCOMPARE(frame.BackStackDepth(), 0);

        LaunchParameters ignore;
        // TryNavigate answers false, without throwing, both for the type ignore and for a page
        // name that was not registered.
        ignore.SetType(QStringLiteral("ignore"));
        QVERIFY(!ignore.TryNavigate());
        LaunchParameters unknown;
        unknown.SetType(QStringLiteral("Zupo.Views.NoSuchPage"));
        QVERIFY(!unknown.TryNavigate());
        // The frame is a local object, so the main view context lets go of it before it is
        // destroyed.
        ViewContext::Main()->SetRootFrame(nullptr);
    }
};

ZUPO_TEST_MAIN(TestDeepLinks)
#include "test_deep_links.moc"
