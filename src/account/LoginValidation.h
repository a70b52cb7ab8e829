#pragma once
// The checks a sign-in or sign-up form makes before it asks the server.

#include <QString>

namespace zupo {

class LoginValidation
{
public:
    struct Verdict
    {
        bool Valid = false;
        // Localized text to show; empty when nothing is to be shown.
        QString Message;
    };

    // Whether an e-mail address occurs somewhere in the text (lower-case
    // pattern, searched, not anchored: a capital outside the matched part, or
    // words around the address, still pass).
    static bool ContainsEmailAddress(const QString &text);
    // A password the server can take: at least six characters.
    static bool IsPasswordLongEnough(const QString &password);
    // The sign-in form: nothing shown for two empty fields, else the first
    // failing check's message ("InvalidEmailAddress", "InvalidPassword").
    static Verdict ValidateLoginInputs(const QString &username, const QString &password);
};

} // namespace zupo
