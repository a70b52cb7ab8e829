#pragma once
// The application object: process-wide launch state, the navigation flags the
// page base consumes, the view-bound accessors (root frame, root visual), and
// the launch, activation, suspension, resumption and sign-out sequences.

#include <QObject>
#include <QString>

namespace platform::ui {
class Frame;
class Page;
} // namespace platform::ui

namespace zupo {

class BasePage;

class App : public QObject
{
    Q_OBJECT
public:
    // Persisted page type names the shell itself navigates to.
    static constexpr const char *HomeTimelinePageType = "Zupo.Views.HomeTimelinePage";
    static constexpr const char *SplashPageType = "Zupo.Views.SplashPage";

    explicit App(QObject *parent = nullptr);
    ~App() override;
    static App *Instance();

    // Requests to the next arriving page (the page base resets them).
    static bool ClearBackStack();
    static void SetClearBackStack(bool v);
    static bool ClearLastPage();
    static void SetClearLastPage(bool v);
    static bool IsSigningOut();

    // The root frame of the current view's root visual; null without one.
    static platform::ui::Frame *RootFrame();
    // True while the current view is the share window.
    static bool IsInShareWindow();
    static double WindowHeight();

    // Whether the page shown in the root frame is this page.
    static bool IsActivePage(const platform::ui::Page *page);

    // Page-base plumbing: flow direction from the string table, resumption
    // subscription, the pin state every page starts with.
    static bool PageFlowIsRightToLeft();
    static void SubscribeToResuming(BasePage *page);
    static void PublishPinState(platform::ui::Page *page, bool isPinVisible, bool isPinPressed);
    static void PublishTitleBarChanged();
};

} // namespace zupo
