/*
 * Turns QObject and gadget records into JSON text and back through their Qt properties. TableFor
 * builds and caches one ClassTable per class, and both directions go by it: Writer sends members
 * to a JsonWriter, while Reader (parsed objects, optionally with $type names) and StreamReader
 * (UTF-8 bytes, plain form) feed ConvertValue through their own source classes. Converted members
 * pass through a MemberSink, which writes them at once or holds them until the whole record has
 * converted. Failures are thrown as JsonError. A list type must be registered before the first
 * table with a member of that type is built.
 */
#include "core/json/Serialization.h"

#include <QHash>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QReadWriteLock>
#include <QStringDecoder>
#include <QUrl>
#include <QtDebug>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zupo {

// ---------------------------------------------------------------- list handlers

namespace detail {
namespace {
// The handlers of registered list types, under one lock. Entries are only added, so a handler
// pointer handed out by FindJsonList stays valid after the lock is released, and a Prop can keep
// it.
struct ListRegistry
{
    QReadWriteLock lock;
    QHash<int, std::shared_ptr<const JsonListHandler>> byType;
    QHash<const QMetaObject *, std::shared_ptr<const JsonListHandler>> byElement;
};
ListRegistry &Lists()
{
    // Created on first use, so registrations made by static initializers of other source files
    // find it ready whatever their order.
    static ListRegistry r;
    return r;
}
} // namespace

void RegisterJsonList(const JsonListHandler &handler)
{
    ListRegistry &r = Lists();
    QWriteLocker locker(&r.lock);
    const int id = handler.ListType.id();
    // The first registration of a list type wins. Replacing an entry would free a handler that
    // cached class tables still point to.
    if (r.byType.contains(id)) return;
    auto h = std::make_shared<const JsonListHandler>(handler);
    r.byType.insert(id, h);
    if (!r.byElement.contains(handler.ElementMetaObject)) r.byElement.insert(handler.ElementMetaObject, h);
}

// Gives the handler for a list's meta type id, or null when that type was not registered. KindOf
// then finds no kind for the member, and the table is built without it.
const JsonListHandler *FindJsonList(int listMetaTypeId)
{
    ListRegistry &r = Lists();
    QReadLocker locker(&r.lock);
    const auto it = r.byType.constFind(listMetaTypeId);
    return it == r.byType.cend() ? nullptr : it->get();
}
} // namespace detail

namespace {

using detail::JsonListHandler;

// ---------------------------------------------------------------- per-class tables

enum class Kind {
    String, Bool, Int, Int64, Double, QtDateTime, TickDateTime, StringList, Url, IntList, OptIntList,
    OptString, OptBool, OptInt, OptInt64, OptDouble, OptTickDateTime,
    Enum, Object, Gadget, List, VariantMap, Variant, JsonObject, JsonArray, JsonValue,
};

// What is known about one member of a class, worked out once by BuildTable so that reading and
// writing need no further look at types or class info. childType is set only for the Object and
// Gadget kinds and list only for the List kind; other code may use them only after checking kind.
struct Prop
{
    QMetaProperty meta;
    QMetaType type;        // meta.metaType(), kept: asked once per member read
    int absoluteIndex = 0; // meta.propertyIndex()
    QString wireName;
    Kind kind = Kind::String;
    const QMetaObject *childType = nullptr; // Object, Gadget
    const JsonListHandler *list = nullptr;  // List
    bool enumAsText = false;
    QStringList intNames; // jsonnames: an int member also read from these names (their index)
    bool omitEmpty = false; // plain form: an empty list is left out like a null
};

// Member names looked up without regard to case and without allocating: the
// server's names ("userId") rarely match the property names ("UserId") exactly.
class FoldedIndex
{
public:
    // Folds case while hashing, so UserId and userid fall into the same bucket: A to Z are moved
    // by 32 to a to z, and other characters from 0x80 up go through Qt's case folding. The byte
    // version of Find repeats this loop for ASCII, and both must keep the same start value and
    // multiplier or that lookup misses.
    static size_t Hash(QStringView key)
    {
        size_t h = 1469598103934665603ull;
        for (const QChar c : key) {
            char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
            else if (u >= 0x80) u = c.toCaseFolded().unicode();
            h = (h ^ u) * 1099511628211ull;
        }
        return h;
    }

    // Fills an open-addressing table of indexes into names. The size is a power of two, so masking
    // replaces a division, and at least twice the number of names, so probing always meets an
    // empty bucket: 5 names give 16 buckets. Only a pointer to names is kept, so the vector must
    // be complete and must outlive this index at the same address.
    void Build(const std::vector<QString> &names)
    {
        size_t size = 8;
        while (size < names.size() * 2) size *= 2;
        _buckets.assign(size, -1);
        _names = &names;
        for (int i = 0; i < int(names.size()); ++i) {
            size_t b = Hash(names[size_t(i)]) & (size - 1);
            while (_buckets[b] >= 0) {
                if (names[size_t(_buckets[b])].compare(names[size_t(i)], Qt::CaseInsensitive) == 0) {
                    // A name equal to an earlier one but for case is not stored: with id and Id
                    // only the first can be found here. The flag sends FindMember to the exact
                    // table first, which knows both.
                    _collisions = true;
                    break;
                }
                b = (b + 1) & (size - 1);
            }
            if (_buckets[b] < 0) _buckets[b] = i;
        }
    }

    // The first member whose name equals key without regard to case, or -1.
    int Find(QStringView key) const
    {
        const size_t mask = _buckets.size() - 1;
        // Walks from the hashed bucket until the name is found or an empty bucket ends the chain.
        // Build places names by the same walk, so an empty bucket proves the name is absent.
        for (size_t b = Hash(key) & mask; _buckets[b] >= 0; b = (b + 1) & mask) {
            const QString &name = (*_names)[size_t(_buckets[b])];
            if (name.size() == key.size() && QStringView(name).compare(key, Qt::CaseInsensitive) == 0)
                return _buckets[b];
        }
        return -1;
    }

    // The same for an ASCII name given as bytes.
    int Find(QByteArrayView key) const
    {
        size_t h = 1469598103934665603ull;
        for (const char c : key) {
            // Each byte counts as one UTF-16 unit, which holds for ASCII only. A name such as é is
            // two bytes but one unit and would hash differently, so StreamReader decodes those
            // names and uses the other overload.
            char16_t u = char16_t(uchar(c));
            if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
            h = (h ^ u) * 1099511628211ull;
        }
        const size_t mask = _buckets.size() - 1;
        for (size_t b = h & mask; _buckets[b] >= 0; b = (b + 1) & mask) {
            const QString &name = (*_names)[size_t(_buckets[b])];
            if (name.size() == key.size() && QLatin1StringView(key.data(), key.size()).compare(name, Qt::CaseInsensitive) == 0)
                return _buckets[b];
        }
        return -1;
    }

