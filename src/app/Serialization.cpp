/*
 * Maps Qt records to JSON and back through their meta-object properties. A ClassTable, built at a
 * class's first use and then cached, says how its properties are named and converted, and both
 * Writer and Reader walk it. There are two forms: plain, and typed, which adds "$type" names from
 * TypeTable and lets them choose the class when reading. A public operation makes its own Writer
 * or Reader for the one call, and data that does not fit is reported by throwing JsonError. List
 * types must be registered before the first table that uses them is built.
 */
#include "app/Serialization.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QReadWriteLock>
#include <QUrl>
#include <QtDebug>
#include <limits>

namespace zupo {

// ---------------------------------------------------------------- list handlers

namespace detail {
namespace {
// Entries are added but not replaced or removed. That keeps the raw pointers from FindJsonList,
// which class tables store, valid after the lock is released.
struct ListRegistry
{
    QReadWriteLock lock;
    QHash<int, std::shared_ptr<const JsonListHandler>> byType;
    QHash<const QMetaObject *, std::shared_ptr<const JsonListHandler>> byElement;
};
ListRegistry &Lists()
{
    // A function-local static is constructed at the first call, so registration also works during
    // static initialisation of other code.
    static ListRegistry r;
    return r;
}
} // namespace

void RegisterJsonList(const JsonListHandler &handler)
{
    ListRegistry &r = Lists();
    QWriteLocker locker(&r.lock);
    const int id = handler.ListType.id();
    // The first handler for a list type stays; a repeated registration changes nothing. Replacing
    // it would leave dangling pointers in tables already built.
    if (r.byType.contains(id)) return;
    // The registry keeps its own copy, so the caller's handler may be a temporary.
    auto h = std::make_shared<const JsonListHandler>(handler);
    r.byType.insert(id, h);
    if (!r.byElement.contains(handler.ElementMetaObject)) r.byElement.insert(handler.ElementMetaObject, h);
}

const JsonListHandler *FindJsonList(int listMetaTypeId)
{
    ListRegistry &r = Lists();
    QReadLocker locker(&r.lock);
    const auto it = r.byType.constFind(listMetaTypeId);
    // Null means the list type is not registered, which KindOf turns into an unsupported member.
    return it == r.byType.cend() ? nullptr : it->get();
}
} // namespace detail

namespace {

using detail::JsonListHandler;

// ---------------------------------------------------------------- per-class tables

enum class Kind {
    // The kind picks the branch in both Writer::Value and Reader::Convert, so a new kind needs one
    // in each, and one in IsNull if it can be absent. The Opt kinds hold a std::optional and
    // accept a JSON null, where plain Bool, Int, Int64, Double and TickDateTime reject it.
    String, Bool, Int, Int64, Double, QtDateTime, TickDateTime, StringList, Url, IntList, OptIntList,
    OptString, OptBool, OptInt, OptInt64, OptDouble, OptTickDateTime,
    Enum, Object, Gadget, List, VariantMap, Variant, JsonObject, JsonArray, JsonValue,
};

// How one property is named and converted. childType and list are filled in by KindOf for the
// kinds named beside them and stay null for the others.
struct Prop
{
    QMetaProperty meta;
    QString wireName;
    Kind kind = Kind::String;
    const QMetaObject *childType = nullptr; // Object, Gadget
    const JsonListHandler *list = nullptr;  // List
    bool enumAsText = false;
    bool omitEmpty = false; // plain form: an empty list is left out like a null
};

// Member names looked up without regard to case and without allocating: the
// server's names ("userId") rarely match the property names ("UserId") exactly.
class FoldedIndex
{
public:
    // Names that Find's comparison treats as equal must hash alike, so case is folded before
    // mixing. ASCII capitals are folded by adding 32, as in 'U' (85) to 'u' (117); characters from
    // 0x80 up go through Qt's case folding.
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

