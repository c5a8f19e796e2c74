// Include rules between the subsystem folders. The libraries link each other,
// so an upward include would build and link; only this check catches it.
//   core/  includes no gui/ header, apart from the two files that need the
//          unit conversions, the text table, the file helpers and pop-ups;
//   core/ and gui/ include nothing of scene3d/ or sequence/;
//   outside app/, the only app/ header included is app/cl_mainwindow.h.
// The folders are scanned at run time, so new files are checked too. Tests
// are not scanned: a test of the shell includes the shell's headers.
#include "hextest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// core/ files that may reach gui/.
const QStringList kCoreFilesReachingGui = {QStringLiteral("core/cl_kinematiccalcul.cpp"),
                                           QStringLiteral("core/projectfile.cpp")};

// Top folders of the tree that hold no product code.
const QStringList kNotScanned = {QStringLiteral("tests"), QStringLiteral("resources"),
                                 QStringLiteral("forms"), QStringLiteral("data")};

// Top folder an include lands in, "" when it is none of the tree's: a path
// that starts with a folder name, else one relative to the including file.
QString targetFolder(const QString &root, const QString &fromFile, const QString &include,
                     const QStringList &folders)
{
    // An include names a top folder directly only when it has a slash and its first segment is one
    // of the scanned folders. So "gui/x.h" returns gui at once, while "x.h", "../sequence/x.h" or
    // "<QWidget>" fall through to resolving relative to the including file.
    const QString first = include.section(QLatin1Char('/'), 0, 0);
    if (include.contains(QLatin1Char('/')) && folders.contains(first))
        return first;
    const QString fromDir = QFileInfo(root + QLatin1Char('/') + fromFile).path();
    // Resolves the include against the including file's own directory and makes the result
    // root-relative. For example, "../sequence/x.h" from gui/a.cpp becomes sequence/x.h.
    const QString resolved = QDir(root).relativeFilePath(QDir::cleanPath(fromDir + "/" + include));
    // A path that climbs out of the root lands in no folder of the tree, so it is never checked.
    if (resolved.startsWith(QLatin1String("..")))
        return QString();
    const QString top = resolved.section(QLatin1Char('/'), 0, 0);
    // "x.h" from core/a.cpp resolves to core/x.h and gives core, which the caller then skips as
    // the file's own folder. A result with no slash is a root-level file and gives "".
    return resolved.contains(QLatin1Char('/')) && folders.contains(top) ? top : QString();
}

// Gives the header as a root-relative path, for the report line and for the comparison with
// app/cl_mainwindow.h. For example, "../app/cl_mainwindow.h" from gui/a.cpp comes out as
// app/cl_mainwindow.h, so it passes like the direct spelling.
QString normalised(const QString &root, const QString &fromFile, const QString &include,
                   const QString &folder)
{
    if (include.startsWith(folder + QLatin1Char('/')))
        return include;
    const QString fromDir = QFileInfo(root + QLatin1Char('/') + fromFile).path();
    return QDir(root).relativeFilePath(QDir::cleanPath(fromDir + "/" + include));
}

