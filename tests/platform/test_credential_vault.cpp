// The credential vault against the real Secret Service (scripts/test starts a
// private one): what the app stores is found by the two attributes alone, and
// the session key never lands in a file of the app's folders.
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "settings/ApplicationSettings.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/security/Crypto.h"
#include "platform/storage/LocalSettings.h"
#include "support/TempAppData.h"

using platform::security::SecretServiceVault;
using platform::security::VaultResult;

namespace {
const QString kResource = QStringLiteral("Zupo");
const QString kSession = QStringLiteral("ZupoSession");

QString SecretTool(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral("secret-tool"), args);
    if (!input.isNull()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestCredentialVault : public QObject
{
    Q_OBJECT
    SecretServiceVault _vault;
    VaultResult _saved; // a session already in this keyring is put back afterwards

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run the tests with scripts/test, which starts a Secret Service");
        _saved = _vault.Retrieve(kResource, kSession);
        QVERIFY2(_saved.Result != VaultResult::Status::Unavailable, "the Secret Service cannot be reached");
    }

    void cleanupTestCase()
    {
        if (_saved.Ok()) _vault.Add(kResource, kSession, _saved.Password);
        else _vault.Remove(kResource, kSession);
    }

    void addRetrieveReplaceRemove()
    {
        const QString user = QStringLiteral("zupo-test-entry");
        QVERIFY(_vault.Remove(kResource, user)); // removing what is not there succeeds
        QCOMPARE(_vault.Retrieve(kResource, user).Result, VaultResult::Status::NotFound);
        QVERIFY(_vault.Add(kResource, user, QStringLiteral("first \u00e9")));
        QCOMPARE(_vault.Retrieve(kResource, user).Password, QStringLiteral("first \u00e9"));
        QVERIFY(_vault.Add(kResource, user, QStringLiteral("second")));
        QCOMPARE(_vault.Retrieve(kResource, user).Password, QStringLiteral("second"));
        QCOMPARE(_vault.Retrieve(QStringLiteral("Other"), user).Result, VaultResult::Status::NotFound);
        QVERIFY(_vault.Remove(kResource, user));
        QCOMPARE(_vault.Retrieve(kResource, user).Result, VaultResult::Status::NotFound);
    }

    void sessionLivesInTheVaultOnly()
    {
        zupo::test::TempAppData folders; // the app's data, config and cache folders for this check
        const QString key = QStringLiteral("session-key-7f3a9c");
        platform::storage::LocalSettings container(platform::storage::LocalSettings::DefaultPath());
        {
            zupo::ApplicationSettings settings(&container, &_vault);
            auto token = std::make_shared<zupo::ZupoAuthToken>();
            token->SetUserId(QStringLiteral("1269437234449403904"));
            token->SetKey(key);
            settings.SetZupoSession(token);
            settings.SetIsMuted(true); // the settings file exists and is written
        }
        container.Flush(); // its writer has put it in the file before the files are searched
        // a new run, with an empty cache, reads it back from the vault
        zupo::ApplicationSettings again(&container, &_vault);
        QVERIFY(again.ZupoSession());
        QCOMPARE(again.ZupoSession()->Key(), key);
        QCOMPARE(again.UserId(), QStringLiteral("1269437234449403904"));
        QVERIFY(again.IsMuted());
        QCOMPARE(folders.FilesContaining(key.toUtf8()), QStringList());
        QVERIFY(QFile::exists(container.Path()));
        QVERIFY(container.Path().startsWith(folders.Root()));
    }

    void standardToolsSeeTheSameItems()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            QSKIP("secret-tool is not installed");
        const QString user = QStringLiteral("zupo-test-tool");
        QVERIFY(_vault.Add(kResource, user, QStringLiteral("{\"Key\":\"k\"}")));
        QCOMPARE(SecretTool({"lookup", "resource", kResource, "user", user}), QStringLiteral("{\"Key\":\"k\"}"));
        // an item seeded by the tool, without our schema name, is found too
        SecretTool({"store", "--label=seeded", "resource", kResource, "user", user}, "seeded-by-tool");
        QCOMPARE(_vault.Retrieve(kResource, user).Password, QStringLiteral("seeded-by-tool"));
        SecretTool({"clear", "resource", kResource, "user", user});
        QCOMPARE(_vault.Retrieve(kResource, user).Result, VaultResult::Status::NotFound);
    }

    void hashes_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("sha1");
        QTest::addColumn<QByteArray>("hmac");
        // RFC 2202 test case 2, and SHA-1 of "abc"
        QTest::newRow("RFC 2202 #2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                     << QByteArray("8f820394f95335182045da24f34de52bf8bc3432")
                                     << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
        QTest::newRow("abc") << QByteArray("key") << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d")
                             << QByteArray("4fd0b215276ef12f2b3e4c8ecac2811498b656fc");
    }

    void hashes()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, sha1);
        QFETCH(QByteArray, hmac);
        QCOMPARE(platform::security::Sha1(data).toHex(), sha1);
        QCOMPARE(platform::security::HmacSha1(key, data).toHex(), hmac);
    }
};

ZUPO_TEST_MAIN(TestCredentialVault)
#include "test_credential_vault.moc"
