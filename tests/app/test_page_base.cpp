// The page base and its navigation helper: "Page-N" state keys, the back
// stack requests, back/forward rules, GoBackTo and typed state reads.
#include <QColor>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/PopupPageManager.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::RecordingPage;
using platform::ui::Frame;

namespace {
// Follows a page's state from leaving through the session store, and for some tests through the
// saved file, to its next load. RecordingPage hands over ToSave when it is left and logs what it
// receives in Loads; Shown fetches the page in the frame, or null if it is of another class.
// Session state, the App flags, the popup and the decoder hooks are shared by the process. So init
// resets the first two, cleanup closes the popup, and tests that set a hook take it out at their
// end.
RecordingPage *Shown(Frame *f) { return qobject_cast<RecordingPage *>(f->Content()); }
// Lists the type names oldest first, without the page shown: with A, B and C opened in turn it
// gives A and B.
QStringList BackTypes(Frame *f)
{
    QStringList out;
    for (const auto &e : f->BackStack()) out << e.SourcePageType;
    return out;
}
} // namespace

class TestPageBase : public QObject
{
    Q_OBJECT
    Frame *_frame = nullptr;

    // The next start: nothing in memory, the saved file read back into a new frame.
    void RestartAndRestore()
    {
        // Memory is emptied first, so whatever comes back afterwards must have come from the file.
        SuspensionManager::ResetForTest();
        // Page pointers taken before this must not be used again; tests call Shown anew after the
        // restart.
        delete _frame;
        _frame = new Frame(this);
        ViewContext::Main()->SetRootFrame(_frame);
        // The key must be the one the frame was saved under, and the frame must be registered
        // before the restore so that its history has somewhere to go.
        SuspensionManager::RegisterFrame(_frame, QStringLiteral("AppFrame"));
        zupo::test::Await(SuspensionManager::RestoreAsync());
    }

private slots:
    void initTestCase() { zupo::test::RegisterTestPages(); }
    void init()
    {
        SuspensionManager::ResetForTest();
        _frame = new Frame(this);
        ViewContext::Main()->SetRootFrame(_frame);
        // A test may end with a flag still set, as clearBackStackAndClearLastPage does, and the
        // next navigation would then cut its back stack.
        App::SetClearBackStack(false);
        App::SetClearLastPage(false);
    }
    void cleanup()
    {
        // The popup belongs to the main context, not to this frame, so left open it would change
        // what back does in the next test.
        if (ViewContext::Main()->Popups()->IsOpen()) ViewContext::Main()->Popups()->CloseAndForget(false);
        delete _frame;
    }

    void newNavigationRemovesStaleStatesFromItsDepthUp()
    {
        auto state = SuspensionManager::SessionStateForFrame(_frame);
        _frame->Navigate("Test.A");
        _frame->Navigate("Test.B");
        // Depth 4 is missing on purpose. The new page at depth 2 removes Page-2 and Page-3, the
        // sweep ends at the gap, and Page-5 stays.
        for (int depth : {2, 3, 5}) state->insert(QStringLiteral("Page-%1").arg(depth), StateDictionary{{"k", depth}});
        _frame->Navigate("Test.C"); // depth 2
        QVERIFY(!state->contains("Page-2"));
        QVERIFY(!state->contains("Page-3"));
        QVERIFY(state->contains("Page-5"));
        // A page opened anew must start without state, even though Page-2 held one just before.
        QVERIFY(!Shown(_frame)->Loads.last().PageState.has_value());
    }

    void stateRoundTripsOnBackAndEmptyStateIsNotNull()
    {
        _frame->Navigate("Test.A", "first");
        // Has to be set while A is still shown, since the state is collected when the page is
        // left.
        Shown(_frame)->ToSave = {{"scroll", 120.5}, {"tab", 2}};
        _frame->Navigate("Test.B");
        _frame->GoBack();
        // Fetched again, because the frame may have built a new page for the way back.
        auto *a = Shown(_frame);
        QCOMPARE(a->Loads.last().Parameter.toString(), QStringLiteral("first"));
        QVERIFY(a->Loads.last().PageState.has_value());
        QCOMPARE(a->Loads.last().PageState->value("scroll").toDouble(), 120.5);
        // B saved nothing: it still gets an empty dictionary back, not none
        _frame->GoForward();
        QVERIFY(Shown(_frame)->Loads.last().PageState.has_value());
        QVERIFY(Shown(_frame)->Loads.last().PageState->isEmpty());
        // after ClearPageState a reload passes no state
        Shown(_frame)->ClearPageState();
        Shown(_frame)->LoadState();
        QVERIFY(Shown(_frame)->Loads.last().IsReload);
        QVERIFY(!Shown(_frame)->Loads.last().PageState.has_value());
    }

