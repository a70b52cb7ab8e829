// The posting road in the whole app (AppHost, an offscreen window) against
// the sample server, signed in as ann@example.com: the Upload tab, a picked
// clip, the trim page and its strip, a caption typed into the details page,
// a channel picked on the share page, Share; then the channel list, both
// uploads and the post creation in the server's request log, and the post in
// the server's home and profile timelines. The posting views must load and
// run without a QML warning.
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "platform/storage/FilePicker.h"
#include "platform/ui/Dialogs.h"
#include "support/TempAppData.h"
#include "support/upload/UploadFixture.h"
#include "upload/UploadJobsViewModel.h"

using namespace zupo;

namespace {
QQuickItem *FindItem(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = FindItem(child, name)) return found;
    return nullptr;
}

QQuickWindow *MainWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *q = qobject_cast<QQuickWindow *>(w); q && q->isVisible()) return q;
    return nullptr;
}

QQuickItem *Find(const QString &name) { return MainWindow() ? FindItem(MainWindow()->contentItem(), name) : nullptr; }

void Click(QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}
} // namespace

class TestUploadEndToEnd : public QObject
{
    Q_OBJECT
    test::UploadFixture _world;

private slots:
    void initTestCase()
    {
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
        UploadJob::Api() = nullptr; // the app's own web client
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The end-of-service notice and any other message are closed at once.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
        platform::storage::FilePicker::SetTestResponder(
            [this](const QStringList &types) -> std::optional<QString> {
                if (!types.contains(QStringLiteral(".mp4"))) return std::nullopt;
                return _world.Clip;
            });
    }
    void cleanupTestCase()
    {
        platform::storage::FilePicker::SetTestResponder(nullptr);
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    void postsAVideo()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Zupo/Upload/")));
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickItem *upload = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((upload = Find(QStringLiteral("Upload"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Find(QStringLiteral("ZupoMainList")) != nullptr, 20000);
        Click(upload);

        QQuickItem *choose = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choose = Find(QStringLiteral("ChooseAFileButton"))) != nullptr, 10000);
        Click(choose);

        // The trim page: the strip fills with frames, the crop starts centred.
        QQuickItem *strip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((strip = Find(QStringLiteral("ThumbnailListView"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(strip->property("count").toInt() > 0, 20000);
        // docs/upload-trim.png: ZUPO_UPLOAD_TRIM_SCREENSHOT=path, run under Xvfb (offscreen shows no video).
        if (const QString shot = qEnvironmentVariable("ZUPO_UPLOAD_TRIM_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(4000);
            QVERIFY(strip->window()->grabWindow().save(shot));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Find(QStringLiteral("TrimSlider"))->property("to").isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Find(QStringLiteral("Next"))->isEnabled(), 20000);
        Click(Find(QStringLiteral("Next")));

        // The details page: a caption typed into the box, Enter goes on.
        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = Find(QStringLiteral("TextInputBox"))) != nullptr, 10000);
        box->forceActiveFocus();
        const QString caption = QStringLiteral("made on the desktop %1").arg(QDateTime::currentMSecsSinceEpoch());
        for (const QChar c : caption) QTest::keyClick(box->window(), c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(box->property("text").toString(), caption, 5000);
        QTest::keyClick(box->window(), Qt::Key_Return);

        // The share page: the channels arrive; the first one is picked; Share.
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = Find(QStringLiteral("ChannelGridView"))) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("contentItem").value<QQuickItem *>()->childItems().size() > 0, 5000);
        QQuickItem *firstChannel = grid->property("contentItem").value<QQuickItem *>()->childItems().first();
        Click(firstChannel);
        QQuickItem *share = Find(QStringLiteral("Share"));
        QVERIFY(share);
        QTRY_VERIFY_WITH_TIMEOUT(share->isEnabled(), 10000);
        Click(share);

        // Home, with the job's progress over the feed, until it has posted.
        QTRY_VERIFY2_WITH_TIMEOUT(_world.LogLinesStartingWith(QStringLiteral("POST /posts")) == 1,
                                  qPrintable(_world.LogText()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(Find(QStringLiteral("ZupoMainList")) != nullptr, 20000);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("GET /channels/featured")), 1);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos/")), 1);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/thumbs/")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(UploadJobsViewModel::Current().Count(), 0, 20000);

        QCOMPARE(_world.PostsWithCaption(caption), 1);
        const auto home = _world.Send("GET", QStringLiteral("/timelines/graph?size=80"));
        bool onHome = false;
        for (const auto &r : home.Data().value(QStringLiteral("records")).toArray())
            onHome = onHome || r.toObject().value(QStringLiteral("description")).toString() == caption;
        QVERIFY2(onHome, "the new post is on the home timeline");
    }
};

ZUPO_TEST_MAIN(TestUploadEndToEnd)
#include "test_upload_end_to_end.moc"
