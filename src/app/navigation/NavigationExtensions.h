#pragma once
// Navigation with object parameters (sent as type-named JSON text, so the
// history holds only text), going back to a page type, and "is this the page
// shown".

#include <QObject>
#include <QString>

namespace platform::ui {
class Frame;
class Page;
} // namespace platform::ui

namespace zupo {

class NavigationExtensions
{
public:
    static bool NavigateWithObject(platform::ui::Frame *frame, const QString &sourcePageType, const QString &param);
    // A record is written as type-named JSON; null navigates with "null".
    static bool NavigateWithObject(platform::ui::Frame *frame, const QString &sourcePageType, const QObject *param);
    // Lands the root frame on the most recent entry of that type (or the oldest).
    static void GoBackTo(platform::ui::Frame *frame, const QString &sourcePageType);
    static bool IsActivePage(const platform::ui::Page *page);

    // The type-named JSON writer for records; set once by the app.
    using ObjectWriter = std::function<QString(const QObject *)>;
    static void SetObjectWriter(ObjectWriter w);
    static QString WriteObject(const QObject *param);
};

} // namespace zupo
