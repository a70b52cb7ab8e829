/*
 * Keeps the app's session state in one in-memory dictionary and turns it into type-tagged JSON
 * text and back. A registered frame has its own dictionary, shared by pointer between the session
 * dictionary and a per-frame cache, so a change made through one shows in the other. Saving
 * collects page states and history from the frames, waits for clean-up work, then encodes and
 * writes the file. Restoring empties the session dictionary, decodes the file and hands the
 * matching frames their history. A frame has to be registered before its state is first asked for,
 * or registration throws.
 */
#include "app/application/SuspensionManager.h"

#include "app/navigation/BasePage.h"
#include "platform/ui/Frame.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QUrl>
#include <QLoggingCategory>
#include <QPointer>
#include "platform/storage/Files.h"
#include <QSaveFile>
#include <QStandardPaths>

// Lets a QVariant carry the shared pointer, which is how a frame's dictionary sits among the other
// values. The macro has to stand at global scope, before the code that stores or reads such a
// variant.
Q_DECLARE_METATYPE(zupo::StateDictionaryPtr)
Q_LOGGING_CATEGORY(lcSession, "zupo.session")

namespace zupo {

namespace {

// Type names written into the file for the values the store knows itself.
constexpr auto kSessionType = "Zupo.State.SessionState";
// Kept apart from the plain dictionary type because the name decides what Decode returns: a shared
// pointer for a frame's entry, a map by value for a nested dictionary. These names are part of the
// file format, so after renaming one, files written earlier no longer decode by it.
constexpr auto kFrameType = "Zupo.State.FrameState";
constexpr auto kDictType = "Zupo.State.Dictionary";
constexpr auto kListType = "Zupo.State.List";
constexpr auto kStringListType = "Zupo.State.StringList";
// A bare JSON number decodes as a double, so numbers carry a type name: an int 5 written bare
// would come back as 5.0 and change its type in the variant.
constexpr auto kInt32Type = "Zupo.State.Int32";
constexpr auto kInt64Type = "Zupo.State.Int64";
constexpr auto kDoubleType = "Zupo.State.Double";
constexpr auto kSingleType = "Zupo.State.Single";
constexpr auto kUInt32Type = "Zupo.State.UInt32";
constexpr auto kUInt64Type = "Zupo.State.UInt64";
constexpr auto kDateTimeType = "Zupo.State.DateTime";
constexpr auto kUrlType = "Zupo.State.Uri";
constexpr auto kPointType = "Zupo.State.Point";
constexpr auto kPointFType = "Zupo.State.PointF";
constexpr auto kSizeType = "Zupo.State.Size";
constexpr auto kSizeFType = "Zupo.State.SizeF";
constexpr auto kBytesType = "Zupo.State.Bytes";

// A value of a type the file cannot hold. Only its own entry is left out.
class UnsupportedValue : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Dynamic properties set on the frame object itself. A frame without this one reads back as a null
// string, which is the test for "not registered".
const char *const kKeyProp = "_FrameSessionStateKey";
const char *const kBaseKeyProp = "_FrameSessionBaseKeyParams";
const char *const kStateProp = "_FrameSessionState";

StateDictionary g_sessionState;
// A QPointer turns null when its frame is destroyed, so loops over this list have to skip null
// entries.
QList<QPointer<platform::ui::Frame>> g_registeredFrames;
// Keyed by raw address, so an entry must go when its frame dies; otherwise a new frame at the same
// address would inherit the old dictionary. SessionStateForFrame connects that removal.
QHash<const platform::ui::Frame *, StateDictionaryPtr> g_frameCache;
SuspensionManager::IdleWaiter g_cleanUpWaiter;

// Records (QObject values) go through the app's type table.
std::function<QString(const QObject *)> g_recordWriter;
std::function<QObject *(const QString &)> g_recordReader;

QJsonValue Encode(const QVariant &v);

// The key "$type" is reserved for the type name: an entry of that name in the dictionary would
// overwrite it here, and DecodeDict skips it on the way back.
QJsonObject EncodeDict(const StateDictionary &d, const char *type)
{
    QJsonObject o;
    o.insert(QStringLiteral("$type"), QLatin1String(type));
    for (auto it = d.constBegin(); it != d.constEnd(); ++it) {
        // One value that cannot be written costs its own entry, not the whole save.
        try {
            // The catch works at the innermost dictionary. A bad value in a nested dictionary
            // costs one entry there, but a bad element in a list costs the whole list, since the
            // list branch of Encode has no catch of its own.
            o.insert(it.key(), Encode(it.value()));
        } catch (const std::exception &e) {
            qCWarning(lcSession) << "session state: left out" << it.key() << "-" << e.what();
        }
    }
    return o;
}

QJsonObject Pair(const char *type, const char *a, const QJsonValue &x, const char *b, const QJsonValue &y)
{
    QJsonObject o;
    o.insert(QStringLiteral("$type"), QLatin1String(type));
    o.insert(QLatin1String(a), x);
    o.insert(QLatin1String(b), y);
    return o;
}

QJsonObject Wrapped(const char *type, const QJsonValue &value)
{
    QJsonObject o;
    o.insert(QStringLiteral("$type"), QLatin1String(type));
    o.insert(QStringLiteral("$value"), value);
    return o;
}

QJsonValue Encode(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return QJsonValue();
    const QMetaType t = v.metaType();
    switch (t.id()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: return v.toString();
    case QMetaType::Int: return Wrapped(kInt32Type, v.toInt());
    // 64-bit integers go out as text because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would become 9007199254740992.
    case QMetaType::LongLong: return Wrapped(kInt64Type, QString::number(v.toLongLong()));
    case QMetaType::Double: return Wrapped(kDoubleType, v.toDouble());
    case QMetaType::Float: return Wrapped(kSingleType, double(v.toFloat()));
    case QMetaType::UInt: return Wrapped(kUInt32Type, double(v.toUInt()));
    case QMetaType::ULongLong: return Wrapped(kUInt64Type, QString::number(v.toULongLong()));
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // An invalid date has no instant to write, so it is stored as null and comes back as an
        // empty variant.
        if (!d.isValid()) return QJsonValue();
        // The instant and how it was given: UTC, an offset, or local clock time.
        const QString kind = d.timeSpec() == Qt::UTC ? QStringLiteral("Utc")
            : d.timeSpec() == Qt::OffsetFromUTC      ? QStringLiteral("Offset")
                                                     : QStringLiteral("Local");
        // The instant is milliseconds since the epoch whatever the kind; the kind only says how to
        // present it again. A date with a named time zone also falls under "Local": its instant is
        // kept, its zone is not.
        QJsonObject o = Pair(kDateTimeType, "$value", QString::number(d.toMSecsSinceEpoch()), "Kind", kind);
        if (kind == QLatin1String("Offset")) o.insert(QStringLiteral("Offset"), d.offsetFromUtc());
        return o;
    }
    case QMetaType::QUrl: return Wrapped(kUrlType, v.toUrl().toString(QUrl::FullyEncoded));
    case QMetaType::QPoint: return Pair(kPointType, "X", v.toPoint().x(), "Y", v.toPoint().y());
    case QMetaType::QPointF: return Pair(kPointFType, "X", v.toPointF().x(), "Y", v.toPointF().y());
    case QMetaType::QSize: return Pair(kSizeType, "Width", v.toSize().width(), "Height", v.toSize().height());
    case QMetaType::QSizeF: return Pair(kSizeFType, "Width", v.toSizeF().width(), "Height", v.toSizeF().height());
    case QMetaType::QByteArray: return Wrapped(kBytesType, QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QStringList: {
        QJsonObject o;
        o.insert(QStringLiteral("$type"), QLatin1String(kStringListType));
        o.insert(QStringLiteral("$values"), QJsonArray::fromStringList(v.toStringList()));
        return o;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        // Elements are encoded one by one, so a list may mix types and hold further lists or
        // dictionaries.
        for (const auto &e : v.toList()) a.append(Encode(e));
        QJsonObject o;
        o.insert(QStringLiteral("$type"), QLatin1String(kListType));
        o.insert(QStringLiteral("$values"), a);
        return o;
    }
    case QMetaType::QVariantMap: return EncodeDict(v.toMap(), kDictType);
    default: break;
    }
    // The shared pointer's type id is given out at run time and cannot be a case label, hence the
    // comparison after the switch. A null pointer is written as null.
    if (t == QMetaType::fromType<StateDictionaryPtr>()) {
        auto p = v.value<StateDictionaryPtr>();
        return p ? EncodeDict(*p, kFrameType) : QJsonValue();
    }
    if (t.flags() & QMetaType::PointerToQObject) {
        const QObject *o = v.value<QObject *>();
        if (!o) return QJsonValue();
        if (!g_recordWriter) throw std::runtime_error("no writer for records in session state");
        const QString text = g_recordWriter(o);
        // The record's text is parsed again so that it nests as a real object in the tree instead
        // of an escaped string. The reader later finds the type by the name inside that object, so
        // a writer's result that is not an object is refused.
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject()) throw std::runtime_error("record did not write as an object");
        return doc.object();
    }
    throw UnsupportedValue(std::string("a value of type ") + t.name() + " cannot be kept");
}

QVariant Decode(const QJsonValue &v);

// Nothing is caught here, unlike in EncodeDict: one value that cannot be decoded ends the whole
// decoding.
StateDictionary DecodeDict(const QJsonObject &o)
{
    StateDictionary d;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (it.key() == QLatin1String("$type")) continue;
        d.insert(it.key(), Decode(it.value()));
    }
    return d;
}

