/*
 * Runs the app as a child process and turns its merged stdout and stderr into a list of timed
 * lines, which When, Count, WaitFor and Output all read. Lines are added as QProcess signals new
 * data, so the queries see what has been read so far, and WaitFor keeps the event loop turning to
 * let more in. Key and Resize act from outside through xdotool on the window found by the child's
 * pid, and xdotool's logged failures join the same list.
 */
#include "support/AppProcess.h"

#include "support/ChildProcess.h"
#include "support/SanitizerOptions.h"
#include "support/TimeoutScale.h"

#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"

#include <QtTest>
#include <csignal>

namespace zupo::test {

QString AppProcess::Program()
{
    QString dir = qEnvironmentVariable("ZUPO_BIN_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(ZUPO_BINARY_DIR "/bin");
    return dir + QStringLiteral("/zupo");
}

AppProcess::AppProcess(const QStringList &args, QProcessEnvironment env, Screen screen)
{
    if (screen == Screen::Offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // An inherited Qt Quick backend choice would otherwise carry over to the run on a real
        // display.
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       QString::fromLocal8Bit(AsanOptionsOnDisplay(env.value(QStringLiteral("ASAN_OPTIONS")).toLocal8Bit())));
    }
    // Later rules win in Qt, so the caller's come last: a caller's "zupo.app.info=false" still
    // switches that category off.
    QString rules = QStringLiteral("zupo.app.info=true;zupo.splash.info=true;zupo.host.info=true");
    if (env.contains(QStringLiteral("QT_LOGGING_RULES")))
        rules += QLatin1Char(';') + env.value(QStringLiteral("QT_LOGGING_RULES"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    _process.setProcessEnvironment(env);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    // Takes whole lines only; a partial one stays buffered until its newline arrives.
    QObject::connect(&_process, &QProcess::readyRead, [this] {
        while (_process.canReadLine()) _lines << Line{QString::fromUtf8(_process.readLine()).trimmed(), _clock.elapsed()};
    });
    // Must precede start(), since it installs a modifier that runs in the child before the program
    // does.
    EndWithThisProcess(_process);
    // Line times count from here, so they include the two flushes below.
    _clock.start();
    platform::storage::LocalSettings::Current().Flush(); // the app reads this process's writes from the file
    platform::storage::FlushFileWrites(); // and from the settings files
    _process.start(Program(), args);
}

AppProcess::~AppProcess()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

bool AppProcess::Started() { return _process.waitForStarted(10000); }

qint64 AppProcess::When(const QString &text) const
{
    for (const auto &l : _lines)
        if (l.Text.contains(text)) return l.At;
    return -1;
}

int AppProcess::Count(const QString &text) const
{
    int n = 0;
    for (const auto &l : _lines)
        if (l.Text.contains(text)) ++n;
    return n;
}

bool AppProcess::WaitFor(const QString &text, int ms)
{
    // With a scale of 2, the default 15000 becomes 30000 ms.
    ms *= TimeoutScale();
    QElapsedTimer t;
    t.start();
    while (When(text) < 0 && t.elapsed() < ms) QTest::qWait(20);
    // Looks once more, so text read during the last 20 ms wait still counts.
    return When(text) >= 0;
}

bool AppProcess::Terminate()
{
    // A process that already ended has id 0, and kill(0) would reach this whole process group.
    const pid_t pid = pid_t(_process.processId());
    if (pid <= 0) return false;
    ::kill(pid, SIGTERM);
    // An app killed by the signal itself reports CrashExit and gives false; the exit code is not
    // checked, unlike in Exits.
    return _process.waitForFinished(60000 * TimeoutScale()) && _process.exitStatus() == QProcess::NormalExit;
}

bool AppProcess::Exits(int ms)
{
    return _process.waitForFinished(ms * TimeoutScale()) && _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
}

bool AppProcess::Xdotool(const QStringList &args, QString *out, bool logged)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // A missing program, a run over 20 s and a nonzero code all count as failure.
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && logged)
        _lines << Line{QStringLiteral("xdotool %1: %2 %3")
                           .arg(args.join(u' '), p.errorString(), QString::fromUtf8(p.readAllStandardError())),
                       _clock.elapsed()};
    // Filled on failure too, with whatever was printed.
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ok;
}

QString AppProcess::Window()
{
    // The app's window, once the display shows it (it is not mapped for a
    // moment at the start, and a search then finds nothing).
    QString windows;
    const QStringList search{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(Pid())};
    const auto found = [&] { return Xdotool(search, &windows, false) && !windows.isEmpty(); };
    if (!test::WaitFor(found, 10000)) {
        Xdotool(search); // its failure, into the output
        return {};
    }
    // The search prints one id per line; "41\n42" gives "41".
    return windows.split(u'\n').value(0);
}

bool AppProcess::Key(const QString &key)
{
    // Looked up anew for each key; no key is sent if focusing fails.
    const QString window = Window();
    return !window.isEmpty() && Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window})
           && Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

bool AppProcess::Resize(int width, int height)
{
    const QString window = Window();
    return !window.isEmpty()
           && Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QString::number(width),
                       QString::number(height)});
}

QString AppProcess::Output() const
{
    QStringList out;
    for (const auto &l : _lines) out << l.Text;
    return out.join(QLatin1Char('\n'));
}

} // namespace zupo::test
