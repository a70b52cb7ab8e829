// The device probes read sysfs under a root the test lays out, so batteries,
// DMI data and their absence can be shown on any machine.

#include "platform/system/DeviceProbes.h"
#include "support/TempAppData.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {
// Builds small sysfs trees in temporary folders and checks what SystemDeviceProbes makes of them.
// WriteFile creates the parent folders and then the file, so a test can lay out an attribute by
// its path alone. The battery rows describe supplies as text that battery() unpacks into such
// files before probing, while the identity test writes the DMI files directly. The last tests need
// no tree: one checks the static version formatting, the other swaps the process-wide probes and
// puts them back.
void WriteFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // QVERIFY returns from this helper and not from the calling test, which records the failure
    // and carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

class TestDeviceProbes : public QObject
{
    Q_OBJECT
private slots:
    void battery_data()
    {
        // entries: supply name, type, then name=value attribute lines
        QTest::addColumn<QStringList>("supplies");
        // When this is false, battery() does not fetch the two capacities, and their zeros are
        // mere fillers.
        QTest::addColumn<bool>("hasReport");
        QTest::addColumn<double>("full");
        QTest::addColumn<double>("remaining");

        QTest::newRow("no supplies") << QStringList{} << false << 0.0 << 0.0;
        QTest::newRow("mains only") << QStringList{ "AC|Mains|online=1" } << false << 0.0 << 0.0;
        // Values are passed through in the unit of the file, so what carries meaning is the ratio:
        // 12500000 of 50000000 is a quarter full.
        QTest::newRow("energy battery") << QStringList{ "BAT0|Battery|energy_full=50000000;energy_now=12500000" }
                                        << true << 50000000.0 << 12500000.0;
        QTest::newRow("charge battery") << QStringList{ "BAT0|Battery|charge_full=4000000;charge_now=1000000" }
                                        << true << 4000000.0 << 1000000.0;
        // Full is 40 + 60 = 100 and remaining is 10 + 30 = 40. The mains supply beside them must
        // not disturb the sums.
        QTest::newRow("two packs summed")
            << QStringList{ "BAT0|Battery|energy_full=40;energy_now=10", "BAT1|Battery|energy_full=60;energy_now=30",
                            "AC|Mains|online=0" }
            << true << 100.0 << 40.0;
        // Without energy or charge figures the percentage stands in, reported as 73 of a full
        // capacity of 100.
        QTest::newRow("percentage only") << QStringList{ "BAT0|Battery|capacity=73" } << true << 100.0 << 73.0;
        // A battery that gives no usable figure counts as no report, not as one with zero
        // capacity.
        QTest::newRow("battery with nothing readable") << QStringList{ "BAT0|Battery|status=Unknown" } << false << 0.0
                                                       << 0.0;
    }
    void battery()
    {
        QFETCH(QStringList, supplies);
        QFETCH(bool, hasReport);
        QTemporaryDir root;
        // The folder is made even for a row without supplies, so that row tests an empty folder
        // and not a missing one.
        QDir().mkpath(root.path() + "/class/power_supply");
        for (const QString &s : supplies) {
            const QStringList p = s.split('|');
            const QString dir = root.path() + "/class/power_supply/" + p[0] + "/";
            // The newline copies the way sysfs ends its values; the probe has to drop it before
            // comparing the type.
            WriteFile(dir + "type", p[1].toUtf8() + "\n");
            for (const QString &kv : p[2].split(';')) {
                const QStringList nv = kv.split('=');
                WriteFile(dir + nv[0], nv[1].toUtf8() + "\n");
            }
        }
        const auto report = SystemDeviceProbes(root.path()).Battery();
        QCOMPARE(report.has_value(), hasReport);
        if (hasReport) {
            QFETCH(double, full);
            QFETCH(double, remaining);
            // A missing capacity becomes -1, a value no row expects, so it fails the comparison
            // instead of passing for zero.
            QCOMPARE(report->FullChargeCapacity.value_or(-1), full);
            QCOMPARE(report->RemainingCapacity.value_or(-1), remaining);
        }
    }

    void identityFromDmiAndItsAbsence()
    {
        QTemporaryDir root;
        const QString dmi = root.path() + "/class/dmi/id/";
        WriteFile(dmi + "sys_vendor", "ACME Computers\n");
        WriteFile(dmi + "product_name", "Roadrunner 14\n");
        WriteFile(dmi + "product_sku", "RR14-2026\n");
        const DeviceIdentity id = SystemDeviceProbes(root.path()).Identity();
        QCOMPARE(id.Manufacturer, QString("ACME Computers"));
        QCOMPARE(id.ProductName, QString("Roadrunner 14"));
        QCOMPARE(id.Sku, QString("RR14-2026"));
        // The laid-out tree holds no version, so just the shape can be checked: three dots mean
        // four parts.
        QCOMPARE(id.SystemVersion.count('.'), 3);

        QTemporaryDir empty;
        // With no DMI files below the root, the three fields are empty strings and nothing is
        // thrown.
        const DeviceIdentity none = SystemDeviceProbes(empty.path()).Identity();
        QVERIFY(none.Manufacturer.isEmpty());
        QVERIFY(none.ProductName.isEmpty());
        QVERIFY(none.Sku.isEmpty());
    }

    void fourPartVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Dashes separate parts just as dots do: 6, 1, 0 and 13 fill the four places and the rest
        // is dropped.
        QTest::newRow("debian kernel") << "6.1.0-13-amd64" << "6.1.0.13";
        QTest::newRow("short") << "5.10" << "5.10.0.0";
        QTest::newRow("long") << "1.2.3.4.5" << "1.2.3.4";
        QTest::newRow("empty") << "" << "0.0.0.0";
        // A part is kept to its low 16 bits: 70000 - 65536 = 4464.
        QTest::newRow("part over 16 bits") << "70000.1" << "4464.1.0.0";
    }
    void fourPartVersion()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DeviceProbes::FourPartVersion(text), expected);
    }

    void seamReplacesAndRestores()
    {
        struct Fixed : SystemDeviceProbes {
            // Just one probe is overridden; the others are inherited from the system
            // implementation.
            QString TimeZoneId() const override { return QStringLiteral("Pacific/Chatham"); }
        };
        DeviceProbes::SetCurrent(std::make_shared<Fixed>());
        QCOMPARE(DeviceProbes::Current().TimeZoneId(), QString("Pacific/Chatham"));
        // Null brings the system probes back. The replacement is process-wide, so it must not
        // outlive the test.
        DeviceProbes::SetCurrent(nullptr);
        QCOMPARE(DeviceProbes::Current().TimeZoneId(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    }
};

ZUPO_TEST_MAIN(TestDeviceProbes)
#include "test_device_probes.moc"
