#pragma once
// The title bar the app draws over the top of the main window: icon and name
// or a back button, and the one place that turns back/forward input (system
// back request, mouse buttons 4 and 5, Alt+Left/Right, browser keys,
// Backspace outside text input) into navigation and Escape into closing the
// popup page.

#include "app/controls/NotifyControl.h"

#include <QPointer>

#include "platform/ui/WindowService.h"

namespace platform::ui {
class Frame;
}

namespace zupo {

class NavigationHelper;
class ViewContext;

class CustomTitleBarControl : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY_INIT(bool, IsBackButtonVisible, false)
    ZUPO_PROPERTY_INIT(bool, IsIconVisible, true)
    ZUPO_PROPERTY_INIT(bool, IsBackAndBrandingVisible, false)
    ZUPO_PROPERTY_INIT(bool, IsVisible, true)
    ZUPO_PROPERTY_INIT(double, ActualHeight, 32)
    ZUPO_PROPERTY_INIT(double, Width, 0)
    ZUPO_PROPERTY_INIT(bool, IsRightToLeft, false)
    // The window whose caption this is: its colours, maximised state, moves.
    Q_PROPERTY(QObject *Window READ WindowObject CONSTANT)
public:
    explicit CustomTitleBarControl(ViewContext *context, QObject *parent = nullptr);

    // Creates the bar for the main view (nothing in a view without a title
    // bar), makes it Current and shows it: the caption colours are set and
    // the window's content extends into its title-bar area.
    static void Show(ViewContext *context = nullptr);
    static CustomTitleBarControl *Current();
    static void ResetForTest();

    Q_INVOKABLE void UpdateBackButtonVisual();

    // Input (the window view forwards these; tests call them).
    Q_INVOKABLE void Back_Click();
    // Returns whether the request was handled.
    Q_INVOKABLE bool SystemBackRequested(bool alreadyHandled = false);
    // Key down (or system key down); returns whether handled.
    Q_INVOKABLE bool KeyDown(int key, int modifiers);
    // Key up; focusIsTextInput: a text field, password box or rich text has focus.
    Q_INVOKABLE bool KeyUp(int key, int modifiers, bool focusIsTextInput, bool isAutoRepeat = false);
    // Mouse press with the buttons held (Qt::MouseButtons bits).
    Q_INVOKABLE bool PointerPressed(int buttons);

    // The caption's own input: the strip is the window's drag region.
    Q_INVOKABLE void CaptionDragStarted();
    Q_INVOKABLE void CaptionDoubleClicked();
    Q_INVOKABLE void MinimizeClicked();
    Q_INVOKABLE void MaximizeClicked();
    Q_INVOKABLE void CloseClicked();

    // The caption colours the bar sets on its window when shown.
    static platform::ui::TitleBarColors CaptionColors();
    QObject *WindowObject() const;

    // The helper whose commands back and forward input runs (null: none).
    NavigationHelper *CommandTarget() const;
    void GoBackCommand();
    void GoForwardCommand();

private:
    void OnTitleBarChanged();
    QPointer<ViewContext> _context;
};

} // namespace zupo
