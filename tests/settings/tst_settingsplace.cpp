// Where the settings file lives, chosen from what the program finds at start-up.
#include "settings/settingsplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks the choice of the settings file in two halves. The rows of choose_data() reach choose(),
// which hands five facts as plain values to chooseSettingsPlace() and compares the name and the
// per-user flag it gives back. The last test takes the facts of the running process instead, with
// the working folder moved away for that moment.
class TestSettingsPlace : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void programFolderIsTheExecutables();
};

// An install outranks the rest: the player's own folder or nothing. Otherwise the program's folder
// wins if it is known and it or the file in it is writable, then the player's folder, then an
// empty name.
void TestSettingsPlace::choose_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("perUserFolder");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("perUser");

    const QString games = QStringLiteral("/usr/games/");
    const QString own = QStringLiteral("/home/player/.config/tilvex/");
    const QString beside = QStringLiteral("/usr/games/Tilvex.ini");
    const QString inOwn = QStringLiteral("/home/player/.config/tilvex/Tilvex.ini");

    QTest::newRow("writable folder") << games << true << false << own << false << beside << false;
    QTest::newRow("writable file in a read-only folder")
        << games << false << true << own << false << beside << false;
    QTest::newRow("read-only folder, no writable file")
        << games << false << false << own << false << inOwn << true;
    // Both write flags are true, yet they must count for nothing without a folder: the result
    // would be a bare, relative "Tilvex.ini".
    QTest::newRow("unknown folder") << QString() << true << true << own << false << inOwn << true;
    // The folder already ends in its separator, so joining must not add a second one.
    QTest::newRow("program at the root")
        << "/" << true << false << own << false << "/Tilvex.ini" << false;
    // Never a path relative to whatever the working folder is.
    QTest::newRow("no folder of the player's own")
        << games << false << false << QString() << false << QString() << false;
    QTest::newRow("writable folder, no folder of the player's own")
        << games << true << false << QString() << false << beside << false;
    // Nothing is written into an install, even by one who may write there.
    QTest::newRow("installed, writable folder")
        << games << true << false << own << true << inOwn << true;
    QTest::newRow("installed, writable file")
        << games << false << true << own << true << inOwn << true;
    QTest::newRow("installed, no folder of the player's own")
        << games << true << true << QString() << true << QString() << false;
}

void TestSettingsPlace::choose()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileWritable);
    QFETCH(QString, perUserFolder);
    QFETCH(bool, installed);
    QFETCH(QString, fileName);
    QFETCH(bool, perUser);

    const SettingsPlace place =
        chooseSettingsPlace({NativePath::fromString(programFolder), folderWritable, fileWritable,
                             NativePath::fromString(perUserFolder), installed});
    // The rows use forward slashes; the place is expected in the platform's own spelling.
    QCOMPARE(place.fileName.toString(), QDir::toNativeSeparators(fileName));
    QCOMPARE(place.perUser, perUser);
}

void TestSettingsPlace::programFolderIsTheExecutables()
{
    // Neither the working folder nor the command line may move the file.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const SettingsPlaceFacts facts = currentSettingsPlaceFacts();
    // The working folder belongs to the whole process. It goes back before the first check,
    // because a failing check returns from the function at once.
    QDir::setCurrent(previous);
    const QString folder = facts.programFolder.toString();
    QVERIFY2(folder.endsWith(QDir::separator()), qPrintable(folder));
    // Resolving both sides keeps symbolic links and the final separator from mattering.
    QCOMPARE(QFileInfo(folder).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestSettingsPlace)
#include "tst_settingsplace.moc"