QVariant Decode(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QVariant();
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return v.toDouble();
    // Encode puts lists inside an object under "$values", so a bare array cannot have come from
    // it.
    case QJsonValue::Array: throw std::runtime_error("untyped list in session state");
    case QJsonValue::Object: break;
    }
    const QJsonObject o = v.toObject();
    const QString type = o.value(QStringLiteral("$type")).toString();
    if (type == QLatin1String(kDictType)) return QVariant::fromValue(DecodeDict(o));
    if (type == QLatin1String(kFrameType)) return QVariant::fromValue(std::make_shared<StateDictionary>(DecodeDict(o)));
    if (type == QLatin1String(kInt32Type)) return QVariant::fromValue(o.value(QStringLiteral("$value")).toInt());
    if (type == QLatin1String(kDoubleType)) return QVariant::fromValue(o.value(QStringLiteral("$value")).toDouble());
    if (type == QLatin1String(kInt64Type)) {
        bool ok = false;
        const qint64 n = o.value(QStringLiteral("$value")).toString().toLongLong(&ok);
        if (!ok) throw std::runtime_error("bad 64-bit value in session state");
        return QVariant::fromValue(n);
    }
    const QJsonValue value = o.value(QStringLiteral("$value"));
    // Parses a number that was written as text and throws when it does not parse. The argument
    // only names the value in the message, for example "bad unsigned value in session state".
    auto number = [&](const char *what) {
        bool ok = false;
        const qulonglong n = value.toString().toULongLong(&ok);
        if (!ok) throw std::runtime_error(std::string("bad ") + what + " in session state");
        return n;
    };
    if (type == QLatin1String(kSingleType)) return QVariant::fromValue(float(value.toDouble()));
    if (type == QLatin1String(kUInt32Type)) return QVariant::fromValue(uint(value.toDouble()));
    if (type == QLatin1String(kUInt64Type)) return QVariant::fromValue(qulonglong(number("unsigned value")));
    if (type == QLatin1String(kDateTimeType)) {
        const qint64 ms = qint64(number("date"));
        const QString kind = o.value(QStringLiteral("Kind")).toString();
        if (kind == QLatin1String("Utc")) return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        // The offset is in seconds: 0 ms with an offset of 3600 gives 01:00 on 1 January 1970 at
        // UTC+1. Any kind other than "Utc" and "Offset" is read as local time.
        if (kind == QLatin1String("Offset"))
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, o.value(QStringLiteral("Offset")).toInt());
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    }
    // The text was written fully encoded, so strict mode can take it as it stands without trying
    // to repair it.
    if (type == QLatin1String(kUrlType)) return QUrl(value.toString(), QUrl::StrictMode);
    if (type == QLatin1String(kPointType))
        return QPoint(o.value(QStringLiteral("X")).toInt(), o.value(QStringLiteral("Y")).toInt());
    if (type == QLatin1String(kPointFType))
        return QPointF(o.value(QStringLiteral("X")).toDouble(), o.value(QStringLiteral("Y")).toDouble());
    if (type == QLatin1String(kSizeType))
        return QSize(o.value(QStringLiteral("Width")).toInt(), o.value(QStringLiteral("Height")).toInt());
    if (type == QLatin1String(kSizeFType))
        return QSizeF(o.value(QStringLiteral("Width")).toDouble(), o.value(QStringLiteral("Height")).toDouble());
    if (type == QLatin1String(kBytesType)) return QByteArray::fromBase64(value.toString().toLatin1());
    if (type == QLatin1String(kStringListType)) {
        QStringList l;
        for (const auto &e : o.value(QStringLiteral("$values")).toArray()) l << e.toString();
        return l;
    }
    if (type == QLatin1String(kListType)) {
        QVariantList l;
        for (const auto &e : o.value(QStringLiteral("$values")).toArray()) l << Decode(e);
        return l;
    }
    // Anything else must be a record of the type table; the reader refuses other names.
    if (!g_recordReader) throw std::runtime_error("no reader for records in session state");
    // The reader gets the complete object, "$type" included, since that name tells it what to
    // build. The variant returned below holds a bare pointer and does not delete the record.
    QObject *record = g_recordReader(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    if (!record) throw std::runtime_error("unknown type in session state");
    return QVariant::fromValue(record);
}

