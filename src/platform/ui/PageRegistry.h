#pragma once
// The table of page types a frame can show, keyed by the persisted full type
// names ("Zupo.Views.HomeTimelinePage"). A name that is not registered cannot
// be navigated to, so text from a saved history or a link never creates
// anything but a registered page.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform::ui {

class Page;

class PageRegistry
{
public:
    using Factory = std::function<Page *()>;

    // Registers (or replaces) a page type with its factory and QML view.
    static void Register(const QString &typeName, Factory factory, const QUrl &view);
    template <typename T>
    static void Register(const QString &typeName, const QUrl &view)
    {
        Register(typeName, [] { return static_cast<Page *>(new T()); }, view);
    }
    static void Unregister(const QString &typeName);
    static bool Has(const QString &typeName);
    // A new page of that type, or null for an unknown name.
    static Page *Create(const QString &typeName);
    static QUrl View(const QString &typeName);
    static QStringList Names();
};

} // namespace platform::ui
