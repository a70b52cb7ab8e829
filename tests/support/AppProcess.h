#pragma once
// The real zupo executable run by a test, headless, in the test's own XDG
// folders (inherited), with the app's launch log on: its output lines, each
// with the time it was read, and its end.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace zupo::test {

class AppProcess
{
public:
    enum class Screen { Offscreen, Display };
    // args: the app's command line; env: the environment it starts in (its
    // QT_LOGGING_RULES come after the launch log's); Display: a window on
    // the test's X display (a test run through support/OnDisplay.h), which
    // takes keys from Key().
    explicit AppProcess(const QStringList &args,
                        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                        Screen screen = Screen::Offscreen);
    ~AppProcess();
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    bool Started();
    // The time the first line containing text was read, or -1.
    qint64 When(const QString &text) const;
    // How many lines read so far contain text.
    int Count(const QString &text) const;
    // Waits are times ZUPO_TIMEOUT_SCALE (support/TimeoutScale.h).
    bool WaitFor(const QString &text, int ms = 15000);
    // SIGTERM, then the end of a normal exit.
    bool Terminate();
    // Ends by itself with exit code 0 (a second start that forwarded its command line).
    bool Exits(int ms = 15000);
    // A key pressed and released at the app's window (xdotool's name of
    // it: "Down", "Escape"), the window focused first; false, with why in
    // the output, when there is no window or no xdotool.
    bool Key(const QString &key);
    // The app's window resized (on a display).
    bool Resize(int width, int height);
    bool Running() const { return _process.state() != QProcess::NotRunning; }
    qint64 Now() const { return _clock.elapsed(); }
    qint64 Pid() const { return _process.processId(); }
    QString Output() const;

    // $ZUPO_BIN_DIR/zupo, else the build tree's bin/.
    static QString Program();

private:
    // `logged`: a failure goes into Output() (not for a search repeated until it finds)
    bool Xdotool(const QStringList &args, QString *out = nullptr, bool logged = true);
    QString Window();
    struct Line
    {
        QString Text;
        qint64 At;
    };
    QProcess _process;
    QElapsedTimer _clock;
    QList<Line> _lines;
};

} // namespace zupo::test
