/*
 * Runs an app against a local HTTP stub and builds the JSON that the stub answers with. Start must
 * succeed first: it brings up the server, the app and the frame, then signs in. SetApi comes after
 * it, because it reads the server's address; it installs the test's reply function, and Sent reads
 * back what was requested. The free functions nest: UsersJson collects UserJson records, UserPage
 * makes a page of them, and Envelope turns that into a response body.
 */
#pragma once
// What the people tests share: the app's web client pointed at a stub
// server, a signed-in session in a memory vault, the app object, and a root
// frame whose profile, user-list and timeline pages only record their
// parameters.

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/async/DispatcherEx.h"
#include "models/ZupoAuthToken.h"
#include "people/PeopleWiring.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "support/StubServer.h"
#include "support/TestPages.h"

namespace zupo::test {

struct PeopleFixture
{
    // Declared first, so destroyed last: the frame and the app are gone before the server is.
    StubServer Server;
    std::unique_ptr<App> AppObject;
    platform::ui::Frame Root;
    QString MyId = QStringLiteral("42");

    bool Start()
    {
        // On failure nothing else has been touched: no environment variable, vault or app is set
        // up.
        if (!Server.Start()) return false;
        qputenv("ZUPO_API_URL", Server.BaseUrl().toString().toUtf8());
        qputenv("ZUPO_MEDIA_URL", Server.BaseUrl().toString().toUtf8());
        platform::security::SetVault(new platform::security::MemoryVault);
        RegisterTestPages();
        InitializePeople();
        for (const char *type : {PageTypes::MePage, PageTypes::ProfilePage, PageTypes::ZupoTimelinePage,
                                 PageTypes::FullScreenLoginModal})
            platform::ui::PageRegistry::Register<RecordingPage>(QString::fromLatin1(type), QUrl());
        AppObject = std::make_unique<App>();
        DispatcherEx::SetMainView(AppObject.get());
        ViewContext::Main()->SetRootFrame(&Root);
        Root.Navigate(QStringLiteral("Test.A"));
        SignIn(true);
        return true;
    }

    // Takes MyId as it is at the call, so a test that changes MyId must sign in again. With false
    // the settings get a null session.
    void SignIn(bool on)
    {
        auto &settings = ApplicationSettings::Current();
        if (!on) {
            settings.SetZupoSession(nullptr);
            return;
        }
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(MyId);
        token->SetKey(QStringLiteral("session-key"));
        settings.SetZupoSession(token);
    }

    // Answers API requests with api; pictures (paths ending in .png) with a small image.
    void SetApi(std::function<StubReply(const StubRequest &)> api)
    {
        // The handler keeps its own copy of api, so the caller's may go out of scope. Pictures are
        // answered before api is asked, so api can neither replace nor fail one.
        Server.SetHandler([api](const StubRequest &r) {
            if (r.Path().endsWith(".png")) {
                QImage image(4, 4, QImage::Format_RGB32);
                image.fill(Qt::gray);
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                StubReply reply;
                reply.Body = png;
                reply.ContentType = "image/png";
                return reply;
            }
            return api(r);
        });
        AvatarBase() = Server.BaseUrl().toString();
    }
    // Static so that the JSON builders can use it without a fixture. It is read when the JSON is
    // built: records made before SetApi keep the initial base and do not point at the stub.
    static QString &AvatarBase()
    {
        static QString base = QStringLiteral("http://127.0.0.1:1");
        return base;
    }

    // The requests of that method whose path starts with path.
    QList<StubRequest> Sent(const QByteArray &method, const QByteArray &path = QByteArray()) const
    {
        // Matching is by prefix, so /users/7 also finds /users/70; the default path matches every
        // request of the method.
        QList<StubRequest> out;
        for (const auto &r : Server.Requests())
            if (r.Method == method && r.Path().startsWith(path)) out << r;
        return out;
    }
};

inline QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", ""}, {"error", ""}, {"success", true}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// The code goes into the body only; the HTTP status is set separately, as ProfileWorld::Reply does
// with 404.
inline QByteArray ErrorEnvelope(const QString &code = QStringLiteral("500"))
{
    return QJsonDocument(QJsonObject{{"code", code}, {"error", "It went wrong"}, {"success", false}, {"data", QJsonValue()}})
        .toJson(QJsonDocument::Compact);
}

inline QJsonObject UserJson(int id, const QString &name, bool following = false)
{
    return QJsonObject{{"userId", id}, {"username", name}, {"following", following ? 1 : 0},
                       {"avatarUrl", PeopleFixture::AvatarBase() + QStringLiteral("/a%1.png").arg(id)}};
}

inline QJsonArray UsersJson(int first, int count)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i) a.append(UserJson(first + i, QStringLiteral("user%1").arg(first + i)));
    return a;
}

// Without a next page the nextPage key is still there, holding JSON null.
inline QJsonObject UserPage(const QJsonArray &records, std::optional<int> nextPage = std::nullopt)
{
    return QJsonObject{{"records", records}, {"nextPage", nextPage ? QJsonValue(*nextPage) : QJsonValue()}};
}

} // namespace zupo::test
