/*
 * Turns each page a frame shows into a section and keeps the latest one in an atomic. A navigation
 * runs FrameOnNavigated, which checks the session, then asks GetSection, then falls back on the
 * back stack. Nothing else updates the section, so a login or logout shows only at the next
 * navigation.
 */
#include "web/NavigationSectionObserver.h"

#include "settings/ApplicationSettings.h"
#include "models/ZupoAuthToken.h"

#include <QCoreApplication>

namespace zupo {

NavigationSectionObserver::NavigationSectionObserver(QObject *parent)
    : QObject(parent), _hasSession([] { return ApplicationSettings::Current().ZupoSession() != nullptr; })
{
}

NavigationSectionObserver &NavigationSectionObserver::Shared()
{
    // On the heap because the application object, as parent, deletes it; the first call must
    // therefore come after the application exists.
    static NavigationSectionObserver *observer = new NavigationSectionObserver(QCoreApplication::instance());
    return *observer;
}

void NavigationSectionObserver::SubscribeToNavigation(SectionFrame *frame)
{
    // Without this the previous frame would go on changing the section. A null frame just ends the
    // subscription.
    if (_frame) disconnect(_frame, nullptr, this, nullptr);
    _frame = frame;
    if (frame) connect(frame, &SectionFrame::Navigated, this, &NavigationSectionObserver::FrameOnNavigated);
}

void NavigationSectionObserver::FrameOnNavigated(const QString &pageTypeName)
{
    if (!_hasSession()) {
        _currentSection = Section::LoggedOut;
        return;
    }
    ClientEventEnums::Section section = GetSection(pageTypeName);
    if (section == Section::None && _frame) {
        // A page of no section of its own (a profile, a timeline) belongs to
        // the section the user came from.
        for (const QString &entry : _frame->BackStackPageTypeNames()) {
            // No break here: the stack runs oldest first, so the last match wins. HomeTimelinePage
            // then SearchPage gives Home, then Explore.
            const auto s = GetSection(entry);
            if (s != Section::None) section = s;
        }
    }
    _currentSection = section;
}

ClientEventEnums::Section NavigationSectionObserver::GetSection(const QString &pageTypeName)
{
    if (pageTypeName == QLatin1String("Zupo.Views.HomeTimelinePage")) return Section::Home;
    if (pageTypeName == QLatin1String("Zupo.Views.MePage")) return Section::MyProfile;
    if (pageTypeName == QLatin1String("Zupo.Views.NotificationsPage")) return Section::Activity;
    if (pageTypeName == QLatin1String("Zupo.Views.UploadStartPage")) return Section::Capture;
    if (pageTypeName == QLatin1String("Zupo.Views.SearchPage")) return Section::Explore;
    return Section::None;
}

} // namespace zupo
