// The block-and-report modal in the popup layer against a stub server: the
// option rules, the actions sent one after another on submit, what a partial
// failure leaves open, and the events it publishes.
#include <QGuiApplication>
#include <QUrlQuery>
#include <QtTest>

#include "app/navigation/PopupPageManager.h"
#include "core/EventAggregator.h"
#include "core/ResourceHelper.h"
#include "people/FullScreenBlockAndReportModal.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/people/PeopleFixture.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// The complaint menu the stub serves, one group of two reasons per kind of target. The second
// reasons differ ("nudity", "rude", "spam"), so choosing index 1 also shows which group the modal
// took.
QJsonObject Menu()
{
    // Title and value are the same string, so a test can compare the shown label and the code sent
    // with the same word.
    auto group = [](const char *a, const char *b) {
        return QJsonObject{{"prompt", "Why?"},
                           {"choices", QJsonArray{QJsonObject{{"title", a}, {"value", a}, {"confirmation", "ok"}},
                                                  QJsonObject{{"title", b}, {"value", b}, {"confirmation", "ok"}}}}};
    };
    return QJsonObject{{"post", group("spam", "nudity")}, {"comment", group("spam", "rude")}, {"user", group("abuse", "spam")}};
}

// Records both block events in one list, so a missing, doubled or wrong kind of event shows up in
// a single comparison.
class Blocks : public QObject, public IEventHandler<UserBlocked>, public IEventHandler<ZupoBlocked>
{
public:
    QStringList Seen;
    void Handle(const UserBlocked &e) override { Seen << "user " + e.UserId; }
    // Carries the blocked person's id, not the post's, so blocking from post p5 reads "post 7".
    void Handle(const ZupoBlocked &e) override { Seen << "post " + e.UserId; }
};
} // namespace

