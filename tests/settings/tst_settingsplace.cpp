// Where the settings file lives, chosen from what the program finds at start-up.
#include "settings/settingsplace.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsPlace : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void programFolderIsTheExecutables();
};

void TestSettingsPlace::choose_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("accountHome");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("perUser");

    const QString games = QStringLiteral("/usr/games/");
    const QString xdg = QStringLiteral("/tmp/cfg");
    const QString home = QStringLiteral("/home/player");
    const QString account = QStringLiteral("/home/account");
    const QString beside = QStringLiteral("/usr/games/Tilvex.ini");
    const QString inXdg = QStringLiteral("/tmp/cfg/tilvex/Tilvex.ini");
    const QString inHome = QStringLiteral("/home/player/.config/tilvex/Tilvex.ini");
    const QString inAccount = QStringLiteral("/home/account/.config/tilvex/Tilvex.ini");

    QTest::newRow("writable folder")
        << games << true << false << xdg << home << account << beside << false;
    QTest::newRow("writable file in a read-only folder")
        << games << false << true << xdg << home << account << beside << false;
    QTest::newRow("read-only folder, no writable file")
        << games << false << false << xdg << home << account << inXdg << true;
    QTest::newRow("unknown folder")
        << QString() << true << true << xdg << home << account << inXdg << true;
    QTest::newRow("program at the root")
        << "/" << true << false << xdg << home << account << "/Tilvex.ini" << false;
    QTest::newRow("XDG_CONFIG_HOME unset")
        << games << false << false << QString() << home << account << inHome << true;
    QTest::newRow("XDG_CONFIG_HOME relative")
        << games << false << false << "cfg" << home << account << inHome << true;
    QTest::newRow("XDG_CONFIG_HOME with a final slash")
        << games << false << false << "/tmp/cfg/" << home << account << inXdg << true;
    QTest::newRow("HOME unset") << games << false << false << QString() << QString() << account
                                << inAccount << true;
    QTest::newRow("HOME relative")
        << games << false << false << QString() << "player" << account << inAccount << true;
    QTest::newRow("HOME is the root") << games << false << false << QString() << "/" << account
                                      << "/.config/tilvex/Tilvex.ini" << true;
    // Never a path relative to whatever the working folder is.
    QTest::newRow("no home at all")
        << games << false << false << QString() << QString() << "nowhere" << QString() << false;
}

void TestSettingsPlace::choose()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileWritable);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, home);
    QFETCH(QString, accountHome);
    QFETCH(QString, fileName);
    QFETCH(bool, perUser);

    const SettingsPlace place = ChooseSettingsPlace(
        {programFolder, folderWritable, fileWritable, xdgConfigHome, home, accountHome});
    QCOMPARE(place.fileName, fileName);
    QCOMPARE(place.perUser, perUser);
}

void TestSettingsPlace::programFolderIsTheExecutables()
{
    // Neither the working folder nor the command line may move the file.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const SettingsPlaceFacts facts = CurrentSettingsPlaceFacts();
    QDir::setCurrent(previous);
    QCOMPARE(facts.programFolder, QStringLiteral(TEST_EXECUTABLE_DIR "/"));
}

QTEST_GUILESS_MAIN(TestSettingsPlace)
#include "tst_settingsplace.moc"
