// The whole app (its real start) in this process with an offscreen window,
// signed in against the sample server whose newest post (the first of the
// home feed) has 40 comments more: the pane left for a caption tag and
// restored by the title bar's Back loads its earlier comments on from where
// it was, each comment once; and the narrow pane keeps the room under the
// post as the window is resized. One app for the process: its cases go on
// from where the one before left it.
#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/SignedInApp.h"

using namespace zupo;
using test::LogLines;

class TestCommentsPaneEndToEnd : public QObject
{
    Q_OBJECT
    test::SignedInApp _app;
    std::unique_ptr<AppHost> _host;
    QPointer<QObject> _home;

    // The reply's data of one page of the post's comments, asked of the server directly.
    QJsonObject CommentsPage(const QString &postId, const QString &query)
    {
        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(_app.World.BaseUrl() + "/posts/" + postId + "/comments?" + query)));
        QCoro::waitFor(qCoro(reply).waitForFinished());
        const QJsonObject data = QJsonDocument::fromJson(reply->readAll())["data"].toObject();
        reply->deleteLater();
        return data;
    }

    // The texts of the comments in the shown pane's list, top to bottom.
    QStringList PaneComments() const
    {
        QQuickItem *list = _app.Shown(QStringLiteral("WideCommentListView"));
        if (!list) list = _app.Shown(QStringLiteral("NarrowCommentListView"));
        auto *model = list ? qobject_cast<QAbstractItemModel *>(list->property("model").value<QObject *>()) : nullptr;
        if (!model) return {};
        const int role = model->roleNames().key(QByteArrayLiteral("item"), -1);
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            if (QObject *c = model->data(model->index(row, 0), role).value<QObject *>()) out << c->property("Comment").toString();
        return out;
    }

    // The comments button of the active post, pressed; true once the pane is open.
    bool OpenComments()
    {
        // the active post's button (the list lays the posts out again after a resize)
        QQuickItem *button = nullptr;
        const bool pressable = test::WaitFor([&] {
            const auto found = test::FindItems(_app.Window->contentItem(), [](QQuickItem *i) {
                return i->objectName() == "CommentsButton" && test::WhyNotPressable(i).isEmpty();
            });
            button = found.value(0);
            return button != nullptr;
        }, 10000);
        if (!pressable || !test::SignedInApp::Press(button)) return false;
        return test::WaitFor([&] { return _home && _home->property("IsCommentsActivated").toBool(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_app.Start({QStringLiteral("--many-comments"), QStringLiteral("40")}));
        _host = std::make_unique<AppHost>(QStringList{});
        _home = _app.ShownHome();
        QVERIFY2(_home, qPrintable(_app.World.Dump()));
    }
    void cleanupTestCase() { _host.reset(); }

    // The pane shows the newest 20 comments and offers the earlier ones. Left
    // for a tag of the caption and restored by Back without a request, it
    // asks for the page before those it shows: each comment is there once,
    // oldest first.
    void restoredPaneLoadsEarlierComments()
    {
        const QString postId = _home->property("ActiveZupo").value<QObject *>()->property("PostId").toString();
        const QString comments = "GET /posts/" + postId + "/comments";
        QStringList onServer; // oldest first
        for (const QJsonValue &c : CommentsPage(postId, "size=100")["records"].toArray()) onServer << c["comment"].toString();
        QVERIFY2(onServer.size() >= 40, qPrintable(onServer.join('\n')));
        const QStringList newest = onServer.mid(onServer.size() - 20);
        QVERIFY(OpenComments());
        QTRY_COMPARE_WITH_TIMEOUT(PaneComments(), newest, 10000);

        // a tag of the caption, clicked where its link is
        QQuickItem *caption = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((caption = _app.Shown(QStringLiteral("CaptionSection"))) && caption->opacity() > 0.9, 20000);
        QString link;
        QPointF at;
        for (qreal y = 2; y < caption->height() && link.isEmpty(); y += 3)
            for (qreal x = 2; x < caption->width() && link.isEmpty(); x += 3) {
                QString found;
                QMetaObject::invokeMethod(caption, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (found.startsWith("zupo://tag/")) {
                    link = found;
                    at = QPointF(x, y);
                }
            }
        QVERIFY2(!link.isEmpty(), qPrintable(caption->property("text").toString()));
        const int left = _app.World.LineCount();
        QTest::mouseClick(_app.Window, Qt::LeftButton, {}, caption->mapToScene(at).toPoint());
        QVERIFY2(_app.World.WaitForLine("GET /timelines/tags/" + link.mid(QStringLiteral("zupo://tag/").size()), left) >= 0,
                 qPrintable(_app.World.Dump()));
        QTRY_COMPARE_WITH_TIMEOUT(_app.ShownPage(), QString::fromLatin1(PageTypes::ZupoTimelinePage), 10000);

        // the title bar's Back: home again, the pane as it was, nothing asked
        const int returned = _app.World.LineCount();
        QTRY_VERIFY_WITH_TIMEOUT(_app.Shown(QStringLiteral("BackBtn")), 10000);
        QVERIFY(test::SignedInApp::Press(_app.Shown(QStringLiteral("BackBtn"))));
        QTRY_COMPARE_WITH_TIMEOUT(_app.ShownPage(), QString::fromLatin1(PageTypes::HomeTimelinePage), 10000);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = _app.Shown(QStringLiteral("ZupoMainList"))), 10000);
        _home = list->parentItem()->property("control").value<QObject *>();
        QVERIFY(_home);
        QTRY_VERIFY_WITH_TIMEOUT(_home->property("IsCommentsActivated").toBool(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(PaneComments(), newest, 10000);
        QCOMPARE(_app.World.LinesFrom(returned, comments), QStringList{});

        // "load earlier" at the pane's top, as a person clicks it
        QQuickItem *pane = _app.Shown(QStringLiteral("WideCommentListView"));
        if (!pane) pane = _app.Shown(QStringLiteral("NarrowCommentListView"));
        QVERIFY(pane);
        QTRY_VERIFY(!pane->property("moving").toBool());
        // Scrolled to its top until its button can be pressed: on a slow
        // machine the pane lays its comments out again after the first scroll.
        QQuickItem *more = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     pane->setProperty("contentY", pane->property("originY"));
                                     more = test::FindItem(pane, QStringLiteral("LoadMoreButton"), true);
                                     return more && test::WhyNotPressable(more).isEmpty();
                                 }()),
                                 20000);
        QVERIFY(test::SignedInApp::Press(more));
        const int asked = _app.World.WaitForLine(comments + "?page=0&size=10", returned);
        QVERIFY2(asked >= 0, qPrintable(_app.World.Dump()));
        const QString anchor = CommentsPage(postId, "page=0&size=20")["anchor"].toString();
        QVERIFY(!anchor.isEmpty());
        QCOMPARE(_app.World.Lines()[asked], comments + "?page=0&size=10&anchor=" + anchor);
        QTRY_COMPARE_WITH_TIMEOUT(PaneComments(), onServer.mid(onServer.size() - 30), 10000);
    }

    // The narrow pane stands under the post and reaches down to the list's
    // buttons, whatever the window was when it opened: its height is the
    // room the post leaves, after every resize.
    void narrowPaneFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("opened");
        QTest::addColumn<QSize>("resized");
        QTest::newRow("taller") << QSize(400, 500) << QSize(400, 900);
        QTest::newRow("narrower") << QSize(450, 900) << QSize(400, 900);
        QTest::newRow("wide to narrow") << QSize(1024, 720) << QSize(400, 900);
    }
    void narrowPaneFollowsTheWindow()
    {
        QFETCH(QSize, opened);
        QFETCH(QSize, resized);
        QVERIFY(_home);
        QQuickWindow *window = _app.Window;
        // the pane closed, the window as the row has it, then the pane opened
        if (_home->property("IsCommentsActivated").toBool()) QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!_home->property("IsCommentsActivated").toBool());
        window->resize(opened);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), opened, 10000);
        QQuickItem *list = _app.Shown(QStringLiteral("ZupoMainList"));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(_home->property("ControlWidth").toDouble(), list->width(), 10000);
        QVERIFY(OpenComments());
        QTRY_VERIFY_WITH_TIMEOUT(!PaneComments().isEmpty(), 10000);

        window->resize(resized);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), resized, 10000);
        QTRY_VERIFY(_home->property("IsNarrowState").toBool() && _home->property("InlineCaptionVisibility").toBool());
        // the room under the post, as the control sizes it now
        const auto room = [this] {
            return std::max(0.0, _home->property("WindowHeight").toDouble() - _home->property("ZupoWrapperSize").toDouble());
        };
        QTRY_COMPARE_WITH_TIMEOUT(_home->property("NarrowCommentHeight").toDouble(), room(), 10000);
        QVERIFY(room() > 160); // more than the pane's least height: the pane's size is the room's
        // the pane on screen: from the post's bottom edge down to the buttons under the list
        QQuickItem *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!test::FindItems(window->contentItem(), [&](QQuickItem *i) {
                                      if (i->objectName() != "NarrowCommentsLoader" || !i->property("active").toBool()) return false;
                                      pane = i;
                                      return true;
                                  }).isEmpty(),
                                 10000);
        QTRY_VERIFY(pane->isVisible() && pane->height() > 0);
        QTRY_COMPARE(pane->y() + pane->height(), pane->property("paneBottom").toDouble());
    }
};

ZUPO_TEST_MAIN(TestCommentsPaneEndToEnd)
#include "test_comments_pane_end_to_end.moc"
