/*
 * Escapes text for desktop entry files and systemd units, one character at a time. A desktop Exec
 * line passes through two layers, argument quoting and then value escaping, while a systemd word
 * gets a single pass.
 */
#include "platform/notifications/DesktopEntry.h"

namespace platform::notifications {

QString DesktopEntry::EscapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Just a leading space becomes \s, because readers drop blanks after the equals sign.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\') out += QLatin1String("\\\\");
        else if (c == u'\n') out += QLatin1String("\\n");
        else if (c == u'\t') out += QLatin1String("\\t");
        else if (c == u'\r') out += QLatin1String("\\r");
        else if (c == u' ' && i == 0) out += QLatin1String("\\s");
        else out += c;
    }
    return out;
}

QString DesktopEntry::QuoteExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
        // A lone percent sign would start a field code, so 50% becomes 50%%.
        if (c == u'%') out += u'%';
        out += c;
    }
    out += u'"';
    return out;
}

QString DesktopEntry::ExecLine(const QString &program, const QStringList &arguments)
{
    QStringList words{QuoteExecArgument(program)};
    for (const QString &a : arguments) words << QuoteExecArgument(a);
    // Escaping comes last because readers undo it first: one backslash leaves QuoteExecArgument as
    // two and ends here as four.
    return EscapeValue(words.join(u' '));
}

QString SystemdUnit::Quote(const QString &word)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : word) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        // Doubling keeps systemd from expanding specifiers and, below, variables: %$A becomes
        // %%$$A.
        case '%': out += QLatin1String("%%"); break;
        case '$': out += QLatin1String("$$"); break;
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace platform::notifications
