#pragma once
// JSON for every record of the app, through Qt's meta-object system.
//
// A record is a QObject subclass with a Q_INVOKABLE constructor taking an
// optional parent (usually a NotifyObject with ZUPO_PROPERTY members) or a
// Q_GADGET value type. Its writable properties are its members, written in
// declaration order under the property name, or under the name given by
// Q_CLASSINFO("json:Prop", "wire_name"). Enumerations are written as their
// number, or as their key text with Q_CLASSINFO("jsonenum:Prop", "text").
// Q_CLASSINFO("jsonomitempty:Prop", "true") leaves an empty list out of the
// plain form, as a null member is. Q_CLASSINFO("jsonnames:Prop", "A,B") lets
// an int member also be read from those names (A = 0, B = 1).
//
// Supported member types: QString, bool, int, qint64, double, QDateTime,
// zupo::DateTime (tick precision), QStringList, QList<int>, QUrl, std::optional of
// QString/bool/int/qint64/double/zupo::DateTime/QList<int>, enumerations, record
// pointers (created through the meta-object, parented to their owner),
// QList of record pointers or gadgets (declare ZUPO_JSON_LIST(Type) once, in
// the record's header), QVariantMap, QVariant, QJsonObject, QJsonArray, QJsonValue.
//
// Reading matches a member's name exactly first and otherwise without regard
// to case, skips members the record lacks and leaves missing members at their
// constructor values. Ids sent as numbers fill QString members as exact
// decimal text; Booleans also accept 0 and 1. A member of the wrong JSON type,
// or text that is not JSON, fails the whole read with JsonError, and no partly
// read record is handed out.

#include <QByteArray>
#include <QIODevice>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/json/DateTime.h"
#include "core/json/JsonWriter.h"
#include "core/json/TypeTable.h"

namespace zupo {

class JsonError : public std::runtime_error
{
public:
    explicit JsonError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

namespace detail {

// What the JSON layer needs to know of one QList<...> member type.
struct JsonListHandler
{
    QMetaType ListType;
    QMetaType ElementType;
    const QMetaObject *ElementMetaObject = nullptr;
    bool ElementIsGadget = false;
    qsizetype (*Count)(const void *list) = nullptr;
    // element i: a QObject* (objects) or a pointer to the gadget
    const void *(*At)(const void *list, qsizetype i) = nullptr;
    // objects: appends the QObject* given; gadgets: appends a copy of *element
    void (*Append)(void *list, const void *element) = nullptr;
};

void RegisterJsonList(const JsonListHandler &handler);
const JsonListHandler *FindJsonList(int listMetaTypeId);

template <typename T>
bool RegisterJsonListOf()
{
    JsonListHandler h;
    if constexpr (std::is_pointer_v<T>) {
        using E = std::remove_pointer_t<T>;
        static_assert(std::is_base_of_v<QObject, E>, "a list of pointers holds QObject records");
        h.ElementMetaObject = &E::staticMetaObject;
        h.At = [](const void *list, qsizetype i) -> const void * {
            return static_cast<const QObject *>((*static_cast<const QList<T> *>(list))[i]);
        };
        h.Append = [](void *list, const void *element) {
            static_cast<QList<T> *>(list)->append(
                static_cast<T>(const_cast<QObject *>(static_cast<const QObject *>(element))));
        };
    } else {
        h.ElementMetaObject = &T::staticMetaObject;
        h.ElementIsGadget = true;
        h.At = [](const void *list, qsizetype i) -> const void * {
            return &(*static_cast<const QList<T> *>(list))[i];
        };
        h.Append = [](void *list, const void *element) {
            static_cast<QList<T> *>(list)->append(*static_cast<const T *>(element));
        };
    }
    h.ListType = QMetaType::fromType<QList<T>>();
    h.ElementType = QMetaType::fromType<T>();
    h.Count = [](const void *list) { return static_cast<const QList<T> *>(list)->size(); };
    RegisterJsonList(h);
    return true;
}

} // namespace detail

#define ZUPO_JSON_CONCAT_(a, b) a##b
#define ZUPO_JSON_CONCAT(a, b) ZUPO_JSON_CONCAT_(a, b)
// Makes QList<Type*> (for a QObject record) or QList<Type> (for a gadget)
// readable and writable as a member. Put it at namespace scope in the
// record's header, after the class.
#define ZUPO_JSON_LIST(...)                                                               \
    [[maybe_unused]] static const bool ZUPO_JSON_CONCAT(zupoJsonList_, __COUNTER__) =     \
        ::zupo::detail::RegisterJsonListOf<std::conditional_t<                            \
            std::is_base_of_v<QObject, __VA_ARGS__>, __VA_ARGS__ *, __VA_ARGS__>>();

class Serialization
{
public:
    // ---- plain form: no type names, null members left out
    static QString Serialize(const QObject *obj);
    template <typename T>
    static QString Serialize(const QList<T *> &list)
    {
        return SerializeObjectList(ToObjects(list), false);
    }
    template <typename G, std::enable_if_t<!std::is_base_of_v<QObject, G>, int> = 0>
    static QString SerializeGadget(const G &gadget)
    {
        return SerializeGadgetImpl(&gadget, &G::staticMetaObject);
    }

