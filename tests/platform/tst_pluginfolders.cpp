// Plugins come from the system's folders alone: a copy of this program, started
// from a folder where a plugin or a qt.conf was planted, never loads the plant.
#include "platform/pluginfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The test program run again as a child: starts as the game does, then reads
// the given file, whose format only the planted plugin claims.
constexpr char ReaderChildOption[] = "--reader-child";

int runReaderChild(int argc, char *argv[])
{
    keepPluginsInSystemFolders();
    QGuiApplication app(argc, argv);
    QImageReader reader(QString::fromLocal8Bit(argv[2]));
    reader.read();
    return 0;
}

} // namespace

class TestPluginFolders : public QObject
{
    Q_OBJECT

private slots:
    void plantedPlugin_data();
    void plantedPlugin();
};

void TestPluginFolders::plantedPlugin_data()
{
    // "beside": the plugin in the program's own imageformats folder; "qt.conf":
    // in a folder a qt.conf beside the program names; "player": in a folder
    // the player names in QT_PLUGIN_PATH, which shows that the plugin loads.
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("plugin beside the program") << "beside" << false;
    QTest::newRow("qt.conf beside the program") << "qt.conf" << false;
    QTest::newRow("the player's own plugin folder") << "player" << true;
}

void TestPluginFolders::plantedPlugin()
{
    QFETCH(QString, plant);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    const QString program = root.filePath(QStringLiteral("program/child"));
    const QString pluginFolder = plant == "beside" ? root.filePath(QStringLiteral("program"))
                                                   : root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(root.mkpath(QStringLiteral("program")));
    QVERIFY(root.mkpath(pluginFolder + QStringLiteral("/imageformats")));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::copy(QStringLiteral(PLANTED_PLUGIN),
                        pluginFolder + QStringLiteral("/imageformats/libplanted.so")));
    if (plant == "qt.conf") {
        QFile conf(root.filePath(QStringLiteral("program/qt.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPrefix = " + QFile::encodeName(pluginFolder) +
                   "\nPlugins = " + QFile::encodeName(pluginFolder) + "\n");
    }
    const QString image = root.filePath(QStringLiteral("picture.tilvexplanted"));
    QFile picture(image);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("not a picture any built-in reader knows");
    picture.close();

    const QString marker = root.filePath(QStringLiteral("marker"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TILVEX_PLANTED_MARKER"), marker);
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    if (plant == "player")
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginFolder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QString::fromLatin1(ReaderChildOption), image});
    QVERIFY2(child.waitForFinished(), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QFile::exists(marker), loaded);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], ReaderChildOption) == 0)
        return runReaderChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPluginFolders test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pluginfolders.moc"
