// The app on the desktop: its entry and AppStream metainfo pass the
// freedesktop validators, `cmake --install` lays out the executables, entry,
// icons and metainfo under a prefix, and with the entry registered as the
// handler of "zupo" links and videos in this test's own XDG folders,
// `xdg-open` of a link or a video reaches the running app.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/AppProcess.h"
#include "support/EndToEnd.h"
#include "support/MediaFixtures.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

using zupo::test::AppProcess;
using zupo::test::LogLines;
using zupo::test::SampleServerProcess;

namespace {

const QString Resources = QStringLiteral(ZUPO_SOURCE_DIR "/resources");
const QString Entry = Resources + QStringLiteral("/zupo.desktop");
const QString ShareEntry = Resources + QStringLiteral("/zupo-share.desktop");
const QString Metainfo = Resources + QStringLiteral("/example.zupo.Zupo.metainfo.xml");
const QList<int> IconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
const QStringList Videos{QStringLiteral("video/mp4"), QStringLiteral("video/x-msvideo"),
                         QStringLiteral("video/quicktime")};

struct Run
{
    int Code = -1;
    QString Output;
};

Run Execute(const QString &program, const QStringList &args, const QProcessEnvironment &env =
                                                                  QProcessEnvironment::systemEnvironment(),
            int ms = 120000)
{
    Run r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        r.Output = program + QStringLiteral(" is not installed (scripts/install-deps installs it)");
        return r;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        r.Output = program + QStringLiteral(" did not finish");
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Output = QString::fromUtf8(p.readAll());
    return r;
}

// A key of the entry's own group, as the desktop reads it (";" is no comment there).
QString EntryValue(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inGroup = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == key)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

// How many timeline pages the server was asked for.
int TimelineRequests(const QString &log)
{
    const QStringList lines = LogLines(log);
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const QString &l) { return l.startsWith(QLatin1String("GET /timelines/")); }));
}

} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT
    QTemporaryDir _prefix;

    // xdg-open's environment: no desktop it would hand the work to, a display
    // (it opens nothing without one; the app itself stays offscreen), and the
    // built executables first on the path, so the entry's "Exec=zupo" is ours.
    static QProcessEnvironment DesktopEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"})
            env.remove(QString::fromLatin1(name));
        if (!env.contains(QStringLiteral("DISPLAY"))) env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"), QFileInfo(AppProcess::Program()).absolutePath() + QLatin1Char(':') +
                                               env.value(QStringLiteral("PATH")));
        return env;
    }

    // The entry as installed for this user, and the default for its types.
    static bool RegisterEntry()
    {
        const QString apps =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!QDir().mkpath(apps) || !QDir().mkpath(config)) return false;
        QFile::remove(apps + QStringLiteral("/zupo.desktop"));
        if (!QFile::copy(Entry, apps + QStringLiteral("/zupo.desktop"))) return false;
        QFile list(config + QStringLiteral("/mimeapps.list"));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        QByteArray text("[Default Applications]\nx-scheme-handler/zupo=zupo.desktop\n");
        for (const QString &type : Videos) text += type.toUtf8() + "=zupo.desktop\n";
        return list.write(text) == text.size();
    }