    void parameterDecoding()
    {
        // Decodes one known text and throws for the rest, so the test can see both a decoded
        // object and a refused one.
        BasePage::SetParameterDecoder([](const QString &text) -> std::unique_ptr<QObject> {
            if (text == QLatin1String("{\"$type\":\"Known\"}")) {
                auto o = std::make_unique<QObject>();
                o->setObjectName("decoded");
                return o;
            }
            throw std::runtime_error("unknown type");
        });
        _frame->Navigate("Test.A", "{\"$type\":\"Known\"}");
        auto *page = Shown(_frame);
        QCOMPARE(page->NavigationObject()->objectName(), QStringLiteral("decoded"));
        // plain text keeps the object; a bad "{" text and no parameter clear it
        LoadStateEventArgs plain(QString("plain"), std::nullopt, std::nullopt);
        // The decoder would throw for this text and the object would be lost, so its survival
        // shows that text without a leading brace is not decoded.
        page->LoadStateForTest(plain);
        QVERIFY(page->NavigationObject());
        LoadStateEventArgs bad(QString("{\"$type\":\"Evil\"}"), std::nullopt, std::nullopt);
        // The decoder's exception must stay inside the page; the result is a missing object, not a
        // failed load.
        page->LoadStateForTest(bad);
        QVERIFY(!page->NavigationObject());
        _frame->Navigate("Test.B");
        QVERIFY(!Shown(_frame)->NavigationObject());
        QVERIFY(!Shown(_frame)->NavigationParam().isValid());
        // The decoder is static and would otherwise act on the pages of later tests.
        BasePage::SetParameterDecoder({});
    }

    // A navigation with a null object leaves the page with no object, also
    // when the frame hands back the page it kept from the visit before.
    void aNullObjectClearsTheObjectOfTheVisitBefore()
    {
        // Accepts whatever text it gets, so an object missing later cannot be blamed on a failed
        // decoding.
        BasePage::SetParameterDecoder([](const QString &text) -> std::unique_ptr<QObject> {
            auto o = std::make_unique<QObject>();
            o->setObjectName(text);
            return o;
        });
        // For the target below this writes {"name":"post 7"}, and the leading brace is what makes
        // the page decode it.
        NavigationExtensions::SetObjectWriter([](const QObject *o) { return QStringLiteral("{\"name\":\"%1\"}").arg(o->objectName()); });
        _frame->SetCacheSize(2);
        QObject target;
        target.setObjectName(QStringLiteral("post 7"));
        QVERIFY(NavigationExtensions::NavigateWithObject(_frame, QStringLiteral("Test.A"), &target));
        QPointer<RecordingPage> a = Shown(_frame);
        // Set before A is left, which is when the frame decides whether to keep the page.
        a->SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
        QVERIFY(a->NavigationObject());
        _frame->Navigate("Test.B");
        // The cast gives the null a type, which a bare nullptr would not have.
        QVERIFY(NavigationExtensions::NavigateWithObject(_frame, QStringLiteral("Test.A"), static_cast<const QObject *>(nullptr)));
        // This check carries the test: a newly built page would have no object anyway, so only the
        // reused one can show that the old object was cleared.
        QCOMPARE(Shown(_frame), a.data()); // the same page, kept by the frame
        QVERIFY(!a->NavigationObject());
        BasePage::SetParameterDecoder({});
        NavigationExtensions::SetObjectWriter({});
    }

    void clearBackStackAndClearLastPage()
    {
        _frame->Navigate("Test.A");
        _frame->Navigate("Test.B");
        App::SetClearLastPage(true);
        _frame->Navigate("Test.C");
        // Without the flag the stack would be A and B; with it the entry just added for B is taken
        // off again.
        QCOMPARE(BackTypes(_frame), (QStringList{"Test.A"}));
        // The flag works for one navigation and is then switched off.
        QVERIFY(!App::ClearLastPage());
        _frame->GoBack();
        QCOMPARE(Shown(_frame)->TypeName(), QStringLiteral("Test.A"));

        _frame->Navigate("Test.B");
        App::SetClearBackStack(true);
        App::SetClearLastPage(true); // not looked at when the stack is cleared
        _frame->Navigate("Test.D");
        // Clearing the whole stack removes both A and B. Only the flag that was used is reset, so
        // ClearLastPage is still set at the end.
        QCOMPARE(_frame->BackStackDepth(), 0);
        QVERIFY(!App::ClearBackStack());
        QVERIFY(App::ClearLastPage());
    }

