#pragma once
// Helpers of the tests that run the whole app against the sample server:
// the server started with its request log, the log's lines, and items found
// in the app's shown windows.

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <QUrlQuery>

#include <memory>
#include <optional>

#include <QQuickStyle>

#include "app/navigation/ViewContext.h"
#include "platform/ui/Dialogs.h"
#include "support/SampleServerProcess.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

// The lines of the server's request log ("METHOD /path?query [body]").
inline QStringList LogLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Index of the first line from `from` on that starts with `start`, or -1.
inline int FindLine(const QStringList &lines, const QString &start, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) return i;
    return -1;
}

// The lines from `from` on that start with `start`.
inline QStringList LinesFrom(const QString &path, int from, const QString &start)
{
    QStringList out;
    const QStringList lines = LogLines(path);
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) out << lines[i];
    return out;
}

// Waits, with a deadline, until the log at `path` holds a line starting with
// `start` at or after line `from`; returns its index or -1.
inline int WaitForLine(const QString &path, const QString &start, int from = 0, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    int found = -1;
    while ((found = FindLine(LogLines(path), start, from)) < 0 && t.elapsed() < ms) QTest::qWait(25);
    return found;
}

// The first item named `name` in the visual tree below `item` (only a
// visible one when visibleOnly).
inline QQuickItem *FindItem(QQuickItem *item, const QString &name, bool visibleOnly = false)
{
    if (!item || (visibleOnly && !item->isVisible())) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = FindItem(child, name, visibleOnly)) return found;
    return nullptr;
}

// The item's attached Accessible object (what assistive technology reads),
// or null when QML set none on it.
inline QObject *AccessibleOf(QQuickItem *item)
{
    if (!item) return nullptr;
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

// Every item below `item` (itself included) that `match` accepts.
inline QList<QQuickItem *> FindItems(QQuickItem *item, const std::function<bool(QQuickItem *)> &match)
{
    QList<QQuickItem *> out;
    if (!item) return out;
    if (match(item)) out << item;
    for (QQuickItem *child : item->childItems()) out << FindItems(child, match);
    return out;
}

// The shown window holding the item named `name`, and that item.
inline QQuickItem *FindShown(const QString &name, QQuickWindow **window, bool visibleOnly = false)
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *q = qobject_cast<QQuickWindow *>(w);
        if (!q || !q->isVisible()) continue;
        if (QQuickItem *found = FindItem(q->contentItem(), name, visibleOnly)) {
            *window = q;
            return found;
        }
    }
    return nullptr;
}