class TestBlockAndReport : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    Blocks _events;
    // Matched on the exact path whatever the method, and looked up on every request, so a test can
    // change it at any time.
    QSet<QByteArray> _failing; // paths answered with an error

    // Opens the modal on user 7 and post p5 and returns it once it has finished loading, or
    // nullptr if any step fails. An empty rezupoUserId means the post is no re-post, even though a
    // re-poster's name is always set.
    FullScreenBlockAndReportModal *Open(ReportType type, const QString &rezupoUserId = QString())
    {
        BlockAndReportParam p;
        p.SetUserId(QStringLiteral("7"));
        p.SetUserName(QStringLiteral("bob"));
        p.SetReportType(type);
        p.SetZupoId(QStringLiteral("p5"));
        p.SetRezupoUserId(rezupoUserId);
        p.SetRezupoUserName(QStringLiteral("cleo"));
        if (!FullScreenBlockAndReportModal::Open(p)) return nullptr;
        // The popup layer is shared by the whole process, so the modal is fetched from its frame;
        // the cast yields null if something else is shown there.
        auto *modal = qobject_cast<FullScreenBlockAndReportModal *>(PopupPageManager::Current()->Frame()->Content());
        if (!modal) return nullptr;
        // The reasons come from the menu request, so a test that touched them earlier would find
        // none.
        if (!test::WaitFor([&] { return !modal->IsLoading(); })) return nullptr;
        return modal;
    }
    // The changing requests in order of arrival, each as method, target and body, such as "POST
    // /users/7/complaints code=spam". Without a body there is no trailing space: "DELETE
    // /users/7/comments". Requests answered with an error are listed too.
    QStringList Actions() const
    {
        QStringList out;
        for (const auto &r : _f.Server.Requests())
            // the menu, and the re-read of a blocked user the web client does itself
            if (r.Path() != "/complaints/menu" && r.Method != "GET")
                out << QString::fromUtf8(r.Method + " " + r.Target + (r.Body.isEmpty() ? "" : " " + r.Body));
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.Start());
        _f.SetApi([this](const StubRequest &r) {
            // Checked first, so that the menu itself can be made to fail.
            if (_failing.contains(r.Path())) return StubReply::Json(ErrorEnvelope(), 500);
            if (r.Path() == "/complaints/menu") return StubReply::Json(Envelope(Menu()));
            // Every other path succeeds with an empty object, which is enough for the actions.
            return StubReply::Json(Envelope(QJsonObject{}));
        });
        // Subscribed once for the whole run; init empties the list between cases instead of
        // subscribing again, which could record events twice.
        ViewContext::Main()->Bus()->Subscribe(&_events);
    }
    void init()
    {
        _f.Server.ClearRequests();
        _failing.clear();
        _events.Seen.clear();
        // Signs in again before every case, because refusedWhileSignedOutOrWithoutReason ends
        // signed out.
        _f.SignIn(true);
    }
    void cleanup()
    {
        // A case that ends with the modal open would otherwise leave it in the shared popup layer
        // for the next one.
        if (PopupPageManager::Current()->IsOpen()) Await(PopupPageManager::Current()->Close(false));
    }

    // The submit button says what it will do; reasons are there only while report is ticked.
    void optionRules_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("removeComments");
        QTest::addColumn<QString>("submitKey");
        // The rows give the order of precedence for the button: report wins over block, block has
        // its own text, removing comments alone reads "Done", and with nothing ticked the button
        // cancels.
        QTest::newRow("nothing") << false << false << false << "CancelCapitalized";
        QTest::newRow("block") << true << false << false << "BlockCapitalized";
        QTest::newRow("remove comments") << false << false << true << "Done";
        QTest::newRow("report") << false << true << false << "ReportCapitalized";
        QTest::newRow("block and report") << true << true << true << "ReportCapitalized";
    }
    void optionRules()
    {
        QFETCH(bool, block);
        QFETCH(bool, report);
        QFETCH(bool, removeComments);
        QFETCH(QString, submitKey);
        auto *modal = Open(ReportTypes::User);
        QVERIFY(modal);
        auto *vm = modal->ViewModel();
        QVERIFY(vm->IsRemoveCommentsOptionVisible());
        // Hidden because this modal is about a user and was opened without a re-poster.
        QVERIFY(!vm->IsHideRezuposOptionVisible());
        vm->SetIsBlockChecked(block);
        vm->SetIsReportChecked(report);
        vm->SetIsRemoveCommentsChecked(removeComments);
        QCOMPARE(vm->SubmitButtonText(), ResourceHelper::GetString(submitKey));
        const auto reasons = vm->Reasons();
        // The reasons are listed even while report is off; they are only disabled.
        QCOMPARE(reasons.size(), 2);
        QCOMPARE(reasons[0]->property("Title").toString(), QStringLiteral("abuse")); // the user group
        for (QObject *r : reasons) QCOMPARE(r->property("IsEnabled").toBool(), report);
        // a reason is needed before a report goes out
        QCOMPARE(vm->IsSubmitEnabled(), !report);
        // Index 1 is "spam" in the user group. While report is off the choice does not take, so
        // SelectedChoice stays empty, and submit stays enabled either way.
        vm->SelectChoice(1);
        QVERIFY(vm->IsSubmitEnabled());
        QCOMPARE(vm->SelectedChoice(), report ? QStringLiteral("spam") : QString());
        // unticking report drops the chosen reason
        vm->SetIsReportChecked(false);
        QVERIFY(vm->SelectedChoice().isEmpty());
        QVERIFY(!reasons[1]->property("IsEnabled").toBool());
    }

    void nothingTickedClosesWithoutRequest()
    {
        auto *modal = Open(ReportTypes::Post);
        QVERIFY(modal);
        // Removing comments is offered for a user but not for a post.
        QVERIFY(!modal->ViewModel()->IsRemoveCommentsOptionVisible());
        Await(modal->Submit());
        QVERIFY(Actions().isEmpty());
        // Polled, since the popup may still be closing when Submit has finished.
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
    }

    // Every ticked action goes out in order; a failure is shown (the later
    // steps still run) and keeps the modal open with its ticks.
    void submitOrderAndFailures_data()
    {
        QTest::addColumn<int>("type");
        // An empty path means that no action fails, and an empty errorKey that the modal must
        // close.
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QStringList>("events");
        // The order is fixed: block, report, then clean up. The code is "spam" because choice 1 of
        // the user group is selected.
        const QStringList userActions{"POST /users/42/blocked/7", "POST /users/7/complaints code=spam",
                                      "DELETE /users/7/comments"};
        // Three different targets: the block goes to user 7, the complaint to post p5 with
        // "nudity" from the post group, and the hiding to the re-poster r1.
        const QStringList postActions{"POST /users/42/blocked/7", "POST /posts/p5/complaints code=nudity",
                                      "DELETE /users/r1/followers/reposts"};
        QTest::newRow("user, all fine") << int(ReportTypes::User) << QByteArray() << userActions << "" << QStringList{"user 7"};
        // The block succeeded before the report failed, so its event is still published.
        QTest::newRow("user, report fails") << int(ReportTypes::User) << QByteArray("/users/7/complaints") << userActions
                                            << "UserReportedFailed" << QStringList{"user 7"};
        // All three requests still go out, but no event is published, since nobody was blocked.
        QTest::newRow("user, block fails") << int(ReportTypes::User) << QByteArray("/users/42/blocked/7") << userActions
                                           << "UserBlockFailed" << QStringList{};
        QTest::newRow("user, comments fail") << int(ReportTypes::User) << QByteArray("/users/7/comments") << userActions
                                             << "RemoveCommentsFailed" << QStringList{"user 7"};
        QTest::newRow("post, all fine") << int(ReportTypes::Post) << QByteArray() << postActions << "" << QStringList{"post 7"};
        QTest::newRow("post, report fails") << int(ReportTypes::Post) << QByteArray("/posts/p5/complaints") << postActions
                                            << "ReportZupoError" << QStringList{"post 7"};
        QTest::newRow("post, hiding fails") << int(ReportTypes::Post) << QByteArray("/users/r1/followers/reposts")
                                            << postActions << "HideRezuposFailed" << QStringList{"post 7"};
    }
    void submitOrderAndFailures()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, failing);
        QFETCH(QStringList, actions);
        QFETCH(QString, errorKey);
        QFETCH(QStringList, events);
        if (!failing.isEmpty()) _failing.insert(failing);
        // The re-poster r1 is given for both types, so the check below shows that a user modal
        // does not offer hiding even when the id is there.
        auto *modal = Open(ReportType(type), QStringLiteral("r1"));
        QVERIFY(modal);
        auto *vm = modal->ViewModel();
        QCOMPARE(vm->IsHideRezuposOptionVisible(), type == ReportTypes::Post);
        vm->SetIsBlockChecked(true);
        vm->SetIsReportChecked(true);
        // Must follow the report tick, because a choice made while report is off is lost.
        vm->SelectChoice(1);
        if (type == ReportTypes::User) vm->SetIsRemoveCommentsChecked(true);
        else vm->SetIsHideRezuposChecked(true);
        Await(modal->Submit());
        // The failing request was received as well, so the expected list is the same whichever
        // step fails.
        QCOMPARE(Actions(), actions);
        QCOMPARE(_events.Seen, events);
        if (errorKey.isEmpty()) {
            QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        } else {
            QCOMPARE(vm->ErrorMessage(), ResourceHelper::GetString(errorKey));
            QVERIFY(PopupPageManager::Current()->IsOpen());
            QVERIFY(vm->IsBlockChecked() && vm->IsReportChecked());
        }
    }

    // A post that is no re-post never offers or sends the hiding; nobody to
    // act on sends nothing for that person.
    void missingIdsSkipTheirSteps()
    {
        auto *modal = Open(ReportTypes::Post);
        QVERIFY(modal);
        QVERIFY(!modal->ViewModel()->IsHideRezuposOptionVisible());
        // Ticked directly on the view model although the option is hidden, so Submit itself has to
        // skip the step when there is no re-poster.
        modal->ViewModel()->SetIsHideRezuposChecked(true);
        // Cleared only after opening, which leaves a ticked block with no target; the step must be
        // skipped, not sent with an empty id in its path.
        modal->UserId.clear();
        modal->ViewModel()->SetIsBlockChecked(true);
        Await(modal->Submit());
        QVERIFY(Actions().isEmpty());
    }

    void refusedWhileSignedOutOrWithoutReason()
    {
        auto *modal = Open(ReportTypes::User);
        QVERIFY(modal);
        modal->ViewModel()->SetIsReportChecked(true);
        // Calls Submit directly, past the disabled button, to show that Submit refuses a report
        // without a reason on its own.
        Await(modal->Submit()); // no reason chosen
        QVERIFY(Actions().isEmpty());
        // The session ends with the modal already open, so the menu has loaded and only the submit
        // meets the signed-out state.
        _f.SignIn(false);
        // Takes the missing reason out of play, so the refusal below can come only from the
        // missing session.
        modal->ViewModel()->SetIsReportChecked(false);
        modal->ViewModel()->SetIsBlockChecked(true);
        Await(modal->Submit());
        QVERIFY(Actions().isEmpty());
        QCOMPARE(modal->ViewModel()->ErrorMessage(), ResourceHelper::GetString("BlockAndReportSignedOut"));
        QVERIFY(PopupPageManager::Current()->IsOpen());
    }

    void failedMenuClosesTheModal()
    {
        _failing.insert("/complaints/menu");
        // Does not use the Open helper, which waits for loading to end and returns the modal; here
        // the modal closes itself.
        BlockAndReportParam p;
        p.SetUserId(QStringLiteral("7"));
        // Opening succeeds even so: the menu's failure arrives later and then closes the popup.
        QVERIFY(FullScreenBlockAndReportModal::Open(p));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QVERIFY(Actions().isEmpty());
    }
};

ZUPO_TEST_MAIN(TestBlockAndReport)
#include "test_block_and_report.moc"
