// The zupo executable: the desktop client's window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <memory>

#include "app/ApplicationWebSettings.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zupo"));
    QGuiApplication::setOrganizationName(QStringLiteral("zupo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zupo"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // the web client reads the session, keys and hosts from the settings store
    zupo::WebSettings::Set(std::make_shared<zupo::ApplicationWebSettings>());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Zupo/App/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
