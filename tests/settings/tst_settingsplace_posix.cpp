// The player's own folder for the settings file on POSIX systems, from the
// environment and the account.
#include "settings/settingsfile_posix.h"

#include <QTest>

class TestSettingsPlacePosix : public QObject
{
    Q_OBJECT

private slots:
    void perUserFolder_data();
    void perUserFolder();
};

void TestSettingsPlacePosix::perUserFolder_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("accountHome");
    QTest::addColumn<QByteArray>("folder");

    const QByteArray xdg = "/tmp/cfg";
    const QByteArray home = "/home/player";
    const QByteArray account = "/home/account";
    const QByteArray inXdg = "/tmp/cfg/tilvex/";
    const QByteArray inHome = "/home/player/.config/tilvex/";
    const QByteArray inAccount = "/home/account/.config/tilvex/";

    QTest::newRow("XDG_CONFIG_HOME set") << xdg << home << account << inXdg;
    QTest::newRow("XDG_CONFIG_HOME unset") << QByteArray() << home << account << inHome;
    QTest::newRow("XDG_CONFIG_HOME relative") << QByteArray("cfg") << home << account << inHome;
    QTest::newRow("XDG_CONFIG_HOME with a final slash")
        << QByteArray("/tmp/cfg/") << home << account << inXdg;
    QTest::newRow("HOME unset") << QByteArray() << QByteArray() << account << inAccount;
    QTest::newRow("HOME relative") << QByteArray() << QByteArray("player") << account << inAccount;
    QTest::newRow("HOME is the root")
        << QByteArray() << QByteArray("/") << account << QByteArray("/.config/tilvex/");
    // Never a path relative to whatever the working folder is.
    QTest::newRow("no home at all")
        << QByteArray() << QByteArray() << QByteArray("nowhere") << QByteArray();
    // Bytes the locale's encoding cannot hold stay as they are.
    QTest::newRow("XDG_CONFIG_HOME not UTF-8")
        << QByteArray("/tmp/caf\xe9") << home << account << QByteArray("/tmp/caf\xe9/tilvex/");
    QTest::newRow("HOME not UTF-8") << QByteArray() << QByteArray("/home/\xff\xfe") << account
                                    << QByteArray("/home/\xff\xfe/.config/tilvex/");
}

void TestSettingsPlacePosix::perUserFolder()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, accountHome);
    QFETCH(QByteArray, folder);
    QCOMPARE(PerUserSettingsFolder(xdgConfigHome, home, accountHome).native(), folder);
}

QTEST_GUILESS_MAIN(TestSettingsPlacePosix)
#include "tst_settingsplace_posix.moc"
