/*
 * Turns vCard bytes into contacts and wraps them in a store. The text is first unfolded into
 * logical lines, then each line is split into name, parameters and value, and the value is decoded
 * from quoted-printable, then from its charset, then from backslash escapes. That order matters,
 * because each step works on the output of the one before. A provider, when set, replaces the
 * whole path from files to store.
 */
#include "platform/system/ContactStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace platform::system {

namespace {

// An empty provider means that the vCard files are read.
ContactManager::Provider &CurrentProvider()
{
    static ContactManager::Provider p;
    return p;
}

// Lines with folding undone: a line break followed by a space or tab
// continues the line (2.1 folds the same way); a quoted-printable value
// ending in "=" continues on the next line.
QList<QByteArray> UnfoldedLines(const QByteArray &text)
{
    QList<QByteArray> raw = text.split('\n');
    QList<QByteArray> lines;
    for (QByteArray line : raw) {
        // Splitting at the line feed leaves the carriage return of a CRLF ending behind.
        if (line.endsWith('\r')) line.chop(1);
        // Only the first blank is dropped: "TEL:+12" followed by " 34" becomes "TEL:+1234".
        if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
            continue;
        }
        // The encoding is checked as well because other values may end in "=" too, such as base64
        // padding. The "=" is removed before joining, as it is not part of the value.
        if (!lines.isEmpty() && lines.last().endsWith('=') && lines.last().toUpper().contains("QUOTED-PRINTABLE")) {
            lines.last().chop(1);
            lines.last() += line;
            continue;
        }
        lines.append(line);
    }
    return lines;
}

// Gives bytes, not characters: "=C3=A9" becomes two bytes that the charset step later reads as one
// letter. An "=" without two hex digits after it is kept as it is.
QByteArray DecodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
                continue;
            }
        }
        out.append(in[i]);
    }
    return out;
}

// 3.0 and 4.0 escape ",", ";", "\" and new lines in values.
QString Unescape(const QString &v)
{
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            // Any other escaped character stands for itself; a lone backslash at the very end is
            // kept.
            out += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits at ";" not escaped by a backslash.
QStringList SplitComponents(const QString &v)
{
    QStringList parts;
    QString cur;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            // The escape stays in the part, so each part can go through Unescape afterwards:
            // "a\;b;c" gives "a\;b" and "c".
            cur += v[i];
            cur += v[++i];
        } else if (v[i] == u';') {
            parts << cur;
            cur.clear();
        } else {
            cur += v[i];
        }
    }
    parts << cur;
    return parts;
}

QString DecodeText(const QByteArray &bytes, const QByteArray &charset)
{
    if (!charset.isEmpty() && charset.toUpper() != "UTF-8") {
        // A charset the decoder does not know falls through to UTF-8.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QList<Contact> VCard::Parse(const QByteArray &text, bool *ok)
{
    QList<Contact> contacts;
    bool inCard = false, any = false;
    Contact current;
    QString fromN;
    for (const QByteArray &line : UnfoldedLines(text)) {
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        QByteArray head = line.left(colon);
        const QByteArray rawValue = line.mid(colon + 1);
        QList<QByteArray> params = head.split(';');
        QByteArray name = params.takeFirst().toUpper();
        if (const int dot = name.lastIndexOf('.'); dot >= 0) name = name.mid(dot + 1); // "item1.TEL"
        if (name == "BEGIN" && rawValue.trimmed().toUpper() == "VCARD") {
            inCard = true;
            // A new BEGIN drops a card that never reached its END.
            current = Contact();
            fromN.clear();
            continue;
        }
        if (!inCard) continue;
        if (name == "END" && rawValue.trimmed().toUpper() == "VCARD") {
            // N is only the fallback and waits in fromN until here, so the order of FN and N in
            // the card does not matter.
            if (current.DisplayName.isEmpty()) current.DisplayName = fromN;
            contacts.append(current);
            inCard = false;
            any = true;
            continue;
        }
        bool qp = false;
        QByteArray charset;
        for (const QByteArray &p : params) {
            const QByteArray u = p.toUpper();
            // The encoding may be given as a bare parameter or with "ENCODING=" before it.
            if (u == "QUOTED-PRINTABLE" || u == "ENCODING=QUOTED-PRINTABLE") qp = true;
            else if (u.startsWith("CHARSET=")) charset = p.mid(8);
        }
        const QString value = DecodeText(qp ? DecodeQuotedPrintable(rawValue) : rawValue, charset);
        if (name == "FN") {
            current.DisplayName = Unescape(value).trimmed();
        } else if (name == "N") {
            // family; given; additional; prefixes; suffixes
            const QStringList parts = SplitComponents(value);
            QStringList shown;
            // Puts the parts in spoken order and skips blank ones: "Doe;John;Q;Dr;" gives "Dr John
            // Q Doe".
            for (int i : {3, 1, 2, 0, 4})
                if (i < parts.size() && !Unescape(parts[i]).trimmed().isEmpty()) shown << Unescape(parts[i]).trimmed();
            fromN = shown.join(u' ');
        } else if (name == "TEL") {
            QString number = Unescape(value).trimmed();
            // A number may be written as a URI: "tel:+1234" is kept as "+1234".
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
            if (!number.isEmpty()) current.PhoneNumbers << number;
        }
    }
    // One completed card is enough, even when it has no name or number.
    if (ok) *ok = any;
    return contacts;
}

std::unique_ptr<ContactStore> ContactManager::RequestStore(const QStringList &paths)
{
    if (CurrentProvider()) return CurrentProvider()(paths);
    if (paths.isEmpty()) return nullptr;
    QList<Contact> all;
    for (const QString &path : paths) {
        QFile file(path);
        if (QFileInfo(path).size() > VCard::MaxFileBytes || !file.open(QIODevice::ReadOnly)) return nullptr;
        // Asks for one byte above the limit, so a file that grew after the size check is still
        // noticed.
        const QByteArray text = file.read(VCard::MaxFileBytes + 1);
        if (text.size() > VCard::MaxFileBytes) return nullptr;
        bool ok = false;
        const QList<Contact> cards = VCard::Parse(text, &ok);
        // One bad file refuses the whole request, including cards already gathered from earlier
        // files.
        if (!ok) return nullptr;
        all << cards;
    }
    return std::make_unique<ListContactStore>(std::move(all));
}

void ContactManager::SetProvider(Provider provider) { CurrentProvider() = std::move(provider); }

} // namespace platform::system
