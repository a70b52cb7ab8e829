#pragma once
// The window as the app sees it: bounds, preferred minimum size, whether the
// system title bar is shown (not in full screen), full screen, visibility,
// and the caption: content extended into the title-bar area (a frameless
// window whose caption the app draws), the caption colours, and the moves,
// resizes, minimise, maximise and close that the drawn caption asks for.
// Works without a real window (tests set the size themselves).

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace platform::ui {

// Colours of the caption strip and its buttons. A colour left invalid keeps
// the default of DefaultTitleBarColors().
struct TitleBarColors
{
    Q_GADGET
    Q_PROPERTY(QColor BackgroundColor MEMBER BackgroundColor)
    Q_PROPERTY(QColor ForegroundColor MEMBER ForegroundColor)
    Q_PROPERTY(QColor InactiveBackgroundColor MEMBER InactiveBackgroundColor)
    Q_PROPERTY(QColor InactiveForegroundColor MEMBER InactiveForegroundColor)
    Q_PROPERTY(QColor ButtonBackgroundColor MEMBER ButtonBackgroundColor)
    Q_PROPERTY(QColor ButtonForegroundColor MEMBER ButtonForegroundColor)
    Q_PROPERTY(QColor ButtonInactiveBackgroundColor MEMBER ButtonInactiveBackgroundColor)
    Q_PROPERTY(QColor ButtonInactiveForegroundColor MEMBER ButtonInactiveForegroundColor)
    Q_PROPERTY(QColor ButtonHoverBackgroundColor MEMBER ButtonHoverBackgroundColor)
    Q_PROPERTY(QColor ButtonHoverForegroundColor MEMBER ButtonHoverForegroundColor)
    Q_PROPERTY(QColor ButtonPressedBackgroundColor MEMBER ButtonPressedBackgroundColor)
    Q_PROPERTY(QColor ButtonPressedForegroundColor MEMBER ButtonPressedForegroundColor)
public:
    QColor BackgroundColor, ForegroundColor, InactiveBackgroundColor, InactiveForegroundColor;
    QColor ButtonBackgroundColor, ButtonForegroundColor, ButtonInactiveBackgroundColor, ButtonInactiveForegroundColor;
    QColor ButtonHoverBackgroundColor, ButtonHoverForegroundColor, ButtonPressedBackgroundColor,
        ButtonPressedForegroundColor;
    bool operator==(const TitleBarColors &) const = default;
};

// The caption colours of a window nobody recoloured (a light caption).
TitleBarColors DefaultTitleBarColors();

class WindowService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double Width READ Width NOTIFY SizeChanged)
    Q_PROPERTY(double Height READ Height NOTIFY SizeChanged)
    Q_PROPERTY(bool IsTitleBarVisible READ IsTitleBarVisible NOTIFY TitleBarChanged)
    Q_PROPERTY(double TitleBarHeight READ TitleBarHeight NOTIFY TitleBarChanged)
    Q_PROPERTY(bool IsFullScreen READ IsFullScreen NOTIFY TitleBarChanged)
    Q_PROPERTY(bool IsMaximized READ IsMaximized NOTIFY WindowStateChanged)
    Q_PROPERTY(bool ExtendsViewIntoTitleBar READ ExtendsViewIntoTitleBar NOTIFY ExtendsViewIntoTitleBarChanged)
    Q_PROPERTY(platform::ui::TitleBarColors TitleBarColors READ Colors NOTIFY TitleBarColorsChanged)
public:
    explicit WindowService(QObject *parent = nullptr) : QObject(parent) {}

    void AttachWindow(QWindow *window);
    QWindow *Window() const { return _window; }

    double Width() const { return _width; }
    double Height() const { return _height; }
    void SetSize(double w, double h);

    void SetPreferredMinSize(int w, int h);
    QSize PreferredMinSize() const { return _minSize; }

    // The system title bar is visible except in full screen.
    bool IsTitleBarVisible() const { return !_fullScreen; }
    double TitleBarHeight() const { return 32; }
    bool IsFullScreen() const { return _fullScreen; }
    Q_INVOKABLE void SetFullScreen(bool on);

    bool IsVisible() const { return _visible; }
    void SetVisible(bool v);
    void Activate();

    // The caption: with the view extended into the title-bar area the window
    // has no system frame, and the app's own caption moves, resizes and
    // closes it.
    bool ExtendsViewIntoTitleBar() const { return _extendsIntoTitleBar; }
    void SetExtendsViewIntoTitleBar(bool on);
    // The caption colours in effect: the ones set, the defaults elsewhere.
    TitleBarColors Colors() const;
    void SetTitleBarColors(const TitleBarColors &colors);

    bool IsMaximized() const { return _window && (_window->windowStates() & Qt::WindowMaximized); }
    // Moves or resizes the window with the pointer (the desktop does it);
    // false where the desktop cannot (no window, or an offscreen one).
    Q_INVOKABLE bool StartSystemMove();
    Q_INVOKABLE bool StartSystemResize(int edges);
    Q_INVOKABLE void Minimize();
    // Maximised windows are restored, others maximised (not in full screen).
    Q_INVOKABLE void ToggleMaximize();
    // Asks the window to close, as its system close button would.
    Q_INVOKABLE void Close();

signals:
    void SizeChanged();
    void WindowStateChanged();
    void ExtendsViewIntoTitleBarChanged();
    void TitleBarColorsChanged();
    void TitleBarChanged();
    void VisibilityChanged(bool visible);
    void Activated();
    // A key pressed in the window, before the item with the focus sees it;
    // a handler that sets *handled keeps it from the item.
    void KeyDown(int key, bool *handled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> _window;
    double _width = 0, _height = 0;
    QSize _minSize;
    void ApplyFrame();
    bool _fullScreen = false;
    bool _visible = false;
    bool _extendsIntoTitleBar = false;
    TitleBarColors _colors;
};

} // namespace platform::ui
