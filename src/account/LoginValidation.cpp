/*
 * Checks typed sign-in data and turns a failing check into a localized message. The address is
 * tested before the password, so two bad fields report just the address.
 */
#include "account/LoginValidation.h"

#include "core/ResourceHelper.h"

#include <QRegularExpression>

namespace zupo {

bool LoginValidation::ContainsEmailAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@"
        "(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?"));
    return pattern.match(text).hasMatch();
}

// size() counts UTF-16 units, so a character stored as a surrogate pair counts twice.
bool LoginValidation::IsPasswordLongEnough(const QString &password) { return password.size() >= 6; }

LoginValidation::Verdict LoginValidation::ValidateLoginInputs(const QString &username, const QString &password)
{
    // A lone space in either field already gets past this silent case.
    if (username.isEmpty() && password.isEmpty()) return {false, QString(QLatin1String(""))};
    if (username.trimmed().isEmpty() || !ContainsEmailAddress(username))
        return {false, ResourceHelper::GetString(QStringLiteral("InvalidEmailAddress"))};
    if (!IsPasswordLongEnough(password)) return {false, ResourceHelper::GetString(QStringLiteral("InvalidPassword"))};
    return {true, QString()};
}

} // namespace zupo
