// Captions and comments rendered into runs and links, with bad entity
// ranges; entities built from typed text; tags of a text.
#include <QGuiApplication>
#include <QtTest>

#include "core/Extensions.h"
#include "app/application/LaunchParameters.h"
#include "models/EntityHelper.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Page.h"
#include "platform/ui/PageRegistry.h"
#include "models/ZupoUserModel.h"
#include "support/FakeWebSettings.h"
#include "support/TempAppData.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// Checks how EntityHelper turns a text and its entity ranges into segments of runs and links, and
// how it finds entities and tags in typed text. For the rendering rows, Make builds Entity objects
// from short specs, RichTextBlock cuts the text at their ranges, and Describe flattens the
// segments into strings that can be compared. Further tests look at link styles and actions, at
// the user and run placed around a text, and at the page a link opens. The link test signs in to
// the fake settings and installs fresh ones at the end.
const QString ZWSP = QString(QChar(0x200B));

// "run:text" and "link:kind:text" per segment, for compact expectations.
QStringList Describe(const RichText &block)
{
    QStringList out;
    for (const auto &s : block.Segments) {
        QString text = s.Text;
        // A zero width space cannot be seen in a failure message, so it is shown as a bar. In the
        // expected strings, "run:hi| " therefore means that one stands between the word and the
        // space after it.
        text.replace(ZWSP, QStringLiteral("|"));
        // The text is inserted by the last arg call, so a percent sign followed by a digit in it
        // is not taken for a placeholder.
        out << (s.IsLink() ? QStringLiteral("link:%1:%2").arg(int(s.LinkType)).arg(text) : QStringLiteral("run:") + text);
    }
    return out;
}

// A plain aggregate, so that data rows can be written as brace lists. The range is a list and not
// a pair because some rows need a single number. A null title or text differs from an empty one:
// null leaves the entity's string null or unset.
struct EntitySpec
{
    const char *type;
    const char *title;
    QList<int> range;
    const char *text = nullptr;
};
} // namespace

// Lets the list be stored in a QVariant, which addColumn and QFETCH need. The macro specializes a
// template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<EntitySpec>)

class TestEntityHelper : public QObject
{
    Q_OBJECT

    static QList<Entity *> Make(const QList<EntitySpec> &specs, QObject *owner)
    {
        QList<Entity *> list;
        for (const auto &s : specs) {
            auto *e = new Entity(owner);
            e->SetType(QString::fromLatin1(s.type));
            e->SetTitle(s.title ? QString::fromUtf8(s.title) : QString());
            if (s.text) e->SetText(QString::fromUtf8(s.text));
            // Gives a predictable id such as id-user, which linkActionsAndStyles later expects as
            // the target of the link.
            e->SetId(QStringLiteral("id-") + QString::fromLatin1(s.type));
            e->SetRange(s.range);
            list << e;
        }
        return list;
    }

private slots:
    // Runs once before all tests. linksNavigate replaces these settings while it runs.
    void initTestCase() { FakeWebSettings::Install(); }