    // Two members differ only in case, so an exact lookup has to come first.
    bool HasCollisions() const { return _collisions; }

private:
    std::vector<int> _buckets;
    const std::vector<QString> *_names = nullptr;
    bool _collisions = false;
};

// The mapping of one class, shared by readers and writers. props, wireNames and wireNamesUtf8 run
// in parallel: one index means the same member in all three, and it is also what exact and folded
// return. folded points at wireNames of this very object, so a table must not be copied or given
// more members once built.
struct ClassTable
{
    const QMetaObject *metaObject = nullptr;
    std::vector<Prop> props; // writable, supported, in declaration order
    std::vector<QString> wireNames; // wireNames[i] is props[i].wireName
    std::vector<QByteArray> wireNamesUtf8;
    QHash<QString, int> exact;
    FoldedIndex folded;
    int constructor = -1;    // QObject records: index of the constructor used
    bool constructorTakesParent = false;
};

// These types get their ids at run time, so they cannot be case labels; KindOf compares them one
// by one after its switch.
const int kOptString = qMetaTypeId<std::optional<QString>>();
const int kOptBool = qMetaTypeId<std::optional<bool>>();
const int kOptInt = qMetaTypeId<std::optional<int>>();
const int kOptInt64 = qMetaTypeId<std::optional<qint64>>();
const int kOptDouble = qMetaTypeId<std::optional<double>>();
const int kTickDateTime = qMetaTypeId<DateTime>();
const int kOptTickDateTime = qMetaTypeId<std::optional<DateTime>>();
const int kIntList = qMetaTypeId<QList<int>>();
const int kOptIntList = qMetaTypeId<std::optional<QList<int>>>();

// Returns the value of a Q_CLASSINFO entry, or a null string when the class has none of that name.
// The keys join a purpose and a property name: json:UserId holds the name the member has in JSON,
// jsonenum:State set to text has an enumeration written by its key.
QString ClassInfo(const QMetaObject *mo, const QByteArray &name)
{
    const int i = mo->indexOfClassInfo(name.constData());
    return i < 0 ? QString() : QString::fromUtf8(mo->classInfo(i).value());
}

std::optional<Kind> KindOf(const QMetaProperty &p, Prop &out)
{
    const QMetaType t = p.metaType();
    const int id = t.id();
    // Asked before the type id, so an enumeration is recognised by its property and not by its id.
    // Flag sets are not taken as enumerations.
    if (p.isEnumType() && !p.isFlagType()) return Kind::Enum;
    switch (id) {
    case QMetaType::QString: return Kind::String;
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Int: return Kind::Int;
    case QMetaType::LongLong: return Kind::Int64;
    case QMetaType::Double: return Kind::Double;
    case QMetaType::QDateTime: return Kind::QtDateTime;
    case QMetaType::QStringList: return Kind::StringList;
    case QMetaType::QUrl: return Kind::Url;
    case QMetaType::QVariantMap: return Kind::VariantMap;
    case QMetaType::QVariant: return Kind::Variant;
    case QMetaType::QJsonObject: return Kind::JsonObject;
    case QMetaType::QJsonArray: return Kind::JsonArray;
    case QMetaType::QJsonValue: return Kind::JsonValue;
    default: break;
    }
    if (id == kOptString) return Kind::OptString;
    if (id == kOptBool) return Kind::OptBool;
    if (id == kOptInt) return Kind::OptInt;
    if (id == kOptInt64) return Kind::OptInt64;
    if (id == kOptDouble) return Kind::OptDouble;
    if (id == kTickDateTime) return Kind::TickDateTime;
    if (id == kOptTickDateTime) return Kind::OptTickDateTime;
    if (id == kIntList) return Kind::IntList;
    if (id == kOptIntList) return Kind::OptIntList;
    // The pointed-to class must be known to the meta type, as reading has to construct an object
    // of it. The class is kept in childType for that.
    if ((t.flags() & QMetaType::PointerToQObject) && t.metaObject()) {
        out.childType = t.metaObject();
        return Kind::Object;
    }
    if ((t.flags() & QMetaType::IsGadget) && t.metaObject()) {
        out.childType = t.metaObject();
        return Kind::Gadget;
    }
    // Looked up last, among the registered lists. The answer goes into a cached table, so
    // registering a list type after that does not bring the skipped member back.
    if (const JsonListHandler *h = detail::FindJsonList(id)) {
        out.list = h;
        return Kind::List;
    }
    return std::nullopt;
}

std::shared_ptr<const ClassTable> BuildTable(const QMetaObject *mo)
{
    auto table = std::make_shared<ClassTable>();
    table->metaObject = mo;
    // QObject's own objectName is not a member of any record
    const bool isObject = mo->inherits(&QObject::staticMetaObject);
    // For QObject classes the properties start after those of QObject itself. A gadget has no such
    // base, so all its properties count.
    const int first = isObject ? QObject::staticMetaObject.propertyCount() : 0;
    for (int i = first; i < mo->propertyCount(); ++i) {
        const QMetaProperty mp = mo->property(i);
        if (!mp.isWritable()) continue; // get-only and computed members are never mapped
        Prop p;
        p.meta = mp;
        const QByteArray name(mp.name());
        const QString wire = ClassInfo(mo, "json:" + name);
        // Without a json: entry the property name itself is used, spelled as declared. Reading
        // ignores case, but writing uses this spelling as it stands.
        p.wireName = wire.isEmpty() ? QString::fromLatin1(name) : wire;
        p.enumAsText = ClassInfo(mo, "jsonenum:" + name) == QLatin1String("text");
        p.omitEmpty = ClassInfo(mo, "jsonomitempty:" + name) == QLatin1String("true");
        if (const QString names = ClassInfo(mo, "jsonnames:" + name); !names.isEmpty())
            p.intNames = names.split(u',');
        const std::optional<Kind> kind = KindOf(mp, p);
        if (!kind) {
            // A member without a mapping is left out of the table, so it is neither written nor
            // read. The warning comes once per table build, not once per record.
            qWarning("json: %s.%s has a type the JSON layer does not map (%s); it is skipped",
                     mo->className(), mp.name(), mp.typeName());
            continue;
        }
        p.kind = *kind;
        p.type = mp.metaType();
        p.absoluteIndex = mp.propertyIndex();
        // Taken before push_back, so it is the position this member is about to get. Skipped
        // properties use up no index, which keeps the name vectors in step with props.
        const int index = int(table->props.size());
        table->props.push_back(p);
        table->exact.insert(p.wireName, index);
        table->wireNames.push_back(p.wireName);
        table->wireNamesUtf8.push_back(p.wireName.toUtf8());
    }
    // Done after the loop, since the index keeps a pointer to wireNames and hashes the names it
    // finds there now.
    table->folded.Build(table->wireNames);
    if (isObject) {
        // Looks through the constructors known to the meta-object. One without parameters ends the
        // search; otherwise one that takes a single QObject pointer is used. If neither exists the
        // index stays -1: such a class can be written, but Construct refuses to make one.
        for (int i = 0; i < mo->constructorCount(); ++i) {
            const QMetaMethod c = mo->constructor(i);
            if (c.parameterCount() == 0) {
                table->constructor = i;
                table->constructorTakesParent = false;
                break;
            }
            if (c.parameterCount() == 1 && c.parameterMetaType(0) == QMetaType::fromType<QObject *>()) {
                table->constructor = i;
                table->constructorTakesParent = true;
            }
        }
    }
    return table;
}

// Finds the table of a class, building it on first use. The reference stays valid for the rest of
// the run: nothing removes entries, and the map holds shared pointers, so growing it does not move
// the tables.
const ClassTable &TableFor(const QMetaObject *mo)
{
    static QReadWriteLock lock;
    static QHash<const QMetaObject *, std::shared_ptr<const ClassTable>> tables;
    {
        QReadLocker locker(&lock);
        const auto it = tables.constFind(mo);
        if (it != tables.cend()) return **it;
    }
    // Built with no lock held, so building a large table does not hold up lookups of other
    // classes. Two threads may build the same table at once; the second to take the write lock
    // finds the entry and drops its own copy, so all callers share one.
    auto built = BuildTable(mo);
    QWriteLocker locker(&lock);
    auto it = tables.find(mo);
    if (it == tables.end()) it = tables.insert(mo, built);
    return **it;
}

QString ClassName(const QMetaObject *mo) { return QString::fromLatin1(mo->className()); }

// Throws a JsonError naming the member, its C++ type, what was expected and what came. The names
// array is indexed by QJsonValue's type number, 0 for null up to 5 for an object; an undefined
// value lies outside that range and reads as nothing.
[[noreturn]] void Fail(const Prop &p, const char *expected, const QJsonValue &got)
{
    static const char *const names[] = {"null", "a Boolean", "a number", "a string", "an array", "an object"};
    const int t = int(got.type());
    const char *gotName = t >= 0 && t <= 5 ? names[t] : "nothing";
    throw JsonError(QStringLiteral("member \"%1\" (%2): expected %3, got %4")
                        .arg(p.wireName, QString::fromLatin1(p.meta.typeName()), QLatin1String(expected),
                             QLatin1String(gotName)));
}

// ---------------------------------------------------------------- writing

struct WriteMode
{
    bool typeNames = false;
    bool writeNulls = false; // the plain form with null members written
    TypeSet set = TypeSet::App;
};

// Writes records recursively into a JsonWriter it does not own. WriteMode picks the form: plain
// leaves null members out, writeNulls puts them in, and typeNames puts them in too, adds $type and
// wraps lists as $type and $values. When it throws, the JsonWriter is left with an unfinished
// text.
class Writer
{
public:
    Writer(JsonWriter &w, WriteMode mode) : _w(w), _mode(mode) {}

    void Object(const QObject *obj)
    {
        if (!obj) {
            _w.Null();
            return;
        }
        // Only objects still being written count as a loop. The same object may appear twice side
        // by side, but a child that leads back to an object above it would recurse without end, so
        // it is refused.
        for (const QObject *open : _open)
            if (open == obj) throw JsonError(QStringLiteral("self referencing loop detected for %1").arg(ClassName(obj->metaObject())));
        _open.push_back(obj);
        Members(obj, obj->metaObject(), false);
        _open.pop_back();
    }

    void Gadget(const void *g, const QMetaObject *mo) { Members(g, mo, true); }

    void ObjectList(const QList<const QObject *> &items, const QMetaObject *elementType)
    {
        // Typed form wraps the array: {"$type":"List[Name]","$values":[...]}. In plain form
        // elementType is not looked at, so it matters only together with typeNames.
        if (_mode.typeNames) {
            _w.BeginObject();
            _w.Name(u"$type").Value(Serialization::ListTypeName(TypeName(elementType)));
            _w.Name(u"$values");
        }
        _w.BeginArray();
        for (const QObject *o : items) Object(o);
        _w.EndArray();
        if (_mode.typeNames) _w.EndObject();
    }

private:
    QString TypeName(const QMetaObject *mo) const
    {
        // Typed text can name only classes of the type table, since the reader looks the name up
        // there. An unknown class fails here, when writing, and not later when the text is read
        // back.
        const QString name = TypeTable::NameOf(mo, _mode.set);
        if (name.isNull()) throw JsonError(QStringLiteral("type %1 is not in the type table").arg(ClassName(mo)));
        return name;
    }

