// The template handlers: an activity item's avatar circle shows its
// picture only when it is transparent and its data context is an activity
// item with that picture, and is released on unload; a notification
// thumbnail fades in only from full transparency.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>

#include "core/BitmapImageSource.h"
#include "app/controls/Styles.h"
#include "models/InteractionModel.h"
#include "models/ZupoUserModel.h"
#include "support/FakeInteractionVM.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
// An avatar circle: an item with a fill.
class Ellipse : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *fill MEMBER fill)
public:
    QObject *fill = nullptr;
};
} // namespace

class TestStyles : public QObject
{
    Q_OBJECT
private slots:
    void avatarLoading_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("followRequest");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("shown");
        QTest::newRow("user avatar") << "vm" << false << 0.0 << true;
        QTest::newRow("own avatar of a follow request") << "vm" << true << 0.0 << true;
        QTest::newRow("already visible") << "vm" << false << 1.0 << false;
        QTest::newRow("barely visible") << "vm" << false << 0.01 << false;
        QTest::newRow("item without a user") << "no user" << false << 0.0 << false;
        QTest::newRow("not an activity item") << "other" << false << 0.0 << false;
        QTest::newRow("no data context") << "none" << true << 0.0 << false;
    }
    void avatarLoading()
    {
        QFETCH(QString, context);
        QFETCH(bool, followRequest);
        QFETCH(double, opacity);
        QFETCH(bool, shown);
        ZupoUserModel user;
        user.SetAvatarUrl(QStringLiteral("file:///nowhere/avatar.png"));
        InteractionModel item;
        if (context != "no user") item.SetUser(&user);
        BitmapImageSource own(QUrl(QStringLiteral("file:///nowhere/own.png")));
        own.BitmapOnImageOpened(); // a picture that opened earlier
        test::FakeInteractionVM vm;
        vm.Model = context == "other" ? static_cast<QObject *>(&user) : &item;
        vm.AvatarBitmapSource = &own;
        BitmapImageSource *expected = followRequest ? &own : user.AvatarBitmapSource();
        expected->BitmapOnImageOpened();

        Ellipse ellipse;
        ellipse.setOpacity(opacity);
        QObject *dc = context == "none" ? nullptr : &vm;
        if (followRequest) Styles::Instance()->FollowRequestAvatarContainer_OnLoading(&ellipse, dc);
        else Styles::Instance()->AvatarContainer_Loading(&ellipse, dc);
        QCOMPARE(ellipse.fill, shown ? expected : nullptr);
        QCOMPARE(expected->IsLoading(), shown); // shown pictures load again, behind the transparent circle
        QCOMPARE(ellipse.opacity(), shown ? 0.0 : opacity);
        if (!shown) return;

        // the picture opens: the circle fades in
        expected->BitmapOnImageOpened();
        QTRY_COMPARE(ellipse.opacity(), 1.0);
        // unloaded: cleared, transparent again and the picture released
        if (followRequest) Styles::Instance()->FollowRequestAvatarContainer_OnUnloaded(&ellipse, dc);
        else Styles::Instance()->AvatarContainer_Unloaded(&ellipse, dc);
        QCOMPARE(ellipse.fill, nullptr);
        QCOMPARE(ellipse.opacity(), 0.0);
        QVERIFY(expected->Source().isEmpty());
    }

    void thumbnailFadesInOnlyFromTransparent()
    {
        QQuickItem transparent, half;
        transparent.setOpacity(0);
        half.setOpacity(0.5);
        Styles::Instance()->NotificationThumbnail_ImageOpened(&transparent);
        Styles::Instance()->NotificationThumbnail_ImageOpened(&half);
        QTRY_COMPARE(transparent.opacity(), 1.0);
        QCOMPARE(half.opacity(), 0.5);
    }
};

ZUPO_TEST_MAIN(TestStyles)
#include "test_styles.moc"
