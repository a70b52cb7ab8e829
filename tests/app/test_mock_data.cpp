// The sample data provider: every read gives records of its canned reply,
// the activity page without its second record, and no result for a blank text.
#include <QtTest>

#include "app/application/MockData.h"
#include "support/TempAppData.h"

using namespace zupo;

// Reads the sample records through MockData and compares counts, ids and names with what its
// canned texts hold. Those texts are static members, so the blank-text test swaps four of them,
// reads, and puts them back before it checks anything. The other tests rely on the texts being in
// place.
class TestMockData : public QObject
{
    Q_OBJECT
private slots:
    void readsTheCannedReplies()
    {
        MockData data;
        const auto zupos = data.GetZupos();
        QVERIFY(zupos);
        QCOMPARE(zupos->size(), size_t(2));
        // A double cannot hold 19 digits exactly: passed through one, this id would end in 000
        // instead of 001.
        QCOMPARE(zupos->at(0)->PostId(), QStringLiteral("1190000000000000001")); // ids stay exact
        QCOMPARE(zupos->at(1)->UserName(), QStringLiteral("Ben Spin"));
        QVERIFY(zupos->at(1)->Liked());

        const auto user = data.GetUser();
        QVERIFY(user);
        QCOMPARE(user->UserId(), QStringLiteral("930000000000000001"));
        QCOMPARE(user->FollowerCount(), qint64(120));

        QCOMPARE(data.GetFollowers()->size(), size_t(2));
        QCOMPARE(data.GetFollowing()->size(), size_t(1));
        QCOMPARE(data.GetTimeLineUser()->size(), size_t(2));
        QCOMPARE(data.GetUserLikes()->size(), size_t(1));
        QCOMPARE(data.GetChannelList().size(), size_t(1));
        QCOMPARE(data.GetActivityCounts(), 3);

        const auto channels = data.GetChannels();
        // The three conditions are tested in this order so that Data is not touched on a missing
        // reply, and a failure returns before the lines below use it.
        QVERIFY(channels && channels->Success() && channels->Data);
        QCOMPARE(channels->Data->Records().size(), 2);
        QCOMPARE(channels->Data->Records().at(1)->ExploreName(), QStringLiteral("Animals"));
    }

    void notificationsLeaveOutTheSecondRecord()
    {
        const auto page = MockData().GetNotifications();
        QVERIFY(page);
        QCOMPARE(page->Records().size(), 2);
        QCOMPARE(page->Records().at(0)->NotificationId(), QStringLiteral("500001"));
        // The ids jump from 500001 to 500003, which shows that the record left out is the middle
        // one and not the last.
        QCOMPARE(page->Records().at(1)->NotificationId(), QStringLiteral("500003"));
    }

    void blankTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        // Space, tab, carriage return and line feed together must count as blank, just like a text
        // of no length.
        QTest::newRow("white space") << " \t\r\n ";
        QTest::newRow("null") << QString();
    }
    void blankTextGivesNothing()
    {
        QFETCH(QString, text);
        // The texts are shared by the whole process, so copies are kept to restore them.
        const QString user = MockData::UserJson, zupos = MockData::ZuposJson, channels = MockData::ChannelsJson,
                      followers = MockData::FollowersJson;
        MockData::UserJson = MockData::ZuposJson = MockData::ChannelsJson = MockData::FollowersJson = text;
        MockData data;
        // The results go into flags first because a failing QVERIFY returns at once; checked here,
        // it would leave the blank texts in place for later tests.
        const bool noUser = !data.GetUser();
        const bool noZupos = !data.GetZupos();
        const bool noChannels = !data.GetChannels();
        const bool noFollowers = !data.GetFollowers();
        MockData::UserJson = user;
        MockData::ZuposJson = zupos;
        MockData::ChannelsJson = channels;
        MockData::FollowersJson = followers;
        QVERIFY(noUser);
        QVERIFY(noZupos);
        QVERIFY(noChannels);
        QVERIFY(noFollowers);
    }
};

ZUPO_TEST_MAIN(TestMockData)
#include "test_mock_data.moc"