    void Members(const void *target, const QMetaObject *mo, bool gadget)
    {
        const ClassTable &table = TableFor(mo);
        _w.BeginObject();
        // Written before all other members, so $type comes first in the object.
        if (_mode.typeNames) _w.Name(u"$type").Value(TypeName(mo));
        for (const Prop &p : table.props) {
            // The pointer that Value takes from v points into this variant, so v has to live until
            // the member is written.
            const QVariant v = gadget ? p.meta.readOnGadget(target) : p.meta.read(static_cast<const QObject *>(target));
            if (IsNull(p, v)) {
                if (_mode.typeNames || _mode.writeNulls) _w.Name(p.wireName).Null();
                continue;
            }
            // Applies to the plain form, also when nulls are written. The typed form keeps the
            // empty list as an empty $values array.
            if (p.omitEmpty && !_mode.typeNames && p.kind == Kind::List && p.list->Count(v.constData()) == 0)
                continue;
            _w.Name(p.wireName);
            Value(p, v);
        }
        _w.EndObject();
    }

    // Tells whether a member counts as null, which decides between leaving it out and writing
    // null. An empty but not null string is a value and is written as "", while an empty URL and
    // an invalid date count as null. Kinds under default have no null state: numbers, plain
    // Booleans, enumerations, gadgets and lists are written whatever they hold.
    static bool IsNull(const Prop &p, const QVariant &v)
    {
        switch (p.kind) {
        case Kind::String: return static_cast<const QString *>(v.constData())->isNull();
        case Kind::QtDateTime: return !static_cast<const QDateTime *>(v.constData())->isValid();
        case Kind::Url: return static_cast<const QUrl *>(v.constData())->isEmpty();
        case Kind::OptString: return !static_cast<const std::optional<QString> *>(v.constData())->has_value();
        case Kind::OptBool: return !static_cast<const std::optional<bool> *>(v.constData())->has_value();
        case Kind::OptInt: return !static_cast<const std::optional<int> *>(v.constData())->has_value();
        case Kind::OptInt64: return !static_cast<const std::optional<qint64> *>(v.constData())->has_value();
        case Kind::OptDouble: return !static_cast<const std::optional<double> *>(v.constData())->has_value();
        case Kind::OptTickDateTime: return !static_cast<const std::optional<DateTime> *>(v.constData())->has_value();
        case Kind::OptIntList: return !static_cast<const std::optional<QList<int>> *>(v.constData())->has_value();
        case Kind::Object: return *static_cast<QObject *const *>(v.constData()) == nullptr;
        case Kind::Variant: return !v.value<QVariant>().isValid() || v.value<QVariant>().isNull();
        case Kind::JsonValue: {
            const QJsonValue j = v.value<QJsonValue>();
            return j.isNull() || j.isUndefined();
        }
        default: return false;
        }
    }

    // Writes one member value by its kind. It relies on IsNull having returned false for the same
    // value: the optional kinds are dereferenced here without a test, and an invalid QDateTime
    // would give no DateTime to write.
    void Value(const Prop &p, const QVariant &v)
    {
        const void *d = v.constData();
        switch (p.kind) {
        case Kind::String: _w.Value(*static_cast<const QString *>(d)); break;
        case Kind::Bool: _w.Value(*static_cast<const bool *>(d)); break;
        case Kind::Int: _w.Value(*static_cast<const int *>(d)); break;
        case Kind::Int64: _w.Value(*static_cast<const qint64 *>(d)); break;
        case Kind::Double: _w.Value(*static_cast<const double *>(d)); break;
        case Kind::QtDateTime: _w.Value(DateTime::FromQDateTime(*static_cast<const QDateTime *>(d))->ToString()); break;
        case Kind::TickDateTime: _w.Value(static_cast<const DateTime *>(d)->ToString()); break;
        case Kind::Url: _w.Value(static_cast<const QUrl *>(d)->toString(QUrl::FullyEncoded)); break;
        case Kind::StringList: {
            const QStringList &list = *static_cast<const QStringList *>(d);
            if (_mode.typeNames) {
                _w.BeginObject();
                _w.Name(u"$type").Value(Serialization::ListTypeName(QStringLiteral("String")));
                _w.Name(u"$values");
            }
            _w.BeginArray();
            for (const QString &s : list) _w.Value(s);
            _w.EndArray();
            if (_mode.typeNames) _w.EndObject();
            break;
        }
        case Kind::IntList:
        case Kind::OptIntList: {
            const QList<int> &list = p.kind == Kind::IntList ? *static_cast<const QList<int> *>(d)
                                                             : **static_cast<const std::optional<QList<int>> *>(d);
            if (_mode.typeNames) {
                _w.BeginObject();
                _w.Name(u"$type").Value(Serialization::ListTypeName(QStringLiteral("Int32")));
                _w.Name(u"$values");
            }
            _w.BeginArray();
            for (int i : list) _w.Value(i);
            _w.EndArray();
            if (_mode.typeNames) _w.EndObject();
            break;
        }
        case Kind::OptString: _w.Value(**static_cast<const std::optional<QString> *>(d)); break;
        case Kind::OptBool: _w.Value(**static_cast<const std::optional<bool> *>(d)); break;
        case Kind::OptInt: _w.Value(**static_cast<const std::optional<int> *>(d)); break;
        case Kind::OptInt64: _w.Value(**static_cast<const std::optional<qint64> *>(d)); break;
        case Kind::OptDouble: _w.Value(**static_cast<const std::optional<double> *>(d)); break;
        case Kind::OptTickDateTime: _w.Value((*static_cast<const std::optional<DateTime> *>(d))->ToString()); break;
        case Kind::Enum: {
            const int value = v.toInt();
            if (p.enumAsText) {
                // A value without a key, such as a combination or a number read from JSON, is
                // written as its number instead of failing.
                const char *key = p.meta.enumerator().valueToKey(value);
                if (key) _w.Value(QString::fromLatin1(key));
                else _w.Value(value);
            } else {
                _w.Value(value);
            }
            break;
        }
        case Kind::Object: Object(*static_cast<QObject *const *>(d)); break;
        case Kind::Gadget: Gadget(d, p.childType); break;
        case Kind::List: {
            const JsonListHandler &h = *p.list;
            const qsizetype n = h.Count(d);
            if (_mode.typeNames) {
                _w.BeginObject();
                _w.Name(u"$type").Value(Serialization::ListTypeName(TypeName(h.ElementMetaObject)));
                _w.Name(u"$values");
            }
            _w.BeginArray();
            for (qsizetype i = 0; i < n; ++i) {
                if (h.ElementIsGadget) Gadget(h.At(d, i), h.ElementMetaObject);
                else Object(static_cast<const QObject *>(h.At(d, i)));
            }
            _w.EndArray();
            if (_mode.typeNames) _w.EndObject();
            break;
        }
        case Kind::VariantMap: {
            const QVariantMap &map = *static_cast<const QVariantMap *>(d);
            _w.BeginObject();
            // The reader removes this marker again when it reads typed text, so $type does not
            // turn up as an entry of the map.
            if (_mode.typeNames) _w.Name(u"$type").Value(QStringLiteral("Map"));
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                _w.Name(it.key()).Value(QJsonValue::fromVariant(it.value()));
            _w.EndObject();
            break;
        }
        case Kind::Variant: _w.Value(QJsonValue::fromVariant(v.value<QVariant>())); break;
        case Kind::JsonObject: _w.Value(QJsonValue(*static_cast<const QJsonObject *>(d))); break;
        case Kind::JsonArray: _w.Value(QJsonValue(*static_cast<const QJsonArray *>(d))); break;
        case Kind::JsonValue: _w.Value(*static_cast<const QJsonValue *>(d)); break;
        }
    }

