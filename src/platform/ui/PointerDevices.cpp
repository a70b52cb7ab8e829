/*
 * Answers which input devices exist and where the cursor is, from a replaceable provider if one is
 * set and from Qt otherwise. The providers are process-wide, and HasMouse follows the device
 * provider because it goes through DeviceTypes.
 */
#include "platform/ui/PointerDevices.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace platform::ui {

namespace {
PointerDevices::DeviceProvider &Devices()
{
    static PointerDevices::DeviceProvider provider;
    return provider;
}
PointerDevices::CursorProvider &Cursor()
{
    static PointerDevices::CursorProvider provider;
    return provider;
}
} // namespace

QList<QInputDevice::DeviceType> PointerDevices::DeviceTypes()
{
    if (Devices()) return Devices()();
    QList<QInputDevice::DeviceType> out;
    for (const QInputDevice *device : QInputDevice::devices())
        out << device->type();
    return out;
}

bool PointerDevices::HasMouse() { return DeviceTypes().contains(QInputDevice::DeviceType::Mouse); }

std::optional<QPointF> PointerDevices::CursorInWindow(const QWindow *window)
{
    if (!window) return std::nullopt;
    std::optional<QPoint> global;
    if (Cursor()) global = Cursor()();
    else if (qGuiApp && window->screen()) global = QCursor::pos(window->screen());
    if (!global) return std::nullopt;
    // Not clamped to the window: with its content at (100, 50), a cursor at (130, 70) gives (30,
    // 20) and one at (90, 50) gives (-10, 0).
    return QPointF(window->mapFromGlobal(*global));
}

void PointerDevices::SetDeviceProvider(DeviceProvider provider) { Devices() = std::move(provider); }
void PointerDevices::SetCursorProvider(CursorProvider provider) { Cursor() = std::move(provider); }

} // namespace platform::ui
