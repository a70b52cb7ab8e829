/*
 * Makes the people area's models and pages known under text names. The macros tie each model class
 * to a qualified type name as the code is loaded, while InitializePeople adds the pages to the
 * page registry, each with the QML file that draws it. Pages are navigated to by name, so a page
 * left out here has no entry from this code to be found by.
 */
#include "people/PeopleWiring.h"

#include "core/json/TypeTable.h"
#include "models/InteractionModel.h"
#include "models/Milestone.h"
#include "people/BlockAndReportParam.h"
#include "people/FindFriendsPage.h"
#include "people/FindFriendsPageState.h"
#include "people/FullFindFriendsPage.h"
#include "people/FullScreenBlockAndReportModal.h"
#include "people/NotificationsPage.h"
#include "people/ProfilePage.h"
#include "people/ZupoUserListPage.h"
#include "platform/ui/PageRegistry.h"

// Registered here, in the file the app always links, for the reason the
// launch parameters give: a static library drops object files nothing uses.
ZUPO_REGISTER_TYPE(zupo::InteractionModel, "Zupo.Models.InteractionModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::Milestone, "Zupo.Models.Milestone, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::BlockAndReportParam, "Zupo.Models.BlockAndReportParam, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::FullFindFriendsNavModel, "Zupo.Models.FullFindFriendsNavModel, Zupo.Windows")

namespace zupo {

// Has to run before the first navigation to one of these pages. Each entry takes its name from the
// class's own TypeName, such as Zupo.Views.NotificationsPage, so the name is written in one place
// only.
void InitializePeople()
{
    using platform::ui::PageRegistry;
    PageRegistry::Register<ZupoUserListPage>(QString::fromLatin1(ZupoUserListPage::TypeName),
                                             QUrl(QStringLiteral("qrc:/Zupo/People/ZupoUserListPage.qml")));
    PageRegistry::Register<FullScreenBlockAndReportModal>(
        QString::fromLatin1(FullScreenBlockAndReportModal::TypeName),
        QUrl(QStringLiteral("qrc:/Zupo/People/FullScreenBlockAndReportModal.qml")));
    PageRegistry::Register<FindFriendsPage>(QString::fromLatin1(FindFriendsPage::TypeName),
                                            QUrl(QStringLiteral("qrc:/Zupo/People/FindFriendsPage.qml")));
    PageRegistry::Register<FullFindFriendsPage>(QString::fromLatin1(FullFindFriendsPage::TypeName),
                                                QUrl(QStringLiteral("qrc:/Zupo/People/FullFindFriendsPage.qml")));
    PageRegistry::Register<NotificationsPage>(QString::fromLatin1(NotificationsPage::TypeName),
                                              QUrl(QStringLiteral("qrc:/Zupo/People/NotificationsPage.qml")));
    PageRegistry::Register<ProfilePage>(QString::fromLatin1(ProfilePage::TypeName),
                                        QUrl(QStringLiteral("qrc:/Zupo/People/ProfilePage.qml")));
    // MePage is registered beside ProfilePage with its own view; the activity page opens it for
    // the signed-in user when the window is narrow.
    PageRegistry::Register<MePage>(QString::fromLatin1(MePage::TypeName), QUrl(QStringLiteral("qrc:/Zupo/People/MePage.qml")));
}

} // namespace zupo