// A left click in the middle of the item, as a user would.
inline void Click(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The visible item named `name` in any shown window.
inline QQuickItem *FindShown(const QString &name)
{
    QQuickWindow *window = nullptr;
    return FindShown(name, &window, true);
}

inline void Click(QQuickItem *item) { Click(item->window(), item); }

// Scrolls the nearest flickable that holds the item so that the item is in
// its view, as a user scrolls to a button before clicking it. True when the
// item is in view (with no flickable around it: when it lies in its window);
// a view still being laid out may need another call.
inline bool ScrollIntoView(QQuickItem *item)
{
    if (!item || !item->window()) return false;
    QQuickItem *view = item->parentItem();
    while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
    const auto inside = [item](QQuickItem *area, double height) {
        const QPointF at = item->mapToItem(area, QPointF(0, 0));
        return height > 0 && at.y() >= 0 && at.y() + item->height() <= height;
    };
    if (!view) return inside(item->window()->contentItem(), item->window()->height());
    if (inside(view, view->height())) return true;
    const QPointF at = item->mapToItem(view, QPointF(0, 0));
    const double y = view->property("contentY").toDouble() + at.y() - view->height() / 3;
    const double bottom = view->property("contentHeight").toDouble() - view->height();
    view->setProperty("contentY", std::max(0.0, std::min(y, bottom)));
    return inside(view, view->height());
}

// Waits for the shown item named `name`, lets it settle, then clicks it.
inline bool ClickShown(const QString &name, QQuickWindow **window, int ms = 20000)
{
    QQuickItem *item = nullptr;
    if (!test::WaitFor([&] { return (item = FindShown(name, window, true)) != nullptr; }, ms)) return false;
    QTest::qWait(150);
    Click(*window, item);
    return true;
}

// The shown button of the open dialog labelled `label`, or null.
inline QQuickItem *DialogButton(QQuickItem *under, const QString &label)
{
    for (QQuickItem *child : under->childItems()) {
        if (!child->isVisible()) continue;
        if (child->property("text").toString() == label && child->parentItem()
            && child->parentItem()->property("modelData").toString() == label)
            return child->parentItem();
        if (QQuickItem *found = DialogButton(child, label)) return found;
    }
    return nullptr;
}

// Closes the end-of-service notice the app shows at each launch with its
// "close" button, as a user would, once it is up; false when it never came
// or did not go. Until then it may come up over whatever the test opens next.
inline bool DismissLaunchNotice(QQuickWindow *window, int ms = 20000)
{
    const auto dialogs = [] { return ViewContext::Main() ? ViewContext::Main()->Dialogs() : nullptr; };
    QQuickItem *close = nullptr;
    if (!test::WaitFor([&] {
            return dialogs() && dialogs()->IsOpen() && !dialogs()->IsClosing()
                   && (close = DialogButton(window->contentItem(), QStringLiteral("close"))) != nullptr
                   && close->width() > 0;
        }, ms))
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    return test::WaitFor([&] { return !dialogs()->IsOpen(); }, ms);
}

// Starts the sample server, with its request log at `log` unless that is
// empty and with any further arguments, and points the app at it (the API and
// media hosts of this process and of the apps it starts). Null when it did
// not start, with why in the test's output.
inline std::unique_ptr<SampleServerProcess> StartSampleServer(const QString &log, QStringList arguments = {})
{
    if (!log.isEmpty()) arguments << QStringLiteral("--request-log") << log;
    auto server = std::make_unique<SampleServerProcess>(arguments);
    if (!server->Start()) {
        qWarning("sample server not started: %s", qPrintable(server->ErrorString()));
        return nullptr;
    }
    qputenv("ZUPO_API_URL", server->BaseUrl().toUtf8());
    qputenv("ZUPO_MEDIA_URL", server->BaseUrl().toUtf8());
    return server;
}

// The app as the end-to-end tests run it in their own process: the Basic
// style, and the end-of-service notice at launch closed as a user would
// ("close").
inline void PrepareAppRun()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
}

struct SampleSession
{
    QString UserId;
    QString Key;
};

// Signs a sample user in at the server, as the app would.
inline std::optional<SampleSession> SignInAtServer(const QString &baseUrl, const QString &email,
                                                   const QString &password = QStringLiteral("sample-pass"))
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/users/authenticate")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), email);
    form.addQueryItem(QStringLiteral("password"), password);
    QNetworkReply *reply = net.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!test::WaitForSignal(done, 10000)) return std::nullopt;
    const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
    reply->deleteLater();
    SampleSession s{QString::number(data.value(QStringLiteral("userId")).toInteger()),
                    data.value(QStringLiteral("key")).toString()};
    if (s.Key.isEmpty() || s.UserId == QLatin1String("0")) return std::nullopt;
    return s;
}

// The signed-in user's record as the server holds it now (the reply's data).
inline QJsonObject FetchMe(const QString &baseUrl, const SampleSession &session)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/users/me")));
    request.setRawHeader("zupo-session-id", session.Key.toUtf8());
    QNetworkReply *reply = net.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!test::WaitForSignal(done, 10000)) return {};
    const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
    reply->deleteLater();
    return data;
}

// A post as the server shows it to the session's user now (the single-post
// timeline's record), or an empty object.
inline QJsonObject FetchPost(const QString &baseUrl, const QString &postId, const QString &sessionKey)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/timelines/posts/") + postId));
    request.setRawHeader("zupo-session-id", sessionKey.toUtf8());
    QNetworkReply *reply = net.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!test::WaitForSignal(done, 10000)) return {};
    const QJsonArray records = QJsonDocument::fromJson(reply->readAll())
                                   .object().value(QStringLiteral("data")).toObject().value(QStringLiteral("records")).toArray();
    reply->deleteLater();
    return records.isEmpty() ? QJsonObject() : records.first().toObject();
}

} // namespace zupo::test