// "$type" first: QJsonObject sorts its members, and "$" sorts before letters,
// but the writer below does not rely on that.
void WriteOrdered(QString &out, const QJsonValue &v);
void WriteObject(QString &out, const QJsonObject &o)
{
    out += QLatin1Char('{');
    bool first = true;
    auto member = [&](const QString &k, const QJsonValue &val) {
        if (!first) out += QLatin1Char(',');
        first = false;
        // QJsonDocument takes arrays and objects, not single values, so the key is wrapped in an
        // array and the brackets cut off: ["Page-0"] becomes "Page-0" with its quotes. This leaves
        // the escaping to Qt.
        out += QString::fromUtf8(QJsonDocument(QJsonArray{k}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        out += QLatin1Char(':');
        WriteOrdered(out, val);
    };
    // The type name is written first and then skipped in the loop, so it appears once. Nested
    // objects pass through here too and get the same order.
    if (o.contains(QStringLiteral("$type"))) member(QStringLiteral("$type"), o.value(QStringLiteral("$type")));
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key() != QLatin1String("$type")) member(it.key(), it.value());
    out += QLatin1Char('}');
}
void WriteOrdered(QString &out, const QJsonValue &v)
{
    if (v.isObject()) {
        WriteObject(out, v.toObject());
    } else if (v.isArray()) {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto &e : v.toArray()) {
            if (!first) out += QLatin1Char(',');
            first = false;
            WriteOrdered(out, e);
        }
        out += QLatin1Char(']');
    } else {
        out += QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
}

QString FrameKey(const platform::ui::Frame *f) { return f->property(kKeyProp).toString(); }

} // namespace

