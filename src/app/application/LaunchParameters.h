#pragma once
// A navigation target: a page type name and the page's parameter as
// type-named JSON text. Built from a "zupo://" deep link, read back from the
// JSON stored in tiles and toasts, or made directly by the app.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

#include <functional>
#include <memory>

namespace zupo {

class LaunchParameters : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, LaunchString)
    ZUPO_PROPERTY(QString, Type) // null: the link was not understood; "ignore": never navigated
    ZUPO_PROPERTY(QString, Data)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(bool, IsAvailableLoggedOut)

public:
    Q_INVOKABLE explicit LaunchParameters(QObject *parent = nullptr) : NotifyObject(parent) {}
    explicit LaunchParameters(const QString &launchString, QObject *parent = nullptr);

    // What the parser needs from the app: the signed-in user's id and the
    // string table.
    struct Context
    {
        QString SignedInUserId;
        std::function<QString(const QString &key)> GetString;
    };
    static void SetContextProvider(std::function<Context()> provider);

    void SetDataFromLaunchString();
    void SetDataFromLaunchString(const Context &context);

    // A stored target (the JSON tiles and toasts carry). Whether it may open
    // signed out is worked out from its page, never taken from the text.
    // Throws JsonError on text that is not such JSON.
    static std::unique_ptr<LaunchParameters> FromJson(const QString &json);
    // Only the sign-up link's home page and the signed-out import page open
    // without a session.
    static bool AllowedSignedOut(const QString &type, const QString &data);

    bool IsActivePage() const;
    bool TryNavigate();
    void Navigate();
};

} // namespace zupo
