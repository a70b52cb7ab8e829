#pragma once
// Isolated XDG data, config, cache and runtime folders for one test run, so
// tests never see the developer's own settings, vault files or caches.

#include <QString>
#include <QTemporaryDir>

#include "platform/media/MediaPlayer.h"
#include "support/TimeoutScale.h" // the QTRY_ deadlines of every test scale with the build

namespace zupo::test {

class TempAppData
{
public:
    TempAppData();
    ~TempAppData();
    TempAppData(const TempAppData &) = delete;
    TempAppData &operator=(const TempAppData &) = delete;

    QString Root() const { return _dir.path(); }
    QString DataHome() const { return _dir.path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return _dir.path() + QStringLiteral("/config"); }
    QString CacheHome() const { return _dir.path() + QStringLiteral("/cache"); }

    // Every file below the root whose bytes contain needle (for "no secret on disk" checks).
    QStringList FilesContaining(const QByteArray &needle) const;

private:
    QTemporaryDir _dir;
    QByteArray _saved[3];
};

} // namespace zupo::test

// What a test's main does first (support/OnDisplay.h moves the test onto a display).
#ifndef ZUPO_TEST_BEFORE_MAIN
#define ZUPO_TEST_BEFORE_MAIN(argc, argv)
#endif

// Like QTEST_MAIN, but the XDG folders point into a fresh temporary folder
// before the application object exists, and players use the app's media backend.
#define ZUPO_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char *argv[])                                                \
    {                                                                               \
        ZUPO_TEST_BEFORE_MAIN(argc, argv)                                           \
        platform::media::PrepareMediaBackend();                                     \
        zupo::test::TempAppData appData;                                            \
        QGuiApplication app(argc, argv);                                            \
        QCoreApplication::setApplicationName(QStringLiteral("zupo"));               \
        QCoreApplication::setOrganizationName(QStringLiteral("zupo"));              \
        QTEST_SET_MAIN_SOURCE_PATH                                                  \
        TestObject tc;                                                              \
        return QTest::qExec(&tc, argc, argv);                                       \
    }
