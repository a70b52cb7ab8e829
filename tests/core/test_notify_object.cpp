// Change notification of the property-change base: what raises and what not.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "core/NotifyObject.h"
#include "support/TempAppData.h"

namespace {
class Sample : public zupo::NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Name)
    ZUPO_PROPERTY(std::optional<bool>, Flag)
    ZUPO_PROPERTY_INIT(int, Count, 7)
};
} // namespace

class TestNotifyObject : public QObject
{
    Q_OBJECT
private slots:
    void stringNullToEmptyRaises()
    {
        Sample s;
        QSignalSpy generic(&s, &zupo::NotifyObject::PropertyChanged);
        QSignalSpy own(&s, &Sample::NameChanged);
        s.SetName(QString());
        QCOMPARE(generic.count(), 0);
        // Name starts as a null QString. Null and empty compare equal with ==, so the setter has
        // to tell them apart by more than that operator; with == alone nothing would be raised
        // here.
        s.SetName(QStringLiteral(""));
        QCOMPARE(generic.count(), 1);
        QCOMPARE(generic.at(0).at(0).toString(), QStringLiteral("Name"));
        QCOMPARE(own.count(), 1);
        s.SetName(QStringLiteral(""));
        QCOMPARE(generic.count(), 1);
    }
    void optionalBoolNullToFalseRaises()
    {
        Sample s;
        QSignalSpy spy(&s, &zupo::NotifyObject::PropertyChanged);
        // An unset optional and one holding false differ, so the first call raises; the second
        // repeats the value and stays silent.
        s.SetFlag(false);
        s.SetFlag(false);
        QCOMPARE(spy.count(), 1);
        s.SetFlag(std::nullopt);
        QCOMPARE(spy.count(), 2);
    }
    void sameNumberRaisesNothing()
    {
        Sample s;
        QCOMPARE(s.Count(), 7);
        QSignalSpy spy(&s, &Sample::CountChanged);
        s.SetCount(7);
        QCOMPARE(spy.count(), 0);
        s.SetCount(8);
        QCOMPARE(spy.count(), 1);
    }
    void qmlSeesProperty()
    {
        Sample s;
        // setProperty() returns true only for a property declared to the meta-object; an
        // undeclared name would be stored as a dynamic property and give false.
        QVERIFY(s.setProperty("Name", QStringLiteral("x")));
        QCOMPARE(s.Name(), QStringLiteral("x"));
        QVERIFY(s.metaObject()->indexOfSignal("NameChanged()") >= 0);
    }
};

ZUPO_TEST_MAIN(TestNotifyObject)
#include "test_notify_object.moc"
