#pragma once
// The app's resource dictionary: plain values plus one dictionary per theme
// ("Light", "Dark"), each mapping a resource key to its value (colours as
// QColor). The app always runs dark; code that needs a colour of a given
// theme reads it with XamlExtensions::LightResource / DarkResource.

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace zupo {

struct ResourceDictionary
{
    QVariantMap Values;
    QHash<QString, QVariantMap> ThemeDictionaries;
};

class ThemeResources
{
public:
    // The application-wide dictionary (built once).
    static const ResourceDictionary &Application();
    // The palette every Quick Controls control of the app's windows takes
    // (role name as QML's palette spells it, "disabled.text" for a disabled
    // role → colour): light text on the dark pages, the accent for focus and
    // selection, the soft grey for disabled and placeholder text.
    static const QVariantMap &ControlPalette();
};

} // namespace zupo