// Needed before a state that holds records is saved or restored. Without a writer a record's entry
// is left out of the file; without a reader a record in the file fails the restore.
void SuspensionManager::SetRecordCodec(std::function<QString(const QObject *)> writer,
                                       std::function<QObject *(const QString &)> reader)
{
    g_recordWriter = std::move(writer);
    g_recordReader = std::move(reader);
}

StateDictionary &SuspensionManager::SessionState() { return g_sessionState; }

QString SuspensionManager::SessionStateFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
        + QLatin1String(SessionStateFilename);
}

void SuspensionManager::SetCleanUpWaiter(IdleWaiter w) { g_cleanUpWaiter = std::move(w); }

void SuspensionManager::RegisterFrame(platform::ui::Frame *frame, const QString &sessionStateKey,
                                      const QString &sessionBaseKey)
{
    // The test is for null, not empty, so a frame registered under an empty but non-null key still
    // counts as registered.
    if (!FrameKey(frame).isNull())
        throw std::logic_error("Frames can only be registered to one session state key");
    // A frame asked for its state before registration was given a dictionary that is not part of
    // the session state. Registering it now would leave that one in the cache and its contents out
    // of reach of the key.
    if (g_frameCache.contains(frame))
        throw std::logic_error(
            "Frames must be either be registered before accessing frame session state, or not registered at all");
    QString key = sessionStateKey;
    if (!sessionBaseKey.isEmpty()) {
        frame->setProperty(kBaseKeyProp, sessionBaseKey);
        // With base key "user" and key "main" the entry is stored under "user_main". The base is
        // also kept on the frame by itself, because RestoreAsync selects frames by it.
        key = sessionBaseKey + QLatin1Char('_') + sessionStateKey;
    }
    frame->setProperty(kKeyProp, key);
    g_registeredFrames.append(frame);
    // If the session state already holds an entry for this key, the frame gets its history back
    // here; otherwise an empty entry is created.
    RestoreFrameNavigationState(frame);
}

