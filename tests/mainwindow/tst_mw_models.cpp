// Models of the real main window: the list, a model switch and its limits
// on the sliders, and "Install new model" with its replacement and refusals.
#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/filebounds.h"
#include "core/settingsglobals.h"
#include "core/vqmwriter.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexlockedfolder.h"
#include "hextest.h"
#include "mwfixture.h"
#include "ui_cl_mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QStringList modelFolder()
{
    return QDir(G_DataFolder + "/models").entryList(QDir::Files, QDir::Name);
}

// The demo model's data version, read from its file.
int demoVersion()
{
    ST_PARAM_TABLE set;
    parseFormalism(set, getFormalismText(readVqmFile(hexDemoModelPath())));
    readAllValues(set);
    return getParamValues(set, 5).value(0).toInt();
}

// A copy of the demo model with another product name, data version and,
// when given, a Tx workspace of +-txLimit metres.
bool writeModel(const QString &path, const QString &product, int version, double txLimit = 0)
{
    ST_PARAM_TABLE set;
    if (readVqmFile(hexDemoModelPath()) != 1)
        return false;
    parseFormalism(set, getFormalismText(1));
    readAllValues(set);
    if (setParamValue(set, 9, QVariant(QStringList{product})) != 0 ||
        setParamValue(set, 5, QVariant(QStringList{QString::number(version)})) != 0)
        return false;
    if (txLimit > 0) {
        QStringList inf = getParamValues(set, 126), sup = getParamValues(set, 127);
        inf[0] = QString::number(-txLimit, 'f', 6);
        sup[0] = QString::number(txLimit, 'f', 6);
        if (setParamValue(set, 126, QVariant(inf)) != 0 ||
            setParamValue(set, 127, QVariant(sup)) != 0)
            return false;
    }
    return writeVqmFile(set, path) == E_WRITE_RESULT::Done;
}

// The box of a new model whose name something else has.
QString takenMessage(const QString &target)
{
    return QStringLiteral("Operation cancelled. Failed to copy new model\n"
                          "File '%1' could not be written: something is there already")
        .arg(target);
}

} // namespace