private slots:
    void initTestCase() { QVERIFY(_prefix.isValid()); }

    void entryAndMetainfoPassTheValidators()
    {
        const Run entry = Execute(QStringLiteral("desktop-file-validate"), {Entry});
        QVERIFY2(entry.Code == 0 && entry.Output.trimmed().isEmpty(), qPrintable(entry.Output));
        const Run metainfo = Execute(QStringLiteral("appstreamcli"), {QStringLiteral("validate"),
                                                                      QStringLiteral("--no-net"), Metainfo});
        QVERIFY2(metainfo.Code == 0, qPrintable(metainfo.Output));

        // links and the videos the share window takes go to the app, whole
        const QStringList types = EntryValue(Entry, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(types.contains(QStringLiteral("x-scheme-handler/zupo")));
        for (const QString &type : Videos) QVERIFY2(types.contains(type), qPrintable(type));
        QCOMPARE(EntryValue(Entry, QStringLiteral("Exec")), QStringLiteral("zupo %U"));
    }

    // "Share to Zupo": a hidden entry that hands the videos of the share window to `--share`.
    void shareEntryPassesTheValidator()
    {
        const Run entry = Execute(QStringLiteral("desktop-file-validate"), {ShareEntry});
        QVERIFY2(entry.Code == 0 && entry.Output.trimmed().isEmpty(), qPrintable(entry.Output));
        QCOMPARE(EntryValue(ShareEntry, QStringLiteral("NoDisplay")), QStringLiteral("true"));
        QCOMPARE(EntryValue(ShareEntry, QStringLiteral("Exec")), QStringLiteral("zupo --share %F"));
        QStringList types = EntryValue(ShareEntry, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList videos = Videos;
        types.sort();
        videos.sort();
        QCOMPARE(types, videos);
    }

    void installLaysOutTheApp()
    {
        const QString prefix = _prefix.path();
        const Run install = Execute(QStringLiteral("cmake"), {QStringLiteral("--install"),
                                                              QStringLiteral(ZUPO_BINARY_DIR), QStringLiteral("--prefix"),
                                                              prefix});
        QVERIFY2(install.Code == 0, qPrintable(install.Output));

        QStringList executables{QStringLiteral("zupo")};
        if (QFileInfo::exists(QStringLiteral(ZUPO_BINARY_DIR "/bin/zupo-background")))
            executables << QStringLiteral("zupo-background");
        for (const QString &name : executables)
            QVERIFY2(QFileInfo(prefix + QStringLiteral("/bin/") + name).isExecutable(), qPrintable(name));
        // the media module the app opens on first use, beside the program's libraries
        QStringList modules;
        for (QDirIterator it(prefix, {QStringLiteral("zupo-media.so")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            modules << QDir(prefix).relativeFilePath(it.next());
        QCOMPARE(modules.size(), 1);
        QVERIFY2(modules.first().startsWith(QLatin1String("lib")), qPrintable(modules.first()));

        const QString entry = prefix + QStringLiteral("/share/applications/zupo.desktop");
        QFile installed(entry), source(Entry);
        QVERIFY(installed.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), source.readAll());
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/applications/zupo-share.desktop")));
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/metainfo/example.zupo.Zupo.metainfo.xml")));
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/zupo.svg")));
        for (int size : IconSizes) {
            const QString png = prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/zupo.png").arg(size);
            const QImage icon(png);
            QVERIFY2(!icon.isNull(), qPrintable(png));
            QCOMPARE(icon.size(), QSize(size, size));
            // drawn, not blank: the middle of the icon is opaque
            QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        }

        // the tree as a software centre reads it: metainfo, its entry and icon together
        const Run tree = Execute(QStringLiteral("appstreamcli"), {QStringLiteral("validate-tree"),
                                                                  QStringLiteral("--no-net"), prefix});
        QVERIFY2(tree.Code == 0, qPrintable(tree.Output));
    }

    // A link opened on the desktop goes to the running app through the entry:
    // the second start hands it over and ends, and the app shows the home
    // timeline again, asking the server for it.
    void linkFromTheDesktopReachesTheRunningApp()
    {
        QVERIFY(RegisterEntry());
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("requests.log"));
        const auto server = zupo::test::StartSampleServer(log);
        QVERIFY(server);

        AppProcess app({});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.HomeTimelinePage\""), 60000), qPrintable(app.Output()));
        QTRY_COMPARE_WITH_TIMEOUT(TimelineRequests(log), 1, 15000);

        const Run open = Execute(QStringLiteral("xdg-open"), {QStringLiteral("zupo://home")}, DesktopEnvironment(), 30000);
        QVERIFY2(open.Code == 0, qPrintable(open.Output));
        QTRY_VERIFY2_WITH_TIMEOUT(TimelineRequests(log) == 2,
                                  qPrintable(LogLines(log).join(QLatin1Char('\n'))), 15000);
        // xdg-open waits for the command it runs: the link's process has ended, the app runs on
        QVERIFY(app.Running());
        QVERIFY(app.Terminate());
    }

    // A video opened with the entry starts the share window in the running app.
    void videoOpenedWithTheEntryStartsTheShareWindow()
    {
        QVERIFY(RegisterEntry());
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("shared clip.mp4"));
        zupo::test::ClipSpec spec;
        spec.Seconds = 0.5;
        QVERIFY(zupo::test::MakeClip(clip, spec));
        const auto server = zupo::test::StartSampleServer({});
        QVERIFY(server);

        AppProcess app({});
        QVERIFY(app.Started());
        // up: a first page chosen, or (after the link test's run) the saved one restored
        QTRY_VERIFY2_WITH_TIMEOUT(app.When(QStringLiteral("first page chosen")) >= 0 ||
                                      app.When(QStringLiteral("session restored")) >= 0,
                                  qPrintable(app.Output()), 30000);
        const Run open = Execute(QStringLiteral("xdg-open"), {clip}, DesktopEnvironment(), 30000);
        QVERIFY2(open.Code == 0, qPrintable(open.Output));
        // signed out, the share window's splash leads to the signed-out import page
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.ImportLoggedOutPage\""), 60000), qPrintable(app.Output()));
        QVERIFY(app.Terminate());
    }
};

ZUPO_TEST_MAIN(TestDesktopIntegration)
#include "test_desktop_integration.moc"
