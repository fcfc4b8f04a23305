// Installing into a prefix: the program, its desktop entry and its icon.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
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
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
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

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString prefix = dir.filePath(folder);

    const Run installed = run(QStringLiteral(TILVEX_CMAKE_COMMAND),
                              {QStringLiteral("--install"), QStringLiteral(TILVEX_BUILD_DIR),
                               QStringLiteral("--prefix"), prefix});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));

    const QFileInfo program(prefix + QStringLiteral("/bin/tilvex"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());

    const QImage icon(prefix + QStringLiteral("/share/icons/hicolor/32x32/apps/tilvex.png"));
    QCOMPARE(icon.size(), QSize(32, 32));

    const QString entryPath = prefix + QStringLiteral("/share/applications/tilvex.desktop");
    const Run validated = run(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY2(validated.exitCode == 0, qPrintable(validated.output));
    QVERIFY2(validated.output.trimmed().isEmpty(), qPrintable(validated.output));

    QFile file(entryPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QCOMPARE(entryValue(lines, QStringLiteral("Name")), QStringLiteral("Тилвекс"));
    QCOMPARE(entryValue(lines, QStringLiteral("Icon")), QStringLiteral("tilvex"));
    QVERIFY(entryValue(lines, QStringLiteral("Categories"))
                .split(QLatin1Char(';'))
                .contains(QStringLiteral("Game")));
    // The installed program by its full path, so no search path is needed.
    QCOMPARE(entryValue(lines, QStringLiteral("Exec")),
             QStringLiteral("\"%1/%2/bin/tilvex\"").arg(dir.path(), execFolder));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
