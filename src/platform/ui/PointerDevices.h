#pragma once
// Which pointer devices the system has, and where the mouse is. The desktop
// does not say whether a mouse is "present"; the input devices Qt knows of
// stand in for that: a mouse is there when any of them is a mouse.

#include <QInputDevice>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

class QWindow;

namespace platform::ui {

class PointerDevices
{
public:
    // The kinds of the input devices attached now.
    static QList<QInputDevice::DeviceType> DeviceTypes();
    static bool HasMouse();
    // The mouse in the window's coordinates (its content's top left is 0, 0);
    // none without a window or when the position cannot be read.
    static std::optional<QPointF> CursorInWindow(const QWindow *window);

    // Tests replace the device list and the global cursor position; an empty
    // function restores the system's.
    using DeviceProvider = std::function<QList<QInputDevice::DeviceType>()>;
    using CursorProvider = std::function<std::optional<QPoint>()>;
    static void SetDeviceProvider(DeviceProvider provider);
    static void SetCursorProvider(CursorProvider provider);
};

} // namespace platform::ui