    // Blank text gives nullptr; anything else that is not a T throws JsonError.
    template <typename T>
    static std::unique_ptr<T> Deserialize(const QString &text)
    {
        static_assert(std::is_base_of_v<QObject, T>);
        if (IsBlank(text)) return nullptr;
        return Deserialize<T>(text.toUtf8());
    }
    template <typename T>
    static std::unique_ptr<T> Deserialize(const QByteArray &utf8)
    {
        static_assert(std::is_base_of_v<QObject, T>);
        if (IsBlank(utf8)) return nullptr;
        auto obj = std::make_unique<T>();
        ReadNew(obj.get(), utf8);
        return obj;
    }
    // Reads the whole stream (UTF-8 unless it starts with a byte order mark of
    // another encoding) and closes it, also when reading fails.
    template <typename T>
    static std::unique_ptr<T> Deserialize(QIODevice *stream)
    {
        return Deserialize<T>(ReadAllAndClose(stream));
    }
    // A JSON array of records; blank text gives an empty list.
    template <typename T>
    static std::vector<std::unique_ptr<T>> DeserializeList(const QString &text)
    {
        std::vector<std::unique_ptr<T>> out;
        for (QObject *o : ReadObjectList(text, &T::staticMetaObject, false))
            out.emplace_back(static_cast<T *>(o));
        return out;
    }
    template <typename G, std::enable_if_t<!std::is_base_of_v<QObject, G>, int> = 0>
    static std::optional<G> DeserializeGadget(const QString &text)
    {
        if (IsBlank(text)) return std::nullopt;
        G g{};
        ReadGadgetInto(&g, &G::staticMetaObject, ParseObject(text.toUtf8()));
        return g;
    }

    // Fills target from json. On JsonError target is left unchanged.
    static void ReadInto(QObject *target, const QJsonObject &json);
    // The same from UTF-8 text, read in one pass without a QJsonDocument
    // (the fast road for web replies).
    static void ReadInto(QObject *target, const QByteArray &utf8);
    static void ReadGadgetInto(void *gadget, const QMetaObject *metaObject, const QJsonObject &json);
    // The JSON text of the top-level member of that name (exact name first,
    // else without regard to case); a null QByteArray when there is none.
    // Throws JsonError when utf8 is not a JSON object. Lets a caller read one
    // member (an envelope's payload) into a record without a QJsonDocument.
    static QByteArray MemberText(const QByteArray &utf8, QStringView name);
    // A JSON array of records of elementType (null items give nullptr), each
    // a new object the caller owns; throws JsonError.
    static QList<QObject *> ReadObjects(const QByteArray &utf8, const QMetaObject *elementType);

    // The plain form with null members written as null (the background
    // host's records, whose readers expect every member).
    static QString SerializeWithNulls(const QObject *obj);

    // ---- typed form: "$type" first on every object, "$type"/"$values" on
    // every list, nulls written. Types must be in the TypeTable (of the set given).
    static QString SerializeType(const QObject *obj, TypeSet set = TypeSet::App);
    template <typename T>
    static QString SerializeType(const QList<T *> &list)
    {
        return SerializeObjectList(ToObjects(list), true, &T::staticMetaObject);
    }
    // The "$type" at the top chooses the type; a name not in the TypeTable is
    // refused with JsonError. Blank text gives nullptr.
    static std::unique_ptr<QObject> DeserializeType(const QString &text, TypeSet set = TypeSet::App);
    template <typename T>
    static std::unique_ptr<T> DeserializeType(const QString &text, TypeSet set = TypeSet::App)
    {
        std::unique_ptr<QObject> obj = DeserializeType(text, set);
        if (!obj) return nullptr;
        if (!obj->metaObject()->inherits(&T::staticMetaObject))
            throw JsonError(QStringLiteral("\"$type\" %1 is not a %2")
                                .arg(QString::fromLatin1(obj->metaObject()->className()),
                                     QString::fromLatin1(T::staticMetaObject.className())));
        return std::unique_ptr<T>(static_cast<T *>(obj.release()));
    }
    template <typename T>
    static std::vector<std::unique_ptr<T>> DeserializeTypeList(const QString &text)
    {
        std::vector<std::unique_ptr<T>> out;
        for (QObject *o : ReadObjectList(text, &T::staticMetaObject, true))
            out.emplace_back(static_cast<T *>(o));
        return out;
    }
    // The "$type" name of a list whose elements are of the named type.
    static QString ListTypeName(const QString &elementTypeName);

    // A new object equal to source in its writable, non-null members.
    template <typename T>
    static std::unique_ptr<T> DeepCopy(const T *source)
    {
        if (!source) return nullptr;
        return Deserialize<T>(Serialize(source));
    }

    // Writes obj as one value into a writer (request bodies embedding records).
    static void WriteObject(JsonWriter &writer, const QObject *obj, bool typeNames = false);

    // Parses text that must hold a JSON object; throws JsonError otherwise.
    static QJsonObject ParseObject(const QByteArray &utf8);
    static bool IsBlank(QStringView text) { return text.trimmed().isEmpty(); }
    // The stream's text as UTF-8; the stream is closed afterwards.
    static QByteArray ReadAllAndClose(QIODevice *stream);
    static bool IsBlank(const QByteArray &utf8) { return utf8.trimmed().isEmpty(); }

private:
    template <typename T>
    static QList<const QObject *> ToObjects(const QList<T *> &list)
    {
        QList<const QObject *> out;
        out.reserve(list.size());
        for (T *o : list) out.append(o);
        return out;
    }
    static QString SerializeObjectList(const QList<const QObject *> &list, bool typeNames,
                                       const QMetaObject *elementType = nullptr);
    static QString SerializeGadgetImpl(const void *gadget, const QMetaObject *metaObject);
    // Reads into an object nobody else has seen yet (dropped whole on failure).
    static void ReadNew(QObject *target, const QByteArray &utf8);
    static QList<QObject *> ReadObjectList(const QString &text, const QMetaObject *elementType, bool typeNames);
};

} // namespace zupo
