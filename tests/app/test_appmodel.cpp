// Command line forms, forwarding to the running instance, the previous
// execution state and a suspension whose handler fails.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <future>

#include "platform/storage/Files.h"
#include "platform/appmodel/Activation.h"
#include "platform/appmodel/Lifecycle.h"
#include "platform/appmodel/SingleInstance.h"
#include "support/TempAppData.h"

using namespace platform::appmodel;

class TestAppModel : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("files");
        QTest::newRow("none") << QStringList{} << int(ActivationKind::Launch) << "" << "" << 0;
        QTest::newRow("link") << QStringList{"zupo://post/1"} << int(ActivationKind::Protocol) << "" << "zupo://post/1" << 0;
        QTest::newRow("args") << QStringList{"--args", "{\"Type\":\"x\"}"} << int(ActivationKind::Launch)
                              << "{\"Type\":\"x\"}" << "" << 0;
        QTest::newRow("args without text") << QStringList{"--args"} << int(ActivationKind::Launch) << "" << "" << 0;
        QTest::newRow("share") << QStringList{"--share", "a.mp4", "/tmp/b.mp4"} << int(ActivationKind::ShareTarget)
                               << "" << "" << 2;
        QTest::newRow("unknown option") << QStringList{"--evil"} << int(ActivationKind::Launch) << "" << "" << 0;
        QTest::newRow("other scheme") << QStringList{"http://x/"} << int(ActivationKind::Launch) << "" << "" << 0;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, kind);
        QFETCH(QString, arguments);
        QFETCH(QString, uri);
        QFETCH(int, files);
        const ActivationArgs a = CommandLine::Parse(args);
        QCOMPARE(int(a.Kind), kind);
        QCOMPARE(a.Arguments, arguments);
        QCOMPARE(a.Uri, uri);
        QCOMPARE(a.Files.size(), files);
        for (const auto &f : a.Files) QVERIFY(QDir::isAbsolutePath(f));
    }

    // A desktop entry's %U hands over files as paths (relative to the caller's
    // folder) or as file:// addresses; a path that names no file is no share.
    void filesAsADesktopEntryGivesThem()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString one = dir.filePath(QStringLiteral("clip one.mp4"));
        const QString two = dir.filePath(QStringLiteral("b.mov"));
        for (const QString &f : {one, two}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const ActivationArgs relative = CommandLine::Parse({QStringLiteral("clip one.mp4")});
        const ActivationArgs urls = CommandLine::Parse(
            {QUrl::fromLocalFile(one).toString(QUrl::FullyEncoded), QStringLiteral("missing.mp4"), two});
        const ActivationArgs none = CommandLine::Parse({QStringLiteral("missing.mp4")});
        QVERIFY(QDir::setCurrent(before));

        QCOMPARE(int(relative.Kind), int(ActivationKind::ShareTarget));
        QCOMPARE(relative.Files, QStringList{one});
        QCOMPARE(int(urls.Kind), int(ActivationKind::ShareTarget));
        QCOMPARE(urls.Files, (QStringList{one, two}));
        QCOMPARE(int(none.Kind), int(ActivationKind::Launch));
        QVERIFY(none.Files.isEmpty());
    }

    // What a second start forwards reads back the same in the running one,
    // whose current folder is another: files go as absolute paths.
    void forwardedCommandLineReadsBackTheSame_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("link") << QStringList{"zupo://post/1"};
        QTest::newRow("args") << QStringList{"--args", "{\"Type\":\"x\"}"};
        QTest::newRow("share, relative") << QStringList{"--share", "a.mp4", "sub/b.mp4"};
    }
    void forwardedCommandLineReadsBackTheSame()
    {
        QFETCH(QStringList, args);
        const ActivationArgs sent = CommandLine::Parse(args);
        const QStringList forwarded = CommandLine::ToArguments(sent);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        const ActivationArgs read = CommandLine::Parse(forwarded);
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(int(read.Kind), int(sent.Kind));
        QCOMPARE(read.Arguments, sent.Arguments);
        QCOMPARE(read.Uri, sent.Uri);
        QCOMPARE(read.Files, sent.Files);
    }

    void secondInstanceForwardsItsArguments()
    {
        const QString key = SingleInstance::DefaultKey() + QStringLiteral("-t");
        SingleInstance running(key);
        QVERIFY(running.Listen());
        QSignalSpy received(&running, &SingleInstance::ArgumentsReceived);
        // the second start blocks while it sends, so it runs on its own thread
        auto second = std::async(std::launch::async, [key] {
            SingleInstance other(key);
            return other.TryForward({QStringLiteral("zupo://home"), QStringLiteral("x y")}, 5000);
        });
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{"zupo://home", "x y"}));
        QTRY_VERIFY(second.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(second.get(), SingleInstance::Forward::Sent);

        SingleInstance nobody(key + QStringLiteral("-none"));
        QCOMPARE(nobody.TryForward({}, 200), SingleInstance::Forward::NoInstance);
        // the running instance keeps its name: a second Listen does not take it over
        SingleInstance intruder(key);
        QVERIFY(!intruder.Listen());
    }

    // A running instance too busy to answer at once still gets the arguments,
    // and the second start does not become another app.
    void busyInstanceStillGetsTheArguments()
    {
        const QString key = SingleInstance::DefaultKey() + QStringLiteral("-busy");
        SingleInstance running(key);
        QVERIFY(running.Listen());
        QSignalSpy received(&running, &SingleInstance::ArgumentsReceived);
        auto second = std::async(std::launch::async, [key] {
            SingleInstance other(key);
            return other.TryForward({QStringLiteral("zupo://home")}, 200);
        });
        QThread::msleep(600); // busy: no event loop while the second start waits
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("zupo://home")});
        QTRY_VERIFY(second.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        // answered, or left with the arguments in the connection: either way handed over
        const SingleInstance::Forward forward = second.get();
        QVERIFY(forward == SingleInstance::Forward::Sent || forward == SingleInstance::Forward::Queued);
    }

    void previousExecutionState()
    {
        QFile::remove(Lifecycle::MarkerPath());
        Lifecycle first;
        QCOMPARE(first.Start(), ApplicationExecutionState::NotRunning);
        // the run never ended cleanly
        Lifecycle second;
        QCOMPARE(second.Start(), ApplicationExecutionState::Terminated);
    }

    void failingSuspendingHandlerStillSuspends()
    {
        Lifecycle l;
        l.Start();
        bool ran = false;
        l.SetSuspendingHandler([&ran]() -> QCoro::Task<> {
            ran = true;
            throw std::runtime_error("disk full");
            co_return;
        });
        QSignalSpy suspended(&l, &Lifecycle::Suspended);
        QSignalSpy resumed(&l, &Lifecycle::Resumed);
        auto t = l.Suspend();
        QTRY_COMPARE(suspended.count(), 1);
        QVERIFY(ran);
        QVERIFY(l.IsSuspended());
        platform::storage::FlushFileWrites(); // what the next start reads
        QFile marker(Lifecycle::MarkerPath());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("suspended"));
        l.Resume();
        QCOMPARE(resumed.count(), 1);
        l.Resume(); // not suspended: nothing
        QCOMPARE(resumed.count(), 1);
    }
};

ZUPO_TEST_MAIN(TestAppModel)
#include "test_appmodel.moc"
