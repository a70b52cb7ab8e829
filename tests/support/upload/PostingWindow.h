#pragma once
// A posting page as the user meets it: the posting tests' world (the sample
// server, ann signed in), the app object with its own web client, fake
// preview players (or the app's own), the upload pages registered, and the
// root frame shown through the shell's frame view in a real window.

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "settings/ApplicationSettings.h"
#include "upload/DraftViewModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/AccountFixture.h"
#include "support/FakeMediaPlayer.h"
#include "support/upload/UploadFixture.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadEditPage.h"
#include "upload/UploadServices.h"
#include "upload/UploadSharePage.h"
#include "upload/UploadWiring.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

namespace zupo::test {

struct PostingWindow
{
    UploadFixture World;
    std::unique_ptr<App> AppObject;
    platform::ui::Frame Root;
    FrameWindow Frames;
    QList<QPointer<FakeMediaPlayer>> Players;
    // The pages play through the app's own player (what the window shows is then the video).
    bool RealPlayers = false;
    std::unique_ptr<QQuickItem> DialogLayer;

    // Empty when all is up; else what failed.
    QString Start(QObject *mainView, QSize size)
    {
        if (!World.Start()) return World.Server ? World.Server->ErrorString() : QStringLiteral("no server");
        UploadJob::Api() = nullptr; // the app's own web client
        AppObject = StartAccountApp(World.Server->BaseUrl(), mainView);
        platform::security::SetVault(&World.Vault);
        if (RealPlayers) {
            UploadServices::Current().CreatePlayer = nullptr; // the app's own
        } else {
            UploadServices::Current().CreatePlayer = [this](QObject *parent) -> platform::media::IMediaPlayer * {
                auto *p = new FakeMediaPlayer(parent);
                Players << p;
                return p;
            };
        }
        InitializeUpload();
        ViewContext::Main()->SetRootFrame(&Root);
        RegisterUploadImageProviders(&Frames.Engine());
        return Frames.Show(&Root, size);
    }
    // The window's dialogs over the frame, as the main window shows them.
    QString AddDialogLayer()
    {
        QQmlComponent layer(&Frames.Engine());
        layer.setData("import QtQuick\nimport Zupo.App\nDialogLayer {}", QUrl(QStringLiteral("qrc:/test/Dialogs.qml")));
        DialogLayer.reset(qobject_cast<QQuickItem *>(
            layer.createWithInitialProperties({{"host", QVariant::fromValue<QObject *>(Dialogs())}})));
        if (!DialogLayer) return layer.errorString();
        DialogLayer->setParentItem(Frames.Window.contentItem());
        DialogLayer->setZ(10);
        DialogLayer->setSize(Frames.Window.size());
        QObject::connect(&Frames.Window, &QWindow::widthChanged, DialogLayer.get(),
                         [this] { DialogLayer->setSize(Frames.Window.size()); });
        QObject::connect(&Frames.Window, &QWindow::heightChanged, DialogLayer.get(),
                         [this] { DialogLayer->setSize(Frames.Window.size()); });
        return {};
    }
    platform::ui::DialogHost *Dialogs() const { return ViewContext::Main()->Dialogs(); }

    // The dialog layer's button with this label, clicked once the dialog shows it.
    bool ClickDialogButton(const QString &label)
    {
        QList<QQuickItem *> found;
        const bool shown = QTest::qWaitFor([&] {
            found = FindItems(DialogLayer.get(), [&](QQuickItem *i) {
                return i->isVisible() && i->property("text").toString() == label && !i->objectName().size();
            });
            return Dialogs()->IsOpen() && !found.isEmpty();
        });
        if (!shown) return false;
        QTest::qWait(30);
        Click(&Frames.Window, found.first());
        return true;
    }

    // From the start page to the page of that type, as the user goes: a clip
    // chosen (the picker answers with the test's clip), then Next on each page before it.
    QObject *Walk(const char *target, int timeoutMs = 20000)
    {
        Root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        if (!Frames.Click("ChooseAFileButton")) return nullptr;
        if (!QTest::qWaitFor([&] { return qobject_cast<UploadEditPage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *trim = qobject_cast<UploadEditPage *>(Root.Content());
        Await(trim->Loaded());
        if (!QTest::qWaitFor([&] { return Frames.Item("Next", true) && Frames.Item("Next", true)->isEnabled(); }, timeoutMs))
            return nullptr;
        if (QLatin1String(target) == QLatin1String(PageTypes::UploadEditPage)) return trim;
        if (!Frames.Click("Next")) return nullptr;
        if (!QTest::qWaitFor([&] { return qobject_cast<UploadDetailsPage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *details = qobject_cast<UploadDetailsPage *>(Root.Content());
        Await(details->Loaded());
        if (QLatin1String(target) == QLatin1String(PageTypes::UploadDetailsPage)) return details;
        if (!Frames.Click("Next")) return nullptr;
        if (!QTest::qWaitFor([&] { return qobject_cast<UploadSharePage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *share = qobject_cast<UploadSharePage *>(Root.Content());
        Await(share->Loaded());
        return share;
    }

    // Before each test: no drafts, no post being edited.
    void ResetPosting()
    {
        Await(ApplicationSettings::Current().SetEditingDrafts({}));
        Await(ApplicationSettings::Current().SetEditingActiveZupo(nullptr));
        QDir(FolderHelper::GetDraftsFolder()).removeRecursively();
    }
    // After each test: every dialog closed, the page dropped without leaving (a posting
    // page left by navigation would ask first).
    void ClearFrame()
    {
        while (Dialogs()->IsOpen()) Dialogs()->Choose(-1);
        Root.Clear();
    }

    void Stop()
    {
        DialogLayer.reset();
        Frames.Reset();
        ViewContext::Main()->SetRootFrame(nullptr);
        AppObject.reset();
    }
};

} // namespace zupo::test
