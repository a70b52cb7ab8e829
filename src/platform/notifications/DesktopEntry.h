#pragma once
// Writing outside text into freedesktop desktop entries and systemd units
// safely: no newline can start a key, no quote, "$", "%" or backslash can
// change the command a launcher or a unit runs.

#include <QString>
#include <QStringList>

namespace platform::notifications {

class DesktopEntry
{
public:
    // A string value of a desktop entry key: backslash, newline, tab and
    // carriage return as \\, \n, \t and \r; a leading blank as \s.
    static QString EscapeValue(const QString &text);
    // One Exec argument, quoted, with the characters the shell rules reserve
    // escaped and "%" doubled (before EscapeValue is applied to the line).
    static QString QuoteExecArgument(const QString &argument);
    // The Exec line of program with arguments, ready for the key.
    static QString ExecLine(const QString &program, const QStringList &arguments);
};

class SystemdUnit
{
public:
    // One word of ExecStart= or Environment=: double-quoted with C escapes,
    // "%" doubled (specifiers) and "$" doubled (variable expansion).
    static QString Quote(const QString &word);
};

} // namespace platform::notifications
