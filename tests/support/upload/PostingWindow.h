#pragma once
// A posting page as the user meets it: the posting tests' world (the sample
// server, ann signed in), the app object with its own web client, fake
// preview players (or the app's own), the upload pages registered, and the
// root frame shown through the shell's frame view in a real window.

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "platform/storage/FilePicker.h"
#include "settings/ApplicationSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/AccountFixture.h"
#include "support/FakeMediaPlayer.h"
#include "support/PointerProbe.h"
#include "support/TestPages.h"
#include "support/TimeoutScale.h"
#include "support/upload/UploadFixture.h"
#include "upload/DraftViewModel.h"
#include "upload/DraftsPage.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadEditPage.h"
#include "upload/UploadServices.h"
#include "upload/UploadSharePage.h"
#include "upload/UploadWiring.h"
#include "upload/ZupoTextEditBox.h"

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
    // The clip the file picker answers with.
    QString Picked;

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
    // A posting test case's set-up: the window up at that size, the test pages
    // registered, the picker answering with Picked, the dialog layer over the frame.
    QString StartCase(QObject *mainView, QSize size)
    {
        if (QString started = Start(mainView, size); !started.isEmpty()) return started;
        RegisterTestPages();
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &) -> std::optional<QString> { return Picked; });
        return AddDialogLayer();
    }
    // Before each test: a view's warning fails it; the window at its size; nothing posting.
    void StartTest(QSize size)
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        Frames.Window.resize(size);
        ResetPosting();
    }
    void StopCase()
    {
        platform::storage::FilePicker::SetTestResponder(nullptr);
        Stop();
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

    // The dialog layer's button with this label, clicked once a person could
    // press it: the dialog open, the button shown, enabled, laid out and on
    // top at its centre. The layer makes its buttons again whenever the host
    // changes, so the button clicked is the one just found, with no event in between.
    bool ClickDialogButton(const QString &label)
    {
        QQuickItem *button = nullptr;
        QString why;
        const bool pressable = test::WaitFor([&] {
            button = nullptr;
            if (!Dialogs()->IsOpen()) {
                why = QStringLiteral("no dialog open");
                return false;
            }
            const auto labels = FindItems(DialogLayer.get(), [&](QQuickItem *i) {
                return i->isVisible() && i->property("text").toString() == label && !i->objectName().size();
            });
            why = QStringLiteral("no button \"%1\"").arg(label);
            for (QQuickItem *text : labels) {
                // the label sits in its button, which takes the press
                QQuickItem *candidate = text->parentItem();
                if (!candidate || candidate == DialogLayer.get()) continue;
                why = WhyNotPressable(candidate);
                if (why.isEmpty()) {
                    button = candidate;
                    return true;
                }
            }
            return false;
        });
        if (!pressable) {
            qWarning("dialog button \"%s\" not pressable: %s", qPrintable(label), qPrintable(why));
            return false;
        }
        Click(&Frames.Window, button);
        return true;
    }

    // From the start page to the page of that type, as the user goes: a clip
    // chosen (the picker answers with the test's clip), then Next on each page before it.
    QObject *Walk(const char *target, int timeoutMs = 20000)
    {
        Root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        if (!Frames.Click("ChooseAFileButton")) return nullptr;
        if (!test::WaitFor([&] { return qobject_cast<UploadEditPage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *trim = qobject_cast<UploadEditPage *>(Root.Content());
        Await(trim->Loaded());
        if (!test::WaitFor([&] { return Frames.Item("Next", true) && Frames.Item("Next", true)->isEnabled(); }, timeoutMs))
            return nullptr;
        if (QLatin1String(target) == QLatin1String(PageTypes::UploadEditPage)) return trim;
        if (!Frames.Click("Next")) return nullptr;
        if (!test::WaitFor([&] { return qobject_cast<UploadDetailsPage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *details = qobject_cast<UploadDetailsPage *>(Root.Content());
        Await(details->Loaded());
        if (QLatin1String(target) == QLatin1String(PageTypes::UploadDetailsPage)) return details;
        if (!Frames.Click("Next")) return nullptr;
        if (!test::WaitFor([&] { return qobject_cast<UploadSharePage *>(Root.Content()) != nullptr; }, timeoutMs))
            return nullptr;
        auto *share = qobject_cast<UploadSharePage *>(Root.Content());
        Await(share->Loaded());
        return share;
    }

    QQuickItem *Shown(const char *name) const { return Frames.Item(name, true); }
    static QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
    // A caption no earlier post has.
    static QString Caption(const char *what)
    {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(what)).arg(QDateTime::currentMSecsSinceEpoch());
    }

    // On the details page: text typed at the end of the caption, until the box
    // holds `caption`; unless `leaveSuggestions`, a suggestion list the typing
    // opened is closed with Escape.
    bool TypeCaption(const QString &text, const QString &caption, bool leaveSuggestions = false)
    {
        auto *details = qobject_cast<UploadDetailsPage *>(Root.Content());
        QQuickItem *box = Shown("TextInputBox");
        if (!details || !box) return false;
        box->forceActiveFocus();
        QTest::keyClick(&Frames.Window, Qt::Key_End);
        Frames.Type(text);
        if (!test::WaitFor([&] { return details->CaptionText() == caption && !details->Editor()->IsBusy(); })) return false;
        if (leaveSuggestions) return true;
        if (details->Editor()->IsAutoCompleteListOpen()) QTest::keyClick(&Frames.Window, Qt::Key_Escape);
        return test::WaitFor([&] { return !details->Editor()->IsAutoCompleteListOpen(); });
    }
    bool TypeCaption(const QString &text) { return TypeCaption(text, text); }
    // On the details page: the suggestion showing this text, clicked once it
    // is offered and on top.
    bool PickSuggestion(const QString &text)
    {
        QQuickItem *row = nullptr;
        const bool offered = test::WaitFor([&] {
            const auto rows = FindItems(Frames.Window.contentItem(), [&](QQuickItem *i) {
                return i->objectName().startsWith(QLatin1String("Suggestion")) && i->isVisible() && i->height() > 0
                       && i->property("modelData").value<QObject *>()
                       && i->property("modelData").value<QObject *>()->property("Text").toString() == text;
            });
            row = rows.isEmpty() ? nullptr : rows.first();
            return row && WhyNotPressable(row).isEmpty();
        });
        if (!offered) return false;
        QTest::mouseClick(&Frames.Window, Qt::LeftButton, {}, row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        auto *details = qobject_cast<UploadDetailsPage *>(Root.Content());
        return details && test::WaitFor([&] { return !details->Editor()->IsAutoCompleteListOpen(); });
    }

    // From the details page, Next and Share.
    bool Share()
    {
        if (!Frames.Click("Next")) return false;
        if (!test::WaitFor([&] { return qobject_cast<UploadSharePage *>(Root.Content()) != nullptr; })) return false;
        Await(qobject_cast<UploadSharePage *>(Root.Content())->Loaded());
        if (!test::WaitFor([&] { return Shown("Share") && Shown("Share")->isEnabled(); })) return false;
        return Frames.Click("Share");
    }

    // Leaving for target through the prompt's "SaveForLater".
    bool SaveForLater(const QString &target)
    {
        Root.Navigate(target);
        return test::WaitFor([&] { return Dialogs()->IsOpen(); }) && ClickDialogButton(Text("SaveForLater"));
    }

    // The shown draft cell, tapped on the drafts page: the details page it opens, loaded.
    UploadDetailsPage *ReopenFirstDraft()
    {
        Root.Navigate(QString::fromLatin1(DraftsPage::TypeName));
        QQuickItem *cell = nullptr;
        // tapped where a person would, once a press there reaches the cell
        const auto tapPoint = [&] { return cell->mapToScene(QPointF(cell->width() / 2, cell->height() * 0.3)); };
        const auto reaches = [&] {
            if (!WhyNotInWindow(cell).isEmpty()) return false;
            for (QQuickItem *p = PointerTargetAt(&Frames.Window, tapPoint()); p; p = p->parentItem())
                if (p == cell) return true;
            return false;
        };
        if (!test::WaitFor([&] { return (cell = Shown("Draft")) != nullptr && cell->width() > 0 && reaches(); }))
            return nullptr;
        QTest::mouseClick(&Frames.Window, Qt::LeftButton, {}, tapPoint().toPoint());
        if (!test::WaitFor([&] { return qobject_cast<UploadDetailsPage *>(Root.Content()) != nullptr; })) return nullptr;
        auto *details = qobject_cast<UploadDetailsPage *>(Root.Content());
        Await(details->Loaded());
        return details;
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
