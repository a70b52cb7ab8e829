// The share target in the whole app (AppHost, offscreen) against the sample
// server, signed in as ann@example.com: started as `zupo --share FILE` with a
// generated clip, the share window trims (the slider moved), takes a caption
// with a mention picked from the suggestions by a click, and posts; the
// server's request log shows the user and channel reads, the mention search,
// both uploads and the post creation with the mention, and the window closes
// once the share reported.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "support/TempAppData.h"
#include "support/upload/UploadFixture.h"

using namespace zupo;

using test::Click;
using test::FindShown;

class TestShareEndToEnd : public QObject
{
    Q_OBJECT
    test::WholeAppFixture _world;

    QString BobId() const
    {
        const auto reply = _world.Send("GET", QStringLiteral("/users/search/bob?st=mention"));
        for (const auto &r : reply.Data().value(QStringLiteral("records")).toArray())
            if (r.toObject().value(QStringLiteral("username")).toString() == QLatin1String("bob"))
                return r.toObject().value(QStringLiteral("userId")).toVariant().toString();
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
    }

    void sharesAVideo()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Zupo/Upload/")));
        const QString clip = _world.Dir.filePath(QStringLiteral("shared clip.mp4"));
        QVERIFY(QFile::copy(_world.Clip, clip));
        AppHost host({QStringLiteral("--share"), clip});
        QVERIFY(!host.Forwarded());

        // The share window's page: the strip fills, the user and channels arrive.
        QQuickItem *strip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((strip = FindShown(QStringLiteral("ThumbnailListView"))) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(strip->property("count").toInt() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("UserHeader")) != nullptr, 20000);
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ChannelGridView"))) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 20000);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("GET /users/me")), 1);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("GET /channels/featured")), 1);

        // A shorter window: the slider dragged to the left.
        QQuickItem *slider = FindShown(QStringLiteral("TrimSlider"));
        QVERIFY(slider);
        QTRY_VERIFY_WITH_TIMEOUT(slider->property("to").toDouble() > 0, 10000);
        const QPoint from = slider->mapToScene(QPointF(slider->width() - 4, slider->height() / 2)).toPoint();
        const QPoint to = slider->mapToScene(QPointF(slider->width() * 0.5, slider->height() / 2)).toPoint();
        QTest::mousePress(slider->window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(slider->window(), to);
        QTest::mouseRelease(slider->window(), Qt::LeftButton, {}, to);

        QQuickItem *box = FindShown(QStringLiteral("TextInputBox"));
        QVERIFY(box);
        box->forceActiveFocus();
        const QString typed = QStringLiteral("shared from a file manager %1 with @bo").arg(QDateTime::currentMSecsSinceEpoch());
        for (const QChar c : typed) QTest::keyClick(box->window(), c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(box->property("text").toString(), typed, 5000);

        // "@bo" asks the server for people to mention; bob is offered and clicked.
        QTRY_VERIFY_WITH_TIMEOUT(_world.LogLinesStartingWith(QStringLiteral("GET /users/search/bo?st=mention")) == 1,
                                 10000);
        QQuickItem *suggestion = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((suggestion = FindShown(QStringLiteral("Suggestion0"))) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(suggestion->height() > 0, 5000);
        // docs/share-import.png: ZUPO_SHARE_SCREENSHOT=path, run under Xvfb (offscreen shows no video).
        if (const QString shot = qEnvironmentVariable("ZUPO_SHARE_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(3000);
            QVERIFY(box->window()->grabWindow().save(shot));
        }
        const QString prefix = typed.chopped(3);
        // The click replaces "@bo" with the name and a space, where the caret goes on.
        const QString caption = prefix + QStringLiteral("bob ");
        Click(suggestion);
        QTRY_COMPARE_WITH_TIMEOUT(box->property("text").toString(), caption, 5000);
        QCOMPARE(box->property("cursorPosition").toInt(), caption.size());
        QTRY_VERIFY(FindShown(QStringLiteral("Suggestion0")) == nullptr);

        QQuickWindow *shareWindow = box->window();
        QSignalSpy closed(shareWindow, &QObject::destroyed);
        QQuickItem *share = FindShown(QStringLiteral("Share"));
        QVERIFY(share);
        QTRY_VERIFY_WITH_TIMEOUT(share->isEnabled(), 10000);
        Click(share);

        QTRY_VERIFY2_WITH_TIMEOUT(_world.LogLinesStartingWith(QStringLiteral("POST /posts")) == 1,
                                  qPrintable(_world.LogText()), 60000);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos/")), 1);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/thumbs/")), 1);
        // Reported, the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(!shareWindow->isVisible() || closed.count() > 0, 10000);
        QCOMPARE(_world.PostsWithCaption(caption), 1);

        // The post carried the picked mention: bob's id over "bob" (code points).
        const QString posted = _world.LogText().section(QStringLiteral("\nPOST /posts "), 1).section(u'\n', 0, 0);
        const QJsonObject body = QJsonDocument::fromJson(posted.section(QStringLiteral(" [session="), 0, 0).toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("description")).toString(), caption);
        const QJsonArray entities = body.value(QStringLiteral("entities")).toArray();
        QCOMPARE(entities.size(), 1);
        const QJsonObject mention = entities.first().toObject();
        QCOMPARE(mention.value(QStringLiteral("type")).toString(), QStringLiteral("mention"));
        QCOMPARE(mention.value(QStringLiteral("id")).toVariant().toString(), BobId());
        const QJsonArray range = mention.value(QStringLiteral("range")).toArray();
        QCOMPARE((QList<int>{range.at(0).toInt(), range.at(1).toInt()}), (QList<int>{int(prefix.size()), int(prefix.size()) + 3}));
    }
};

ZUPO_TEST_MAIN(TestShareEndToEnd)
#include "test_share_end_to_end.moc"
