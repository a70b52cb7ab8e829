// The whole app in this process with an offscreen window against the sample
// server, signed in as ann: the settings page reached from the own profile's
// gear, the bio typed into and the page left with the box still focused, by
// each way a user leaves it. The edit reaches the server (its request log),
// the settings store and the page shown again. The legal page's back.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "account/SettingsPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
QString ContentType() { return App::RootFrame() && App::RootFrame()->Content() ? App::RootFrame()->Content()->TypeName() : QString(); }
} // namespace

class TestSettingsEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    test::SampleSession _ann;
    std::unique_ptr<AppHost> _host;
    QQuickWindow *_window = nullptr;

    // Scrolls the shown item into view and clicks it, as a user would.
    bool ClickOnPage(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!test::WaitFor([&] { return (item = FindShown(name, &_window)) != nullptr; }, 20000)) return false;
        if (!test::WaitFor([item] { return test::ScrollIntoView(item); }, 5000)) return false;
        QTest::qWait(100);
        test::Click(_window, item);
        return true;
    }

    // The own profile from the pane, then its gear.
    bool OpenSettings()
    {
        if (!test::ClickShown(QStringLiteral("Me"), &_window)) return false;
        if (!ClickOnPage(QStringLiteral("Settings"))) return false;
        return test::WaitFor([] { return ContentType() == QLatin1String(SettingsPage::TypeName); }, 20000)
            && test::WaitFor([this] { return FindShown(QStringLiteral("BioRichEditBox"), &_window) != nullptr; }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        const auto ann = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(ann);
        _ann = *ann;
        test::PrepareAppRun();
        _host = std::make_unique<AppHost>(QStringList{});
        QVERIFY(!_host->Forwarded());
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().User() != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Me"), &_window) != nullptr, 20000);
        _window->requestActivate();
    }

    void cleanupTestCase()
    {
        _host.reset();
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    // Typed into the bio, the box keeps the focus while the page is left: the
    // text is saved as if the box had been left first.
    void leavingWithTheBioFocusedSavesIt_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("landsOn");
        const QString profile = QStringLiteral("Zupo.Views.MePage");
        QTest::newRow("the mouse's back button") << QStringLiteral("mouse-back") << profile;
        QTest::newRow("the Back key") << QStringLiteral("back-key") << profile;
        QTest::newRow("Alt+Left") << QStringLiteral("alt-left") << profile;
        QTest::newRow("the title bar's back") << QStringLiteral("title-bar-back") << profile;
        QTest::newRow("a pane entry") << QStringLiteral("pane-home") << QStringLiteral("Zupo.Views.HomeTimelinePage");
    }
    void leavingWithTheBioFocusedSavesIt()
    {
        QFETCH(QString, way);
        QFETCH(QString, landsOn);
        QVERIFY(OpenSettings());
        QQuickItem *box = FindShown(QStringLiteral("BioRichEditBox"), &_window);
        QVERIFY(box);
        QVERIFY(test::WaitFor([box] { return test::ScrollIntoView(box); }, 5000));
        const QString before = ApplicationSettings::Current().User()->Description();
        const QString bio = QStringLiteral("left-by-") + way;
        QVERIFY(before != bio);

        test::Click(_window, box);
        QTRY_VERIFY(box->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : bio) QTest::keyClick(_window, c.toLatin1());
        QTRY_COMPARE(box->property("text").toString(), bio);
        QVERIFY(box->hasActiveFocus());

        const int from = _world.LineCount();
        if (way == QLatin1String("mouse-back")) {
            const QPoint at = box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint();
            QTest::mousePress(_window, Qt::BackButton, Qt::NoModifier, at);
            QTest::mouseRelease(_window, Qt::BackButton, Qt::NoModifier, at);
        } else if (way == QLatin1String("back-key")) {
            QTest::keyClick(_window, Qt::Key_Back);
        } else if (way == QLatin1String("alt-left")) {
            QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        } else if (way == QLatin1String("title-bar-back")) {
            QQuickItem *back = FindShown(QStringLiteral("BackBtn"), &_window);
            QVERIFY(back);
            test::Click(_window, back);
        } else {
            QVERIFY(test::ClickShown(QStringLiteral("Home"), &_window));
        }
        QTRY_COMPARE_WITH_TIMEOUT(ContentType(), landsOn, 20000);

        const int put = _world.WaitForLine(QStringLiteral("PUT /users/") + _ann.UserId, from);
        QVERIFY2(put >= 0, qPrintable(_world.Dump()));
        const QString line = QUrl::fromPercentEncoding(_world.Lines()[put].toUtf8());
        QVERIFY2(line.contains(QStringLiteral("description=") + bio), qPrintable(line));
        // One save: the box's focus loss as the view goes adds none.
        QCOMPARE(_world.LinesFrom(from, QStringLiteral("PUT /users/")).size(), 1);
        QTRY_COMPARE(ApplicationSettings::Current().User()->Description(), bio);
        QCOMPARE(test::FetchMe(_world.BaseUrl(), _ann).value(QStringLiteral("description")).toString(), bio);

        // Shown again, the page has the new bio.
        QVERIFY(OpenSettings());
        QTRY_COMPARE(FindShown(QStringLiteral("BioRichEditBox"), &_window)->property("text").toString(), bio);
    }

    // The legal page's back goes back in its frame; with nothing behind it
    // (a history cleared on the way) it does nothing, where the frame's
    // own back would jump to the home timeline.
    void legalPageBack()
    {
        QVERIFY(OpenSettings());
        // ZUPO_SETTINGS_SHOTS=folder: the page at a usual and the smallest window
        // size, scrolled to the e-mail and phone boxes (under Xvfb).
        if (const QString shots = qEnvironmentVariable("ZUPO_SETTINGS_SHOTS"); !shots.isEmpty()) {
            for (const QSize size : {QSize(1024, 720), QSize(400, 500)}) {
                _window->resize(size);
                QQuickItem *phone = nullptr;
                QTRY_VERIFY((phone = FindShown(QStringLiteral("PhoneRichEditBox"), &_window)) != nullptr);
                QTRY_VERIFY(test::ScrollIntoView(phone));
                QTest::qWait(500); // the avatar and the layout settle
                QVERIFY(_window->grabWindow().save(
                    QStringLiteral("%1/settings-%2x%3.png").arg(shots).arg(size.width()).arg(size.height())));
            }
            _window->resize(1024, 720);
        }
        QVERIFY(ClickOnPage(QStringLiteral("ButtonLegal")));
        QTRY_COMPARE_WITH_TIMEOUT(ContentType(), QString::fromLatin1(LegalPage::TypeName), 20000);
        QTRY_VERIFY(FindShown(QStringLiteral("MyWebView"), &_window));
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(ContentType(), QString::fromLatin1(SettingsPage::TypeName), 20000);

        QVERIFY(ClickOnPage(QStringLiteral("ButtonLegal")));
        QTRY_COMPARE_WITH_TIMEOUT(ContentType(), QString::fromLatin1(LegalPage::TypeName), 20000);
        App::RootFrame()->ClearBackStack();
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        const QPoint middle(_window->width() / 2, _window->height() / 2);
        QTest::mousePress(_window, Qt::BackButton, Qt::NoModifier, middle);
        QTest::mouseRelease(_window, Qt::BackButton, Qt::NoModifier, middle);
        // A back navigates as the input is handled; nothing is waiting.
        QCoreApplication::processEvents();
        QCOMPARE(ContentType(), QString::fromLatin1(LegalPage::TypeName));
        QVERIFY(FindShown(QStringLiteral("MyWebView"), &_window));
    }
};

ZUPO_TEST_MAIN(TestSettingsEndToEnd)
#include "test_settings_end_to_end.moc"
