// The whole app (its real start) in this process with an offscreen window,
// signed in against the sample server: the active post's first page of
// comments, the pane opened with the comments button, a mention picked from
// the user search by keys (the row marked is the one Enter picks), the comment posted with Enter and the first page
// read again, all in the server's request log; the new comment is on the
// server with its mention.
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;
using test::FindLine;
using test::FindShown;
using test::LogLines;

// Drives one comment from typing to storage and checks each step from two sides: the properties
// the QML items expose and the request lines the server logs. initTestCase has to come first,
// since it starts the server, signs in and sets the log that the test case reads. Each wait on the
// log starts from an index taken earlier, so a request from a previous step can't satisfy a later
// check. Comments bypasses the app and asks the server directly, so the final comparison doesn't
// depend on what the pane shows.
class TestCommentsEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;

    // Blocks until the reply is finished while the event loop keeps running. A failed request or a
    // body that isn't JSON comes back as an empty array, which the caller has to check for before
    // it takes the last record.
    QJsonArray Comments(const QString &postId)
    {
        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(_world.Server->BaseUrl() + "/posts/" + postId + "/comments?size=100")));
        QCoro::waitFor(qCoro(reply).waitForFinished());
        const QJsonArray records = QJsonDocument::fromJson(reply->readAll())["data"]["records"].toArray();
        reply->deleteLater();
        return records;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        _log = _world.RequestLog;
        // Qt Quick Controls takes its style before the first QML that imports it is loaded, so
        // this must come before any AppHost is made.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void commentWithAMention()
    {
        // Lines logged so far are skipped, so only requests made after the app starts count.
        const int before = int(LogLines(_log).size());
        AppHost host({});
        QQuickWindow *window = nullptr;
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("ZupoMainList"), &window)) != nullptr, 20000);
        QObject *control = list->parentItem()->property("control").value<QObject *>();
        QVERIFY(control);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 0, 20000);
        QObject *post = control->property("ActiveZupo").value<QObject *>();
        const QString postId = post->property("PostId").toString();
        const QString firstPage = "GET /posts/" + postId + "/comments?page=0&size=20";
        // The index found is kept: the user search below is looked for from here on.
        const int read = test::WaitForLine(_log, firstPage, before);
        QVERIFY2(read >= 0, qPrintable(LogLines(_log).join('\n')));

        window->requestActivate();
        // The notice takes the keys while it is open, so it is closed before the test goes on to
        // the pane. Without such an item the step is skipped.
        if (QQuickItem *notice = test::FindItem(window->contentItem(), QStringLiteral("DialogContent"))) {
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 20000);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!notice->isVisible());
        }
        QQuickItem *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = test::FindItem(window->contentItem(), QStringLiteral("CommentsButton"), true)), 10000);
        QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(control->property("IsCommentsActivated").toBool());
        QQuickItem *box = nullptr;
        // Which of the two boxes is shown depends on the layout, so either is accepted, and its
        // name later picks the matching editor.
        QTRY_VERIFY((box = test::FindItem(window->contentItem(), QStringLiteral("TextInputBoxWide"), true))
                    || (box = test::FindItem(window->contentItem(), QStringLiteral("TextInputBoxNarrow"), true)));
        // Key events are sent to the window and reach whichever item has the focus, so typing has
        // to wait for it.
        QTRY_VERIFY(box->hasActiveFocus());
        for (QChar c : QString("Great one @bo")) QTest::keyClick(window, c.toLatin1());
        QVERIFY(test::WaitForLine(_log, "GET /users/search/bo?st=mention", read) >= 0);
        QObject *editor = control->property(box->objectName() == "TextInputBoxWide" ? "WideCommentBox" : "NarrowCommentBox").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(editor->property("IsAutoCompleteListOpen").toBool(), 10000);
        // The rows that look picked: none until a key moves onto one, then
        // that one, and Enter picks it.
        const auto marked = [window] {
            QStringList out;
            for (QQuickItem *i : test::FindItems(window->contentItem(), [](QQuickItem *i) {
                     return i->objectName().startsWith("Suggestion") && i->isVisible()
                            && i->property("color").value<QColor>().alpha() > 0;
                 }))
                out << i->objectName();
            return out;
        };
        // Waits for a row to exist first: with no rows at all, the check that none is marked would
        // pass without proving anything.
        QTRY_VERIFY(!test::FindItems(window->contentItem(), [](QQuickItem *i) {
                         return i->objectName() == "Suggestion0" && i->isVisible();
                     }).isEmpty());
        QTest::mouseMove(window, QPoint(1, 1)); // no row under the pointer
        QTRY_COMPARE(marked(), QStringList{});
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(marked(), QStringList{"Suggestion0"});
        // With a row marked, this Enter only completes the mention: "@bo" becomes "bob " and the
        // text stays in the box. The next Enter posts it.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(editor->property("Text").toString(), QString("Great one bob "));
        QTRY_VERIFY(box->hasActiveFocus());
        const int posted = int(LogLines(_log).size());
        QTest::keyClick(window, Qt::Key_Return);
        const int postLine = test::WaitForLine(_log, "POST /posts/" + postId + "/comments", posted);
        QVERIFY2(postLine >= 0, qPrintable(LogLines(_log).join('\n')));
        // Searched from the POST line on, because the same request was already logged when the
        // post became active.
        QVERIFY2(test::WaitForLine(_log, firstPage, postLine) >= 0, qPrintable(LogLines(_log).join('\n')));
        QTRY_COMPARE(editor->property("Text").toString(), QString());

        const QJsonArray comments = Comments(postId);
        QVERIFY(!comments.isEmpty());
        // The records run oldest first, so the new comment is the last.
        const QJsonObject newest = comments.last().toObject();
        QCOMPARE(newest["comment"].toString(), QString("Great one bob "));
        const QJsonArray entities = newest["entities"].toArray();
        QCOMPARE(entities.size(), 1);
        QCOMPARE(entities[0]["type"].toString(), QString("mention"));
        // Start and end offsets in the text, the end exclusive: "Great one " takes 0 to 9, "bob"
        // 10 to 12, so the range is 10, 13. The trailing space and the typed "@" are not part of
        // it.
        QCOMPARE(entities[0]["range"].toArray(), (QJsonArray{10, 13}));
        // the pane shows it, from the first page read again
        QTRY_VERIFY(!test::FindItems(window->contentItem(), [](QQuickItem *i) {
                         return i->objectName() == "CommentBody" && i->property("text").toString().remove(QChar(0x200B)).contains("Great one");
                     }).isEmpty());
    }
};

ZUPO_TEST_MAIN(TestCommentsEndToEnd)
#include "test_comments_end_to_end.moc"
