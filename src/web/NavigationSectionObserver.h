#pragma once
// Follows the root frame and keeps the section of the app the user is in,
// which every client event's navigation record carries.

#include "web/ClientEvents.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>

namespace zupo {

// What the observer needs of a frame: its navigated signal, with the full type
// name of the page shown ("Zupo.Views.HomeTimelinePage"), and the page type
// names of its back stack, oldest first. The shell adapts its frame to this.
class SectionFrame : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QStringList BackStackPageTypeNames() const = 0;
signals:
    void Navigated(const QString &pageTypeName);
};

class NavigationSectionObserver : public QObject
{
    Q_OBJECT
public:
    explicit NavigationSectionObserver(QObject *parent = nullptr);

    // The one observer of the process, created on first use.
    static NavigationSectionObserver &Shared();

    // Read from any thread by the event constructors.
    ClientEventEnums::Section CurrentSection() const { return _currentSection.load(); }

    void SubscribeToNavigation(SectionFrame *frame);
    void FrameOnNavigated(const QString &pageTypeName);
    static ClientEventEnums::Section GetSection(const QString &pageTypeName);

    // Whether a session ("ZupoSession") is stored; the settings store unless a test replaces it.
    void SetHasSession(std::function<bool()> hasSession) { _hasSession = std::move(hasSession); }

private:
    std::atomic<ClientEventEnums::Section> _currentSection{ ClientEventEnums::None };
    QPointer<SectionFrame> _frame;
    std::function<bool()> _hasSession;
};

} // namespace zupo
