// The JSON layer: what each writer puts out, how the reader matches and
// converts members, type names as an allow-list, ids and date-times kept exact.
#include <QBuffer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QtTest>

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "support/TempAppData.h"

using zupo::DateTime;
using zupo::JsonError;
using zupo::Serialization;

namespace sample {

class Child : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Label)
    ZUPO_PROPERTY_INIT(int, Rank, 3)
public:
    // Q_INVOKABLE puts the constructor in the meta-object, so an instance can be made from
    // staticMetaObject alone, which is what ReadObjects() is handed below.
    Q_INVOKABLE explicit Child(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// Takes the place of a Child in the typed tests: reading has to bring back this class with its
// extra member, not just a Child.
class SpecialChild : public Child
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, Special)
public:
    Q_INVOKABLE explicit SpecialChild(QObject *parent = nullptr) : Child(parent) {}
};

// Not derived from Child: a "$type" naming it must not fill a Child member.
class Stranger : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Label)
public:
    Q_INVOKABLE explicit Stranger(QObject *parent = nullptr) : NotifyObject(parent) {}
};

struct Point
{
    Q_GADGET
    Q_PROPERTY(int X MEMBER X)
    Q_PROPERTY(int Y MEMBER Y)
public:
    // The MEMBER properties read and write these fields directly. A Point has no parent and no
    // signals; it is held by value inside its record.
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point &a, const Point &b) { return a.X == b.X && a.Y == b.Y; }
};

// The first class info sets the wire name of UserId, the second has Shade written by its key.
// Setting has the same enum type without such an entry and goes out as a number, so one record
// shows both forms: "Setting":0 and "Shade":"Off".
class Record : public zupo::NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:UserId", "user_id")
    Q_CLASSINFO("jsonenum:Shade", "text")
public:
    // Off, On and Auto are 0, 1 and 2; the expected texts use both the numbers and the keys, so
    // reordering or renaming them breaks those rows.
    enum class Mode { Off, On, Auto };
    Q_ENUM(Mode)

private:
    // Members are written in the order of these lines, which the expected texts spell out, so
    // moving a line changes the output.
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Name)
    ZUPO_PROPERTY(bool, Flag)
    ZUPO_PROPERTY_INIT(int, Count, 7)
    ZUPO_PROPERTY(qint64, Big)
    ZUPO_PROPERTY(double, Ratio)
    ZUPO_PROPERTY(std::optional<QString>, Maybe)
    ZUPO_PROPERTY(std::optional<bool>, MaybeFlag)
    ZUPO_PROPERTY(Mode, Setting)
    ZUPO_PROPERTY(Mode, Shade)
    ZUPO_PROPERTY(QDateTime, When)
    ZUPO_PROPERTY(std::optional<zupo::DateTime>, Stamp)
    ZUPO_PROPERTY(QStringList, Tags)
    ZUPO_PROPERTY(sample::Child *, Single)
    ZUPO_PROPERTY(QList<sample::Child *>, Children)
    ZUPO_PROPERTY(sample::Point, Where)
    ZUPO_PROPERTY(std::optional<QList<int>>, Range)
    Q_PROPERTY(QString Display READ Display)
public:
    Q_INVOKABLE explicit Record(QObject *parent = nullptr) : NotifyObject(parent)
    {
        // a constructor-made list, so that a copy can show it is kept
        SetChildren({new Child(this)});
    }
    // Has a getter but no setter, so a reader could not restore it; the writers test checks that
    // it is left out.
    QString Display() const { return QStringLiteral("computed ") + Name(); }
};

