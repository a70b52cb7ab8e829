#pragma once
// The posting tests' world: the sample server, a signed-in sample user
// (ann@example.com) whose session the app's settings hold in a memory vault,
// a generated clip, and helpers to make editing models and jobs from it and
// to ask the server what was posted.

#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Dialogs.h"
#include "platform/storage/FutureAccessList.h"
#include "settings/ApplicationSettings.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "upload/CropController.h"
#include "upload/EditingZupoModel.h"
#include "upload/UploadJob.h"
#include "web/WebDataProvider.h"
#include "sampleserver/SampleHttp.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace zupo::test {

struct UploadFixture
{
    QTemporaryDir Dir;
    QString RequestLog;
    std::unique_ptr<SampleServerProcess> Server;
    platform::security::MemoryVault Vault;
    std::unique_ptr<WebDataProvider> Api;
    QString UserId;
    QString Key;
    QString Clip;

    bool Start(QStringList serverArguments = {})
    {
        RequestLog = Dir.filePath(QStringLiteral("requests.log"));
        Server = StartSampleServer(RequestLog, serverArguments);
        if (!Server) return false;
        if (!SignIn()) return false;
        platform::security::SetVault(&Vault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(UserId);
        token->SetKey(Key);
        ApplicationSettings::Current().SetZupoSession(token);
        Api = std::make_unique<WebDataProvider>();
        UploadJob::Api() = [this] { return Api.get(); };
        Clip = Dir.filePath(QStringLiteral("clip.mp4"));
        ClipSpec spec;
        spec.Width = 320;
        spec.Height = 240;
        spec.Seconds = 3.0;
        return MakeClip(Clip, spec);
    }

    ~UploadFixture()
    {
        UploadJob::Api() = nullptr;
        platform::security::SetVault(nullptr);
    }

    bool SignIn()
    {
        SampleHttp http(Server->BaseUrl());
        const auto reply = http.Send("POST", QStringLiteral("/users/authenticate"),
                                     "username=ann%40example.com&password=sample-pass",
                                     "application/x-www-form-urlencoded");
        UserId = QString::number(reply.Data().value(QStringLiteral("userId")).toInteger());
        Key = reply.Data().value(QStringLiteral("key")).toString();
        return !Key.isEmpty() && UserId != QLatin1String("0");
    }

    HttpResult Send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const QByteArray &type = {}) const
    {
        SampleHttp http(Server->BaseUrl());
        http.SetSession(Key.toUtf8());
        return http.Send(method, path, body, type);
    }

    bool AddFault(const QByteArray &json) const
    {
        return Send("POST", QStringLiteral("/_control/faults"), json, "application/json").Status == 200;
    }
    void ClearFaults() const { Send("DELETE", QStringLiteral("/_control/faults")); }

    // Posts of the signed-in user (newest first, one page) with this caption.
    int PostsWithCaption(const QString &caption) const
    {
        const auto reply = Send("GET", QStringLiteral("/timelines/users/%1?size=80").arg(UserId));
        int n = 0;
        for (const auto &r : reply.Data().value(QStringLiteral("records")).toArray())
            if (r.toObject().value(QStringLiteral("description")).toString() == caption) ++n;
        return n;
    }

    // The file behind field ("videoUrl" or "thumbnailUrl") of the signed-in user's newest
    // post with this caption, downloaded into the fixture's folder; empty when there is none.
    QString PostedFile(const QString &caption, const QString &field) const
    {
        const auto reply = Send("GET", QStringLiteral("/timelines/users/%1?size=80").arg(UserId));
        for (const auto &r : reply.Data().value(QStringLiteral("records")).toArray()) {
            const QJsonObject post = r.toObject();
            if (post.value(QStringLiteral("description")).toString() != caption) continue;
            const QString url = post.value(QStringLiteral("videoUrl")).toString().isEmpty() ? QString()
                                                                                            : post.value(field).toString();
            if (url.isEmpty()) return {};
            const auto file = Send("GET", url);
            if (file.Status != 200) return {};
            static int n = 0;
            const QString path = Dir.filePath(QStringLiteral("posted-%1.%2").arg(++n).arg(url.section(u'.', -1)));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(file.Body) != file.Body.size()) return {};
            return path;
        }
        return {};
    }

    // The body of the post creation the server was sent with this caption; empty while there is none.
    QJsonObject PostedRequest(const QString &caption) const
    {
        QFile f(RequestLog);
        if (!f.open(QIODevice::ReadOnly)) return {};
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.startsWith("POST /posts ")) continue;
            const QJsonObject body = QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object();
            if (body.value(QStringLiteral("description")).toString() == caption) return body;
        }
        return {};
    }

    QString LogText() const
    {
        QFile f(RequestLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int LogLinesStartingWith(const QString &start) const
    {
        QFile f(RequestLog);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        int n = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(start.toUtf8())) ++n;
        return n;
    }

    // A copy of the clip of its own (a test may delete it), imported as an editing model
    // trimmed to 0.5..2.5 s with the first crop.
    std::shared_ptr<EditingZupoModel> MakeModel(const QString &caption) const
    {
        static int n = 0;
        const QString copy = QDir(Dir.path()).filePath(QStringLiteral("source-%1.mp4").arg(++n));
        QFile::copy(Clip, copy);
        auto model = std::make_shared<EditingZupoModel>();
        model->SetVideoAccessToken(platform::storage::FutureAccessList::Add(copy));
        model->SetTrimStartTime(5'000'000);
        model->SetTrimEndTime(25'000'000);
        CropController crop;
        crop.SetUp(platform::geometry::Matrix::Identity(), QSizeF(320, 240), QSizeF(400, 400));
        model->SetTransformMatrix(AffineMatrix::From(crop.Matrix()));
        model->SetCaptionText(caption);
        return model;
    }

    std::shared_ptr<UploadJob> MakeJob(const QString &caption) const
    {
        auto model = MakeModel(caption);
        return Await(model->CreateUploadJobAsync(QString(), false, false, false));
    }
};

// The world of the tests that run the whole app (AppHost, offscreen): the
// fixture's server and user, the app's own web client, the Basic style, and
// every message (the end-of-service notice among them) closed at once.
struct WholeAppFixture : UploadFixture
{
    bool Start(QStringList serverArguments = {})
    {
        if (!UploadFixture::Start(std::move(serverArguments))) return false;
        UploadJob::Api() = nullptr;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
        return true;
    }
    ~WholeAppFixture() { platform::ui::DialogHost::SetTestResponder(nullptr); }
};

} // namespace zupo::test