    void backRules()
    {
        // first page other than home, nothing behind: back leads home as the only page
        _frame->Navigate("Test.A");
        auto *helper = Shown(_frame)->NavigationHelper();
        // True with an empty back stack, because home counts as the place to go back to from
        // another first page.
        QVERIFY(helper->CanGoBack());
        helper->GoBack();
        QCOMPARE(Shown(_frame)->TypeName(), QString::fromLatin1(App::HomeTimelinePageType));
        QCOMPARE(_frame->BackStackDepth(), 0);
        // On home with nothing behind it there is nowhere left to go.
        QVERIFY(!Shown(_frame)->NavigationHelper()->CanGoBack());

        // with the popup open, back only closes it and reloads the page under it
        auto *popups = ViewContext::Main()->Popups();
        // The popup has a frame of its own, so this leaves the page in the main frame untouched.
        popups->Frame()->Navigate("Test.E");
        popups->Show();
        auto *home = Shown(_frame);
        const int loads = home->Loads.size();
        // The same home page refused to go back a moment ago; the open popup is what makes it
        // possible now.
        QVERIFY(home->NavigationHelper()->CanGoBack());
        home->NavigationHelper()->GoBack();
        QVERIFY(!popups->IsOpen());
        QCOMPARE(Shown(_frame), home);
        QCOMPARE(home->Loads.size(), loads + 1);
        QVERIFY(home->Loads.last().IsReload);
    }