    JsonWriter &_w;
    WriteMode _mode;
    // The objects being written now, outermost first; Object pushes before the members and pops
    // after them.
    std::vector<const QObject *> _open;
};

// ---------------------------------------------------------------- reading

constexpr qint64 kNoInteger = std::numeric_limits<qint64>::min();

// The exact integer a JSON number holds, if it holds one. V is QJsonValue or
// the iterator's QJsonValueConstRef (which saves making a value per member).
template <typename V>
std::optional<qint64> Integer(const V &v)
{
    // toInteger gives back its argument when the number is not an integer, so the smallest qint64
    // serves as that mark. A number that really is -9223372036854775808 looks the same, and the
    // next test tells it apart by its double, which holds that value exactly.
    const qint64 i = v.toInteger(kNoInteger);
    if (i != kNoInteger) return i;
    if (v.toDouble() == double(kNoInteger)) return kNoInteger;
    return std::nullopt;
}

template <typename V>
QString NumberText(const V &v)
{
    // An integer is printed from its 64-bit value, so a 19-digit id read into a string member
    // keeps all its digits; a double would keep only about 16.
    if (const auto i = Integer(v)) return QString::number(*i);
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// Makes an object through the constructor the class table chose, with no parent. The unique_ptr
// owns it until a MemberSink gives it a parent or the caller releases it.
std::unique_ptr<QObject> Construct(const QMetaObject *mo)
{
    const ClassTable &table = TableFor(mo);
    if (table.constructor < 0) throw JsonError(QStringLiteral("%1 has no invokable constructor").arg(ClassName(mo)));
    QObject *made = nullptr;
    QObject *parent = nullptr;
    // moc's calling convention: the first slot receives the new object, the ones after it point to
    // the arguments. A constructor without parameters does not look at the second slot.
    void *args[] = {&made, &parent};
    mo->static_metacall(QMetaObject::CreateInstance, table.constructor, args);
    if (!made) throw JsonError(QStringLiteral("could not construct %1").arg(ClassName(mo)));
    return std::unique_ptr<QObject>(made);
}

// The member a JSON name stands for, or -1; exact tells whether the case matched too.
int FindMember(const ClassTable &table, const QString &key, bool &exact)
{
    int index = -1;
    // With members id and Id the folded index knows only the first, so the exact table is asked
    // before it. Without such pairs one folded lookup is enough, and comparing the spelling
    // afterwards gives exact.
    if (table.folded.HasCollisions()) index = table.exact.value(key, -1);
    if (index < 0) index = table.folded.Find(key);
    exact = index >= 0 && table.wireNames[size_t(index)] == key;
    return index;
}

void WriteMember(QObject *owner, const Prop &p, QVariant &value)
{
    // values built with the member's exact type skip QMetaProperty::write's
    // conversions and go straight to the setter
    if (value.metaType() != p.type) {
        p.meta.write(owner, value);
        return;
    }
    int status = -1;
    int flags = 0;
    // The argument layout Qt expects for writing a property: the raw value first, then the
    // variant, a status and flags. The raw pointer is taken as it is, which is why the type must
    // match exactly before this point.
    void *argv[] = {value.data(), &value, &status, &flags};
    QMetaObject::metacall(owner, QMetaObject::WriteProperty, p.absoluteIndex, argv);
}

// The members of one record as both readers find them. Staged, nothing is
// written to the target unless every member converts (the caller's object);
// a fresh object that is dropped on failure is written member by member.
// Objects made on the way belong to the target once committed.
class MemberSink
{
public:
    MemberSink(void *target, const QMetaObject *mo, bool gadget, bool staged)
        : table(TableFor(mo)), _target(target), _gadget(gadget), _direct(!staged && !gadget),
          _seen(qsizetype(table.props.size()), 0)
    {
    }

    const ClassTable &table;
    // Owns the child objects until Commit. If a later member fails to convert, they are deleted
    // together with the sink.
    std::vector<std::unique_ptr<QObject>> made;

    // Whether a member found at index is to be read: the exact name wins
    // over a match without regard to case, whatever the order of the members.
    bool Wants(int index, bool exact) const { return index >= 0 && (_seen[index] != 2 || exact); }

    // Takes one converted member, and must be called only after Wants agreed. In
    // {"userId":1,"UserId":2} a member named UserId gets 2, and it does so in the other order too.
    // Between two matches of equal strength the later one wins.
    void Put(int index, bool exact, QVariant value)
    {
        const Prop &p = table.props[size_t(index)];
        // Direct writing goes through the setter at once. Gadgets do not take this path, even when
        // the caller did not ask for staging, as the constructor sets _direct for QObjects only.
        if (_direct) {
            WriteMember(static_cast<QObject *>(_target), p, value);
        } else if (_seen[index]) {
            // A value for this member is already waiting; it is replaced in place, so each member
            // is written once at Commit.
            for (Pending &pv : _pending)
                if (pv.prop == &p) pv.value = std::move(value);
        } else {
            _pending.append(Pending{&p, std::move(value)});
        }
        _seen[index] = exact ? 2 : 1;
    }

    void Commit()
    {
        if (!_gadget) {
            QObject *owner = static_cast<QObject *>(_target);
            // Children get their parent before the pending setters run, so a setter sees an object
            // that already belongs to the target. For direct writing the setters have run by now,
            // and only the parents are still to be set.
            for (auto &o : made) o.release()->setParent(owner);
            for (Pending &pv : _pending) WriteMember(owner, *pv.prop, pv.value);
        } else {
            // gadgets hold values; objects inside them stay unowned as with any gadget
            for (auto &o : made) o.release();
            for (const Pending &pv : _pending) pv.prop->meta.writeOnGadget(_target, pv.value);
        }
    }

private:
    struct Pending
    {
        const Prop *prop;
        QVariant value;
    };
    void *_target;
    bool _gadget;
    bool _direct;
    QVarLengthArray<Pending, 32> _pending;
    // per member: 0 not seen, 1 matched without regard to case, 2 matched exactly
    QVarLengthArray<quint8, 64> _seen;
};

// One member value converted to its property's type. Src is where the value
// comes from: a parsed QJsonValue or a position in JSON text. It gives the
// scalar view (Value(), with QJsonValue's accessors), containers read in place
// (NewObject, IntoGadget, ForEach) and, for members that keep JSON as it is, Json().
template <typename Src>
QVariant ConvertValue(const Prop &p, Src &src, std::vector<std::unique_ptr<QObject>> &made)
{
    // For an array or an object this tells only the kind. A stream source still stands at the
    // opening bracket then, so each case must consume the container, exactly once, or throw;
    // otherwise the reader would go on from the wrong place.
    const auto &v = src.Value();
    const bool null = v.isNull();
    switch (p.kind) {
    case Kind::String:
    case Kind::OptString: {
        QString s;
        // A number is accepted for a string member and keeps its digits: 42 becomes "42". Null
        // gives a null QString, or an empty optional for the optional kind.
        if (v.isString()) s = v.toString();
        else if (v.isDouble()) s = NumberText(v);
        else if (!null) Fail(p, "a string", v);
        if (p.kind == Kind::String) return QVariant(s);
        return QVariant::fromValue(null ? std::optional<QString>() : std::optional<QString>(s));
    }
    case Kind::Bool:
    case Kind::OptBool: {
        bool b = false;
        if (v.isBool()) {
            b = v.toBool();
        } else if (v.isDouble()) {
            // 1 reads as true and 0 as false; any other number fails. Null is accepted only by the
            // optional kind.
            const auto i = Integer(v);
            if (!i || (*i != 0 && *i != 1)) Fail(p, "true, false, 0 or 1", v);
            b = *i == 1;
        } else if (!(null && p.kind == Kind::OptBool)) {
            Fail(p, "a Boolean", v);
        }
        if (p.kind == Kind::Bool) return QVariant(b);
        return QVariant::fromValue(null ? std::optional<bool>() : std::optional<bool>(b));
    }
    case Kind::Int:
    case Kind::OptInt:
    case Kind::Int64:
    case Kind::OptInt64: {
        const bool optional = p.kind == Kind::OptInt || p.kind == Kind::OptInt64;
        const bool wide = p.kind == Kind::Int64 || p.kind == Kind::OptInt64;
        qint64 i = 0;
        if (v.isDouble()) {
            // 12 and 12.0 are both integers here. 12.7 is none: for a 64-bit member it is cut to
            // 12 by the next step, and for a 32-bit member it fails.
            auto n = Integer(v);
            // 64-bit counts (loop counts) may come with a fraction: keep the whole part
            if (!n && wide && std::isfinite(v.toDouble()) && std::abs(v.toDouble()) < 9.2e18)
                n = qint64(std::trunc(v.toDouble()));
            if (!n || (!wide && (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())))
                Fail(p, wide ? "a 64-bit integer" : "a 32-bit integer", v);
            i = *n;
        } else if (v.isString() && !p.intNames.isEmpty()) {
            // The position in the jsonnames list is the value: with the names Low,High the text
            // High reads as 1. The comparison minds case.
            const qsizetype index = p.intNames.indexOf(v.toString());
            if (index < 0) Fail(p, "an integer or one of its names", v);
            i = index;
        } else if (!(null && optional)) {
            Fail(p, "an integer", v);
        }
        switch (p.kind) {
        case Kind::Int: return QVariant(int(i));
        case Kind::Int64: return QVariant(i);
        case Kind::OptInt: return QVariant::fromValue(null ? std::optional<int>() : std::optional<int>(int(i)));
        default: return QVariant::fromValue(null ? std::optional<qint64>() : std::optional<qint64>(i));
        }
    }
    case Kind::Double:
    case Kind::OptDouble: {
        if (v.isDouble()) {
            if (p.kind == Kind::Double) return QVariant(v.toDouble());
            return QVariant::fromValue(std::optional<double>(v.toDouble()));
        }
        if (null && p.kind == Kind::OptDouble) return QVariant::fromValue(std::optional<double>());
        Fail(p, "a number", v);
    }
    case Kind::QtDateTime:
    case Kind::TickDateTime:
    case Kind::OptTickDateTime: {
        // Stays empty only for a null that the kind allows. TickDateTime refuses null, so dt is
        // set whenever that kind dereferences it below.
        std::optional<DateTime> dt;
        if (v.isString()) {
            dt = DateTime::Parse(v.toString());
            if (!dt) Fail(p, "a date-time text", v);
        } else if (!(null && p.kind != Kind::TickDateTime)) {
            Fail(p, "a date-time text", v);
        }
        if (p.kind == Kind::QtDateTime) return QVariant(dt ? dt->ToQDateTime() : QDateTime());
        if (p.kind == Kind::TickDateTime) return QVariant::fromValue(*dt);
        return QVariant::fromValue(dt);
    }
    case Kind::Url:
        if (v.isString()) return QVariant(QUrl(v.toString()));
        if (null) return QVariant(QUrl());
        Fail(p, "a string", v);
    case Kind::StringList: {
        QStringList list;
        if (null) return QVariant(list);
        // ForEach hands over each element as a source of the same type, so this code serves both
        // readers. A null element is kept as a null string, so the positions of the others do not
        // shift.
        src.ForEach(p, nullptr, [&](Src &item) {
            const auto &e = item.Value();
            if (e.isString()) list.append(e.toString());
            else if (e.isDouble()) list.append(NumberText(e));
            else if (e.isNull()) list.append(QString());
            else Fail(p, "a list of strings", e);
        });
        return QVariant(list);
    }
    case Kind::IntList:
    case Kind::OptIntList: {
        if (null) {
            if (p.kind == Kind::IntList) return QVariant::fromValue(QList<int>());
            return QVariant::fromValue(std::optional<QList<int>>());
        }
        QList<int> list;
        src.ForEach(p, nullptr, [&](Src &item) {
            const auto &e = item.Value();
            // A list of integers is strict: a null, a fraction such as 1.5, or a number beyond 32
            // bits fails the whole member instead of being dropped.
            const auto n = e.isDouble() ? Integer(e) : std::nullopt;
            if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
                Fail(p, "a list of 32-bit integers", e);
            list.append(int(*n));
        });
        if (p.kind == Kind::IntList) return QVariant::fromValue(list);
        return QVariant::fromValue(std::optional<QList<int>>(list));
    }
    case Kind::Enum: {
        const QMetaEnum e = p.meta.enumerator();
        int value = 0;
        if (v.isDouble()) {
            const auto n = Integer(v);
            if (!n) Fail(p, "an enumeration value", v);
            value = int(*n);
        } else if (v.isString()) {
            bool ok = false;
            // The exact key is tried first, so keys that differ only in case stay apart; only if
            // that fails does the first key that matches without regard to case count.
            value = e.keyToValue(v.toString().toLatin1().constData(), &ok);
            if (!ok) {
                // key text without regard to case
                const QString wanted = v.toString();
                for (int k = 0; k < e.keyCount() && !ok; ++k)
                    if (wanted.compare(QLatin1String(e.key(k)), Qt::CaseInsensitive) == 0) {
                        value = e.value(k);
                        ok = true;
                    }
            }
            if (!ok) Fail(p, "an enumeration key", v);
        } else {
            Fail(p, "an enumeration value", v);
        }
        // The variant gets the enumeration's own type, so WriteMember can go straight to the
        // setter. The integer is stored at the width of that type: writing four bytes into an
        // enumeration of one byte would run past it.
        QVariant out(p.type);
        // enumerations are stored as their underlying integer
        switch (p.type.sizeOf()) {
        case 1: *static_cast<qint8 *>(out.data()) = qint8(value); break;
        case 2: *static_cast<qint16 *>(out.data()) = qint16(value); break;
        case 8: *static_cast<qint64 *>(out.data()) = value; break;
        default: *static_cast<qint32 *>(out.data()) = value; break;
        }
        return out;
    }
    case Kind::Object: {
        QObject *child = nullptr;
        if (v.isObject()) {
            // The child goes into made before the member is finished, so it has an owner at every
            // moment, including when a later member throws.
            made.push_back(src.NewObject(p.childType));
            child = made.back().get();
        } else if (!null) {
            Fail(p, "an object", v);
        }
        // The variant is built from the address of the pointer, with the member's own pointer
        // type. A JSON null leaves child null, which clears the member.
        return QVariant(p.type, &child);
    }
    case Kind::Gadget: {
        // A gadget is held by value and cannot be null, so null is refused here, unlike for an
        // object member.
        if (!v.isObject()) Fail(p, "an object", v);
        QVariant out(p.type);
        src.IntoGadget(out.data(), p.childType);
        return out;
    }
    case Kind::List: {
        const JsonListHandler &h = *p.list;
        QVariant out(h.ListType);
        // Null gives an empty list. Inside the list a null element is kept as a null pointer for
        // objects but fails for gadgets, which have no null.
        if (null) return out;
        src.ForEach(p, h.ElementIsGadget ? nullptr : h.ElementMetaObject, [&](Src &item) {
            const auto &e = item.Value();
            if (h.ElementIsGadget) {
                if (!e.isObject()) Fail(p, "a list of objects", e);
                QVariant element(h.ElementType);
                item.IntoGadget(element.data(), h.ElementMetaObject);
                h.Append(out.data(), element.constData());
            } else if (e.isObject()) {
                made.push_back(item.NewObject(h.ElementMetaObject));
                h.Append(out.data(), made.back().get());
            } else if (e.isNull()) {
                h.Append(out.data(), nullptr);
            } else {
                Fail(p, "a list of objects", e);
            }
        });
        return out;
    }
    case Kind::VariantMap: {
        if (null) return QVariant(QVariantMap());
        if (!v.isObject()) Fail(p, "an object", v);
        // Json() is called once and its result kept, as a stream source moves past the container
        // when it is asked.
        QVariantMap map = src.Json().toObject().toVariantMap();
        if (src.TypeNames()) map.remove(QStringLiteral("$type"));
        return QVariant(map);
    }
    case Kind::Variant: return QVariant::fromValue(src.Json().toVariant());
    case Kind::JsonObject:
        if (null) return QVariant(QJsonObject());
        if (!v.isObject()) Fail(p, "an object", v);
        return QVariant(src.Json().toObject());
    case Kind::JsonArray:
        if (null) return QVariant(QJsonArray());
        if (!v.isArray()) Fail(p, "an array", v);
        return QVariant(src.Json().toArray());
    case Kind::JsonValue: return QVariant(src.Json());
    }
    return QVariant();
}

// Reads records from a parsed QJsonObject; with typeNames, "$type" members
// choose the record type (from the type table only).
class Reader
{
public:
    // Without typeNames a $type member has no special meaning and is skipped like any unknown
    // name. set chooses which part of the type table names are looked up in.
    explicit Reader(bool typeNames, TypeSet set = TypeSet::App) : _typeNames(typeNames), _set(set) {}

    bool TypeNames() const { return _typeNames; }

    void Into(void *target, const QMetaObject *mo, bool gadget, const QJsonObject &json, bool staged = true);

    // Makes a record of the declared class, or of the class $type names in typed form. A missing
    // $type falls back to the declared class; one that is not a string fails.
    std::unique_ptr<QObject> NewObject(const QMetaObject *declared, const QJsonObject &json)
    {
        const QMetaObject *mo = declared;
        if (_typeNames) {
            const QJsonValue t = json.value(QLatin1String("$type"));
            if (!t.isUndefined()) {
                if (!t.isString()) throw JsonError(QStringLiteral("\"$type\" is not a string"));
                mo = Allowed(t.toString(), declared);
            }
        }
        std::unique_ptr<QObject> obj = Construct(mo);
        // Filled directly, not staged: nobody else holds the object yet, so half-written members
        // cannot be seen after a failure.
        Into(obj.get(), mo, false, json, false); // a failure drops obj whole
        return obj;
    }

    // A name from the type table that is the declared type or derives from it.
    const QMetaObject *Allowed(const QString &name, const QMetaObject *declared)
    {
        const TypeTable::Entry *e = TypeTable::Find(name, _set);
        if (!e) throw JsonError(QStringLiteral("\"$type\" %1 is not a known type").arg(name));
        // The named class has to fit where it is going to be stored: a member declared as a base
        // class takes a derived record, but not an unrelated one. declared is null only where any
        // class of the table will do, at the top of DeserializeType.
        if (declared && !e->MetaObject->inherits(declared))
            throw JsonError(QStringLiteral("\"$type\" %1 is not a %2").arg(name, ClassName(declared)));
        return e->MetaObject;
    }

    // The elements of a list value: an array, or in typed form {"$type", "$values"}.
    QJsonArray Elements(const Prop *p, const QJsonValue &v, const QMetaObject *elementType)
    {
        // A bare array is accepted in typed form too; the wrapper with $values is looked for only
        // when the value is an object.
        if (v.isArray()) return v.toArray();
        if (_typeNames && v.isObject()) {
            const QJsonObject o = v.toObject();
            const QJsonValue t = o.value(QLatin1String("$type"));
            const QJsonValue values = o.value(QLatin1String("$values"));
            if (values.isArray()) {
                if (elementType && t.isString()) CheckListType(t.toString(), elementType);
                return values.toArray();
            }
        }
        if (p) Fail(*p, "an array", v);
        throw JsonError(QStringLiteral("expected a list"));
    }

    void CheckListType(const QString &listName, const QMetaObject *elementType)
    {
        // The prefix is List[ , made by cutting the closing bracket off the name of a list with no
        // element name. From List[Name] the step below takes Name and checks it like any $type,
        // against the element type.
        const QString prefix = Serialization::ListTypeName(QString()).chopped(1);
        if (!listName.startsWith(prefix) || !listName.endsWith(u']'))
            throw JsonError(QStringLiteral("\"$type\" %1 is not a list").arg(listName));
        Allowed(listName.mid(prefix.size()).chopped(1), elementType);
    }

private:
    bool _typeNames;
    TypeSet _set;
};

// A member value of a parsed QJsonObject, for ConvertValue.
class JsonSource
{
public:
    // Keeps its own copy of the value but only a reference to the reader, which must outlive it.
    // NewObject and IntoGadget go back into the reader, and this is how nested records recurse.
    JsonSource(Reader &reader, QJsonValue value) : _reader(reader), _value(std::move(value)) {}

    const QJsonValue &Value() const { return _value; }
    const QJsonValue &Json() const { return _value; }
    bool TypeNames() const { return _reader.TypeNames(); }
    std::unique_ptr<QObject> NewObject(const QMetaObject *mo) { return _reader.NewObject(mo, _value.toObject()); }
    void IntoGadget(void *gadget, const QMetaObject *mo) { _reader.Into(gadget, mo, true, _value.toObject()); }

    template <typename F>
    void ForEach(const Prop &p, const QMetaObject *elementType, F one)
    {
        for (const QJsonValue &item : _reader.Elements(&p, _value, elementType)) {
            JsonSource element(_reader, item);
            one(element);
        }
    }

private:
    Reader &_reader;
    QJsonValue _value;
};

// Reads one parsed object into target. Each name is matched first and converted only if the sink
// wants it, so an unknown member or a weaker match cannot fail the read with its type. Staged, a
// conversion error leaves target as it was, because writing starts in Commit.
void Reader::Into(void *target, const QMetaObject *mo, bool gadget, const QJsonObject &json, bool staged)
{
    MemberSink sink(target, mo, gadget, staged);
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        bool exact = false;
        const int index = FindMember(sink.table, it.key(), exact);
        if (!sink.Wants(index, exact)) continue; // not a member of this record, or a weaker match
        JsonSource value(*this, it.value());
        sink.Put(index, exact, ConvertValue(sink.table.props[size_t(index)], value, sink.made));
    }
    sink.Commit();
}

// ---------------------------------------------------------------- streaming reader
//
// Reads UTF-8 JSON text straight into records, without building a
// QJsonDocument first: member names are matched on the bytes, unknown
// members are skipped without being decoded. Replies of the web API go
// through here; the conversions are ConvertValue's, as for parsed objects.

// A scalar as ConvertValue reads it (the QJsonValue accessors it uses).
struct Scalar
{
    QJsonValue::Type type = QJsonValue::Null;
    bool boolean = false;
    // Says which of the next two fields holds the number: integer when true, number when false.
    // Keeping integers apart preserves all 64 bits, which a double cannot.
    bool integral = false;
    qint64 integer = 0;
    double number = 0;
    QString text;

