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
    // args: the app's command line; env: the environment it starts in.
    explicit AppProcess(const QStringList &args,
                        QProcessEnvironment env = QProcessEnvironment::systemEnvironment());
    ~AppProcess();
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    bool Started();
    // The time the first line containing text was read, or -1.
    qint64 When(const QString &text) const;
    // How many lines read so far contain text.
    int Count(const QString &text) const;
    bool WaitFor(const QString &text, int ms = 15000);
    // SIGTERM, then the end of a normal exit.
    bool Terminate();
    // Ends by itself with exit code 0 (a second start that forwarded its command line).
    bool Exits(int ms = 15000);
    bool Running() const { return _process.state() != QProcess::NotRunning; }
    qint64 Now() const { return _clock.elapsed(); }
    qint64 Pid() const { return _process.processId(); }
    QString Output() const;

    // $ZUPO_BIN_DIR/zupo, else the build tree's bin/.
    static QString Program();

private:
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
