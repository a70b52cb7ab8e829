#pragma once
// The whole app (its real start, AppHost) in the test's process, signed in as
// a sample user against the sample server, with the end-of-service notice
// closed as a user would: the home feed's list control found once it shows
// its first post, and presses made only where a person could press.
//
//   test::SignedInApp app;
//   QVERIFY(app.Start({QStringLiteral("--many-comments"), QStringLiteral("40")}));
//   AppHost host({});
//   QPointer<QObject> home = app.ShownHome();

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/application/App.h"
#include "core/PageTypes.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"
#include "support/PointerProbe.h"
#include "support/SampleWorld.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

struct SignedInApp
{
    SampleWorld World;
    QQuickWindow *Window = nullptr;

    // The server (with any further arguments), ann signed in, the app's look.
    bool Start(const QStringList &serverArguments = {}, const QString &email = QStringLiteral("ann@example.com"))
    {
        if (!World.Start(serverArguments) || !World.StartSignedIn(email)) return false;
        PrepareAppRun();
        return true;
    }
    QString Log() const { return World.RequestLog; }

    static QString ShownPage()
    {
        platform::ui::Frame *root = App::RootFrame();
        return root && root->Content() ? root->Content()->TypeName() : QString();
    }

    // The control of the shown home feed once its first post is active and
    // that post's comments are read; null after 20 s (longer in a slower build).
    QPointer<QObject> ShownHome()
    {
        QPointer<QObject> control;
        const bool shown = test::WaitFor([&] {
            if (ShownPage() != QLatin1String(PageTypes::HomeTimelinePage)) return false;
            QQuickItem *list = FindShown(QStringLiteral("ZupoMainList"), &Window, true);
            control = list ? list->parentItem()->property("control").value<QObject *>() : nullptr;
            return control && control->property("ActiveIndex").toInt() == 0
                   && control->property("CommentsViewModel").value<QObject *>();
        }, 20000);
        if (!shown) return nullptr;
        Window->requestActivate();
        return control;
    }

    // The visible item of that name in the app's window, or null.
    QQuickItem *Shown(const QString &name) const { return Window ? FindItem(Window->contentItem(), name, true) : nullptr; }

    // A left click at the item's centre once a person could press it there;
    // false (with why in the output) when that does not come.
    static bool Press(QQuickItem *item)
    {
        if (!item || !test::WaitFor([&] { return WhyNotPressable(item).isEmpty(); }, 10000)) {
            qWarning("not pressable: %s", item ? qPrintable(WhyNotPressable(item)) : "none");
            return false;
        }
        Click(item);
        return true;
    }
};

} // namespace zupo::test
