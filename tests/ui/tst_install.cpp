// Installing into a prefix: the program, its menu entry, icons, metadata and manual pages.
#include "buildfacts.h"
#include "tests/common/expectedtexts.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Installs the built program into a throwaway prefix with CMake and checks the tree that results.
// Each data row gives a folder name and the spelling expected for it in the menu entry's Exec
// line, and the test body runs once per row. The install has to succeed first, since all later
// checks read what it wrote. External programs go through one helper that folds failures into an
// exit code and a text, while two small readers pull values out of the menu entry and the metadata
// for comparison.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends. A program that cannot start, crashes or is still running after 50
// seconds gives -1 and a message in place of its output, so callers need only compare the exit
// code with 0.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Error text arrives in the same output, so a failed check can print it and an empty output
    // means that neither channel was written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(50000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The value of `key` in the entry's main group, as written.
QString entryValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        // The equals sign is part of the match, so "Name" does not pick up a "Name[ru]=" line. The
        // first match wins.
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// The text of every element named `name` in an XML file, in order.
QStringList elementTexts(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Reading the text also moves the reader past the element's end, and text inside child
        // elements is included. Malformed XML ends the loop with the texts found so far.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return texts;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void install_data();
    void install();
};

void TestInstall::install_data()
{
    QTest::addColumn<QString>("folder");
    // For a$b"c%d, quoting puts a backslash before $ and ", string escaping doubles each
    // backslash, and % becomes %%: a\\$b\\"c%%d.
    QTest::addColumn<QString>("execFolder");

    QTest::newRow("plain prefix") << "games"
                                  << "games";
    QTest::newRow("prefix with a space") << "my games"
                                         << "my games";
    // Quoted in Exec, then escaped once more as an entry's string.
    QTest::newRow("prefix with $, quote and %") << "a$b\"c%d"
                                                << "a\\\\$b\\\\\"c%%d";
}

void TestInstall::install()
{
    QFETCH(QString, folder);
    QFETCH(QString, execFolder);

    // Removed with all its contents when the test returns, so no row sees another's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString prefix = dir.filePath(folder);

    // Arguments are passed as a list, without a shell, so spaces, $ and quotes in the prefix need
    // no escaping here.
    const Run installed = run(QStringLiteral(TILVEX_CMAKE_COMMAND),
                              {QStringLiteral("--install"), QStringLiteral(TILVEX_BUILD_DIR),
                               QStringLiteral("--prefix"), prefix});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));

    const QFileInfo program(prefix + QStringLiteral("/bin/tilvex"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());
    // The mark that keeps every player's settings out of the install.
    QVERIFY(QFileInfo(prefix + QStringLiteral("/bin/") + QLatin1String(BuildFacts::installedMarker))
                .isFile());

    for (const int size : BuildFacts::iconSizes) {
        const QImage icon(prefix +
                          QStringLiteral("/share/icons/hicolor/%1x%1/apps/tilvex.png").arg(size));
        // A missing or unreadable picture loads as a null image of size 0 x 0, so this check
        // catches that too.
        QCOMPARE(icon.size(), QSize(size, size));
    }
    QFile svg(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/tilvex.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg "));

    for (const char *page : {"/share/man/man6/tilvex.6", "/share/man/ru/man6/tilvex.6"})
        QVERIFY2(QFileInfo(prefix + QLatin1String(page)).isFile(), page);

    // One id names the entry and the metadata, and the metadata launches the entry.
    const QString id = QString::fromLatin1(BuildFacts::appId);
    const QString metainfo = prefix + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(id);
    const Run accepted = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    QVERIFY2(accepted.exitCode == 0, qPrintable(accepted.output));
    // The whole list is compared, so a second id element anywhere in the file would fail as well.
    QCOMPARE(elementTexts(metainfo, QStringLiteral("id")), QStringList{id});
    QCOMPARE(elementTexts(metainfo, QStringLiteral("launchable")),
             QStringList{id + QStringLiteral(".desktop")});
    QCOMPARE(elementTexts(metainfo, QStringLiteral("name")),
             (QStringList{QStringLiteral("Tilvex"), ExpectedText::programTitle}));

    const QString entryPath = prefix + QStringLiteral("/share/applications/%1.desktop").arg(id);
    const Run validated = run(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY2(validated.exitCode == 0, qPrintable(validated.output));
    // Exit code 0 is not enough: a warning that leaves it at 0 still fails here.
    QVERIFY2(validated.output.trimmed().isEmpty(), qPrintable(validated.output));

    QFile file(entryPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QCOMPARE(entryValue(lines, QStringLiteral("Name")), QStringLiteral("Tilvex"));
    QCOMPARE(entryValue(lines, QStringLiteral("Name[ru]")), ExpectedText::programTitle);
    QVERIFY(!entryValue(lines, QStringLiteral("Comment")).isEmpty());
    QVERIFY(!entryValue(lines, QStringLiteral("Comment[ru]")).isEmpty());
    QCOMPARE(entryValue(lines, QStringLiteral("Icon")), QStringLiteral("tilvex"));
    // The value is split at semicolons so that only a whole item counts; "BoardGame" alone would
    // not pass.
    QVERIFY(entryValue(lines, QStringLiteral("Categories"))
                .split(QLatin1Char(';'))
                .contains(QStringLiteral("Game")));
    // The installed program by its full path, so no search path is needed.
    QCOMPARE(entryValue(lines, QStringLiteral("Exec")),
             QStringLiteral("\"%1/%2/bin/tilvex\"").arg(dir.path(), execFolder));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