    void richText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<EntitySpec>>("entities");
        QTest::addColumn<QStringList>("segments");
        const int mention = EntityTypes::mention, tag = EntityTypes::tag, url = EntityTypes::url;
        // Ranges include the start and exclude the end: {3, 7} covers the four characters of @ann.
        // The link shows the title ann in their place. An empty run follows the link even though
        // the text has ended.
        QTest::newRow("mention after text") << "hi @ann" << QList<EntitySpec>{{"mention", "ann", {3, 7}}}
                                            << QStringList{"run:hi| ", QString("link:%1:ann").arg(mention), "run:"};
        // Positions count whole characters, not UTF-16 units. The emoji takes two units but counts
        // as one, so # is at 2 and the exclusive end 6 leaves the exclamation mark over. Tag links
        // get a # before the title.
        QTest::newRow("emoji counts as one") << QString("😀 #fun!") << QList<EntitySpec>{{"tag", "fun", {2, 6}}}
                                             << QStringList{QString("run:😀| "), QString("link:%1:#fun").arg(tag), "run:!"};
        // With start equal to end, the character at the start is still consumed: b at position 1
        // is replaced by the title B, and the next run begins with c.
        QTest::newRow("empty range takes one character") << "abc" << QList<EntitySpec>{{"mention", "B", {1, 1}}}
                                                         << QStringList{"run:a", QString("link:%1:B").arg(mention), "run:c"};
        QTest::newRow("url entity leaves an empty link") << "see x.io now" << QList<EntitySpec>{{"url", "x.io", {4, 8}}}
                                                         << QStringList{"run:see| ", QString("link:%1:").arg(url), "run:| now"};
        // An entity with nothing to show is passed over before the text is cut, so ab stays one
        // run with no empty runs around it.
        QTest::newRow("blank title and text are skipped") << "ab" << QList<EntitySpec>{{"mention", " ", {0, 2}, ""}}
                                                          << QStringList{"run:ab"};
        QTest::newRow("null title shows the text") << "ab" << QList<EntitySpec>{{"mention", nullptr, {0, 2}, "@ab"}}
                                                   << QStringList{"run:", QString("link:%1:@ab").arg(mention), "run:"};
        // Here the range itself holds two emoji: {2, 4} covers both, while in UTF-16 units they
        // would take 2 to 6. Counting units would leave half of the text in the wrong place.
        QTest::newRow("emoji inside a range") << QString("a 😀😀 b") << QList<EntitySpec>{{"tag", "xx", {2, 4}}}
                                               << QStringList{"run:a| ", QString("link:%1:#xx").arg(tag), "run:| b"};
        // Ranges the server should not send: nothing hangs, the rest of the text shows.
        QTest::newRow("backwards range") << "abcdef" << QList<EntitySpec>{{"mention", "X", {4, 1}}} << QStringList{"run:abcdef"};
        // The end is cut back to the text length, 40 to 6, and the link is kept. A start beyond
        // the end, as in the next row, drops the entity instead.
        QTest::newRow("past the end") << "abcdef" << QList<EntitySpec>{{"mention", "X", {4, 40}}}
                                      << QStringList{"run:abcd", QString("link:%1:X").arg(mention), "run:"};
        QTest::newRow("starts past the end") << "abc" << QList<EntitySpec>{{"mention", "X", {9, 12}}} << QStringList{"run:abc"};
        // X takes 0 to 4. Y starts at 2, inside the part already used, so it is dropped whole and
        // not shortened, and ef remains plain text.
        QTest::newRow("overlapping") << "abcdef" << QList<EntitySpec>{{"mention", "X", {0, 4}}, {"mention", "Y", {2, 6}}}
                                     << QStringList{"run:", QString("link:%1:X").arg(mention), "run:ef"};
        // List order decides, not length: the tag over {0, 2} comes first and wins over the
        // mention over {0, 6}.
        QTest::newRow("same start: first wins") << "abcdef" << QList<EntitySpec>{{"tag", "X", {0, 2}}, {"mention", "Y", {0, 6}}}
                                                << QStringList{"run:", QString("link:%1:#X").arg(tag), "run:cdef"};
        QTest::newRow("one number") << "abc" << QList<EntitySpec>{{"mention", "X", {1}}} << QStringList{"run:abc"};
        QTest::newRow("negative start") << "abc" << QList<EntitySpec>{{"mention", "X", {-1, 2}}} << QStringList{"run:abc"};
    }
    void richText()
    {
        QFETCH(QString, text);
        QFETCH(QList<EntitySpec>, entities);
        QFETCH(QStringList, segments);
        // Parent of the entities, which are freed with it at the end of the row. It has to outlive
        // the RichTextBlock call that reads them.
        QObject owner;
        const RichText block = EntityHelper::RichTextBlock(text, Make(entities, &owner), EntityHelper::RichTextOptions());
        QCOMPARE(Describe(block), segments);
    }

    void linkActionsAndStyles()
    {
        QObject owner;
        const auto entities = Make({{"user", "ann", {0, 3}}, {"tag", "fun", {4, 8}}, {"mention", "bob", {9, 13}}}, &owner);
        EntityHelper::RichTextOptions options;
        options.FontSize = 18;
        options.BoldUserLinks = true;
        options.TagCommand = true;
        options.LinkBrush = QColor(Qt::red);
        const RichText block = EntityHelper::RichTextBlock(QStringLiteral("ann #fun @bob"), entities, options);
        // Runs and links alternate, starting with an empty run because the first entity begins at
        // 0. The three links are therefore at the odd indexes 1, 3 and 5.
        const RichTextSegment &user = block.Segments[1];
        // LinkBrush is red, yet the user link stays white; the tag link below does take the brush.
        QCOMPARE(user.Foreground, QColor(Qt::white));
        QCOMPARE(user.FontWeight, 600);
        QCOMPARE(user.Action, RichTextSegment::LinkAction::NavigateUser);
        QCOMPARE(user.Target, QStringLiteral("id-user"));
        QCOMPARE(user.MarginBottom, -4.5);
        const RichTextSegment &tag = block.Segments[3];
        // TagCommand turns the tag from a navigation into a command for the owner. The parameter
        // is the title without the # that the link shows.
        QCOMPARE(tag.Action, RichTextSegment::LinkAction::Command);
        QCOMPARE(tag.CommandParameter, QStringLiteral("fun"));
        QCOMPARE(tag.Foreground, QColor(Qt::red));
        QCOMPARE(block.Segments[5].Action, RichTextSegment::LinkAction::NavigateUser);
        // Shown as escaped text: a caption cannot inject markup.
        const RichText hostile = EntityHelper::RichTextBlock(QStringLiteral("<b>x</b>"), QList<Entity *>(), options);
        QVERIFY(!hostile.ToStyledText().contains(QStringLiteral("<b>x")));
        // Makes sure the text was escaped and not simply dropped, which the check before it would
        // also accept.
        QVERIFY(hostile.ToStyledText().contains(QStringLiteral("&lt;b&gt;")));
    }

    void leadingUserAndTrailingRun()
    {
        ZupoUserModel author;
        author.SetUserId(QStringLiteral("5"));
        author.SetUsername(QStringLiteral("ann"));
        EntityHelper::RichTextOptions options;
        options.LeadingUser = &author;
        options.TrailingRun = RichTextSegment::Run(QStringLiteral("5m"));
        const RichText block = EntityHelper::RichTextBlock(QStringLiteral("hi"), QList<Entity *>(), options);
        // A run with one space separates the text from the trailing run, but nothing is put
        // between the user name and the text, hence annhi 5m as plain text.
        QCOMPARE(Describe(block), (QStringList{QString("link:%1:ann").arg(int(EntityTypes::mention)), "run:hi", "run: ", "run:5m"}));
        QVERIFY(block.Segments.first().IsLeadingUser);
        QCOMPARE(block.PlainText(), QStringLiteral("annhi 5m"));

        // A user with an id but no name gives no link. With an empty text as well, a single
        // segment is left although options still holds the trailing run, so no separating space is
        // added.
        ZupoUserModel nameless;
        nameless.SetUserId(QStringLiteral("5"));
        options.LeadingUser = &nameless;
        QCOMPARE(EntityHelper::RichTextBlock(QString(), QList<Entity *>(), options).Segments.size(), 1);
        QCOMPARE(Describe(EntityHelper::RichTextBlock(QStringLiteral("x"), QList<Entity *>(), options)).first(), QStringLiteral("run:x"));
    }

    void buildFromList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("picked");  // "m:text" mention, "t:text" tag, "u:text" other
        QTest::addColumn<QStringList>("found");   // "kind start end"
        // The ann inside annie at 6 is not a whole word and is skipped. The one after it starts at
        // 12 and ends, exclusively, at 15.
        QTest::newRow("word boundaries") << "hello annie ann" << QStringList{"m:ann"} << QStringList{"1 12 15"};
        // Both picked texts match at 0. The longer ann b takes 0 to 5, and the shorter one may not
        // claim the same place again.
        QTest::newRow("longest wins") << "ann b c" << QStringList{"m:ann", "m:ann b"} << QStringList{"1 0 5"};
        // The mention is picked first, but the tag stands earlier in the text, so the result
        // follows the text and not the picked list.
        QTest::newRow("sorted by start") << "#cat and ann" << QStringList{"m:ann", "t:#cat"} << QStringList{"4 0 4", "1 9 12"};
        QTest::newRow("every occurrence") << "ann ann" << QStringList{"m:ann"} << QStringList{"1 0 3", "1 4 7"};
        QTest::newRow("other kinds add nothing") << "see ann" << QStringList{"u:ann"} << QStringList{};
        QTest::newRow("empty text") << "" << QStringList{"m:ann"} << QStringList{};
    }
    void buildFromList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, found);
        QObject owner;
        QList<Entity *> items;
        for (const QString &p : picked) {
            auto *e = new Entity(&owner);
            // The prefix letter selects the type, and mid(2) below removes it with its colon. Any
            // letter other than m or t becomes user, the kind expected to add nothing.
            e->SetType(p.startsWith('m') ? QStringLiteral("mention") : p.startsWith('t') ? QStringLiteral("tag") : QStringLiteral("user"));
            e->SetText(p.mid(2));
            e->SetTitle(p.mid(2));
            items << e;
        }
        QStringList got;
        for (const Entity *e : EntityHelper::BuildFromList(text, items, &owner)) {
            // The positions are in Indices, while Range and Type stay empty. value(0) and value(1)
            // give 0 for a missing entry instead of asserting, so a short list shows up as a plain
            // mismatch.
            got << QStringLiteral("%1 %2 %3").arg(int(e->EntityType())).arg(e->Indices().value(0)).arg(e->Indices().value(1));
            QVERIFY(e->Range().isEmpty());  // set by the caller before sending
            QVERIFY(e->Type().isNull());
        }
        QCOMPARE(got, found);
    }

    void formattedStringRuns()
    {
        const auto runs = EntityHelper::GetFormattedStringRuns(QStringLiteral("liked by {0} people"), qint64(12345), 600,
                                                               QColor(Qt::green), true);
        // The format is cut into words, each with its trailing space: liked, by, the value and
        // people. Weight and colour apply to the value, and the last run has no valid colour.
        QCOMPARE(runs.size(), 4);
        QCOMPARE(runs[0].Text, QStringLiteral("liked "));
        QCOMPARE(runs[2].Text, StringFormatExtensions::ToZupoCount(qint64(12345)) + QLatin1Char(' '));
        QCOMPARE(runs[2].FontWeight, 600);
        QCOMPARE(runs[2].Foreground, QColor(Qt::green));
        QCOMPARE(runs[3].Text, QStringLiteral("people "));
        QVERIFY(!runs[3].Foreground.isValid());
        // A string value is shown as it is, without count formatting, and in this call without a
        // trailing space.
        const auto plain = EntityHelper::GetFormattedStringRuns(QStringLiteral("{0}"), QStringLiteral("ann"), 400, QColor(), false);
        QCOMPARE(plain.first().Text, QStringLiteral("ann"));
    }

    void linksNavigate()
    {
        // The navigation parameters' type names are registered beside the launch targets.
        [[maybe_unused]] const LaunchParameters linksTheTypeTable{QString()};
        for (const char *name : {"Zupo.Views.MePage", "Zupo.Views.ProfilePage", "Zupo.Views.ZupoTimelinePage"})
            platform::ui::PageRegistry::Register(QString::fromLatin1(name), [] { return new platform::ui::Page(); }, QUrl());
        auto settings = FakeWebSettings::Install();
        // Makes user 1 the signed-in user. The same NavigateUser action then opens MePage for
        // target 1 and ProfilePage for target 77.
        settings->SignIn(QStringLiteral("1"), QStringLiteral("k"));
        platform::ui::Frame frame;
        RichTextSegment link;
        link.Action = RichTextSegment::LinkAction::NavigateUser;
        link.Target = QStringLiteral("1");
        QVERIFY(EntityHelper::ActivateLink(link, &frame));
        QCOMPARE(frame.CurrentEntry().SourcePageType, QStringLiteral("Zupo.Views.MePage"));
        link.Target = QStringLiteral("77");
        QVERIFY(EntityHelper::ActivateLink(link, &frame));
        QCOMPARE(frame.CurrentEntry().SourcePageType, QStringLiteral("Zupo.Views.ProfilePage"));
        // The frame entry keeps the parameter in serialized form, so it is turned back into its
        // type before the fields are checked.
        const auto profile = Serialization::DeserializeType<ProfileNavigationViewModel>(frame.CurrentEntry().Parameter);
        QCOMPARE(profile->UserId(), QStringLiteral("77"));
        QCOMPARE(profile->NavigationState(), 0);
        link.Action = RichTextSegment::LinkAction::NavigateTag;
        link.Target = QStringLiteral("fun");
        QVERIFY(EntityHelper::ActivateLink(link, &frame));
        const auto timeline = Serialization::DeserializeType<ZupoTimelinePageParams>(frame.CurrentEntry().Parameter);
        // The # is added for the title alone; SearchTag must stay bare.
        QCOMPARE(timeline->Title(), QStringLiteral("#fun"));
        QCOMPARE(timeline->SearchTag(), QStringLiteral("fun"));
        QCOMPARE(int(timeline->Type()), 6);
        link.Action = RichTextSegment::LinkAction::Command;
        QVERIFY(!EntityHelper::ActivateLink(link, &frame));  // the owner runs its command
        // Replaces the signed-in settings with fresh ones, so that user 1 does not stay signed in
        // for the tests that follow.
        FakeWebSettings::Install();
    }

    void allTags()
    {
        // A tag needs a # at the start of a word and at least two letters, digits or underscores.
        // So #a is too short, x#y begins inside a word, and #c-d ends at the hyphen with one
        // letter. The repeated #ab is kept twice.
        QCOMPARE(EntityHelper::GetAllTags(QStringLiteral("#ab #a #a_b1 x#y #c-d #ab")),
                 (QStringList{"#ab", "#a_b1", "#ab"}));
        // Letters outside ASCII count as tag characters, so neither tag is cut at é or at the
        // Japanese characters.
        QCOMPARE(EntityHelper::GetAllTags(QStringLiteral("#café #日本")), (QStringList{"#café", "#日本"}));
    }
};

// The test class is declared in a .cpp file, so the output of moc has to be included after it, as
// the next line does.
ZUPO_TEST_MAIN(TestEntityHelper)
#include "test_entity_helper.moc"
