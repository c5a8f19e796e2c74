// The user guide: built as a PDF beside the program, where Help >
// Documentation looks for it; the tool never leaves a broken file.
#include "hextest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString binaryPath(const QString &relative)
{
    // If HEX_BINARY_DIR is unset, this yields "/" followed by the relative path.
    return QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) + QLatin1Char('/') + relative;
}

QByteArray readAll(const QString &path)
{
    // An empty array when the file cannot be opened, so the checks after it fail rather than
    // crash.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList manualLines()
{
    return QString::fromUtf8(readAll(hexSourcePath("data/manual/Manual_Taloryn.md"))).split('\n');
}

// The lines of the section under the given heading, up to the next one.
QStringList sectionLines(const QString &heading)
{
    // The heading must match a whole line exactly. The section ends before the next line that
    // starts with "## ". A "### " line does not start with "## ", so subsections stay inside. A
    // heading that is not found gives an empty list, and the caller's count of one then fails.
    const QStringList lines = manualLines();
    const int start = lines.indexOf(heading);
    if (start < 0)
        return {};
    int end = start + 1;
    while (end < lines.size() && !lines.at(end).startsWith("## "))
        ++end;
    return lines.mid(start + 1, end - start - 1);
}

int runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(binaryPath("tools/hex_manualpdf"), arguments);
    // A run still going after 60 s, or one that crashed, gives -1, which can never be a success
    // code of 0.
    if (!tool.waitForFinished(60000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    // The program opens <program folder>/documentation/Manual_Taloryn.pdf.
    void builtBesideTheProgram()
    {
        const QByteArray pdf = readAll(binaryPath("app/documentation/Manual_Taloryn.pdf"));
        QVERIFY(pdf.startsWith("%PDF-1."));
        // trimmed() lets a line end after %%EOF pass.
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        // Binary streams hold NULs: convert the whole file, not up to the first one.
        const QString text = QString::fromLatin1(pdf.constData(), pdf.size());
        // Several A4 pages (595 x 842 points), not one empty one.
        const int pageCount = text.count(QRegularExpression("/Type\\s*/Page(?!s)"));
        QVERIFY2(pageCount >= 3, qPrintable(QString::number(pageCount)));
        // Accepts 594 or 595 by 841 or 842, with optional decimals, covering the ways A4 may be
        // rounded.
        QVERIFY(text.contains(
            QRegularExpression("/MediaBox\\s*\\[0 0 59[45](\\.\\d+)? 84[12](\\.\\d+)?\\]")));
    }

    // The table reads a decimal comma, the pose fields do not: the guide says
    // so where it gives the table's rule.
    void commaRuleOfThePoseFields()
    {
        const QStringList lines =
            QString::fromUtf8(readAll(hexSourcePath("data/manual/Manual_Taloryn.md"))).split('\n');
        // The phrase must occur on exactly one line of the whole guide, and that same line must
        // also carry the pose-fields clause.
        const QStringList rule = lines.filter("a decimal comma is read as a point");
        QCOMPARE(rule.size(), 1);
        QVERIFY2(rule.first().contains(
                     "The pose fields of the main window take \".\" only: a \",\" brings back "
                     "the last value"),
                 qPrintable(rule.first()));
    }

    // Statements in the section where a reader looks for them: the one line
    // of the section that starts the statement says it in full.
    void statementsInTheirSection_data()
    {
        // Heading is a whole section heading line, key a substring that must pick exactly one line
        // within that section, and statement a substring that line must contain. Rows sharing a
        // key, such as the two for the cycles box, therefore require both statements on one line.
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("statement");
        QTest::newRow("comma rule with the poses")
            << "## 3. Poses and sliders"
            << "The pose fields take \".\" only"
            << "a \",\" brings back the field's last value, so 2,5 typed in Tx leaves Tx as it "
               "was; type 2.5.";
        QTest::newRow("one block of rows")
            << "## 5. Sequences"
            << "The table selects one block of rows at a time"
            << "Shift+click or Ctrl+click a second row number to select both rows and every row "
               "between them";
        QTest::newRow("project autosave after a set-up change")
            << "## 8. Files"
            << "| `project_autosave.taloryn` |"
            << "also written a few seconds (5 s) after the last change of the set-up, except "
               "while a sequence is validated or played";
        QTest::newRow("clean-exit mark") << "## 8. Files"
                                         << "| `clean_exit.txt` |"
                                         << "written last by a clean exit and removed at the start";
        QTest::newRow("record of unsaved work")
            << "## 8. Files"
            << "| `unsaved_work.txt` |"
            << "after a run that did not end cleanly, the next start brings them back as modified";
        QTest::newRow("a failed model replacement keeps the model")
            << "## 2. Models"
            << "Installing a model that already exists asks first"
            << "the old file stays as it was until the new one is written in full, so when the "
               "new file cannot be written (a full disk, for instance) the installed model is "
               "kept unchanged. No copy of the old file is kept.";
        QTest::newRow("comma rule of the pause box")
            << "## 5. Sequences"
            << "The **Pause duration (s)** box"
            << "reads \".\" and \",\" alike as the decimal point, whatever the language of the "
               "desktop: 0,5 and 0.5 are both half a second. It takes no thousands separator";
        QTest::newRow("whole-number rule of the cycles box")
            << "## 5. Sequences"
            << "The **Number of cycles** box"
            << "takes a whole number from 1 to 1000000, in digits: no point, comma, exponent or "
               "thousands separator.";
        QTest::newRow("the number boxes keep their value for an unreadable text")
            << "## 5. Sequences"
            << "The **Number of cycles** box"
            << "stays as typed until the edit ends with Enter or by leaving the box; the box then "
               "goes back to the value it had before the edit, so 1,5 typed in the cycles never "
               "plays 15 cycles.";
        QTest::newRow("sequence autosave with the sequences")
            << "## 5. Sequences"
            << "`sequence_autosave.txt`"
            << "while the sequence window is shown the table is autosaved every 5 s";
        QTest::newRow("sequence autosave file")
            << "## 8. Files"
            << "| `sequence_autosave.txt` |"
            << "the rows of the sequence table, autosaved every 5 s while the sequence window is "
               "shown";
        QTest::newRow("debug logs") << "## 8. Files"
                                    << "| `debug/` |"
                                    << "dated logs of the program's messages, written while the "
                                       "`Debug` switch of `config.ini` is on";
        QTest::newRow("shared data of the build-tree program")
            << "## 1. Getting started"
            << "**Where the models come from.**"
            << "under `build/share/taloryn/` when started from the build folder";
        QTest::newRow("the smallest screen") << "## 1. Getting started"
                                             << "**Screen and keyboard.**"
                                             << "Taloryn needs a screen of at least 1440×900 (the "
                                                "window's minimum size is 1420×865)";
        QTest::newRow("the sequence window from the keyboard")
            << "## 1. Getting started"
            << "**Screen and keyboard.**"
            << "press Tab until \"Sequence\" has the focus (six times from Select model) and press "
               "Space";
        QTest::newRow("page buttons in the window's order")
            << "## 1. Getting started"
            << "the **page buttons**"
            << "Payload, Mounting, Pivot point, Notes and Positioning, and the **Sequence** button";
        QTest::newRow("camera with the mouse")
            << "## 7. 3D view and display options"
            << "In the 3D view, drag"
            << "drag with the left mouse button to turn the camera about the centre of the view, "
               "with the right button to move it, and up or down with both buttons to zoom; the "
               "wheel zooms too.";
        QTest::newRow("camera keys: Alt turns, Page Up and Page Down zoom")
            << "## 7. 3D view and display options"
            << "With the keyboard in the 3D view"
            << "Alt with the arrows turns the camera, and Page Up and Page Down zoom in and out, "
               "one step a frame while the key is held. The arrows alone move nothing;";
        QTest::newRow("camera keys: Shift holds the zoom")
            << "## 7. 3D view and display options"
            << "With the keyboard in the 3D view"
            << "While Shift, Alt or the right mouse button is held, Page Up, Page Down and the "
               "wheel do not zoom.";
        QTest::newRow("Enter in a dialog presses no button")
            << "## 7. 3D view and display options"
            << "**Menu > Configuration > 3D objects**"
            << "Enter in a field only takes the value";
        QTest::newRow("a start without models fails")
            << "## 8. Files"
            << "If Taloryn cannot reach its data folder"
            << "finds no models and closes (with exit status 1";
        QTest::newRow("recovered work named in the files")
            << "## 8. Files"
            << "| `*.recovered.taloryn`, `*.recovered.txt` |"
            << "unsaved work of a run that did not end cleanly";
    }
    void statementsInTheirSection()
    {
        QFETCH(QString, heading);
        QFETCH(QString, key);
        QFETCH(QString, statement);
        // Both the count and the content check show the offending line on failure.
        const QStringList found = sectionLines(heading).filter(key);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(statement), qPrintable(found.first()));
    }

    void toolKeepsNoBrokenFile_data()
    {
        QTest::addColumn<QByteArray>("guide");
        QTest::addColumn<bool>("written");
        // Only the first row has content. A whitespace-only guide and an absent one must both end
        // with a non-zero exit and no output file.
        QTest::newRow("guide") << QByteArray("# Title\n\nSome *text*.\n") << true;
        QTest::newRow("empty guide") << QByteArray("\n \n") << false;
        QTest::newRow("no guide") << QByteArray() << false;
    }

    void toolKeepsNoBrokenFile()
    {
        QFETCH(QByteArray, guide);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString input = dir.filePath("guide.md");
        const QString output = dir.filePath("guide.pdf");
        // A null array means no input file is written at all. The whitespace row is not null, so
        // it writes its file.
        if (!guide.isNull()) {
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(guide);
        }
        const int code = runTool({input, output});
        // Tying the file's existence to success means a failed run must also leave no output
        // behind.
        QCOMPARE(code == 0, written);
        QCOMPARE(QFile::exists(output), written);
        if (written)
            QVERIFY(readAll(output).startsWith("%PDF-"));
    }
};

HEX_TEST_MAIN_CORE(TestManual)
#include "tst_manual.moc"