void SuspensionManager::UnregisterFrame(platform::ui::Frame *frame)
{
    g_sessionState.remove(FrameKey(frame));
    // Runs backwards so that a removal does not shift entries still to be checked. Entries whose
    // frame is already gone are dropped on the way.
    for (int i = g_registeredFrames.size() - 1; i >= 0; --i)
        if (!g_registeredFrames[i] || g_registeredFrames[i] == frame) g_registeredFrames.removeAt(i);
}

StateDictionaryPtr SuspensionManager::SessionStateForFrame(platform::ui::Frame *frame)
{
    if (auto it = g_frameCache.constFind(frame); it != g_frameCache.constEnd()) return *it;
    StateDictionaryPtr state;
    const QString key = FrameKey(frame);
    if (!key.isNull()) {
        const QVariant v = g_sessionState.value(key);
        // Gives a null pointer when the key is missing or holds a value of another type; both
        // cases get a fresh dictionary below.
        state = v.value<StateDictionaryPtr>();
        if (!state) {
            state = std::make_shared<StateDictionary>();
            // The pointer is stored, not a copy, so later writes through the returned state reach
            // the session dictionary without another insert.
            g_sessionState.insert(key, QVariant::fromValue(state));
        }
    } else {
        // An unregistered frame still gets a working dictionary, but it lives in the cache alone
        // and is not saved.
        state = std::make_shared<StateDictionary>();
    }
    g_frameCache.insert(frame, state);
    frame->setProperty(kStateProp, true);
    // By the time this signal arrives the object is partly destroyed, so the lambda uses the
    // pointer only as a key. Removing a key that is no longer there does nothing.
    QObject::connect(frame, &QObject::destroyed, [frame] { g_frameCache.remove(frame); });
    return state;
}

void SuspensionManager::SaveFrameNavigationState(platform::ui::Frame *frame)
{
    // The page shown is left as far as saving goes: its state is stored
    // under its key before the history is written.
    if (auto *page = qobject_cast<BasePage *>(frame->Content())) {
        // No navigation takes place. The arguments describe the entry now on show, so that the
        // page's helper can store its state as it would on leaving.
        platform::ui::NavigationEventArgs e{frame->CurrentEntry().SourcePageType, frame->CurrentEntry().Parameter,
                                            platform::ui::NavigationMode::New, page};
        page->NavigationHelper()->SavePageState(e);
    }
    StateDictionaryPtr state = SessionStateForFrame(frame);
    state->insert(QStringLiteral("Navigation"), frame->GetNavigationState());
    // A failed restore replaced the session dictionary; the frame's own
    // dictionary goes back under its key so its history is not lost.
    const QString key = FrameKey(frame);
    if (!key.isNull()) g_sessionState.insert(key, QVariant::fromValue(state));
}

