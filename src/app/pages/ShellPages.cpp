/*
 * Maps page type names to page classes and their QML files, so that navigation by name can find
 * them. The home page comes last and depends on what is already registered. The placeholder class
 * uses Q_OBJECT inside a source file, which is why the moc output is included at the end.
 */
#include "app/pages/ShellPages.h"

#include "app/pages/DebugTestingPage.h"
#include "core/PageTypes.h"
#include "app/pages/SplashPage.h"
#include "platform/ui/PageRegistry.h"

namespace zupo {

namespace {
// Shown under the home timeline's name until the feed registers its page.
class PlaceholderHomePage : public BasePage
{
    Q_OBJECT
};
} // namespace

void ShellPages::Register()
{
    using platform::ui::PageRegistry;
    PageRegistry::Register<SplashPage>(QString::fromLatin1(PageTypes::SplashPage),
                                       QUrl(QStringLiteral("qrc:/Zupo/App/SplashPage.qml")));
    PageRegistry::Register<DebugTestingPage>(QString::fromLatin1(PageTypes::DebugTestingPage),
                                             QUrl(QStringLiteral("qrc:/Zupo/App/DebugTestingPage.qml")));
    // Registering without this check could displace a real home page that got here first.
    if (!PageRegistry::Has(QString::fromLatin1(PageTypes::HomeTimelinePage)))
        PageRegistry::Register<PlaceholderHomePage>(QString::fromLatin1(PageTypes::HomeTimelinePage),
                                                    QUrl(QStringLiteral("qrc:/Zupo/App/PlaceholderPage.qml")));
}

} // namespace zupo

#include "ShellPages.moc"