    bool isNull() const { return type == QJsonValue::Null; }
    bool isBool() const { return type == QJsonValue::Bool; }
    bool isDouble() const { return type == QJsonValue::Double; }
    bool isString() const { return type == QJsonValue::String; }
    bool isArray() const { return type == QJsonValue::Array; }
    bool isObject() const { return type == QJsonValue::Object; }
    bool toBool() const { return boolean; }
    double toDouble() const { return integral ? double(integer) : number; }
    qint64 toInteger(qint64 defaultValue) const
    {
        if (integral) return integer;
        // a number such as 12.0 counts as the integer it equals
        if (std::isfinite(number) && number == std::floor(number) && number >= -9.2e18 && number <= 9.2e18)
            return qint64(number);
        return defaultValue;
    }
    QString toString() const { return text; }
    // a scalar as JSON (containers are materialized by the reader instead);
    // also what error messages report
    operator QJsonValue() const
    {
        switch (type) {
        case QJsonValue::Bool: return QJsonValue(boolean);
        case QJsonValue::Double: return integral ? QJsonValue(integer) : QJsonValue(number);
        case QJsonValue::String: return QJsonValue(text);
        // Only the kind is known here, so an empty container stands in for the real one. That is
        // enough for Fail, which reports the type; the contents come from Materialize.
        case QJsonValue::Array: return QJsonValue(QJsonArray());
        case QJsonValue::Object: return QJsonValue(QJsonObject());
        default: return QJsonValue();
        }
    }
};

// A recursive-descent reader over a byte buffer it does not own; the buffer must stay alive and
// unchanged until reading ends. _p moves forward only, so each value has to be read or skipped
// exactly once. After an exception the position and the depth are left as they were, and the
// reader is not to be used again.
class StreamReader
{
public:
    explicit StreamReader(const QByteArray &utf8)
        : _begin(utf8.constData()), _p(utf8.constData()), _end(utf8.constData() + utf8.size())
    {
        // a byte order mark is not part of the text
        if (_end - _p >= 3 && uchar(_p[0]) == 0xEF && uchar(_p[1]) == 0xBB && uchar(_p[2]) == 0xBF) _p += 3;
    }