void SuspensionManager::RestoreFrameNavigationState(platform::ui::Frame *frame)
{
    StateDictionaryPtr state = SessionStateForFrame(frame);
    // A new dictionary has no "Navigation" entry, and the frame then keeps the history it has.
    if (state->contains(QStringLiteral("Navigation")))
        frame->SetNavigationState(state->value(QStringLiteral("Navigation")).toString());
}

QString SuspensionManager::SerializeSessionState()
{
    QString out;
    WriteObject(out, EncodeDict(g_sessionState, kSessionType));
    return out;
}

void SuspensionManager::DeserializeSessionState(const QString &text)
{
    // The decoded dictionary is assigned last, so text that fails to parse or decode leaves the
    // current state as it was. Cached frame dictionaries are not touched and still point at the
    // old entries; RestoreAsync renews them for the frames it restores.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("session state is not a JSON object");
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("$type")).toString() != QLatin1String(kSessionType))
        throw std::runtime_error("session state of an unknown type");
    g_sessionState = DecodeDict(o);
}

QCoro::Task<> SuspensionManager::SaveAsync()
{
    try {
        // Loops over a copy, so the loop stays valid if saving a page registers or unregisters a
        // frame.
        for (const auto &f : QList(g_registeredFrames))
            if (f) SaveFrameNavigationState(f);
        // The text is made after this wait, so changes to the session dictionary during the wait
        // still reach the file. Frame histories were taken before it.
        if (g_cleanUpWaiter) co_await g_cleanUpWaiter();
        const QString text = SerializeSessionState();
        const QString path = SessionStateFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        co_await platform::storage::WriteFileAsync(path, text.toUtf8());
    } catch (const SuspensionManagerException &) {
        // Has to come before the general handler, which would catch this type too and replace its
        // Inner by the generic "SuspensionManager failed".
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcSession) << "saving session state failed:" << e.what();
        throw SuspensionManagerException(e.what());
    }
}

QCoro::Task<> SuspensionManager::RestoreAsync(const QString &sessionBaseKey)
{
    // Emptied before reading, so after a missing or unreadable file the app goes on with an empty
    // state instead of a stale one.
    g_sessionState = StateDictionary();
    try {
        const std::optional<QByteArray> bytes = platform::storage::ReadFile(SessionStateFilePath());
        // A file that is not there, as on a first start, is reported as a failed restore, so
        // callers must expect the exception.
        if (!bytes) throw std::runtime_error("no session state file");
        DeserializeSessionState(QString::fromUtf8(*bytes));
        for (const auto &f : QList(g_registeredFrames)) {
            if (!f) continue;
            const QString base = f->property(kBaseKeyProp).toString();
            // Restores the frames registered under the given base key: with "a" a frame of base
            // "b" is passed over, and with no base key the frames without one are taken.
            if (base != sessionBaseKey && !(base.isEmpty() && sessionBaseKey.isEmpty())) continue;
            // Without this SessionStateForFrame would return the dictionary from before the
            // restore, and the decoded one would go unused.
            g_frameCache.remove(f);
            RestoreFrameNavigationState(f);
        }
    } catch (const std::exception &e) {
        qCWarning(lcSession) << "restoring session state failed:" << e.what();
        throw SuspensionManagerException(e.what());
    }
    co_return;
}

void SuspensionManager::ResetForTest()
{
    // Clearing both the key properties and the cache lets the same frames be registered again,
    // since RegisterFrame checks both. The record codec and the clean-up waiter stay installed.
    g_sessionState = StateDictionary();
    for (const auto &f : g_registeredFrames)
        if (f) {
            f->setProperty(kKeyProp, QVariant());
            f->setProperty(kBaseKeyProp, QVariant());
        }
    g_registeredFrames.clear();
    g_frameCache.clear();
}

} // namespace zupo
