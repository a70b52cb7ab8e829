// The whole app in this process against the sample server, signed in as ann,
// with the real mouse and keys: a caption edited from Me's posts grid ("Edit
// caption" on a tile, typed, saved) is what the same tile's "Edit caption"
// opens once Back has brought the grid again, and what the post shows in the
// list the tile opens. The server makes ann's newest post one of just now, so
// its caption may still be edited.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/AppHost.h"
#include "feed/ZupoViewModel.h"
#include "support/EndToEnd.h"
#include "support/PointerProbe.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;
using test::WhyNotPressable;

namespace {

QString PostOf(QQuickItem *tile)
{
    auto *post = qobject_cast<ZupoViewModel *>(tile->property("post").value<QObject *>());
    return post ? post->PostId() : QString();
}

// The visible grid tile of that post, once there is one.
QQuickItem *Tile(QQuickWindow *window, const QString &postId)
{
    return test::FindItems(window->contentItem(), [&](QQuickItem *i) {
               return i->objectName() == QLatin1String("ProfileThumbnail") && i->isVisible() && PostOf(i) == postId;
           }).value(0);
}

// Clicks the item at its centre with that button once a person could; the
// pointer goes onto it first (a tooltip it left elsewhere gives way).
bool ClickWhenPressable(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    if (!test::WaitFor([&] {
            QTest::mouseMove(item->window(), centre());
            return WhyNotPressable(item).isEmpty();
        }, 10000)) {
        qWarning("not pressable: %s", qPrintable(WhyNotPressable(item)));
        return false;
    }
    QTest::mouseClick(item->window(), button, Qt::NoModifier, centre());
    return true;
}

} // namespace

class TestProfileCaptionEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _recent; // ann's post of just now

    // The caption page's editor, once the page shows it.
    QObject *CaptionEditor()
    {
        QQuickWindow *w = nullptr;
        QQuickItem *box = nullptr;
        if (!test::WaitFor([&] { return (box = test::FindShown(QStringLiteral("TextInputBox"), &w, true)); }, 20000))
            return nullptr;
        for (QQuickItem *p = box; p; p = p->parentItem())
            if (QObject *page = p->property("page").value<QObject *>(); page && page->property("ZupoTextEditBox").isValid())
                return page->property("ZupoTextEditBox").value<QObject *>();
        return nullptr;
    }

    // Right click on the tile, "Edit caption": the caption page's editor.
    QObject *OpenEditCaption(QQuickItem *tile)
    {
        if (!test::ScrollIntoView(tile) || !ClickWhenPressable(tile, Qt::RightButton)) return nullptr;
        QQuickWindow *w = nullptr;
        QQuickItem *edit = nullptr;
        if (!test::WaitFor([&] { return (edit = test::FindShown(QStringLiteral("EditMenuFlyout"), &w, true)); }, 10000)
            || !ClickWhenPressable(edit))
            return nullptr;
        return CaptionEditor();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        const auto session = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(session);
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_world.BaseUrl() + QStringLiteral("/_control/recent-post")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = net.post(request, QJsonDocument(QJsonObject{{QStringLiteral("userId"), session->UserId}}).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(test::WaitForSignal(done, 10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        _recent = QJsonDocument::fromJson(reply->readAll()).object()[QStringLiteral("data")].toObject()[QStringLiteral("postId")].toString();
        reply->deleteLater();
        QVERIFY(!_recent.isEmpty());
        test::PrepareAppRun();
    }

    void captionEditedFromTheGridShowsThere()
    {
        AppHost host({});
        QQuickWindow *w = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("ZupoMainList"), &w, true), 20000);
        w->requestActivate();
        w->resize(1024, 720);
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &w));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = Tile(w, _recent)), 20000);

        QObject *editor = OpenEditCaption(tile);
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->property("Text").toString().isEmpty(), 10000);
        const QString caption = QStringLiteral("Shadows at noon, edited");
        QVERIFY(editor->property("Text").toString() != caption);
        QQuickItem *box = test::FindShown(QStringLiteral("TextInputBox"), &w, true);
        QVERIFY(ClickWhenPressable(box));
        QTRY_VERIFY(box->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : caption) QTest::keyClick(w, c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(editor->property("Text").toString(), caption, 10000);
        const int from = _world.LineCount();
        QQuickItem *save = test::FindShown(QStringLiteral("SaveButton"), &w, true);
        QVERIFY(save && ClickWhenPressable(save));
        QVERIFY2(_world.WaitForLine(QStringLiteral("PUT /posts/") + _recent + QStringLiteral("/description"), from) >= 0,
                 qPrintable(_world.Dump()));

        // the save went back to Me's grid: the same tile offers the new caption
        QTRY_VERIFY_WITH_TIMEOUT(!test::FindShown(QStringLiteral("SaveButton"), &w, true) && (tile = Tile(w, _recent)), 20000);
        QVERIFY((editor = OpenEditCaption(tile)));
        QTRY_COMPARE_WITH_TIMEOUT(editor->property("Text").toString(), caption, 10000);
        QQuickItem *back = test::FindShown(QStringLiteral("BackButton"), &w, true);
        QVERIFY(back && ClickWhenPressable(back));

        // and the list the tile opens shows it under the post
        QTRY_VERIFY_WITH_TIMEOUT(!test::FindShown(QStringLiteral("SaveButton"), &w, true) && (tile = Tile(w, _recent)), 20000);
        QVERIFY(ClickWhenPressable(tile));
        QTRY_VERIFY_WITH_TIMEOUT(test::FindItems(w->contentItem(), [&](QQuickItem *i) {
                                     return i->objectName() == QLatin1String("CaptionSection") && i->isVisible()
                                            && i->opacity() > 0.99
                                            // words are drawn with a zero-width space between them
                                            && i->property("text").toString().remove(QChar(0x200B)).contains(caption);
                                 }).size() == 1,
                                 20000);
    }
};

ZUPO_TEST_MAIN(TestProfileCaptionEndToEnd)
#include "test_profile_caption_end_to_end.moc"