class TestModels : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    QList<QPair<QString, int>> popups;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString chosen; // what the file dialog returns; empty: cancelled
    // Called while the overwrite question is open; cleared before each case.
    std::function<void()> onQuestion;
    QTemporaryDir outside;

    QComboBox *combo() const { return w->ui->comboBox_model; }
    QStringList comboTexts() const
    {
        QStringList texts;
        for (int i = 0; i < combo()->count(); ++i)
            texts << combo()->itemText(i);
        return texts;
    }
    QString installed(const QString &name) const { return G_DataFolder + "/models/" + name; }
    QStringList popupTexts() const
    {
        QStringList texts;
        for (const auto &p : popups)
            texts << p.first;
        return texts;
    }
    // Chooses a file in "Install new model".
    void install(const QString &path)
    {
        chosen = path;
        popups.clear();
        w->pv_sl_ImportModel();
    }
    bool waitLoaded()
    {
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        return loaded.wait(HEX_HANG_MS);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(outside.isValid());
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << qMakePair(box.text, box.type);
            if (box.type == E_POPUP_WARNING_QUESTION && onQuestion)
                onQuestion();
            return answer;
        });
        CL_FileManager::pb_fn_SetFileDialogHook(
            [this](const ST_FILE_DIALOG_REQUEST &) { return chosen; });
        w = mw::openWindow();
        QVERIFY(w != nullptr);
        QCOMPARE(comboTexts(), QStringList{"VEKO"});
    }

    void cleanupTestCase()
    {
        delete w;
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
    }

    void init()
    {
        answer = QMessageBox::Ok;
        onQuestion = nullptr;
        popups.clear();
    }

    void cancelledOrMissing()
    {
        const QStringList before = modelFolder();
        install(QString());
        QVERIFY(popups.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Import error : model file not found");
        install(outside.filePath("NOPE.vqm"));
        QVERIFY(popups.isEmpty());
        QCOMPARE(modelFolder(), before);
    }

    // A new model is copied, listed, selected and loaded; the sliders then
    // show its limits, and a saved project becomes modified.
    void installNewModel()
    {
        const QString source = outside.filePath("TAKI.vqm");
        QVERIFY(writeModel(source, "TAKI", demoVersion(), 0.0125));
        w->projectState = PROJECT_SAVED;
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        install(source);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups.at(0).first, QStringLiteral("The model 'TAKI' has been installed!"));
        QCOMPARE(popups.at(0).second, int(E_POPUP_INFORMATION));
        QCOMPARE(readAll(installed("TAKI.vqm")), readAll(source));
        QCOMPARE(comboTexts(), (QStringList{"VEKO", "TAKI"}));
        QCOMPARE(combo()->currentText(), QStringLiteral("TAKI"));
        QVERIFY(loaded.wait(HEX_HANG_MS));
        QCOMPARE(G_Project.Model, QStringLiteral("TAKI"));
        QVERIFY(!w->modelLoading);
        // Tx limit 0.0125 m: 12.5 mm, one decimal; the slider runs over it.
        ST_SLIDER_ROW *tx = w->sliderRows.at(0);
        QCOMPARE(tx->minEdit->text(), QStringLiteral("-12.5"));
        QCOMPARE(tx->maxEdit->text(), QStringLiteral("12.5"));
        QCOMPARE(tx->rangeSlider->minimum(), -12500);
        QCOMPARE(tx->rangeSlider->maximum(), 12500);
        QCOMPARE(w->sliderRows.at(1)->maxEdit->text(), QStringLiteral("30.0"));
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QVERIFY(!QFile::exists(installed("TAKI.bak")));

        // Back to the demo model: its own limits again.
        combo()->setCurrentText("VEKO");
        QVERIFY(waitLoaded());
        QCOMPARE(tx->maxEdit->text(), QStringLiteral("30.0"));
        QCOMPARE(tx->rangeSlider->maximum(), 30000);
    }

    // Installing again over the selected model: the versions are shown; No
    // keeps the file, Yes replaces it, leaves no backup and, the selection
    // being unchanged, loads nothing.
    void installAgain()
    {
        combo()->setCurrentText("TAKI");
        QVERIFY(waitLoaded());
        const QByteArray old = readAll(installed("TAKI.vqm"));
        QVERIFY(!old.isEmpty());
        const QString source = outside.filePath("TAKI.vqm");
        QVERIFY(writeModel(source, "TAKI", demoVersion() + 1, 0.015));
        const QString question =
            QString("The model you want to add is already installed.\nInstalled version: "
                    "%1\nFile version: %2\nOverwrite model?")
                .arg(demoVersion())
                .arg(demoVersion() + 1);

        answer = QMessageBox::No;
        install(source);
        QCOMPARE(popupTexts(), QStringList{question});
        QCOMPARE(popups.at(0).second, int(E_POPUP_WARNING_QUESTION));
        QCOMPARE(readAll(installed("TAKI.vqm")), old);
        QVERIFY(!QFile::exists(installed("TAKI.bak")));

        answer = QMessageBox::Yes;
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        install(source);
        QCOMPARE(popupTexts(), (QStringList{question, "The model 'TAKI' has been installed!"}));
        QCOMPARE(readAll(installed("TAKI.vqm")), readAll(source));
        QVERIFY(!QFile::exists(installed("TAKI.bak")));
        QCOMPARE(comboTexts(), (QStringList{"VEKO", "TAKI"}));
        QCOMPARE(combo()->currentText(), QStringLiteral("TAKI"));
        QVERIFY(!loaded.wait(400));
        QCOMPARE(w->sliderRows.at(0)->maxEdit->text(), QStringLiteral("12.5"));

        combo()->setCurrentText("VEKO");
        QVERIFY(waitLoaded());
    }

    // A ".bak" left beside a model (by a crash of an older version) is no
    // obstacle: the model is replaced and the left-over file stays as it was.
    void staleBackupLeftAlone()
    {
        QVERIFY(writeBytes(installed("TAKI.bak"), "left over"));
        const QString source = outside.filePath("TAKI.vqm");
        QVERIFY(writeModel(source, "TAKI", demoVersion() + 2));
        QVERIFY(readAll(source) != readAll(installed("TAKI.vqm")));
        answer = QMessageBox::Yes;
        install(source);
        QCOMPARE(popupTexts().size(), 2);
        QCOMPARE(popupTexts().last(), QStringLiteral("The model 'TAKI' has been installed!"));
        QCOMPARE(readAll(installed("TAKI.vqm")), readAll(source));
        QCOMPARE(readAll(installed("TAKI.bak")), QByteArray("left over"));
        QVERIFY(QFile::remove(installed("TAKI.bak")));
        QCOMPARE(combo()->currentText(), QStringLiteral("TAKI"));
        QVERIFY(waitLoaded());
        combo()->setCurrentText("VEKO");
        QVERIFY(waitLoaded());
    }

    // A write that fails before the rename (past a file-size limit, as on a
    // full disk) keeps the installed model byte for byte, or leaves no new
    // one, and leaves nothing beside it. A sync of the folder that fails
    // after the rename leaves the new model in place: it is installed,
    // listed and selected, and the writer's warning is in the log. A source
    // changed after its check (while the question is open, or after its read
    // for a new model) changes nothing: the bytes checked are installed.
    void failedWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fault");
        QTest::newRow("over a model, past a file-size limit") << "TAKI"
                                                              << "size limit";
        QTest::newRow("over a model, folder sync fails after the rename") << "TAKI"
                                                                          << "folder sync";
        QTest::newRow("over a model, source grown past the bound during the question") << "TAKI"
                                                                                       << "grown";
        QTest::newRow("over a model, source changed during the question to another model")
            << "TAKI"
            << "other model";
        QTest::newRow("over a model, source changed during the question to garbage") << "TAKI"
                                                                                     << "garbage";
        QTest::newRow("new model, past a file-size limit") << "NOVA"
                                                           << "size limit";
        QTest::newRow("new model, folder sync fails after the rename") << "NOVA"
                                                                       << "folder sync";
        QTest::newRow("new model, source changed after its read to another model") << "NOVA"
                                                                                   << "other model";
        QTest::newRow("new model, source changed after its read to garbage") << "NOVA"
                                                                             << "garbage";
    }
    void failedWrite()
    {
        QFETCH(QString, name);
        QFETCH(QString, fault);
        const bool over = name == "TAKI";
        const bool installs = fault != "size limit";
        const QString target = installed(name + ".vqm");
        QCOMPARE(QFileInfo::exists(target), over);
        const QByteArray old = readAll(target);
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
        const auto entries = [] {
            return QDir(G_DataFolder + "/models")
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        };
        const QStringList before = entries();
        const QString source = outside.filePath(name + ".vqm");
        // A Tx limit of its own for each row, so that no two rows install
        // the same bytes.
        static int row = 0;
        QVERIFY(writeModel(source, name, demoVersion() + 3, 0.001 * ++row));
        const QByteArray fresh = readAll(source);
        QVERIFY(fresh != old);
        QVERIFY(fresh.size() > 4096);

        answer = QMessageBox::Yes;
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        // What the source becomes once checked.
        const auto change = [&] {
            if (fault == "grown")
                QVERIFY(QFile(source).resize(K_MODEL_MAX_BYTES + 1));
            else if (fault == "other model")
                QVERIFY(writeModel(source, name, demoVersion() + 4, 0.02));
            else
                QVERIFY(writeBytes(source, "Tx\tTy\tTz\n1\t2\t3\n"));
            QVERIFY(readAll(source) != fresh);
        };
        if (fault == "size limit") {
            QVERIFY(hexWithFileSizeLimit(4096, [&] { install(source); }));
        } else if (fault != "folder sync") {
            // Over a model the question is the time between check and write;
            // for a new model, the source is changed when it is opened a
            // second time (a read after the check).
            int opens = 0;
            if (over)
                onQuestion = change;
            else
                setOpenRaceProbeForTests([&](const QString &at) {
                    if (at == source && ++opens == 2)
                        change();
                });
            install(source);
            setOpenRaceProbeForTests(nullptr);
        } else {
            const QString models = QFileInfo(G_DataFolder + "/models").canonicalFilePath();
            setWriteProbeForTests([models](E_WRITE_STEP step, const QString &at) {
                return step == E_WRITE_STEP::FolderSynced && at == models
                           ? QString::fromLocal8Bit(std::strerror(EIO))
                           : QString();
            });
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^File '%1' is in place, but "
                                                  "its folder .* could not be "
                                                  "synced to the disk: %2$")
                                       .arg(QRegularExpression::escape(target),
                                            QRegularExpression::escape(std::strerror(EIO)))));
            install(source);
            setWriteProbeForTests(nullptr);
        }

        QCOMPARE(popupTexts().size(), over ? 2 : 1);
        if (over)
            QVERIFY(
                popupTexts().at(0).startsWith("The model you want to add is already installed."));
        if (installs) {
            // Installed either way; an unsynced folder is told, not hidden.
            if (fault == "folder sync") {
                QCOMPARE(popupTexts().last(),
                         QStringLiteral("The model '%1' has been installed, but its folder "
                                        "could not be synced to the disk.")
                             .arg(name));
                QCOMPARE(popups.last().second, int(E_POPUP_WARNING));
            } else {
                QCOMPARE(popupTexts().last(),
                         QStringLiteral("The model '%1' has been installed!").arg(name));
                QCOMPARE(popups.last().second, int(E_POPUP_INFORMATION));
            }
            QCOMPARE(readAll(target), fresh);
            QStringList now = before;
            if (!over) {
                now << name + ".vqm";
                now.sort();
            }
            QCOMPARE(entries(), now);
            // Listed and selected: a second try asks to overwrite it.
            QVERIFY(comboTexts().contains(name));
            QCOMPARE(combo()->currentText(), name);
            QVERIFY(!loaded.isEmpty() || loaded.wait(HEX_HANG_MS));
            combo()->setCurrentText("VEKO");
            QVERIFY(waitLoaded());
            if (!over) {
                QVERIFY(QFile::remove(target));
                w->pv_sl_ReloadList();
            }
        } else {
            // The system's reason, on a line of its own.
            QCOMPARE(popupTexts().last(),
                     QStringLiteral("Operation cancelled. Failed to copy new model\n"
                                    "File '%1' could not be written: %2 (wrote 4096 of %3 bytes)")
                         .arg(target, QString::fromLocal8Bit(std::strerror(EFBIG)))
                         .arg(fresh.size()));
            QCOMPARE(popups.last().second, int(E_POPUP_WARNING));
            QCOMPARE(readAll(target), old);
            QCOMPARE(entries(), before);
            QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
        }
    }

    // Files refused before anything in the model folder is touched.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("content"); // "text", "model" or "truncated"
        QTest::addColumn<QString>("message");
        QTest::newRow("text file .vqm") << ".vqm"
                                        << "text"
                                        << "Selected model file is not valid: %1";
        QTest::newRow("text file X.vqm") << "VEKO.vqm"
                                         << "text"
                                         << "Selected model file is not valid: %1";
        QTest::newRow("truncated copy of the installed model")
            << "VEKO.vqm"
            << "truncated"
            << "Selected model file is not valid: %1";
        QTest::newRow("model named .vqm") << ".vqm"
                                          << "model"
                                          << "Selected model file gives no model name: .vqm";
        QTest::newRow("model named .x.vqm") << ".x.vqm"
                                            << "model"
                                            << "Selected model file gives no model name: .x.vqm";
        QTest::newRow("model of an old data version") << "OLD.vqm"
                                                      << "old"
                                                      << "Selected model file is not valid: %1";
        // The reason is logged as well.
        QTest::newRow("model in a folder that may not be searched")
            << "X.vqm"
            << "unreachable"
            << "Selected model file is not valid: %1";
    }
    void refusedFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, content);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        if (content == "text") {
            QVERIFY(writeBytes(path, "Tx\tTy\tTz\n1\t2\t3\n"));
        } else if (content == "truncated") {
            const QByteArray whole = readAll(installed("VEKO.vqm"));
            QVERIFY(writeBytes(path, whole.left(whole.size() / 2)));
        } else {
            const int version = content == "old" ? 1 : demoVersion();
            QVERIFY(writeModel(path, "X", version));
        }
        QMap<QString, QByteArray> before;
        for (const QString &name : modelFolder())
            before.insert(name, readAll(installed(name)));
        const QStringList listBefore = comboTexts();

        answer = QMessageBox::Yes;
        if (content == "unreachable") {
            HexLockedFolder locked(folder.path());
            HEX_SKIP_UNLESS_ACTIVE(locked);
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("File '%1' cannot be reached: %2: not "
                                                           "read")
                                                .arg(path, std::strerror(EACCES))));
            install(path);
        } else {
            install(path);
        }
        QCOMPARE(popupTexts(), QStringList{message.arg(path)});
        QCOMPARE(popups.at(0).second, int(E_POPUP_WARNING));
        QCOMPARE(modelFolder(), QStringList(before.keys()));
        for (const QString &name : before.keys())
            QCOMPARE(readAll(installed(name)), before.value(name));
        QCOMPARE(comboTexts(), listBefore);
    }

    // A.B.vqm installs as model A, file A.vqm.
    void nameUpToFirstDot()
    {
        const QString source = outside.filePath("A.B.vqm");
        QVERIFY(writeModel(source, "A", demoVersion()));
        install(source);
        QCOMPARE(popupTexts(), QStringList{"The model 'A' has been installed!"});
        QCOMPARE(readAll(installed("A.vqm")), readAll(source));
        QVERIFY(!QFile::exists(installed("A.B.vqm")));
        QVERIFY(comboTexts().contains("A"));
        QCOMPARE(combo()->currentText(), QStringLiteral("A"));
        QVERIFY(waitLoaded());
        combo()->setCurrentText("VEKO");
        QVERIFY(waitLoaded());
    }

    // The installed model's own file chosen: read whole before the write,
    // it is put back as it was, and nothing is left beside it.
    void ownFileOverwritten()
    {
        const QByteArray old = readAll(installed("VEKO.vqm"));
        answer = QMessageBox::Yes;
        install(installed("VEKO.vqm"));
        QCOMPARE(popupTexts().size(), 2);
        QVERIFY(popupTexts().at(0).startsWith("The model you want to add is already installed."));
        QCOMPARE(popupTexts().at(1), QStringLiteral("The model 'VEKO' has been installed!"));
        QCOMPARE(readAll(installed("VEKO.vqm")), old);
        QVERIFY(!QFile::exists(installed("VEKO.bak")));
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
    }

    // Something that takes the new model's name while its bytes are being
    // written (after their sync, before they get the name) is never
    // replaced: the copy fails, and nothing is left beside it.
    void newModelNameTakenDuringWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a file") << "link";
    }
    void newModelNameTakenDuringWrite()
    {
        QFETCH(QString, kind);
        const QString target = installed("NOVA.vqm");
        QVERIFY(!QFileInfo::exists(target));
        const QString linked = outside.filePath("linked");
        QVERIFY(writeBytes(linked, "the link's own file"));
        const QString source = outside.filePath("NOVA.vqm");
        QVERIFY(writeModel(source, "NOVA", demoVersion()));
        const auto entries = [] {
            return QDir(G_DataFolder + "/models")
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        };
        QStringList after = entries();
        after << "NOVA.vqm";
        after.sort();
        const QString absolute = QFileInfo(target).absoluteFilePath();
        setWriteProbeForTests([&](E_WRITE_STEP step, const QString &at) {
            if (step == E_WRITE_STEP::FileSynced && at == absolute) {
                if (kind == "file")
                    writeBytes(target, "there first");
                else if (kind == "folder")
                    QDir().mkdir(target);
                else
                    QFile::link(linked, target);
            }
            return QString();
        });
        install(source);
        setWriteProbeForTests(nullptr);

        QCOMPARE(popupTexts(), QStringList{takenMessage(target)});
        QCOMPARE(entries(), after);
        const QFileInfo there(target);
        QCOMPARE(there.isSymLink(), kind == "link");
        QCOMPARE(there.isDir(), kind == "folder");
        if (kind == "file")
            QCOMPARE(readAll(target), QByteArray("there first"));
        QCOMPARE(readAll(linked), QByteArray("the link's own file"));
        QVERIFY(!comboTexts().contains("NOVA"));
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
        QVERIFY(kind == "folder" ? QDir().rmdir(target) : QFile::remove(target));
    }

    // A file of the target name that the scene does not list is never
    // offered for overwriting.
    void unlistedFileInTheWay()
    {
        QVERIFY(writeBytes(installed("ZED.vqm"), "not a model"));
        const QString source = outside.filePath("ZED.vqm");
        QVERIFY(writeModel(source, "ZED", demoVersion()));
        install(source);
        QCOMPARE(popupTexts(), QStringList{takenMessage(installed("ZED.vqm"))});
        QCOMPARE(readAll(installed("ZED.vqm")), QByteArray("not a model"));
        QVERIFY(QFile::remove(installed("ZED.vqm")));
    }

    // The refill keeps the selection, shows the separator and stays within
    // thirty entries.
    void reloadList()
    {
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
        QVERIFY(writeModel(installed("GOLVA.vqm"), "GOLVA", demoVersion()));
        w->pv_sl_ReloadList();
        const QStringList listed = w->pb_fn_GetSceneModifier()->modelFiles;
        const int golva = listed.indexOf("GOLVA");
        QVERIFY(golva > 0);
        QCOMPARE(combo()->count(), listed.size() + 1);
        QCOMPARE(combo()->itemData(golva, Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("separator"));
        QCOMPARE(combo()->itemText(golva + 1), QStringLiteral("GOLVA"));
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));

        for (int i = 0; i < 31; ++i) {
            const QString name = QString("M%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(writeModel(installed(name + ".vqm"), name, demoVersion()));
        }
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        w->pv_sl_ReloadList();
        QVERIFY(w->pb_fn_GetSceneModifier()->modelFiles.size() > 30);
        QCOMPARE(combo()->count(), 30);
        QCOMPARE(combo()->currentText(), QStringLiteral("VEKO"));
        QVERIFY(!loaded.wait(300)); // a refill loads nothing
    }
};

HEX_TEST_MAIN(TestModels)
#include "tst_mw_models.moc"
