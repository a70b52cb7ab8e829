#pragma once
// A posting page as the user meets it: the posting tests' world (the sample
// server, ann signed in), the app object with its own web client, fake
// preview players, the upload pages registered, and the root frame shown
// through the shell's frame view in a real window.

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "support/AccountFixture.h"
#include "support/FakeMediaPlayer.h"
#include "support/upload/UploadFixture.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"

#include <QPointer>

namespace zupo::test {

struct PostingWindow
{
    UploadFixture World;
    std::unique_ptr<App> AppObject;
    platform::ui::Frame Root;
    FrameWindow Frames;
    QList<QPointer<FakeMediaPlayer>> Players;

    // Empty when all is up; else what failed.
    QString Start(QObject *mainView, QSize size)
    {
        if (!World.Start()) return World.Server ? World.Server->ErrorString() : QStringLiteral("no server");
        UploadJob::Api() = nullptr; // the app's own web client
        AppObject = StartAccountApp(World.Server->BaseUrl(), mainView);
        platform::security::SetVault(&World.Vault);
        UploadServices::Current().CreatePlayer = [this](QObject *parent) -> platform::media::IMediaPlayer * {
            auto *p = new FakeMediaPlayer(parent);
            Players << p;
            return p;
        };
        InitializeUpload();
        ViewContext::Main()->SetRootFrame(&Root);
        RegisterUploadImageProviders(&Frames.Engine());
        return Frames.Show(&Root, size);
    }
    void Stop()
    {
        Frames.Reset();
        ViewContext::Main()->SetRootFrame(nullptr);
        AppObject.reset();
    }
};

} // namespace zupo::test