    void goBackTo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("landsOn");
        QTest::addColumn<QStringList>("remaining");
        // From the stack A, B, C, D the frame lands on B, and A remains behind it.
        QTest::newRow("present") << "Test.B" << "Test.B" << QStringList{"Test.A"};
        // Test.E is the page shown but not in the back stack, so it counts as absent: the frame
        // goes to the oldest entry, A, with nothing left behind.
        QTest::newRow("absent") << "Test.E" << "Test.A" << QStringList{};
    }
    void goBackTo()
    {
        QFETCH(QString, target);
        QFETCH(QString, landsOn);
        QFETCH(QStringList, remaining);
        for (const char *n : {"Test.A", "Test.B", "Test.C", "Test.D", "Test.E"}) _frame->Navigate(n);
        // back stack [A, B, C, D], E shown
        NavigationExtensions::GoBackTo(_frame, target);
        QCOMPARE(Shown(_frame)->TypeName(), landsOn);
        QCOMPARE(BackTypes(_frame), remaining);
    }

    void isActivePageIsFalseForCachedPages()
    {
        _frame->Navigate("Test.A");
        auto *a = Shown(_frame);
        QVERIFY(NavigationExtensions::IsActivePage(a));
        a->SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
        _frame->Navigate("Test.B");
        // Makes sure the page is still alive in the cache, so that the false below means "not
        // shown" and the pointer is valid.
        QVERIFY(_frame->CachedPages().contains(a));
        QVERIFY(!NavigationExtensions::IsActivePage(a));
    }

    void failedRestoreDoesNotLoseTheFrameOnTheNextSave()
    {
        SuspensionManager::RegisterFrame(_frame, QStringLiteral("AppFrame"));
        // With no file to read the restore has to fail. The result is ignored because the file may
        // not exist yet.
        QFile::remove(SuspensionManager::SessionStateFilePath());
        QVERIFY_THROWS_EXCEPTION(SuspensionManagerException, zupo::test::Await(SuspensionManager::RestoreAsync()));
        _frame->Navigate("Test.A");
        zupo::test::Await(SuspensionManager::SaveAsync());
        QFile f(SuspensionManager::SessionStateFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Looks at the raw text: the frame's entry must be there as a typed object, which proves
        // it stayed registered through the failed restore.
        QVERIFY(f.readAll().contains("\"AppFrame\":{\"$type\""));
        // The frame still holds its first key, and registering it under a second one is refused.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SuspensionManager::RegisterFrame(_frame, QStringLiteral("Again")));
    }

    // What a page keeps in its state comes back after the app was ended and
    // started again, with its type; a value the file cannot hold costs only
    // its own entry, never the page's other values or the rest of the history.
    void pageStateOutlivesTheProcess_data()
    {
        QTest::addColumn<QVariant>("value");
        // The 250 milliseconds show that fractions of a second are kept.
        QTest::newRow("UTC date") << QVariant(QDateTime(QDate(2016, 3, 1), QTime(7, 8, 9, 250), Qt::UTC));
        // The offset is in seconds, so 3600 means one hour ahead of UTC.
        QTest::newRow("date with offset")
            << QVariant(QDateTime(QDate(2016, 3, 1), QTime(7, 8, 9), Qt::OffsetFromUTC, 3600));
        QTest::newRow("local date") << QVariant(QDateTime(QDate(2016, 3, 1), QTime(7, 8, 9), Qt::LocalTime));
        QTest::newRow("point") << QVariant(QPointF(12.5, -3));
        QTest::newRow("integer point") << QVariant(QPoint(4, 5));
        QTest::newRow("size") << QVariant(QSizeF(480, 270.5));
        QTest::newRow("address") << QVariant(QUrl(QStringLiteral("https://zupo.co/u/1?tab=likes#top")));
        // Above 2147483647, the largest int, so reading it back as a signed 32-bit number would
        // spoil it.
        QTest::newRow("unsigned") << QVariant::fromValue(uint(4000000000u));
        // The largest 64-bit unsigned value; neither a signed 64-bit integer nor a double can hold
        // it exactly.
        QTest::newRow("unsigned 64-bit") << QVariant::fromValue(qulonglong(18446744073709551615ull));
        QTest::newRow("single") << QVariant::fromValue(1.25f);
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\0\x01zupo", 6));
    }
    void pageStateOutlivesTheProcess()
    {
        QFETCH(QVariant, value);
        SuspensionManager::RegisterFrame(_frame, QStringLiteral("AppFrame"));
        _frame->Navigate("Test.A");
        // The value is stored both directly and inside a list, so its type has to survive nesting
        // as well.
        Shown(_frame)->ToSave = {{"value", value}, {"tab", 2}, {"list", QVariantList{value, QStringLiteral("x")}}};
        // Leaving A puts its values into the session state; the save after this writes them to the
        // file.
        _frame->Navigate("Test.B");
        zupo::test::Await(SuspensionManager::SaveAsync());

        RestartAndRestore();
        QCOMPARE(_frame->Content()->TypeName(), QStringLiteral("Test.B"));
        _frame->GoBack();
        const auto state = Shown(_frame)->Loads.last().PageState;
        QVERIFY(state.has_value());
        // Compared separately, since QVariant can call two numbers of different types equal, such
        // as a uint and a qlonglong.
        QCOMPARE(state->value("value").metaType(), value.metaType());
        QCOMPARE(state->value("value"), value);
        QCOMPARE(state->value("tab"), QVariant(2));
        QCOMPARE(state->value("list").toList().value(0), value);
    }

    void aValueTheFileCannotHoldCostsOnlyItsEntry()
    {
        SuspensionManager::RegisterFrame(_frame, QStringLiteral("AppFrame"));
        _frame->Navigate("Test.A");
        Shown(_frame)->ToSave = {{"colour", QVariant::fromValue(QColor(Qt::red))}, {"tab", 2}};
        _frame->Navigate("Test.B");
        // Has to be announced before the save that logs it. The test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out \"colour\"")));
        zupo::test::Await(SuspensionManager::SaveAsync());
        RestartAndRestore();
        _frame->GoBack();
        const auto state = Shown(_frame)->Loads.last().PageState;
        QVERIFY(state.has_value());
        QVERIFY(!state->contains("colour"));
        QCOMPARE(state->value("tab"), QVariant(2));
    }

    // A stored value is returned only if its type is exactly the one asked for; otherwise the
    // default comes back. Nothing is converted, so the text "true" is not a bool.
    void typedStateReads()
    {
        LoadStateEventArgs args(QVariant(), StateDictionary{{"b", true},
                                                            {"s", QStringLiteral("true")},
                                                            {"i", 5},
                                                            {"l", qint64(7)}},
                                std::nullopt);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "b"), true);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "s"), false);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "missing"), false);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(nullptr, "b"), false);
        // The 5 was stored as int, not qint64, so the default -1 comes back, while the 7 below was
        // stored as qint64 and is found.
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<qint64>(args, "i", -1), qint64(-1));
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<qint64>(args, "l", -1), qint64(7));
        // Even a widening from int to double is not made: the result is 0.5, not 5.
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<double>(args, "i", 0.5), 0.5);
        LoadStateEventArgs none(QVariant(), std::nullopt, std::nullopt);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<int>(none, "i", 3), 3);
    }
};

ZUPO_TEST_MAIN(TestPageBase)
#include "test_page_base.moc"