// A record that holds itself: writing it must fail, not recurse forever.
class Loop : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(sample::Loop *, Next)
public:
    Q_INVOKABLE explicit Loop(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace sample

ZUPO_JSON_LIST(sample::Child)
ZUPO_JSON_LIST(sample::Point)

Q_DECLARE_METATYPE(std::function<void(sample::Record &)>)

using Setup = std::function<void(sample::Record &)>;

class TestSerialization : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A "$type" is looked up among the registered names. Stranger is entered too, so that its
        // refusal as a Child shows the check of the class relation and not just a missing name.
        zupo::TypeTable::Register<sample::Record>(QStringLiteral("Zupo.Tests.Record, Zupo"));
        zupo::TypeTable::Register<sample::Child>(QStringLiteral("Zupo.Tests.Child, Zupo"));
        zupo::TypeTable::Register<sample::SpecialChild>(QStringLiteral("Zupo.Tests.SpecialChild, Zupo"));
        zupo::TypeTable::Register<sample::Stranger>(QStringLiteral("Zupo.Tests.Stranger, Zupo"));
        // A gadget needs a name as well, because typed output puts a "$type" on nested values such
        // as Where.
        zupo::TypeTable::Register<sample::Point>(QStringLiteral("Zupo.Tests.Point, Zupo"));
    }

    void writers_data()
    {
        // The rows carry functions instead of finished records, since a QObject can't be copied
        // into a test table.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("typed");
        const QString emptyList = QStringLiteral("\"Children\":[{\"Rank\":3}]");
        // The two forms treat nulls differently: plain output drops user_id, Name, Maybe and the
        // other null members, typed output writes them as null. Typed lists are also wrapped in an
        // object with "$type" and "$values".
        QTest::newRow("defaults: nulls left out, values and member order kept")
            << Setup([](sample::Record &) {})
            << QStringLiteral("{\"Flag\":false,\"Count\":7,\"Big\":0,\"Ratio\":0,\"Setting\":0,\"Shade\":\"Off\","
                              "\"Tags\":[],\"Children\":[{\"Rank\":3}],\"Where\":{\"X\":0,\"Y\":0}}")
            << QStringLiteral("{\"$type\":\"Zupo.Tests.Record, Zupo\",\"user_id\":null,\"Name\":null,\"Flag\":false,"
                              "\"Count\":7,\"Big\":0,\"Ratio\":0,\"Maybe\":null,\"MaybeFlag\":null,\"Setting\":0,"
                              "\"Shade\":\"Off\",\"When\":null,\"Stamp\":null,"
                              "\"Tags\":{\"$type\":\"List[String]\",\"$values\":[]},\"Single\":null,"
                              "\"Children\":{\"$type\":\"List[Zupo.Tests.Child, Zupo]\",\"$values\":"
                              "[{\"$type\":\"Zupo.Tests.Child, Zupo\",\"Label\":null,\"Rank\":3}]},"
                              "\"Where\":{\"$type\":\"Zupo.Tests.Point, Zupo\",\"X\":0,\"Y\":0},\"Range\":null}");
        QTest::newRow("values, empty strings and empty optionals-with-value are written")
            << Setup([](sample::Record &r) {
                   r.SetUserId(QStringLiteral("1269437234449403904"));
                   // An empty string isn't null, so the plain form keeps it as "" where the
                   // default null was dropped. The optional holding false below is kept for the
                   // same reason.
                   r.SetName(QStringLiteral(""));
                   r.SetMaybe(QString(QStringLiteral("a \"quoted\"\nline")));
                   r.SetMaybeFlag(false);
                   r.SetSetting(sample::Record::Mode::Auto);
                   r.SetShade(sample::Record::Mode::On);
                   r.SetRatio(0.5);
                   // The largest qint64 is above 2^53, where a double no longer holds each
                   // integer; going through one would round it to 9223372036854775808.
                   r.SetBig(Q_INT64_C(9223372036854775807));
                   r.SetChildren({});
               })
            << QStringLiteral("{\"user_id\":\"1269437234449403904\",\"Name\":\"\",\"Flag\":false,\"Count\":7,"
                              "\"Big\":9223372036854775807,\"Ratio\":0.5,\"Maybe\":\"a \\\"quoted\\\"\\nline\","
                              "\"MaybeFlag\":false,\"Setting\":2,\"Shade\":\"On\",\"Tags\":[],\"Children\":[],"
                              "\"Where\":{\"X\":0,\"Y\":0}}")
            << QString();
        Q_UNUSED(emptyList);
    }

    void writers()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, plain);
        QFETCH(QString, typed);
        sample::Record r;
        setup(r);
        QCOMPARE(Serialization::Serialize(&r), plain);
        // A null typed text marks a row without an expectation for the typed form; an empty one
        // would still be compared.
        if (!typed.isNull()) QCOMPARE(Serialization::SerializeType(&r), typed);
        // the computed member is never written by any writer
        QVERIFY(!Serialization::SerializeType(&r).contains(QLatin1String("Display")));
        // objectName is a property of QObject itself and so part of each record's meta-object; the
        // writer has to leave it out.
        QVERIFY(!Serialization::Serialize(&r).contains(QLatin1String("objectName")));
    }

    void nullObjectWritesNull()
    {
        // The result is a null QString, not the JSON text "null".
        QVERIFY(Serialization::Serialize(static_cast<QObject *>(nullptr)).isNull());
        QVERIFY(Serialization::SerializeType(static_cast<QObject *>(nullptr)).isNull());
    }

    void reader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("declared wire name") << "{\"user_id\":\"42\"}" << "UserId" << QVariant(QStringLiteral("42"));
        QTest::newRow("wire name in other case") << "{\"USER_ID\":\"42\"}" << "UserId" << QVariant(QStringLiteral("42"));
        QTest::newRow("lower-case member fills the property") << "{\"name\":\"ann\"}" << "Name" << QVariant(QStringLiteral("ann"));
        // The folded name comes first in the text, so a reader that took the first match would
        // give "folded".
        QTest::newRow("exact name wins over a case-insensitive one")
            << "{\"name\":\"folded\",\"Name\":\"exact\"}" << "Name" << QVariant(QStringLiteral("exact"));
        QTest::newRow("19-digit id as a number stays exact")
            << "{\"user_id\":1269437234449403904}" << "UserId" << QVariant(QStringLiteral("1269437234449403904"));
        // As a double this number would become 9223372036854775808, so a correct last digit shows
        // that the id doesn't pass through one on its way to the string.
        QTest::newRow("largest 64-bit id as a number")
            << "{\"user_id\":9223372036854775807}" << "UserId" << QVariant(QStringLiteral("9223372036854775807"));
        QTest::newRow("64-bit integer member") << "{\"Big\":-9223372036854775807}" << "Big" << QVariant(Q_INT64_C(-9223372036854775807));
        QTest::newRow("flag as 1") << "{\"Flag\":1}" << "Flag" << QVariant(true);
        QTest::newRow("flag as 0") << "{\"Flag\":0,\"flag\":true}" << "Flag" << QVariant(false);
        // 12.0 has no fraction and is taken as 12; 1.5 for the same member is among the refused
        // texts.
        QTest::newRow("integral double into int") << "{\"Count\":12.0}" << "Count" << QVariant(12);
        QTest::newRow("missing member keeps the constructor's value") << "{\"Other\":1}" << "Count" << QVariant(7);
        QTest::newRow("unknown object member skipped") << "{\"Unknown\":{\"a\":[1,2]},\"Count\":1}" << "Count" << QVariant(1);
        QTest::newRow("null string") << "{\"Name\":null}" << "Name" << QVariant(QString());
        QTest::newRow("enum by number") << "{\"Setting\":1}" << "Setting" << QVariant::fromValue(sample::Record::Mode::On);
        QTest::newRow("enum by key, any case") << "{\"Shade\":\"auto\"}" << "Shade" << QVariant::fromValue(sample::Record::Mode::Auto);
        QTest::newRow("optional given null") << "{\"MaybeFlag\":null}" << "MaybeFlag" << QVariant::fromValue(std::optional<bool>());
        QTest::newRow("optional given false") << "{\"MaybeFlag\":false}" << "MaybeFlag" << QVariant::fromValue(std::optional<bool>(false));
        QTest::newRow("integer list") << "{\"range\":[1,5]}" << "Range" << QVariant::fromValue(std::optional<QList<int>>({1, 5}));
        QTest::newRow("escapes and surrogate pairs")
            << "{\"Name\":\"a\\\"b\\\\c\\/d\\u00e9\\ud83d\\ude00\\n\"}" << "Name"
            << QVariant(QStringLiteral("a\"b\\c/d\u00e9\U0001F600\n"));
        // The JSON grammar allows neither: the backslash before q is dropped and the tab is kept
        // as it is.
        QTest::newRow("lenient: unknown escape and raw tab")
            << "{\"Name\":\"x\\qy\tz\"}" << "Name" << QVariant(QStringLiteral("xqy\tz"));
        QTest::newRow("escaped member name") << "{\"N\\u0061me\":\"x\"}" << "Name" << QVariant(QStringLiteral("x"));
        QTest::newRow("non-ASCII text") << "{\"Name\":\"\u65e5\u672c \u00e9\"}" << "Name" << QVariant(QStringLiteral("\u65e5\u672c \u00e9"));
        // The string inside the skipped object holds an escaped quote and a closing brace.
        // Skipping by counting braces alone would end the object too early and miss Count.
        QTest::newRow("unknown members of every shape skipped")
            << "{\"x\":{\"a\":[1,{\"b\":null}],\"c\":\"\\\"}\"},\"y\":[[],true,-1.5e3],\"Count\":2}" << "Count" << QVariant(2);
        QTest::newRow("exponent into a double") << "{\"Ratio\":-1.5e2}" << "Ratio" << QVariant(-150.0);
        QTest::newRow("integer into a double") << " \n{ \"Ratio\" : 3 } \t" << "Ratio" << QVariant(3.0);
        QTest::newRow("string list with numbers") << "{\"Tags\":[\"a\",5]}" << "Tags" << QVariant(QStringList{"a", "5"});
    }

    void reader()
    {
        QFETCH(QString, json);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // the one-pass reader (text) and the reader of parsed objects agree
        auto r = Serialization::Deserialize<sample::Record>(json);
        QVERIFY(r);
        const QVariant got = r->property(property.toLatin1().constData());
        // QVariant compares numbers of different types by value, so an int 3 would equal a double
        // 3.0; the type is checked first to rule that out.
        QCOMPARE(got.metaType(), expected.metaType());
        QCOMPARE(got, expected);
        sample::Record parsed;
        Serialization::ReadInto(&parsed, QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(parsed.property(property.toLatin1().constData()), expected);
    }

    void readerRefusesWrongShapes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("object for a string") << "{\"Name\":{\"a\":1}}";
        QTest::newRow("string for a bool") << "{\"Flag\":\"true\"}";
        QTest::newRow("2 for a bool") << "{\"Flag\":2}";
        QTest::newRow("string for an int") << "{\"Count\":\"5\"}";
        QTest::newRow("fraction for an int") << "{\"Count\":1.5}";
        // 4294967296 is 2^32; cut to 32 bits it would become 0 and pass for a valid count, so it
        // has to be refused by range.
        QTest::newRow("too large for an int") << "{\"Count\":4294967296}";
        // A null is accepted for a string or an optional, but a plain int has no way to hold one,
        // so the whole text is refused.
        QTest::newRow("null for an int") << "{\"Count\":null}";
        QTest::newRow("array for an object") << "{\"Single\":[]}";
        QTest::newRow("object for a list") << "{\"Children\":{\"Label\":\"x\"}}";
        QTest::newRow("number in a list of records") << "{\"Children\":[1]}";
        QTest::newRow("not a date") << "{\"When\":\"yesterday\"}";
        QTest::newRow("text in an integer list") << "{\"Range\":[1,\"x\"]}";
        QTest::newRow("unknown enum key") << "{\"Shade\":\"Purple\"}";
        QTest::newRow("wrong type deep inside") << "{\"Children\":[{\"Label\":\"ok\"},{\"Rank\":\"x\"}]}";
        QTest::newRow("truncated") << "{\"Name\":\"ann\",\"Cou";
        QTest::newRow("not JSON") << "Name=ann";
        QTest::newRow("an array at the top") << "[1,2]";
        // Name is read without trouble before the stray x is met, so this row shows that nothing
        // is applied until the text has been read to its end.
        QTest::newRow("garbage after the object") << "{\"Name\":\"a\"} x";
        QTest::newRow("unterminated string") << "{\"Name\":\"a}";
        QTest::newRow("leading zero") << "{\"Count\":01}";
        QTest::newRow("missing colon") << "{\"Name\" \"a\"}";
        QTest::newRow("trailing comma") << "{\"Name\":\"a\",}";
        QTest::newRow("single quotes") << "{'Name':'a'}";
        QTest::newRow("bad literal") << "{\"Flag\":tru}";
        // The member is unknown and would be skipped, yet its 2000 nested arrays still have to be
        // refused: the depth limit holds for skipped values too.
        QTest::newRow("nested too deeply in an unknown member")
            << QStringLiteral("{\"x\":%1%2}").arg(QString(2000, u'['), QString(2000, u']'));
    }

    void readerRefusesWrongShapes()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::Deserialize<sample::Record>(json));
        sample::Record streamed;
        streamed.SetName(QStringLiteral("before"));
        const QString untouched = Serialization::Serialize(&streamed);
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::ReadInto(&streamed, json.toUtf8()));
        QCOMPARE(Serialization::Serialize(&streamed), untouched);
        // a record read into is left as it was, never partly filled
        sample::Record target;
        target.SetName(QStringLiteral("before"));
        const QString before = Serialization::Serialize(&target);
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
        // Texts that aren't JSON or have an array at the top give no object here, so there is
        // nothing for the second reader to read; the rows with a wrong type do get to it.
        if (doc.isObject()) {
            QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::ReadInto(&target, doc.object()));
            QCOMPARE(Serialization::Serialize(&target), before);
        }
    }

    void memberTextAndRecordLists()
    {
        // "Data" stands before "data" to test the exact match, and the "}" inside the string must
        // not be taken for the end of the object.
        const QByteArray body = "{\"Data\":[1],\"code\":\"x\",\"data\":{\"a\":\"}\"},\"tail\":[{\"Label\":\"z\"}]}";
        // the exact name first, else one without regard to case
        QCOMPARE(Serialization::MemberText(body, u"data"), QByteArray("{\"a\":\"}\"}"));
        // The member comes back as raw JSON, with its quotes, ready to be parsed on its own.
        QCOMPARE(Serialization::MemberText(body, u"CODE"), QByteArray("\"x\""));
        QVERIFY(Serialization::MemberText(body, u"missing").isNull());
        // The member itself is complete; only the outer brace is missing. The text is checked to
        // its end even after the name was found.
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::MemberText("{\"data\":{\"a\":1}", u"data"));
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::MemberText("[1]", u"data"));

        QList<QObject *> items = Serialization::ReadObjects("[{\"Label\":\"a\"},null,{\"rank\":9}]", &sample::Child::staticMetaObject);
        QCOMPARE(items.size(), 3);
        QCOMPARE(static_cast<sample::Child *>(items[0])->Label(), QStringLiteral("a"));
        // A null entry keeps its place as a null pointer, so positions match the text.
        QVERIFY(!items[1]);
        QCOMPARE(static_cast<sample::Child *>(items[2])->Rank(), 9);
        // The caller has to delete the objects. The null entry does no harm, since deleting a null
        // pointer does nothing.
        qDeleteAll(items);
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::ReadObjects("[{\"Label\":\"a\"},{\"Rank\":\"x\"}]", &sample::Child::staticMetaObject));
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::ReadObjects("[{\"Label\":\"a\"},5]", &sample::Child::staticMetaObject));
    }

    void blankAndEmptyText()
    {
        // Blank text gives a null pointer, not an exception, so a caller has to check the result.
        // The text "{}" is different: it gives a record with the constructor's values, Count 7 and
        // one child.
        QVERIFY(!Serialization::Deserialize<sample::Record>(QStringLiteral("   ")));
        QVERIFY(!Serialization::Deserialize<sample::Record>(QString()));
        QVERIFY(!Serialization::DeserializeType(QStringLiteral(" \n")));
        auto r = Serialization::Deserialize<sample::Record>(QStringLiteral("{}"));
        QVERIFY(r);
        QCOMPARE(r->Count(), 7);
        QCOMPARE(r->Children().size(), 1);
    }

    void streamsAreReadWholeAndClosed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8") << QByteArray("{\"Name\":\"\xc3\xa9\"}");
        QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xef\xbb\xbf{\"Name\":\"\xc3\xa9\"}");
        // U+FEFF is the byte order mark; utf16() gives the units in the machine's own order, and
        // the mark tells the reader which one that is.
        QString text = QStringLiteral("\ufeff{\"Name\":\"\u00e9\"}");
        QTest::newRow("UTF-16") << QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }

    void streamsAreReadWholeAndClosed()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        auto r = Serialization::Deserialize<sample::Record>(&buffer);
        // The reader closes the device it was given, also when it throws, as the broken buffer
        // below shows.
        QVERIFY(!buffer.isOpen());
        QCOMPARE(r->Name(), QStringLiteral("\u00e9"));
        QByteArray bad("{\"Name\":");
        QBuffer broken(&bad);
        QVERIFY(broken.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::Deserialize<sample::Record>(&broken));
        QVERIFY(!broken.isOpen());
    }

    void nestedRecordsBelongToTheirOwner()
    {
        auto r = Serialization::Deserialize<sample::Record>(
            QStringLiteral("{\"Single\":{\"Label\":\"one\"},\"Children\":[{\"Label\":\"a\"},{\"Label\":\"b\",\"Rank\":9}],"
                           "\"Where\":{\"X\":4,\"Y\":-2}}"));
        QVERIFY(r->Single());
        QCOMPARE(r->Single()->Label(), QStringLiteral("one"));
        // The record read is the parent of its nested records, so deleting it deletes them as
        // well.
        QCOMPARE(r->Single()->parent(), r.get());
        // The list read replaces the child made in Record's constructor instead of being appended:
        // 2, not 3.
        QCOMPARE(r->Children().size(), 2);
        QCOMPARE(r->Children()[1]->Rank(), 9);
        QCOMPARE(r->Children()[0]->Rank(), 3);
        QCOMPARE(r->Children()[1]->parent(), r.get());
        QCOMPARE(r->Where().X, 4);
        QCOMPARE(r->Where().Y, -2);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        // Ticks are units of 100 ns. Six digits of fraction, .123456, make 1234560 of them, which
        // added to 635929729300000000 gives the value in the first row.
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("written");
        // 2016-03-07T18:42:10 is 635929729300000000 ticks
        QTest::newRow("server form: six digits, no zone")
            << "2016-03-07T18:42:10.123456" << Q_INT64_C(635929729301234560) << int(DateTime::Kind::Unspecified)
            << "2016-03-07T18:42:10.123456";
        QTest::newRow("seven digits, UTC") << "2016-03-07T18:42:10.1234567Z" << Q_INT64_C(635929729301234567)
                                           << int(DateTime::Kind::Utc) << "2016-03-07T18:42:10.1234567Z";
        // The ticks are those of the clock fields as written, 18:42:10, with no shift to UTC; the
        // offset is kept beside them and shows again in the output.
        QTest::newRow("whole seconds with offset") << "2016-03-07T18:42:10+05:30" << Q_INT64_C(635929729300000000)
                                                   << int(DateTime::Kind::Offset) << "2016-03-07T18:42:10+05:30";
        QTest::newRow("trailing zeros trimmed") << "2016-03-07T18:42:10.500000-08:00" << Q_INT64_C(635929729305000000)
                                                << int(DateTime::Kind::Offset) << "2016-03-07T18:42:10.5-08:00";
        // One tick is below a millisecond: Stamp keeps it, while When becomes exactly midnight.
        QTest::newRow("first tick of year one") << "0001-01-01T00:00:00.0000001" << Q_INT64_C(1)
                                                << int(DateTime::Kind::Unspecified) << "0001-01-01T00:00:00.0000001";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ticks);
        QFETCH(int, kind);
        QFETCH(QString, written);
        // arg() replaces both %1 markers, so one text goes into a DateTime and a QDateTime member.
        auto r = Serialization::Deserialize<sample::Record>(QStringLiteral("{\"Stamp\":\"%1\",\"When\":\"%1\"}").arg(text));
        QVERIFY(r->Stamp().has_value());
        QCOMPARE(r->Stamp()->Ticks(), ticks);
        QCOMPARE(int(r->Stamp()->GetKind()), kind);
        auto copy = Serialization::DeepCopy(r.get());
        QCOMPARE(copy->Stamp(), r->Stamp());
        QVERIFY(Serialization::Serialize(copy.get()).contains(QStringLiteral("\"Stamp\":\"%1\"").arg(written)));
        // QDateTime keeps the kind and the milliseconds
        static const Qt::TimeSpec specs[] = {Qt::LocalTime, Qt::UTC, Qt::OffsetFromUTC};
        // kind is an index here, so the order of specs has to follow Kind: Unspecified 0, Utc 1,
        // Offset 2.
        QCOMPARE(r->When().timeSpec(), specs[kind]);
        // The division drops what is below 10000 ticks, one millisecond: 635929729301234560
        // becomes 635929729301230000.
        QCOMPARE(zupo::DateTime::FromQDateTime(r->When())->Ticks(), ticks / 10000 * 10000);
        QCOMPARE(copy->When(), r->When());
    }

    void typedRoundTrip()
    {
        sample::Record r;
        r.SetName(QStringLiteral("n"));
        auto *special = new sample::SpecialChild(&r);
        special->SetSpecial(true);
        special->SetLabel(QStringLiteral("s"));
        r.SetSingle(special);
        r.SetChildren({new sample::Child(&r), new sample::SpecialChild(&r)});
        const QString text = Serialization::SerializeType(&r);
        QVERIFY(text.startsWith(QLatin1String("{\"$type\":\"Zupo.Tests.Record, Zupo\",")));
        // The name written is that of the object's own class, not of the declared type Child *, or
        // else Special would be lost on reading.
        QVERIFY(text.contains(QLatin1String("\"Single\":{\"$type\":\"Zupo.Tests.SpecialChild, Zupo\",")));

        std::unique_ptr<QObject> back = Serialization::DeserializeType(text);
        auto *record = qobject_cast<sample::Record *>(back.get());
        QVERIFY(record);
        QCOMPARE(record->Name(), QStringLiteral("n"));
        QVERIFY(qobject_cast<sample::SpecialChild *>(record->Single()));
        QVERIFY(static_cast<sample::SpecialChild *>(record->Single())->Special());
        QCOMPARE(record->Children().size(), 2);
        QVERIFY(!qobject_cast<sample::SpecialChild *>(record->Children()[0]));
        QVERIFY(qobject_cast<sample::SpecialChild *>(record->Children()[1]));
        QCOMPARE(Serialization::SerializeType(record), text);
        QVERIFY(Serialization::DeserializeType<sample::Record>(text));
        // The text names a registered class, but the caller asks for a Child and Record isn't one.
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::DeserializeType<sample::Child>(text));
    }

    void typedListRoundTrip()
    {
        sample::Child a, b;
        a.SetLabel(QStringLiteral("a"));
        b.SetLabel(QStringLiteral("b"));
        const QString text = Serialization::SerializeType(QList<sample::Child *>{&a, &b});
        QCOMPARE(text, QStringLiteral("{\"$type\":\"List[Zupo.Tests.Child, Zupo]\",\"$values\":["
                                      "{\"$type\":\"Zupo.Tests.Child, Zupo\",\"Label\":\"a\",\"Rank\":3},"
                                      "{\"$type\":\"Zupo.Tests.Child, Zupo\",\"Label\":\"b\",\"Rank\":3}]}"));
        auto list = Serialization::DeserializeTypeList<sample::Child>(text);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[1]->Label(), QStringLiteral("b"));
        // the plain form is a bare array
        QCOMPARE(Serialization::Serialize(QList<sample::Child *>{&a}), QStringLiteral("[{\"Label\":\"a\",\"Rank\":3}]"));
        QCOMPARE(Serialization::DeserializeList<sample::Child>(QStringLiteral("[{\"label\":\"x\"}]"))[0]->Label(),
                 QStringLiteral("x"));
    }

    void typeNamesOutsideTheTableAreRefused_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("top type unknown") << "{\"$type\":\"System.Diagnostics.Process, System\"}";
        // The typed reader has no class to fall back on, so a top-level object without "$type" is
        // an error even if its members would fit a record.
        QTest::newRow("no type at the top") << "{\"Name\":\"x\"}";
        QTest::newRow("nested type unknown")
            << "{\"$type\":\"Zupo.Tests.Record, Zupo\",\"Single\":{\"$type\":\"Evil.Type, Evil\"}}";
        QTest::newRow("nested type known but unrelated")
            << "{\"$type\":\"Zupo.Tests.Record, Zupo\",\"Single\":{\"$type\":\"Zupo.Tests.Stranger, Zupo\"}}";
        QTest::newRow("list element type unknown")
            << "{\"$type\":\"Zupo.Tests.Record, Zupo\",\"Children\":{\"$type\":\"List[Zupo.Tests.Child, Zupo]\","
               "\"$values\":[{\"$type\":\"Nope, Zupo\"}]}}";
        // The list is empty, so only its own type name can cause the refusal.
        QTest::newRow("list type unknown")
            << "{\"$type\":\"Zupo.Tests.Record, Zupo\",\"Children\":{\"$type\":\"List[Nope, Zupo]\",\"$values\":[]}}";
        // Point is in the table, but the result is a QObject, which a gadget can't be.
        QTest::newRow("a gadget at the top") << "{\"$type\":\"Zupo.Tests.Point, Zupo\"}";
    }

    void typeNamesOutsideTheTableAreRefused()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::DeserializeType(json));
    }

    void deepCopyKeepsConstructorValuesForNulls()
    {
        sample::Record r;
        r.SetName(QStringLiteral("x"));
        // Record's constructor makes one child, so the empty list has to be written out for the
        // copy to lose it.
        r.SetChildren({});
        r.SetSingle(nullptr);
        auto copy = Serialization::DeepCopy(&r);
        QVERIFY(copy.get() != &r);
        QCOMPARE(copy->Name(), QStringLiteral("x"));
        QCOMPARE(copy->Children().size(), 0); // written as [], so read as []
        sample::Record none;
        none.SetName(QString());
        none.SetCount(1);
        auto copy2 = Serialization::DeepCopy(&none);
        QCOMPARE(copy2->Count(), 1);
        QVERIFY(!Serialization::DeepCopy(static_cast<sample::Record *>(nullptr)));
    }

    void selfReferenceFails()
    {
        sample::Loop loop;
        loop.SetNext(&loop);
        QVERIFY_THROWS_EXCEPTION(JsonError, Serialization::Serialize(&loop));
        sample::Loop a, b;
        a.SetNext(&b);
        // A chain of two different objects is allowed. The Next of b is null and left out, which
        // leaves {} for it.
        QCOMPARE(Serialization::Serialize(&a), QStringLiteral("{\"Next\":{}}"));
    }

    void orderedWriter()
    {
        zupo::JsonWriter w;
        // Members keep the order of the calls, z before a; a QJsonObject would sort them by key.
        w.BeginObject()
            .Member(u"z", 1)
            .Member(u"a", QStringLiteral("tab\there \u00e9"))
            .Name(u"list").BeginArray().Value(true).Null().Value(qint64(1269437234449403904)).EndArray()
            .Member(u"ctl", QStringLiteral("\x01"))
            .EndObject();
        QCOMPARE(w.Text(), QStringLiteral("{\"z\":1,\"a\":\"tab\\there \u00e9\",\"list\":[true,null,1269437234449403904],"
                                          "\"ctl\":\"\\u0001\"}"));
        QCOMPARE(QJsonDocument::fromJson(w.Text().toUtf8()).object().value(QLatin1String("a")).toString(),
                 QStringLiteral("tab\there \u00e9"));
    }
};

ZUPO_TEST_MAIN(TestSerialization)
#include "test_serialization.moc"