// Every broken rule under root, one "file: includes x" line each.
QStringList violations(const QString &root, int *filesScanned = nullptr)
{
    // Only these folders are scanned and only these count as include targets, so a folder without
    // CMakeLists.txt is invisible to every rule.
    QStringList folders;
    const QFileInfoList tops = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &top : tops) {
        // Build trees may sit inside the source tree; only CMake folders count.
        if (QFileInfo::exists(top.filePath() + "/CMakeLists.txt") &&
            !QFileInfo::exists(top.filePath() + "/CMakeCache.txt"))
            folders.append(top.fileName());
    }

    // Anchored at each line start, with spaces allowed around '#' and before the opening bracket
    // or quote. It captures the path between <> or "". The expression is static, so it is built
    // once for all files.
    static const QRegularExpression includeLine(
        QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"),
        QRegularExpression::MultilineOption);
    QStringList broken;
    int scanned = 0;
    for (const QString &folder : qAsConst(folders)) {
        if (kNotScanned.contains(folder))
            continue;
        QDirIterator it(root + QLatin1Char('/') + folder,
                        {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp"),
                         QStringLiteral("*.cc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = QDir(root).relativeFilePath(path);
            QFile f(path);
            // An unreadable file is reported as a broken rule rather than skipped, so it fails the
            // tree check instead of passing unseen.
            if (!f.open(QIODevice::ReadOnly)) {
                broken.append(file + QStringLiteral(": cannot be read"));
                continue;
            }
            // Counts only files actually read; the tree test uses this count to tell an empty scan
            // from a clean one.
            ++scanned;
            const QString text = QString::fromUtf8(f.readAll());
            QRegularExpressionMatchIterator m = includeLine.globalMatch(text);
            while (m.hasNext()) {
                const QString include = m.next().captured(1);
                const QString target = targetFolder(root, file, include, folders);
                // Includes into no known folder (Qt, the standard library, root-level files) or
                // into the file's own folder are never judged.
                if (target.isEmpty() || target == folder)
                    continue;
                const QString header = normalised(root, file, include, target);
                bool bad = false;
                // The exception matches the exact root-relative path, and it lifts only the gui/
                // rule. For example, core/cl_kinematiccalcul.cpp including scene3d/x.h is still
                // reported by the next check.
                if (folder == QLatin1String("core") && target == QLatin1String("gui"))
                    bad = !kCoreFilesReachingGui.contains(file);
                if ((folder == QLatin1String("core") || folder == QLatin1String("gui")) &&
                    (target == QLatin1String("scene3d") || target == QLatin1String("sequence")))
                    bad = true;
                // Binds every scanned folder except app itself, which was skipped above. That
                // includes folders added later, such as tools/ or newpart/ in the fixture rows.
                if (target == QLatin1String("app") &&
                    header != QLatin1String("app/cl_mainwindow.h"))
                    bad = true;
                // One line per offending include, so a file with two bad includes yields two
                // lines.
                if (bad)
                    broken.append(file + QStringLiteral(": includes ") + header);
            }
        }
    }
    if (filesScanned)
        *filesScanned = scanned;
    return broken;
}

// A failed QVERIFY or QCOMPARE here returns from this helper only. QTest still marks the test
// failed, but the caller carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A short write fails too, not only a failed open.
    QCOMPARE(f.write(content), qint64(content.size()));
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private slots:
    void treeKeepsTheRules()
    {
        // The source root comes from HEX_SOURCE_DIR. Checking for a known core header guards
        // against an unset or wrong path, where the scan would find nothing and report no
        // violations.
        const QString root = QString::fromLocal8Bit(qgetenv("HEX_SOURCE_DIR"));
        QVERIFY2(QFileInfo::exists(root + "/core/cl_kinematiccalcul.h"), qPrintable(root));
        int scanned = 0;
        const QStringList broken = violations(root, &scanned);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
        // Also guards against a scan that silently found almost no files.
        QVERIFY(scanned > 50);
    }

    // A small tree with one include per file: which ones the check reports.
    void checkFindsEachBrokenRule_data()
    {
        // Each row writes one file holding one include into a fresh tree. The broken column says
        // whether exactly one report is expected.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("broken");
        QTest::newRow("core -> gui") << "core/a.cpp"
                                     << "\"gui/x.h\"" << true;
        QTest::newRow("core header -> gui") << "core/a.h"
                                            << "<gui/x.h>" << true;
        QTest::newRow("core exception -> gui") << "core/projectfile.cpp"
                                               << "\"gui/x.h\"" << false;
        QTest::newRow("core exception -> scene3d") << "core/cl_kinematiccalcul.cpp"
                                                   << "\"scene3d/x.h\"" << true;
        QTest::newRow("core -> sequence") << "core/a.cpp"
                                          << "\"sequence/x.h\"" << true;
        QTest::newRow("gui -> core") << "gui/a.cpp"
                                     << "\"core/x.h\"" << false;
        QTest::newRow("gui -> scene3d") << "gui/a.cpp"
                                        << "\"scene3d/x.h\"" << true;
        // The relative spelling must resolve to sequence/ through targetFolder's second branch.
        QTest::newRow("gui -> sequence, relative") << "gui/a.cpp"
                                                   << "\"../sequence/x.h\"" << true;
        QTest::newRow("gui -> main window") << "gui/a.cpp"
                                            << "\"app/cl_mainwindow.h\"" << false;
        QTest::newRow("gui -> other app header") << "gui/a.cpp"
                                                 << "\"app/cl_page.h\"" << true;
        QTest::newRow("scene3d -> gui") << "scene3d/a.cpp"
                                        << "\"gui/x.h\"" << false;
        QTest::newRow("sequence -> other app header") << "sequence/sub/a.h"
                                                      << "\"app/cl_page.h\"" << true;
        QTest::newRow("tools -> app") << "tools/a.cpp"
                                      << "\"app/cl_page.h\"" << true;
        QTest::newRow("new folder -> app") << "newpart/a.cpp"
                                           << "\"app/cl_page.h\"" << true;
        QTest::newRow("app -> app") << "app/a.cpp"
                                    << "\"app/cl_page.h\"" << false;
        // The scene3d/ and sequence/ rule binds only core and gui, so app may include them.
        QTest::newRow("app -> scene3d") << "app/a.cpp"
                                        << "\"scene3d/x.h\"" << false;
        // A bare name resolves to core/x.h, the file's own folder, and is skipped.
        QTest::newRow("core, own folder") << "core/a.cpp"
                                          << "\"x.h\"" << false;
        QTest::newRow("core -> Qt") << "core/a.cpp"
                                    << "<QWidget>" << false;
        // This row carries its own directive with extra spaces, and it is written as it stands.
        QTest::newRow("core -> gui, spaced") << "core/a.cpp"
                                             << "  #  include \"gui/x.h\"" << true;
        // tests/ has a CMakeLists.txt but is listed in kNotScanned, so its include into app/ goes
        // unreported.
        QTest::newRow("tests not scanned") << "tests/a.cpp"
                                           << "\"app/cl_page.h\"" << false;
    }

    void checkFindsEachBrokenRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, include);
        QFETCH(bool, broken);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Each folder gets a CMakeLists.txt and no CMakeCache.txt, so each one counts as a folder.
        // No headers are written, because targetFolder judges by path names, not by files that
        // exist.
        for (const char *folder :
             {"core", "gui", "scene3d", "sequence", "app", "tools", "tests", "newpart"})
            writeFile(dir.filePath(QString::fromLatin1(folder) + "/CMakeLists.txt"), "\n");
        // Rows that already hold "include" are used verbatim; the others get the directive
        // prepended.
        const QString line =
            include.contains(QLatin1String("include")) ? include : "#include " + include;
        // The directive sits on the second line, so the match depends on ^ anchoring at each line
        // start.
        writeFile(dir.filePath(file), "// fixture\n" + line.toUtf8() + "\n");
        int scanned = 0;
        const QStringList found = violations(dir.path(), &scanned);
        // Expects exactly one report for a broken row and none otherwise, and prints any reports
        // found on failure.
        QVERIFY2(found.size() == (broken ? 1 : 0), qPrintable(found.join(QLatin1Char('\n'))));
        if (broken)
            QVERIFY2(found.first().startsWith(file + ": includes "), qPrintable(found.first()));
    }
};

HEX_TEST_MAIN_CORE(TestLayering)
#include "tst_layering.moc"
