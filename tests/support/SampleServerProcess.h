#pragma once
// Starts build/bin/zupo-sample-server on a free loopback port for a test,
// reads the base address it prints, and stops it again when the test ends.
//
//   zupo::test::SampleServerProcess server;
//   QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
//   qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());   // and ZUPO_MEDIA_URL
//
// The same server stands in for the web API host and the media-upload host,
// and runs the Kwazo and Facebook stand-ins on listeners of their own.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zupo::test {

class SampleServerProcess
{
public:
    // extraArguments go to the server, for example {"--data", dir}.
    explicit SampleServerProcess(QStringList extraArguments = {});
    ~SampleServerProcess();
    SampleServerProcess(const SampleServerProcess &) = delete;
    SampleServerProcess &operator=(const SampleServerProcess &) = delete;

    // Starts the server and waits (up to timeoutMs, scaled) for its address.
    // One making thousands of posts on a loaded machine takes a while.
    bool Start(int timeoutMs = 60000);
    // Ends the server (SIGTERM) and waits for it; Start may be called again.
    void Stop();
    // Starts a stopped server again on the port it had, so an app pointed at
    // it finds it back (give it --data to keep its state and sessions).
    bool Restart(int timeoutMs = 60000);

    bool IsRunning() const { return _process.state() == QProcess::Running; }
    QString BaseUrl() const { return _baseUrl; }          // "http://127.0.0.1:PORT"
    QString KwazoUrl() const { return _kwazoUrl; }        // the Kwazo stand-in's listener
    QString FacebookUrl() const { return _facebookUrl; }  // the Facebook stand-in's (dialog and Graph)
    // The app's environment for this server: the Zupo API and media hosts,
    // the stand-ins and their sample consumer key, secret and app id.
    void ExportEnvironment() const;
    QString ErrorString() const { return _error; }
    qint64 Pid() const { return _process.processId(); }
    // How the last run ended: its exit code, or -1 for a crash or a kill.
    int ExitCode() const { return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1; }
    QString Log() const;                                    // what the server wrote to stderr so far

    // The server program: $ZUPO_BIN_DIR/zupo-sample-server, else the build tree's bin/.
    static QString Program();

    // Signs a sample user in (password "sample-pass") and gives its id and
    // session key; false when the server said no.
    bool SignIn(const QString &email, QString *userId, QString *key) const;

private:
    bool Start(int timeoutMs, const QString &port);

    QStringList _arguments;
    QProcess _process;
    QString _baseUrl;
    QString _port = QStringLiteral("0"); // the port of the last start, for Restart
    QString _kwazoUrl;
    QString _facebookUrl;
    QString _error;
    // The server's log goes to a file, not a pipe: a test that does not spin
    // its event loop for a while must not stall a talkative server.
    QTemporaryDir _logDir;
};

} // namespace zupo::test