    // Reads the whole text into target. Staged, the members wait until the text after the closing
    // brace has been checked as well; otherwise they are written as they come.
    void ReadTopObject(QObject *target, bool staged)
    {
        SkipWs();
        if (Peek() != '{') throw JsonError(QStringLiteral("expected a JSON object"));
        Into(target, target->metaObject(), false, staged);
    }

    // The text of the top-level member of that name, exact match first; no value when absent.
    std::optional<std::pair<qsizetype, qsizetype>> FindTopMember(QStringView name)
    {
        SkipWs();
        if (Peek() != '{') throw JsonError(QStringLiteral("expected a JSON object"));
        std::optional<std::pair<qsizetype, qsizetype>> exact, folded;
        Members([&](QByteArrayView raw, QString &decoded, bool plain) {
            if (plain) decoded = QString::fromUtf8(raw);
            SkipWs();
            // The span starts at the value itself, after any blanks. For {"a": [1, 2]} and the
            // name a it is offset 6, length 6. Offsets count from the start of the buffer,
            // including a byte order mark, so they can be used on the original bytes.
            const char *start = _p;
            Skip();
            const std::pair<qsizetype, qsizetype> span{start - _begin, _p - start};
            if (!exact && decoded == name) exact = span;
            else if (!folded && decoded.compare(name, Qt::CaseInsensitive) == 0) folded = span;
        });
        // The search does not stop at a match: the whole text is walked, so text that is broken
        // further on fails even when the member was found. Of several equal names the first one
        // counts.
        Finish();
        return exact ? exact : folded;
    }

    QList<QObject *> ReadTopList(const QMetaObject *elementType, bool nullItems = false)
    {
        SkipWs();
        if (Peek() != '[') throw JsonError(QStringLiteral("expected a JSON array"));
        // Owns the records until the whole array and the end of the text have been read; a failure
        // in the last one frees them all. The list returned afterwards hands them to the caller
        // without a parent.
        std::vector<std::unique_ptr<QObject>> made;
        Items([&] {
            SkipWs();
            if (nullItems && Peek() == 'n') {
                Literal("null", 4);
                made.push_back(nullptr);
                return;
            }
            if (Peek() != '{') throw JsonError(QStringLiteral("expected a list of objects"));
            made.push_back(NewObject(elementType));
        });
        Finish();
        QList<QObject *> out;
        for (auto &o : made) out.append(o.release());
        return out;
    }

private:
    [[noreturn]] void Bad(const char *what) const
    {
        throw JsonError(QStringLiteral("not valid JSON at offset %1: %2").arg(_p - _begin).arg(QLatin1String(what)));
    }

    // Gives a zero character at the end of the text. No branch of the grammar accepts it, so
    // callers need no separate end test before comparing.
    char Peek() const { return _p < _end ? *_p : '\0'; }

