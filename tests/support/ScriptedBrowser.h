#pragma once
// A browser for tests of the account connections: installed as the app's
// launcher, it opens the address over HTTP, fills and submits the page's form
// with the button the script names (Allow, Deny, ...), follows redirects, and
// runs the loopback relay page's script (its fragment sent back as a query),
// as a real browser would. "Close" opens the page and then does nothing, as a
// user who closes the tab.
//
//   test::ScriptedBrowser browser;
//   browser.Choice = QStringLiteral("allow");
//   browser.Fields = {{"username", "ann_kw"}, {"password", "sample-pass"}};
//   App::SetLauncher(browser.Launcher());

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <functional>

namespace zupo::test {

class ScriptedBrowser : public QObject
{
    Q_OBJECT
public:
    // The name of the submit button to press ("allow", "deny", ...); "close": none.
    QString Choice = QStringLiteral("allow");
    // Values typed into the form's named fields.
    QList<QPair<QString, QString>> Fields;

    // Every address requested, in order, and the status of each reply.
    QList<QUrl> Visited;
    QList<int> Statuses;
    // Set once the way through has ended (the last page reached, or a failure).
    bool Finished = false;
    int Opened = 0;

    std::function<void(const QUrl &)> Launcher();
    void Open(const QUrl &url);
    void Reset();

signals:
    void finished();

private:
    void Get(QUrl url);
    void Post(const QUrl &url, const QByteArray &form);
    void Handle(QNetworkReply *reply);
    void End();
    QNetworkAccessManager _net;
    bool _submitted = false;
    QString _fragment; // of the last redirect, as the relay page reads it
};

} // namespace zupo::test