    // The index keeps a pointer to names, not a copy, so the vector must outlive it, stay at its
    // address and not change afterwards.
    void Build(const std::vector<QString> &names)
    {
        // The size is a power of two, so that a mask can replace the modulo, and at least twice
        // the number of names. Five names need 10 buckets and get 16. The free buckets are what
        // ends the probing in Find.
        size_t size = 8;
        while (size < names.size() * 2) size *= 2;
        _buckets.assign(size, -1);
        _names = &names;
        for (int i = 0; i < int(names.size()); ++i) {
            size_t b = Hash(names[size_t(i)]) & (size - 1);
            // Linear probing. A name that equals an earlier one but for case gets no bucket: the
            // loop stops on the taken one, the test below then stores nothing, and the earlier
            // member keeps the folded lookup.
            while (_buckets[b] >= 0) {
                if (names[size_t(_buckets[b])].compare(names[size_t(i)], Qt::CaseInsensitive) == 0) {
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
        // Needs a finished Build, since the mask comes from the bucket count. A class without
        // members still has 8 empty buckets, so its search ends at the first one with -1.
        const size_t mask = _buckets.size() - 1;
        for (size_t b = Hash(key) & mask; _buckets[b] >= 0; b = (b + 1) & mask) {
            const QString &name = (*_names)[size_t(_buckets[b])];
            // The length test is a cheap filter before the full comparison. The comparison itself
            // is still needed, because different names can share a bucket.
            if (name.size() == key.size() && QStringView(name).compare(key, Qt::CaseInsensitive) == 0)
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

// The mapping of one class. folded points at wireNames inside the same struct, so a table must
// stay where it was built; a copy's index would still refer to the original's names. Tables are
// therefore held by shared_ptr and used by reference.
struct ClassTable
{
    const QMetaObject *metaObject = nullptr;
    std::vector<Prop> props; // writable, supported, in declaration order
    std::vector<QString> wireNames; // wireNames[i] is props[i].wireName
    QHash<QString, int> exact;
    FoldedIndex folded;
    int constructor = -1;    // QObject records: index of the constructor used
    bool constructorTakesParent = false;
};

// These ids are given out at run time, so they cannot be case labels and KindOf compares them
// after its switch. They are set during static initialisation, which must be over before the first
// table is built.
const int kOptString = qMetaTypeId<std::optional<QString>>();
const int kOptBool = qMetaTypeId<std::optional<bool>>();
const int kOptInt = qMetaTypeId<std::optional<int>>();
const int kOptInt64 = qMetaTypeId<std::optional<qint64>>();
const int kOptDouble = qMetaTypeId<std::optional<double>>();
const int kTickDateTime = qMetaTypeId<DateTime>();
const int kOptTickDateTime = qMetaTypeId<std::optional<DateTime>>();
const int kIntList = qMetaTypeId<QList<int>>();
const int kOptIntList = qMetaTypeId<std::optional<QList<int>>>();

QString ClassInfo(const QMetaObject *mo, const QByteArray &name)
{
    // The lookup also covers base classes, so a derived record inherits the JSON notes of its
    // base. A missing entry gives an empty string, which callers take as "not set".
    const int i = mo->indexOfClassInfo(name.constData());
    return i < 0 ? QString() : QString::fromUtf8(mo->classInfo(i).value());
}

// Chooses the conversion for a property's type and stores the child type or list handler in out
// where the kind needs one. No value means that the type cannot be mapped.
std::optional<Kind> KindOf(const QMetaProperty &p, Prop &out)
{
    const QMetaType t = p.metaType();
    const int id = t.id();
    // Enumerations are settled first because their type ids are their own and match none of the
    // cases below.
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
    // A pointer type can lack a meta-object, for instance when its class was only forward
    // declared. It then falls through and ends up unsupported.
    if ((t.flags() & QMetaType::PointerToQObject) && t.metaObject()) {
        out.childType = t.metaObject();
        return Kind::Object;
    }
    if ((t.flags() & QMetaType::IsGadget) && t.metaObject()) {
        out.childType = t.metaObject();
        return Kind::Gadget;
    }
    // The registry is asked while the table is being built and the answer is cached with it. A
    // list type registered later does not bring the member back.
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
    // QObject has one property of its own, so records derived from it start at index 1 and gadgets
    // at 0.
    const int first = isObject ? QObject::staticMetaObject.propertyCount() : 0;
    for (int i = first; i < mo->propertyCount(); ++i) {
        const QMetaProperty mp = mo->property(i);
        if (!mp.isWritable()) continue; // get-only and computed members are never mapped
        Prop p;
        p.meta = mp;
        const QByteArray name(mp.name());
        const QString wire = ClassInfo(mo, "json:" + name);
        // Class info "json:UserId" with the value "id" makes the wire name "id". Without it the
        // name stays "UserId", and the folded index still finds "userId" in the input.
        p.wireName = wire.isEmpty() ? QString::fromLatin1(name) : wire;
        p.enumAsText = ClassInfo(mo, "jsonenum:" + name) == QLatin1String("text");
        p.omitEmpty = ClassInfo(mo, "jsonomitempty:" + name) == QLatin1String("true");
        const std::optional<Kind> kind = KindOf(mp, p);
        if (!kind) {
            qWarning("json: %s.%s has a type the JSON layer does not map (%s); it is skipped",
                     mo->className(), mp.name(), mp.typeName());
            // The rest of the record stays usable; this member is neither written nor read.
            continue;
        }
        p.kind = *kind;
        const int index = int(table->props.size());
        table->props.push_back(p);
        table->exact.insert(p.wireName, index);
        table->wireNames.push_back(p.wireName);
    }
    // Built after the loop, when wireNames has its final size and contents.
    table->folded.Build(table->wireNames);
    if (isObject) {
        for (int i = 0; i < mo->constructorCount(); ++i) {
            const QMetaMethod c = mo->constructor(i);
            // A parameterless constructor ends the search. One that takes a QObject parent is
            // remembered but gives way if a parameterless one follows. With neither, the index
            // stays -1: the class can be written and filled, but not created by NewObject.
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

// Returns the cached table of a class, building it at first use. The reference stays valid because
// entries are not removed, and a growing hash moves the shared pointers, not the tables.
const ClassTable &TableFor(const QMetaObject *mo)
{
    static QReadWriteLock lock;
    static QHash<const QMetaObject *, std::shared_ptr<const ClassTable>> tables;
    {
        QReadLocker locker(&lock);
        const auto it = tables.constFind(mo);
        if (it != tables.cend()) return **it;
    }
    // Built outside the lock, so other classes are not held up. Two threads may build the same
    // table; the second look under the write lock keeps the first one stored, and both get that
    // one.
    auto built = BuildTable(mo);
    QWriteLocker locker(&lock);
    auto it = tables.find(mo);
    if (it == tables.end()) it = tables.insert(mo, built);
    return **it;
}

QString ClassName(const QMetaObject *mo) { return QString::fromLatin1(mo->className()); }

// Raises the error for a member whose value does not fit, for example: member "userId" (int):
// expected an integer, got a string. Convert relies on it not returning, since several of its
// cases would otherwise run on into the next.
[[noreturn]] void Fail(const Prop &p, const char *expected, const QJsonValue &got)
{
    static const char *const names[] = {"null", "a Boolean", "a number", "a string", "an array", "an object"};
    const int t = int(got.type());
    // The JSON types from null to object are numbered 0 to 5 and index the names directly. An
    // undefined value lies outside that range and is called "nothing".
    const char *gotName = t >= 0 && t <= 5 ? names[t] : "nothing";
    throw JsonError(QStringLiteral("member \"%1\" (%2): expected %3, got %4")
                        .arg(p.wireName, QString::fromLatin1(p.meta.typeName()), QLatin1String(expected),
                             QLatin1String(gotName)));
}

// ---------------------------------------------------------------- writing

struct WriteMode
{
    bool typeNames = false;
};

// Writes one tree of values. Object and Gadget hand over to Members, Members calls Value for what
// is not null, and Value returns to Object or Gadget for nested records. _open lists the QObjects
// being written at the moment, from the outermost inwards.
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
        // Endless recursion is stopped here. If A holds B and B holds A, _open is [A, B] when A
        // comes up again, and that throws. The same object in two sibling members is fine, because
        // pop_back has removed it before the second.
        for (const QObject *open : _open)
            if (open == obj) throw JsonError(QStringLiteral("self referencing loop detected for %1").arg(ClassName(obj->metaObject())));
        _open.push_back(obj);
        Members(obj, obj->metaObject(), false);
        _open.pop_back();
    }

    void Gadget(const void *g, const QMetaObject *mo) { Members(g, mo, true); }

    void ObjectList(const QList<const QObject *> &items, const QMetaObject *elementType)
    {
        // Plain form is a bare array. Typed form wraps it, as in {"$type": "List[X]", "$values":
        // [...]}, which Reader::Elements unwraps again.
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
        const QString name = TypeTable::NameOf(mo);
        // Reading resolves names through the same type table, so a type without a name there could
        // not be read back.
        if (name.isNull()) throw JsonError(QStringLiteral("type %1 is not in the type table").arg(ClassName(mo)));
        return name;
    }

    void Members(const void *target, const QMetaObject *mo, bool gadget)
    {
        const ClassTable &table = TableFor(mo);
        _w.BeginObject();
        // Uses mo, which for objects is the run-time class, so a derived object in a base-typed
        // member keeps its own name.
        if (_mode.typeNames) _w.Name(u"$type").Value(TypeName(mo));
        for (const Prop &p : table.props) {
            const QVariant v = gadget ? p.meta.readOnGadget(target) : p.meta.read(static_cast<const QObject *>(target));
            if (IsNull(p, v)) {
                // Typed form writes absent members as null, while plain form leaves them out.
                if (_mode.typeNames) _w.Name(p.wireName).Null();
                continue;
            }
            // Applies to lists of records alone. Empty string and integer lists are written as []
            // whatever the flag says.
            if (p.omitEmpty && !_mode.typeNames && p.kind == Kind::List && p.list->Count(v.constData()) == 0)
                continue;
            _w.Name(p.wireName);
            Value(p, v);
        }
        _w.EndObject();
    }

    static bool IsNull(const Prop &p, const QVariant &v)
    {
        switch (p.kind) {
        // A null QString counts as absent, but an empty one that is not null is written as "".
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
        // value<QVariant>() gives the inner variant whether the property read returned it directly
        // or wrapped in another.
        case Kind::Variant: return !v.value<QVariant>().isValid() || v.value<QVariant>().isNull();
        case Kind::JsonValue: {
            const QJsonValue j = v.value<QJsonValue>();
            return j.isNull() || j.isUndefined();
        }
        default: return false;
        }
    }

    void Value(const Prop &p, const QVariant &v)
    {
        // Expects a value that IsNull has let through. The optional kinds below are dereferenced
        // without a test of their own.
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
                // A value without a key is written as its number, which Convert accepts for
                // enumerations even where text is usual.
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
            // The handler hides the concrete list type: Count and At work on untyped pointers, and
            // ElementIsGadget says how an element must be read. A null object in the list becomes
            // null in the array, which keeps the positions of the others.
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
            // Typed maps carry the fixed name "Map"; Convert removes the entry again, so it does
            // not come back as data.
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
    std::vector<const QObject *> _open;
};

// ---------------------------------------------------------------- reading

constexpr qint64 kNoInteger = std::numeric_limits<qint64>::min();

// The exact integer a JSON number holds, if it holds one.
std::optional<qint64> Integer(const QJsonValue &v)
{
    // toInteger returns its default when the number has no exact 64-bit integer form: 3.0 gives 3,
    // and 1.5 gives kNoInteger.
    const qint64 i = v.toInteger(kNoInteger);
    if (i != kNoInteger) return i;
    // The smallest 64-bit integer equals the marker itself, so it is recognised by its double
    // value, which is exact for that power of two.
    if (v.toDouble() == double(kNoInteger)) return kNoInteger;
    return std::nullopt;
}

QString NumberText(const QJsonValue &v)
{
    if (const auto i = Integer(v)) return QString::number(*i);
    // The shortest text that reads back as the same double, so 0.1 becomes "0.1" and not a long
    // run of digits.
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// Turns parsed JSON into records. Into matches keys to members and calls Convert for their values;
// Convert calls NewObject or Into again for nested records. With _typeNames set, "$type" may
// choose a derived class and lists may come wrapped.
class Reader
{
public:
    explicit Reader(bool typeNames) : _typeNames(typeNames) {}

    // Reads json into target. Nothing is written to target unless every
    // member converts; objects made on the way belong to target afterwards.
    void Into(void *target, const QMetaObject *mo, bool gadget, const QJsonObject &json)
    {
        const ClassTable &table = TableFor(mo);
        struct Pending
        {
            const Prop *prop;
            QVariant value;
        };
        // Converted values wait here until the whole object has been gone through. A throw from
        // Convert then leaves target as it was, and the unique_ptrs in made delete the objects
        // built so far.
        QVarLengthArray<Pending, 32> pending;
        // per member: where its value sits in pending, and whether its name matched exactly
        QVarLengthArray<int, 64> slot(qsizetype(table.props.size()), -1);
        QVarLengthArray<bool, 64> exactly(qsizetype(table.props.size()), false);
        std::vector<std::unique_ptr<QObject>> made;
        for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
            const QString key = it.key();
            int index = -1;
            // Where two members differ only in case, the folded index knows just the first, so the
            // exact table is asked before it. Other classes skip this extra lookup.
            if (table.folded.HasCollisions()) index = table.exact.value(key, -1);
            if (index < 0) index = table.folded.Find(key);
            if (index < 0) continue; // not a member of this record
            // For a member "UserId", input with both "UserId" and "userId" keeps the value of the
            // first. A passed-over value is not even converted, so a wrong type in it raises no
            // error. If neither key is exact, the later one replaces the earlier.
            const bool exact = table.wireNames[size_t(index)] == key;
            // the exact name wins over one that matches only without regard to case
            if (slot[index] >= 0 && exactly[index] && !exact) continue;
            const Prop &p = table.props[size_t(index)];
            QVariant value = Convert(p, it.value(), made);
            if (slot[index] >= 0) {
                pending[slot[index]].value = std::move(value);
            } else {
                slot[index] = int(pending.size());
                pending.append(Pending{&p, std::move(value)});
            }
            exactly[index] = exact;
        }
        if (!gadget) {
            QObject *owner = static_cast<QObject *>(target);
            // Ownership passes to the target before any setter sees the objects. Objects made for
            // a value that was replaced later get the same parent, so they are freed with it.
            for (auto &o : made) o.release()->setParent(owner);
            // Setters run in the order the keys were met, not in declaration order, so a setter
            // should not count on another member being set already.
            for (Pending &pv : pending) {
                // values built with the member's exact type skip QMetaProperty::write's
                // conversions and go straight to the setter
                if (pv.value.metaType() != pv.prop->meta.metaType()) {
                    pv.prop->meta.write(owner, pv.value);
                    continue;
                }
                int status = -1;
                int flags = 0;
                // The array has the layout the property-write meta-call expects: the value's
                // address, the variant, a status and flags.
                void *argv[] = {pv.value.data(), &pv.value, &status, &flags};
                QMetaObject::metacall(owner, QMetaObject::WriteProperty, pv.prop->meta.propertyIndex(), argv);
            }
        } else {
            // gadgets hold values; objects inside them stay unowned as with any gadget
            for (auto &o : made) o.release();
            for (const Pending &pv : pending) pv.prop->meta.writeOnGadget(target, pv.value);
        }
    }

    // Creates a record and fills it from json. Without type names, or without a "$type" in the
    // object, the declared class is used.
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
        const ClassTable &table = TableFor(mo);
        // Constructors are not inherited through the meta-object, so the chosen class needs an
        // invokable one itself, even if its base has one.
        if (table.constructor < 0)
            throw JsonError(QStringLiteral("%1 has no invokable constructor").arg(ClassName(mo)));
        QObject *made = nullptr;
        QObject *parent = nullptr;
        // Slot 0 receives the new object and slot 1 is the parent argument, which a parameterless
        // constructor does not read. The parent stays null because the owner is set later by Into,
        // or by the caller.
        void *args[] = {&made, &parent};
        mo->static_metacall(QMetaObject::CreateInstance, table.constructor, args);
        if (!made) throw JsonError(QStringLiteral("could not construct %1").arg(ClassName(mo)));
        // Owned before it is filled, so a member that fails to convert also destroys the half-read
        // object.
        std::unique_ptr<QObject> obj(made);
        Into(obj.get(), mo, false, json);
        return obj;
    }

    // A name from the type table that is the declared type or derives from it.
    const QMetaObject *Allowed(const QString &name, const QMetaObject *declared)
    {
        const TypeTable::Entry *e = TypeTable::Find(name);
        if (!e) throw JsonError(QStringLiteral("\"$type\" %1 is not a known type").arg(name));
        // The new object is stored behind a pointer of the declared type, so an unrelated class
        // must be refused. A null declared type accepts whatever the type table knows.
        if (declared && !e->MetaObject->inherits(declared))
            throw JsonError(QStringLiteral("\"$type\" %1 is not a %2").arg(name, ClassName(declared)));
        return e->MetaObject;
    }

    // The elements of a list value: an array, or in typed form {"$type", "$values"}.
    QJsonArray Elements(const Prop *p, const QJsonValue &v, const QMetaObject *elementType)
    {
        if (v.isArray()) return v.toArray();
        if (_typeNames && v.isObject()) {
            const QJsonObject o = v.toObject();
            const QJsonValue t = o.value(QLatin1String("$type"));
            const QJsonValue values = o.value(QLatin1String("$values"));
            if (values.isArray()) {
                // A null elementType, passed for lists of strings, integers and gadgets, skips the
                // check. A wrapper without a text "$type" is accepted as well.
                if (elementType && t.isString()) CheckListType(t.toString(), elementType);
                return values.toArray();
            }
        }
        // A list at the top of a text belongs to no member, so it gets the general message below.
        if (p) Fail(*p, "an array", v);
        throw JsonError(QStringLiteral("expected a list"));
    }

    void CheckListType(const QString &listName, const QMetaObject *elementType)
    {
        // ListTypeName of an empty name is "List[]", and dropping the last character leaves
        // "List[". For "List[Item]", cutting five characters in front and one behind gives "Item".
        // Taking the prefix from there keeps reading in step with writing.
        const QString prefix = Serialization::ListTypeName(QString()).chopped(1);
        if (!listName.startsWith(prefix) || !listName.endsWith(u']'))
            throw JsonError(QStringLiteral("\"$type\" %1 is not a list").arg(listName));
        // Called for its exceptions; the returned type is not needed, because the elements are
        // created by their own "$type" or the declared type.
        Allowed(listName.mid(prefix.size()).chopped(1), elementType);
    }

    // Converts one JSON value to the member's type or throws through Fail. Where it can, it
    // returns a variant of exactly that type, which lets Into call the setter directly. New
    // objects go into made, which owns them, while the variant holds a bare pointer.
    QVariant Convert(const Prop &p, const QJsonValue &v, std::vector<std::unique_ptr<QObject>> &made)
    {
        const bool null = v.isNull();
        switch (p.kind) {
        case Kind::String:
        case Kind::OptString: {
            QString s;
            // Numbers are accepted as text, so 12 becomes "12". Null gives a null string, or an
            // empty optional for OptString.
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
                const auto i = Integer(v);
                // Besides true and false, the numbers 0 and 1 count as Booleans; 2 or 0.5 is
                // refused.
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
                const auto n = Integer(v);
                // 3000000000 is too large for Int but fits Int64, and 1.5 fails for both. A number
                // in quotes is refused as well, since there is no conversion from text.
                if (!n || (!wide && (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())))
                    Fail(p, wide ? "a 64-bit integer" : "a 32-bit integer", v);
                i = *n;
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
            std::optional<DateTime> dt;
            if (v.isString()) {
                dt = DateTime::Parse(v.toString());
                // Text that does not parse is an error even for an optional date. Only a JSON null
                // means "no date".
                if (!dt) Fail(p, "a date-time text", v);
            } else if (!(null && p.kind != Kind::TickDateTime)) {
                Fail(p, "a date-time text", v);
            }
            if (p.kind == Kind::QtDateTime) return QVariant(dt ? dt->ToQDateTime() : QDateTime());
            // Null has already failed for this kind, so dt holds a value here.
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
            for (const QJsonValue &item : Elements(&p, v, nullptr)) {
                // Null elements become null strings instead of being dropped, which keeps the
                // positions of the others.
                if (item.isString()) list.append(item.toString());
                else if (item.isDouble()) list.append(NumberText(item));
                else if (item.isNull()) list.append(QString());
                else Fail(p, "a list of strings", item);
            }
            return QVariant(list);
        }
        case Kind::IntList:
        case Kind::OptIntList: {
            if (null) {
                if (p.kind == Kind::IntList) return QVariant::fromValue(QList<int>());
                return QVariant::fromValue(std::optional<QList<int>>());
            }
            QList<int> list;
            for (const QJsonValue &item : Elements(&p, v, nullptr)) {
                // Unlike string lists, integer lists allow no null elements: a null is not a
                // number and fails the next test.
                const auto n = item.isDouble() ? Integer(item) : std::nullopt;
                if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
                    Fail(p, "a list of 32-bit integers", item);
                list.append(int(*n));
            }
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
                // The exact key is tried first, so keys that differ only in case stay distinct.
                // The slower search without regard to case runs only if that fails.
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
            // The enumeration's type is known only at run time, so the value is written straight
            // into a default-made variant. The width must match: storing four bytes into a
            // one-byte enumeration would overwrite what follows it.
            QVariant out(p.meta.metaType());
            // enumerations are stored as their underlying integer
            switch (p.meta.metaType().sizeOf()) {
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
                made.push_back(NewObject(p.childType, v.toObject()));
                child = made.back().get();
            } else if (!null) {
                Fail(p, "an object", v);
            }
            // The variant takes the member's own pointer type and copies the address. Reading it
            // as a QObject pointer works because moc requires QObject to be the first base class.
            return QVariant(p.meta.metaType(), &child);
        }
        case Kind::Gadget: {
            // A gadget is held by value and has no null state, so null is refused here although
            // Object accepts it.
            if (!v.isObject()) Fail(p, "an object", v);
            QVariant out(p.meta.metaType());
            // Filled in place inside the variant; members missing from the JSON keep their default
            // values.
            Into(out.data(), p.childType, true, v.toObject());
            return out;
        }
        case Kind::List: {
            const JsonListHandler &h = *p.list;
            QVariant out(h.ListType);
            // Null and an empty array both give an empty list.
            if (null) return out;
            for (const QJsonValue &item : Elements(&p, v, h.ElementIsGadget ? nullptr : h.ElementMetaObject)) {
                if (h.ElementIsGadget) {
                    if (!item.isObject()) Fail(p, "a list of objects", item);
                    QVariant element(h.ElementType);
                    Into(element.data(), h.ElementMetaObject, true, item.toObject());
                    // element is gone after this pass, so the handler's Append has to copy the
                    // gadget and not keep its address.
                    h.Append(out.data(), element.constData());
                } else if (item.isObject()) {
                    made.push_back(NewObject(h.ElementMetaObject, item.toObject()));
                    // The list gets a bare pointer. Ownership stays with made until Into hands the
                    // object to the target, so it outlives a successful read.
                    h.Append(out.data(), made.back().get());
                } else if (item.isNull()) {
                    h.Append(out.data(), nullptr);
                } else {
                    Fail(p, "a list of objects", item);
                }
            }
            return out;
        }
        case Kind::VariantMap: {
            if (null) return QVariant(QVariantMap());
            if (!v.isObject()) Fail(p, "an object", v);
            QVariantMap map = v.toObject().toVariantMap();
            // Removes the name the typed Writer adds. In plain form a "$type" entry is ordinary
            // data and stays.
            if (_typeNames) map.remove(QStringLiteral("$type"));
            return QVariant(map);
        }
        case Kind::Variant: return QVariant::fromValue(v.toVariant());
        case Kind::JsonObject:
            if (null) return QVariant(QJsonObject());
            if (!v.isObject()) Fail(p, "an object", v);
            return QVariant(v.toObject());
        case Kind::JsonArray:
            if (null) return QVariant(QJsonArray());
            if (!v.isArray()) Fail(p, "an array", v);
            return QVariant(v.toArray());
        case Kind::JsonValue: return QVariant(v);
        }
        return QVariant();
    }

private:
    bool _typeNames;
};

QJsonDocument Parse(const QByteArray &utf8)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // The parser reports failures through error, not by throwing, so they are turned into a
    // JsonError here. An empty input counts as a failure too.
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return doc;
}

} // namespace

// ---------------------------------------------------------------- public operations

QString Serialization::ListTypeName(const QString &elementTypeName)
{
    return QStringLiteral("List[") + elementTypeName + u']';
}

QJsonObject Serialization::ParseObject(const QByteArray &utf8)
{
    const QJsonDocument doc = Parse(utf8);
    // An array is valid JSON but has no members to read, so it is refused here.
    if (!doc.isObject()) throw JsonError(QStringLiteral("expected a JSON object"));
    return doc.object();
}

void Serialization::WriteObject(JsonWriter &writer, const QObject *obj, bool typeNames)
{
    // Adds to a writer the caller already uses. A null obj is written as null, because a value is
    // expected at that place, whereas Serialize returns a null string.
    Writer(writer, WriteMode{typeNames}).Object(obj);
}

QString Serialization::Serialize(const QObject *obj)
{
    // No object gives a null string and not the text "null", so a caller can tell that nothing was
    // written.
    if (!obj) return QString();
    JsonWriter w;
    Writer(w, WriteMode{false}).Object(obj);
    return w.TakeText();
}

QString Serialization::SerializeType(const QObject *obj)
{
    if (!obj) return QString();
    JsonWriter w;
    Writer(w, WriteMode{true}).Object(obj);
    return w.TakeText();
}

QString Serialization::SerializeGadgetImpl(const void *gadget, const QMetaObject *metaObject)
{
    // metaObject must describe the type gadget really points at, since the members are read
    // through an untyped pointer.
    JsonWriter w;
    Writer(w, WriteMode{false}).Gadget(gadget, metaObject);
    return w.TakeText();
}

QString Serialization::SerializeObjectList(const QList<const QObject *> &list, bool typeNames,
                                           const QMetaObject *elementType)
{
    JsonWriter w;
    // The element type matters in typed form alone, where it names the list. The objects
    // themselves are written by their run-time class.
    Writer(w, WriteMode{typeNames}).ObjectList(list, elementType);
    return w.TakeText();
}

void Serialization::ReadInto(QObject *target, const QJsonObject &json)
{
    // target must not be null. Its run-time class decides the members, so those of a derived class
    // are read even through a base pointer, and members missing from json keep their present
    // values.
    Reader(false).Into(target, target->metaObject(), false, json);
}

void Serialization::ReadGadgetInto(void *gadget, const QMetaObject *metaObject, const QJsonObject &json)
{
    Reader(false).Into(gadget, metaObject, true, json);
}

std::unique_ptr<QObject> Serialization::DeserializeType(const QString &text)
{
    // Blank text means "nothing stored" and gives null, whereas broken text throws.
    if (IsBlank(text)) return nullptr;
    const QJsonDocument doc = Parse(text.toUtf8());
    if (!doc.isObject()) throw JsonError(QStringLiteral("expected a JSON object"));
    const QJsonObject json = doc.object();
    const QJsonValue t = json.value(QLatin1String("$type"));
    // No declared type is given here, so without the name there would be no way to choose a class.
    if (!t.isString()) throw JsonError(QStringLiteral("no \"$type\" at the top of the text"));
    Reader reader(true);
    const QMetaObject *mo = reader.Allowed(t.toString(), nullptr);
    // The type table can also name gadgets, which NewObject could not create as a QObject.
    if (!mo->inherits(&QObject::staticMetaObject))
        throw JsonError(QStringLiteral("\"$type\" %1 is not an object type").arg(t.toString()));
    return reader.NewObject(mo, json);
}

QList<QObject *> Serialization::ReadObjectList(const QString &text, const QMetaObject *elementType, bool typeNames)
{
    QList<QObject *> out;
    if (IsBlank(text)) return out;
    const QJsonDocument doc = Parse(text.toUtf8());
    Reader reader(typeNames);
    QJsonArray items;
    if (doc.isArray()) {
        items = doc.array();
    } else if (doc.isObject() && typeNames) {
        // Typed text may hold the wrapped form; a bare array is accepted in both forms by the
        // branch above.
        items = reader.Elements(nullptr, QJsonValue(doc.object()), elementType);
    } else {
        throw JsonError(QStringLiteral("expected a JSON array"));
    }
    // Holds the objects until the whole list has been read. If the third element fails, the first
    // two are deleted with it.
    std::vector<std::unique_ptr<QObject>> made;
    for (const QJsonValue &item : items) {
        // Null elements are refused here, unlike in a list that is a member of a record.
        if (!item.isObject()) throw JsonError(QStringLiteral("expected a list of objects"));
        made.push_back(reader.NewObject(elementType, item.toObject()));
    }
    // From here on the caller owns the objects, which have no parent.
    for (auto &o : made) out.append(o.release());
    return out;
}

} // namespace zupo