    void SkipWs()
    {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    void Expect(char c)
    {
        SkipWs();
        if (Peek() != c) Bad(c == ':' ? "expected ':'" : "unexpected character");
        ++_p;
    }

    void Finish()
    {
        SkipWs();
        if (_p != _end) Bad("garbage after the JSON value");
    }

    void EnterNesting()
    {
        // Reading and skipping recurse once per level, so this limit bounds the stack. 512 levels
        // pass and the 513th fails. Members and Items lower the count again at the closing
        // bracket.
        if (++_depth > 512) Bad("nested too deeply");
    }

    // After an item of an array or object: true when another follows.
    bool NextItem(char close)
    {
        SkipWs();
        if (Peek() == ',') {
            ++_p;
            return true;
        }
        // The caller goes back to reading an item after a comma, so a trailing comma as in [1,]
        // fails there, because a bracket does not begin a value.
        if (Peek() == close) {
            ++_p;
            return false;
        }
        Bad("expected ',' or the end of a list");
    }

    // A string's raw bytes when it has no escapes (the usual member name), or
    // its decoded text; _p moves past the closing quote.
    bool ReadString(QByteArrayView &raw, QString &decoded)
    {
        // The caller has seen the quote. Searching byte by byte works on UTF-8, since the bytes of
        // a multi-byte character are all 0x80 or more and cannot look like a quote or a backslash.
        ++_p; // opening quote
        const char *start = _p;
        while (_p < _end) {
            const uchar c = uchar(*_p);
            if (c == '"') {
                raw = QByteArrayView(start, _p - start);
                ++_p;
                return true;
            }
            if (c == '\\') break;
            ++_p;
        }
        if (_p >= _end) Bad("unterminated string");
        // escapes: decode the whole string
        QString out = QString::fromUtf8(start, _p - start);
        while (_p < _end) {
            const char *run = _p;
            while (_p < _end && *_p != '"' && *_p != '\\') ++_p;
            // A run ends at a quote or a backslash, both single bytes, so cutting here cannot
            // split a multi-byte character.
            out += QString::fromUtf8(run, _p - run);
            if (_p >= _end) Bad("unterminated string");
            if (*_p == '"') {
                ++_p;
                decoded = std::move(out);
                return false;
            }
            ++_p; // backslash
            if (_p >= _end) Bad("unterminated string");
            // as lenient as QJsonDocument: raw control characters pass, and an
            // unknown escape stands for its letter
            const char escaped = *_p++;
            switch (escaped) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                char16_t unit = Hex4();
                if (QChar::isHighSurrogate(unit) && _end - _p >= 6 && _p[0] == '\\' && _p[1] == 'u') {
                    _p += 2;
                    const char16_t low = Hex4();
                    out += QChar(unit);
                    unit = low;
                }
                out += QChar(unit);
                break;
            }
            default: out += QChar(uchar(escaped)); break;
            }
        }
        Bad("unterminated string");
    }

    char16_t Hex4()
    {
        // Checked once for all four digits, so the loop needs no end test. 00e9 gives 0xe9, and
        // each digit moves the earlier ones up by four bits.
        if (_end - _p < 4) Bad("short \\u escape");
        char16_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *_p++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= char16_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= char16_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= char16_t(c - 'A' + 10);
            else Bad("bad \\u escape");
        }
        return v;
    }

    QString StringValue()
    {
        QByteArrayView raw;
        QString decoded;
        if (ReadString(raw, decoded)) return QString::fromUtf8(raw);
        return decoded;
    }

    void Number(Scalar &s)
    {
        const char *start = _p;
        if (Peek() == '-') ++_p;
        // A leading zero ends the whole part. In 012 the number is 0, and the 1 after it is
        // refused by whoever expects a comma or the end.
        if (Peek() == '0') {
            ++_p;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9') ++_p;
        } else {
            Bad("bad number");
        }
        bool integral = true;
        if (Peek() == '.') {
            integral = false;
            ++_p;
            if (!(Peek() >= '0' && Peek() <= '9')) Bad("bad number");
            while (Peek() >= '0' && Peek() <= '9') ++_p;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integral = false;
            ++_p;
            if (Peek() == '+' || Peek() == '-') ++_p;
            if (!(Peek() >= '0' && Peek() <= '9')) Bad("bad number");
            while (Peek() >= '0' && Peek() <= '9') ++_p;
        }
        s.type = QJsonValue::Double;
        if (integral) {
            // Fails with an error code when the number does not fit into 64 bits:
            // 12345678901234567890 goes on to be read again as a double.
            const auto r = std::from_chars(start, _p, s.integer);
            if (r.ec == std::errc()) {
                s.integral = true;
                return;
            }
        }
        // beyond 64 bits, or a fraction: a double, as QJsonDocument keeps it
        s.integral = false;
        const auto r = std::from_chars(start, _p, s.number);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) Bad("bad number");
    }

    void Literal(const char *word, size_t length)
    {
        // Compares the length first, so memcmp does not read past the end of the buffer.
        if (size_t(_end - _p) < length || memcmp(_p, word, length) != 0) Bad("unknown literal");
        _p += length;
    }

    // Reads a scalar; for an array or an object only its kind (the reader
    // stays at its first character).
    Scalar Value()
    {
        SkipWs();
        Scalar s;
        switch (Peek()) {
        case '"':
            s.type = QJsonValue::String;
            s.text = StringValue();
            break;
        case '{': s.type = QJsonValue::Object; break;
        case '[': s.type = QJsonValue::Array; break;
        case 't':
            Literal("true", 4);
            s.type = QJsonValue::Bool;
            s.boolean = true;
            break;
        case 'f':
            Literal("false", 5);
            s.type = QJsonValue::Bool;
            break;
        case 'n':
            Literal("null", 4);
            s.type = QJsonValue::Null;
            break;
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) Number(s);
            else Bad(_p >= _end ? "unexpected end" : "unexpected character");
        }
        return s;
    }

    void Skip()
    {
        // Moves past one value of any kind without building it. Containers recurse, so brackets
        // and commas inside are still checked; a scalar is read and thrown away.
        SkipWs();
        switch (Peek()) {
        case '{': Members([this](QByteArrayView, QString &, bool) { Skip(); }); return;
        case '[': Items([this] { Skip(); }); return;
        case '"': {
            QByteArrayView raw;
            QString decoded;
            ReadString(raw, decoded);
            return;
        }
        default: Value();
        }
    }

    // The members of the object at the reader's position ('{'), each handed
    // to one(raw, decoded, plain) with the reader at its value, which one()
    // reads or skips; plain: the name had no escapes and is in raw, else in decoded.
    template <typename F>
    void Members(F one)
    {
        ++_p;
        EnterNesting();
        SkipWs();
        if (Peek() == '}') {
            ++_p;
        } else {
            for (;;) {
                SkipWs();
                if (Peek() != '"') Bad("expected a member name");
                QByteArrayView raw;
                QString decoded;
                const bool plain = ReadString(raw, decoded);
                // The colon is consumed here, so one() starts right at the value, perhaps with
                // blanks before it. one() must move past that value, as NextItem expects a comma
                // or the closing brace next.
                Expect(':');
                one(raw, decoded, plain);
                if (!NextItem('}')) break;
            }
        }
        --_depth;
    }

    // The items of the array at the reader's position ('['), each read by one().
    template <typename F>
    void Items(F one)
    {
        ++_p;
        EnterNesting();
        SkipWs();
        if (Peek() == ']') {
            ++_p;
        } else {
            do one(); while (NextItem(']'));
        }
        --_depth;
    }

    // The next value as a QJsonValue, for members that keep JSON as it is.
    QJsonValue Materialize()
    {
        SkipWs();
        const char *start = _p;
        Skip();
        // Skip finds where the value ends, and only that stretch is parsed again. The brackets
        // around it make it the first element of an array, so at(0) returns it in the same way for
        // an object and for an array.
        QByteArray text = QByteArray("[") + QByteArray(start, _p - start) + ']';
        return QJsonDocument::fromJson(text).array().at(0);
    }

    std::unique_ptr<QObject> NewObject(const QMetaObject *mo)
    {
        std::unique_ptr<QObject> obj = Construct(mo);
        Into(obj.get(), mo, false, false); // a failure drops obj whole
        return obj;
    }

    // The elements of an array member, each read by one().
    template <typename F>
    void Elements(const Prop &p, const Scalar &s, F one)
    {
        if (!s.isArray()) Fail(p, "an array", s);
        Items(one);
    }

    // The member value at the reader's position, for ConvertValue: scalars
    // are read at once, containers in place when the conversion asks for them.
    class Source
    {
    public:
        // Reading the scalar moves the reader at once, so a source must be made only when its
        // value is going to be used. For a container the reader stays at the bracket until Json,
        // NewObject, IntoGadget or ForEach consumes it.
        explicit Source(StreamReader &reader) : _reader(reader), _scalar(reader.Value()) {}

        const Scalar &Value() const { return _scalar; }
        QJsonValue Json()
        {
            // Moves the reader past the container, so a second call would take whatever follows
            // it.
            if (_scalar.isArray() || _scalar.isObject()) return _reader.Materialize();
            return QJsonValue(_scalar);
        }
        bool TypeNames() const { return false; }
        std::unique_ptr<QObject> NewObject(const QMetaObject *mo) { return _reader.NewObject(mo); }
        // The staged argument makes no difference for a gadget: MemberSink holds a gadget's
        // members back until Commit in any case.
        void IntoGadget(void *gadget, const QMetaObject *mo) { _reader.Into(gadget, mo, true, false); }

        template <typename F>
        void ForEach(const Prop &p, const QMetaObject *, F one)
        {
            _reader.Elements(p, _scalar, [&] {
                // Made once per item, with the reader at that item; its constructor reads the item
                // if it is a scalar.
                Source element(_reader);
                one(element);
            });
        }

    private:
        StreamReader &_reader;
        Scalar _scalar;
    };

    void Into(void *target, const QMetaObject *mo, bool gadget, bool staged)
    {
        // One sink per record. Nested records run this method again with sinks of their own, so
        // inner objects are complete and own their children before the outer member is stored.
        MemberSink sink(target, mo, gadget, staged);
        const ClassTable &table = sink.table;
        SkipWs(); // at '{', checked by the caller
        Members([&](QByteArrayView raw, const QString &decoded, bool plain) {
            int index = -1;
            bool exact = false;
            if (!plain) {
                index = FindMember(table, decoded, exact);
            } else if (table.folded.HasCollisions() || !IsAscii(raw)) {
                // The byte lookup folds ASCII only and does not consult the exact table, so names
                // with other characters, or classes with members that differ only in case, are
                // decoded and take the QString path.
                index = FindMember(table, QString::fromUtf8(raw), exact);
            } else {
                index = table.folded.Find(raw);
                exact = index >= 0 && table.wireNamesUtf8[size_t(index)] == raw;
            }
            if (!sink.Wants(index, exact)) {
                Skip(); // not a member of this record, or a weaker match
                return;
            }
            // Made only after Wants agreed, because constructing it consumes input that the branch
            // above has to skip instead.
            Source value(*this);
            sink.Put(index, exact, ConvertValue(table.props[size_t(index)], value, sink.made));
        });
        if (_depth == 0) Finish(); // nothing may follow the top object, and it is checked before any write
        sink.Commit();
    }

    static bool IsAscii(QByteArrayView raw)
    {
        for (const char c : raw)
            if (uchar(c) >= 0x80) return false;
        return true;
    }

    // The start of the buffer, kept only to compute offsets for errors and member spans. _p is the
    // next byte to read and _end lies one past the last.
    const char *_begin;
    const char *_p;
    const char *_end;
    int _depth = 0;
};

