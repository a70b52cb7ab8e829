// Value converters and command objects the views bind to.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include "core/Converters.h"
#include "core/RelayCommand.h"
#include "support/TempAppData.h"

using namespace zupo;

// Checks how values from the views are turned into visibility, booleans and brushes, and how
// command objects check and pass on their parameter. The converters are called first from C++ with
// tables of QVariants and then once from QML, where values arrive in JavaScript's own types. The
// command tests cover the executable check, the strict conversion of parameters and what happens
// when an action throws. No state is shared between the tests.
class TestConverters : public QObject
{
    Q_OBJECT
private slots:
    void noneToVisibility_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("visible");
        QTest::newRow("number 0") << QVariant(0) << false;
        QTest::newRow("double 0") << QVariant(0.0) << false;
        QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
        // Zero written as text counts as none in these two spellings, but 00 further down does
        // not, so the text is not simply parsed as a number.
        QTest::newRow("text 0.0") << QVariant(QStringLiteral("0.0")) << false;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << false;
        QTest::newRow("null text") << QVariant(QString()) << false;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("null") << QVariant() << false;
        // This variant is valid and holds a null pointer, so testing the variant for validity
        // alone would not be enough.
        QTest::newRow("null object") << QVariant::fromValue<QObject *>(nullptr) << false;
        QTest::newRow("collapsed") << QVariant::fromValue(Visibility::Collapsed) << false;
        QTest::newRow("number 1") << QVariant(1) << true;
        QTest::newRow("64-bit 10") << QVariant(qint64(10)) << true;
        QTest::newRow("text") << QVariant(QStringLiteral("hi")) << true;
        QTest::newRow("text 00") << QVariant(QStringLiteral("00")) << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("visible") << QVariant::fromValue(Visibility::Visible) << true;
        // The test object itself serves as a QObject that is not null.
        QTest::newRow("object") << QVariant::fromValue<QObject *>(this) << true;
    }
    void noneToVisibility()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, visible);
        QCOMPARE(NoneToVisibilityConverter{}.Convert(value), visible ? Visibility::Visible : Visibility::Collapsed);
        // Constructed with true, the converter gives the opposite answer for every row.
        QCOMPARE(NoneToVisibilityConverter{true}.Convert(value), visible ? Visibility::Collapsed : Visibility::Visible);
    }

    void invertBool_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant(true) << false;
        QTest::newRow("false") << QVariant(false) << true;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << true;
        // The rule for text is narrower than in NoneToVisibility: only empty text counts as false,
        // so the text 0 counts as true and inverts to false. The number 0 still counts as false.
        QTest::newRow("text 0 is not none here") << QVariant(QStringLiteral("0")) << false;
        QTest::newRow("text 0.0") << QVariant(QStringLiteral("0.0")) << false;
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << false;
        QTest::newRow("null") << QVariant() << true;
        QTest::newRow("number 0") << QVariant(0) << true;
        QTest::newRow("number 2") << QVariant(2) << false;
    }
    void invertBool()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QCOMPARE(InvertBoolConverter{}.Convert(value), expected);
    }

    void boolToBrush_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("trueBrush");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // Only a real boolean true selects the true brush. Text and numbers are not coerced, so
        // both this row and the number 1 get the other brush.
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("number 1") << QVariant(1) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void boolToBrush()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, trueBrush);
        const BoolToBrushConverter converter{QColor(Qt::red), QColor(Qt::gray)};
        QCOMPARE(converter.Convert(value), trueBrush ? QVariant(QColor(Qt::red)) : QVariant(QColor(Qt::gray)));
        // With no brushes given, even true yields an invalid variant, which is how null is
        // expressed here.
        QVERIFY(!BoolToBrushConverter{}.Convert(true).isValid()); // brushes default to null
    }

    void qmlCallsTheConverters()
    {
        // JavaScript values arrive as QML passes them: numbers, null, undefined.
        QQmlEngine engine;
        ConvertersHelper helper;
        // The context does not take ownership of the helper, so it must outlive the object created
        // below. Being declared earlier, it is destroyed later.
        engine.rootContext()->setContextProperty(QStringLiteral("Converters"), &helper);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject {\n"
                          "property var results: [Converters.NoneToVisibility(0), Converters.NoneToVisibility(\"a\"),"
                          " Converters.NoneToVisibility(null), Converters.NoneToVisibility(undefined),"
                          " Converters.NoneToVisibility(0, true), Converters.InvertBool(\"0\"),"
                          " Converters.BoolToBrush(true, \"red\", \"gray\"), Converters.NoneToVisibility(0.5)]\n}",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const QVariantList results = object->property("results").toList();
        // In order: 0 is hidden, text is visible, null and undefined are both hidden, 0 with the
        // invert flag is visible, the text 0 inverts to false, the chosen brush comes back as the
        // string that was passed in, and 0.5 is visible, so fractions are not cut to zero. To QML,
        // visibility is a plain boolean.
        QCOMPARE(results, (QVariantList{false, true, false, false, true, false, QStringLiteral("red"), true}));
    }

    void relayCommandWithoutCanExecuteIsAlwaysExecutable()
    {
        int runs = 0;
        RelayCommand<> command([&] { ++runs; });
        QVERIFY(command.CanExecute());
        command.RaiseCanExecuteChanged(); // nobody observes: nothing happens
        // A command without a parameter type accepts one and drops it, so a view may bind a
        // parameter without harm.
        command.Execute(QStringLiteral("ignored parameter"));
        QCOMPARE(runs, 1);
    }

    void canExecuteFollowsItsFunctionAndOwnersAnnounceChanges()
    {
        bool allowed = false;
        // The variable is captured by reference, so the next CanExecute call sees the new value.
        // The result is not cached.
        RelayCommand<> command([] {}, [&] { return allowed; });
        QSignalSpy changed(&command, &Command::CanExecuteChanged);
        QVERIFY(!command.CanExecute(QVariant(42)));
        allowed = true;
        // Whoever changes the condition must call RaiseCanExecuteChanged, or bound controls keep
        // their old enabled state.
        QCOMPARE(changed.count(), 0); // the command never raises it by itself
        QVERIFY(command.CanExecute());
        command.RaiseCanExecuteChanged();
        QCOMPARE(changed.count(), 1);
    }

    void emptyActionIsRefused()
    {
        // An empty function is refused on construction, so the mistake shows where the command is
        // made and not at the first click.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RelayCommand<>(std::function<void()>()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RelayCommand<QString>(std::function<void(QString)>()));
    }

    void typedCommandConvertsItsParameter()
    {
        QStringList got;
        // Null text is recorded as a marker, because a plain comparison treats a null QString and
        // an empty one as equal.
        RelayCommand<QString> command([&](QString s) { got << (s.isNull() ? QStringLiteral("<null>") : s); });
        command.Execute(QStringLiteral("post 7"));
        command.Execute(QVariant()); // text may be null
        // Has to come before the call that warns. The test also fails if the expected warning
        // never appears, so this line checks the logging too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("wrong type")));
        command.Execute(QVariant(7)); // a number is not text: cast error, action not run
        QCOMPARE(got, (QStringList{QStringLiteral("post 7"), QStringLiteral("<null>")}));
    }

    void castErrors_data()
    {
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<bool>("converts");
        QTest::newRow("int") << QVariant(3) << true;
        // An int has no null value, so an invalid variant is a cast error here, while for text it
        // is passed on as a null string.
        QTest::newRow("null for a value type") << QVariant() << false;
        // The stored type has to match exactly: a 64-bit 3 is refused although its value would
        // fit.
        QTest::newRow("64-bit for int") << QVariant(qint64(3)) << false;
        QTest::newRow("text for int") << QVariant(QStringLiteral("3")) << false;
    }
    void castErrors()
    {
        QFETCH(QVariant, parameter);
        QFETCH(bool, converts);
        if (converts)
            QCOMPARE(RelayCommand<int>::ConvertParameter(parameter), 3);
        else
            QVERIFY_THROWS_EXCEPTION(std::bad_cast, RelayCommand<int>::ConvertParameter(parameter));
    }

    void objectParameters()
    {
        QObject plain;
        Command *seen = nullptr;
        RelayCommand<> other([] {});
        RelayCommand<Command *> command([&](Command *c) { seen = c; });
        // The variant is typed as a plain QObject pointer, so the conversion has to look at the
        // object's real type to find the Command.
        command.Execute(QVariant::fromValue<QObject *>(&other));
        QCOMPARE(seen, &other);
        // seen still points to other from the call before, so the null check below proves that the
        // action ran again.
        command.Execute(QVariant()); // null is a null object
        QCOMPARE(seen, nullptr);
        // An object of the wrong class is an error and is not turned into null, so an action can
        // tell a bad binding from an absent object.
        QVERIFY_THROWS_EXCEPTION(std::bad_cast, RelayCommand<Command *>::ConvertParameter(QVariant::fromValue(&plain)));
    }

    void failingActionIsLoggedNotThrownIntoTheView()
    {
        RelayCommand<> command([] { throw std::runtime_error("boom"); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("command failed.*boom")));
        // Returning normally is part of the test: an exception that escaped Execute would fail it,
        // in addition to the warning expected above.
        command.Execute();
    }
};

ZUPO_TEST_MAIN(TestConverters)
#include "test_converters.moc"