// Parses into a QJsonDocument for the readers that need the whole tree, turning Qt's error code
// into a JsonError with the offset.
QJsonDocument Parse(const QByteArray &utf8)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return doc;
}

} // namespace

// ---------------------------------------------------------------- public operations

QByteArray Serialization::ReadAllAndClose(QIODevice *stream)
{
    if (!stream) return QByteArray();
    QByteArray bytes = stream->readAll();
    stream->close();
    // A byte order mark tells UTF-16 or UTF-32 text, which is converted to UTF-8. Bytes without a
    // mark are returned as they are and taken as UTF-8 later; a UTF-8 mark stays in and is passed
    // over by StreamReader.
    if (auto encoding = QStringConverter::encodingForData(bytes); encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decode(*encoding);
        return QString(decode(bytes)).toUtf8();
    }
    return bytes;
}

QString Serialization::ListTypeName(const QString &elementTypeName)
{
    // String gives List[String]. Reader::CheckListType takes such names apart again, so the two
    // must change together.
    return QStringLiteral("List[") + elementTypeName + u']';
}

QJsonObject Serialization::ParseObject(const QByteArray &utf8)
{
    const QJsonDocument doc = Parse(utf8);
    if (!doc.isObject()) throw JsonError(QStringLiteral("expected a JSON object"));
    return doc.object();
}

void Serialization::WriteObject(JsonWriter &writer, const QObject *obj, bool typeNames)
{
    Writer(writer, WriteMode{typeNames}).Object(obj);
}

QString Serialization::Serialize(const QObject *obj)
{
    // No object gives a null string, not the text null. WriteObject differs: there a null object
    // writes null into the running text, since a value is due at that place.
    if (!obj) return QString();
    JsonWriter w;
    Writer(w, WriteMode{false}).Object(obj);
    return w.TakeText();
}

QString Serialization::SerializeType(const QObject *obj, TypeSet set)
{
    if (!obj) return QString();
    JsonWriter w;
    // The typed form: type names on, nulls written, and names taken from set. The mode is filled
    // by position, so its order must follow the fields of WriteMode.
    Writer(w, WriteMode{true, true, set}).Object(obj);
    return w.TakeText();
}

QString Serialization::SerializeWithNulls(const QObject *obj)
{
    if (!obj) return QString();
    JsonWriter w;
    Writer(w, WriteMode{false, true}).Object(obj);
    return w.TakeText();
}

QString Serialization::SerializeGadgetImpl(const void *gadget, const QMetaObject *metaObject)
{
    JsonWriter w;
    Writer(w, WriteMode{false}).Gadget(gadget, metaObject);
    return w.TakeText();
}

QString Serialization::SerializeObjectList(const QList<const QObject *> &list, bool typeNames,
                                           const QMetaObject *elementType)
{
    JsonWriter w;
    Writer(w, WriteMode{typeNames}).ObjectList(list, elementType);
    return w.TakeText();
}

void Serialization::ReadInto(QObject *target, const QJsonObject &json)
{
    // Staged by default, so target is unchanged if a member does not convert.
    Reader(false).Into(target, target->metaObject(), false, json);
}

void Serialization::ReadInto(QObject *target, const QByteArray &utf8)
{
    StreamReader(utf8).ReadTopObject(target, true);
}

QByteArray Serialization::MemberText(const QByteArray &utf8, QStringView name)
{
    const auto span = StreamReader(utf8).FindTopMember(name);
    if (!span) return QByteArray();
    // The bytes are returned as they stand in the text: a string keeps its quotes and escapes. An
    // empty array means the member is absent, as a value present has at least one byte.
    return utf8.mid(span->first, span->second);
}

QList<QObject *> Serialization::ReadObjects(const QByteArray &utf8, const QMetaObject *elementType)
{
    // Null items are allowed and come back as null pointers, so positions match the text.
    // ReadObjectList in plain form refuses them.
    return StreamReader(utf8).ReadTopList(elementType, true);
}

void Serialization::ReadNew(QObject *target, const QByteArray &utf8)
{
    // Writes members as they are read. If this throws, the caller must drop target: some members
    // are already set, and the child objects made for it have been deleted.
    StreamReader(utf8).ReadTopObject(target, false);
}

void Serialization::ReadGadgetInto(void *gadget, const QMetaObject *metaObject, const QJsonObject &json)
{
    Reader(false).Into(gadget, metaObject, true, json);
}

std::unique_ptr<QObject> Serialization::DeserializeType(const QString &text, TypeSet set)
{
    // Blank text means nothing was stored and gives null; any other text must hold a typed object
    // or it throws.
    if (IsBlank(text)) return nullptr;
    const QJsonDocument doc = Parse(text.toUtf8());
    if (!doc.isObject()) throw JsonError(QStringLiteral("expected a JSON object"));
    const QJsonObject json = doc.object();
    const QJsonValue t = json.value(QLatin1String("$type"));
    if (!t.isString()) throw JsonError(QStringLiteral("no \"$type\" at the top of the text"));
    Reader reader(true, set);
    // No declared class is given, so any class of the chosen set passes. The table can also hold
    // gadgets, which cannot be returned as a QObject, hence the check that follows.
    const QMetaObject *mo = reader.Allowed(t.toString(), nullptr);
    if (!mo->inherits(&QObject::staticMetaObject))
        throw JsonError(QStringLiteral("\"$type\" %1 is not an object type").arg(t.toString()));
    return reader.NewObject(mo, json);
}

QList<QObject *> Serialization::ReadObjectList(const QString &text, const QMetaObject *elementType, bool typeNames)
{
    QList<QObject *> out;
    if (IsBlank(text)) return out;
    // Plain text goes through the stream reader. The rest of the method serves the typed form,
    // where $type may come after other members and the object has to be parsed whole first.
    if (!typeNames) return StreamReader(text.toUtf8()).ReadTopList(elementType);
    const QJsonDocument doc = Parse(text.toUtf8());
    Reader reader(typeNames);
    QJsonArray items;
    if (doc.isArray()) {
        items = doc.array();
    } else if (doc.isObject() && typeNames) {
        items = reader.Elements(nullptr, QJsonValue(doc.object()), elementType);
    } else {
        throw JsonError(QStringLiteral("expected a JSON array"));
    }
    // Holds the records until all have been read, so a failure at the third frees the first two.
    // The caller then owns the released pointers, which have no parent.
    std::vector<std::unique_ptr<QObject>> made;
    for (const QJsonValue &item : items) {
        if (!item.isObject()) throw JsonError(QStringLiteral("expected a list of objects"));
        made.push_back(reader.NewObject(elementType, item.toObject()));
    }
    for (auto &o : made) out.append(o.release());
    return out;
}

} // namespace zupo
