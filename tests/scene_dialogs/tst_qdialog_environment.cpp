// The "3D objects" dialog: fields filled from the project, previews in the
// scene, Ok / Cancel / Default, the file and colour choosers.
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_qdialog_environment.h"
#include "scenefixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DRender/QMesh>

namespace {
// A unit cube as a Wavefront file.
const char *k_CubeObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                        "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

// The parameter list of a fresh ST_PROJECT as these tests read it: item 0 the file path, 1
// transparent, 2 visible, 3 to 6 the colour as red, green, blue, alpha (here opaque green), 7 the
// frame flag, 8 to 13 the pose tx, ty, tz, rx, ry, rz.
ST_SCENE_OBJECT_PARAMS defaultObject()
{
    return {"", "0", "1", "0", "255", "0", "255", "0", "0", "0", "0", "0", "0", "0"};
}
} // namespace

class TestQDialogEnvironment : public QObject
{
    Q_OBJECT

private:
    SceneFixture fixture;
    CL_QDialog_Environment *dialog = nullptr;
    // Pop-ups caught by the hook, each as "type|text".
    QStringList popUps;
    // Every file-dialog request the hook received, in order, so tests can check its start folder
    // and filter.
    QList<ST_FILE_DIALOG_REQUEST> fileRequests;
    QStringList fileAnswers; // answered in order; empty answer = cancel
    QString cubePath;        // objects/_CUSTOM/cube.obj
    // Its file ends in upper-case .OBJ like the refused part.OBJ, yet the chooseFile row using it
    // expects acceptance.
    QString folderObjPath;   // a path whose ".obj" is only in the folder name

    template <typename T>
    T *child(const char *name) const
    {
        // qFatal ends the run on a missing widget name instead of returning null.
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        if (w == nullptr)
            qFatal("no widget %s", name);
        return w;
    }

    // The two pose editors' fields: environment first, then payload.
    QList<QLineEdit *> poseFields(bool payload) const
    {
        QList<QLineEdit *> fields;
        // Both editors use the same field names, so each lookup is scoped to its group box first;
        // a missing field appears as a null entry, which builtAsDescribed checks.
        const QString layout =
            payload ? QStringLiteral("groupBox_Payload") : QStringLiteral("groupBox_Envi");
        for (const char *name : {"lineEdit_tx", "lineEdit_ty", "lineEdit_tz", "lineEdit_rx",
                                 "lineEdit_ry", "lineEdit_rz"})
            fields << dialog->findChild<QWidget *>(layout)->findChild<QLineEdit *>(
                QString::fromLatin1(name));
        return fields;
    }

    double storedValue(QLineEdit *field) const
    {
        // Reads the number the registry holds for the field, not its text; previews follow the
        // registered value.
        return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).value;
    }

    // Types text into a pose field as a user would.
    void typeInto(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        // setText alone leaves the registry's value as it was; the update call parses the text
        // into it, which then drives the preview.
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_UpdateLineEditFromText(field, -1);
    }

    static void writeFile(const QString &path, const char *content)
    {
        // Creates missing folders, such as parts.obj.d, before writing.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    CL_3DObject *object(bool payload) const
    {
        return payload ? fixture.scene->payloadObject : fixture.scene->environmentObject;
    }

    bool isTransparent(bool payload) const
    {
        // Transparency is told by which material the object holds, not by the colour's alpha.
        return object(payload)->transparentMaterial != nullptr;
    }

    // Diffuse colour of the object's material, without alpha (the
    // material's own alpha decides transparency).
    QRgb diffuse(bool payload) const
    {
        CL_3DObject *o = object(payload);
        if (o->transparentMaterial != nullptr)
            return o->transparentMaterial->diffuse().rgb();
        if (o->opaqueMaterial != nullptr)
            return o->opaqueMaterial->diffuse().value<QColor>().rgb();
        // Neither material: 0, which matches no colour the tests expect.
        return 0;
    }

    // Answers the next colour dialog with a colour, or cancels it.
    void answerColourDialog(const QColor &colour, bool accept)
    {
        // Must be called before the click that opens the modal colour dialog: the zero-delay timer
        // fires inside that dialog's own event loop and finds it as the active modal widget; if
        // none is open it does nothing.
        QTimer::singleShot(0, [colour, accept]() {
            auto *box = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            box->setCurrentColor(colour);
            if (accept)
                box->accept();
            else
                box->reject();
        });
    }

private slots:
    void initTestCase()
    {
        // No model is loaded: these tests only need the scene's holders and the two objects.
        const QString failure = fixture.setUp(false);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        cubePath = G_DataFolder + QStringLiteral("/objects/_CUSTOM/cube.obj");
        writeFile(cubePath, k_CubeObj);
        folderObjPath = G_DataFolder + QStringLiteral("/objects/parts.obj.d/part.OBJ");
        writeFile(folderObjPath, k_CubeObj);

        // Every pop-up is recorded and answered Ok, so no message box blocks a test.
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &r) {
            popUps << QStringLiteral("%1|%2").arg(r.type).arg(r.text);
            return QMessageBox::Ok;
        });
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &q) {
            fileRequests << q;
            // takeFirst consumes answers, so a second dialog in the same test gets an empty answer
            // unless another was queued.
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
    }

    void cleanupTestCase()
    {
        // Empty hooks are set before teardown, since both lambdas capture this.
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
        fixture.tearDown();
    }

    void init()
    {
        // A fresh project holds defaultObject() in both lists, which the toggle and Default tests
        // compare against.
        G_Project = ST_PROJECT();
        popUps.clear();
        fileRequests.clear();
        fileAnswers.clear();
        dialog = new CL_QDialog_Environment(nullptr);
        // Load fills the widgets from G_Project; Apply pushes them into the scene, and
        // loadFillsTheFieldsAndApplyShowsThem shows that loading alone leaves the scene as it was.
        dialog->pb_fn_LoadParameters();
        dialog->pb_fn_ApplyObjects();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }

    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void builtAsDescribed()
    {
        // The object name is also the owner the registry records for the pose fields, checked
        // below.
        QCOMPARE(dialog->objectName(), QStringLiteral("Environment"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("3D objects"));
        QVERIFY(!dialog->isModal());
        QVERIFY(!child<QLineEdit>("lineEdit_EnviPath")->isEnabled());
        QVERIFY(!child<QLineEdit>("lineEdit_PayloadPath")->isEnabled());
        // Both editors' fields belong to the dialog in the registry.
        for (bool payload : {false, true})
            for (QLineEdit *field : poseFields(payload)) {
                QVERIFY(field != nullptr);
                QCOMPARE(CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).owner,
                         QStringLiteral("Environment"));
            }
    }

    void loadFillsTheFieldsAndApplyShowsThem()
    {
        // Traced through the layout: transparent 1, hidden 0, colour 10, 20, 30, 40, frame 1 for
        // machine, pose 1.5, -2, 3.25, 10, 0, -45.
        G_Project.Environment_Params = QStringList{
            cubePath, "1", "0", "10", "20", "30", "40", "1", "1.5", "-2", "3.25", "10", "0", "-45"};
        G_Project.Payload_Params =
            QStringList{"", "0", "1", "200", "100", "50", "255", "2", "0", "0", "7", "0", "0", "0"};
        dialog->pb_fn_LoadParameters();

        // The field shows only the file name; the full path stays with the object and the project.
        QCOMPARE(child<QLineEdit>("lineEdit_EnviPath")->text(), QStringLiteral("cube.obj"));
        QVERIFY(child<QCheckBox>("checkBox_EnviTrans")->isChecked());
        QVERIFY(!child<QCheckBox>("checkBox_EnviVisible")->isChecked());
        QVERIFY(child<QRadioButton>("radioButton_Machine")->isChecked());
        // Frame flag "2" is not 1: the second frame (object frame).
        QVERIFY(child<QRadioButton>("radioButton_PayloadObject")->isChecked());
        const QList<double> enviPose = {1.5, -2, 3.25, 10, 0, -45};
        const QList<QLineEdit *> fields = poseFields(false);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(storedValue(fields.at(i)), enviPose.at(i));
        // Item 10, tz, of the payload list is "7".
        QCOMPARE(storedValue(poseFields(true).at(2)), 7.0);

        // Loading alone leaves the scene as it was: no mesh, and the muted
        // boxes did not preview the new frame or transparency.
        QVERIFY(object(false)->sourcePath.isEmpty());
        // Still under the user holder, where frame flag 0 of the fresh project put it.
        QCOMPARE(object(false)->entity->parent(),
                 static_cast<QObject *>(fixture.scene->userHolder->entity));
        QVERIFY(!isTransparent(false));

        dialog->pb_fn_ApplyObjects();
        CL_3DObject *envi = object(false);
        QCOMPARE(envi->sourcePath, cubePath);
        QCOMPARE(envi->entity->parent(),
                 static_cast<QObject *>(fixture.scene->machineHolder->entity));
        QCOMPARE(envi->transform->translation(), QVector3D(1.5f, -2.0f, 3.25f));
        // Visible item "0" disables the entity, and transparent "1" with alpha 40 gives the
        // transparent material with colour 10, 20, 30.
        QVERIFY(!envi->entity->isEnabled());
        QVERIFY(isTransparent(false));
        QCOMPARE(diffuse(false), QColor(10, 20, 30, 40).rgb());
        CL_3DObject *payload = object(true);
        QCOMPARE(payload->entity->parent(),
                 static_cast<QObject *>(fixture.scene->objectHolder->entity));
        QVERIFY(payload->entity->isEnabled());
        QCOMPARE(diffuse(true), QColor(200, 100, 50).rgb());

        // Ok writes both lists back, poses with 9 decimals.
        child<QPushButton>("pushButton_Ok")->click();
        QVERIFY(!dialog->isVisible());
        // Colours keep their integer text; pose items gain nine decimals, e.g. "1.5" becomes
        // "1.500000000", and item 0 stays the full path.
        const QStringList expectedEnvi = {cubePath,      "1",
                                          "0",           "10",
                                          "20",          "30",
                                          "40",          "1",
                                          "1.500000000", "-2.000000000",
                                          "3.250000000", "10.000000000",
                                          "0.000000000", "-45.000000000"};
        QCOMPARE(G_Project.Environment_Params, expectedEnvi);
        // The payload's frame flag "2" comes back as "0": the object-frame radio button is written
        // as 0, not as the loaded value.
        const QStringList expectedPayload = {"",
                                             "0",
                                             "1",
                                             "200",
                                             "100",
                                             "50",
                                             "255",
                                             "0",
                                             "0.000000000",
                                             "0.000000000",
                                             "7.000000000",
                                             "0.000000000",
                                             "0.000000000",
                                             "0.000000000"};
        QCOMPARE(G_Project.Payload_Params, expectedPayload);
    }

    void wrongLengthShowsTheDefault()
    {
        // Thirteen items instead of fourteen: loading warns, shows the defaults, and leaves the
        // project list as given.
        G_Project.Payload_Params =
            QStringList{"x.obj", "1", "0", "1", "2", "3", "4", "1", "5", "5", "5", "5", "5"};
        const QStringList given = G_Project.Payload_Params;
        QTest::ignoreMessage(QtWarningMsg, "Invalid 3D objects parameters: using default");
        dialog->pb_fn_LoadParameters();
        QCOMPARE(G_Project.Payload_Params, given);
        QVERIFY(child<QLineEdit>("lineEdit_PayloadPath")->text().isEmpty());
        QVERIFY(!child<QCheckBox>("checkBox_PayloadTrans")->isChecked());
        QVERIFY(child<QCheckBox>("checkBox_PayloadVisible")->isChecked());
        QVERIFY(child<QRadioButton>("radioButton_PayloadObject")->isChecked());
        for (QLineEdit *field : poseFields(true))
            QCOMPARE(storedValue(field), 0.0);
        dialog->pb_fn_ApplyObjects();
        // The default colour, opaque green, reaches the scene.
        QCOMPARE(diffuse(true), QColor(0, 255, 0).rgb());
    }

    // Traced: transparent "yes" is not "1", so the box stays off; "nan", "inf", "abc" and the
    // overflowing "1e400" give 0 for tx, ty, tz and rx, while ry and rz read 2 and 3.
    void badItemsReadSafely()
    {
        // Numbers that are no numbers read as 0; a colour out of range is
        // invalid and passed on as such.
        G_Project.Environment_Params = QStringList{"",  "yes", "1",   "300", "0",     "0", "255",
                                                   "1", "nan", "inf", "abc", "1e400", "2", "3"};
        dialog->pb_fn_LoadParameters();
        QVERIFY(!child<QCheckBox>("checkBox_EnviTrans")->isChecked());
        const QList<double> expected = {0, 0, 0, 0, 2, 3};
        const QList<QLineEdit *> fields = poseFields(false);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(storedValue(fields.at(i)), expected.at(i));
        dialog->pb_fn_ApplyObjects();
        QCOMPARE(object(false)->transform->translation(), QVector3D(0, 0, 0));
    }

    void togglesPreviewTheirObjectOnly()
    {
        // The environment's transparency is recorded rather than assumed, then must be unchanged
        // by the payload toggle.
        const bool enviTransparent = isTransparent(false);
        child<QCheckBox>("checkBox_PayloadTrans")->click();
        QVERIFY(isTransparent(true));
        QCOMPARE(isTransparent(false), enviTransparent);

        child<QCheckBox>("checkBox_EnviVisible")->click();
        QVERIFY(!object(false)->entity->isEnabled());
        QVERIFY(object(true)->entity->isEnabled());

        // The payload goes to the platform holder while the environment stays in the user holder
        // of its default frame; the machine radio then moves only the environment.
        child<QRadioButton>("radioButton_PayloadPlateform")->click();
        QCOMPARE(object(true)->entity->parent(),
                 static_cast<QObject *>(fixture.scene->platformHolder->entity));
        QCOMPARE(object(false)->entity->parent(),
                 static_cast<QObject *>(fixture.scene->userHolder->entity));
        child<QRadioButton>("radioButton_Machine")->click();
        QCOMPARE(object(false)->entity->parent(),
                 static_cast<QObject *>(fixture.scene->machineHolder->entity));

        // Nothing reached the project, also when the window is closed; the
        // scene keeps the preview.
        dialog->close();
        QCOMPARE(G_Project.Environment_Params, defaultObject());
        QCOMPARE(G_Project.Payload_Params, defaultObject());
        QVERIFY(isTransparent(true));
    }

    void poseEditsPreviewTheirObjectOnly()
    {
        // Index 0 is tx of the environment editor; index 2 below is tz of the payload editor, and
        // each must move only its own object.
        typeInto(poseFields(false).at(0), QStringLiteral("12.5"));
        QCOMPARE(object(false)->transform->translation(), QVector3D(12.5f, 0, 0));
        QCOMPARE(object(true)->transform->translation(), QVector3D(0, 0, 0));

        typeInto(poseFields(true).at(2), QStringLiteral("-4"));
        QCOMPARE(object(true)->transform->translation(), QVector3D(0, 0, -4.0f));
        QCOMPARE(object(false)->transform->translation(), QVector3D(12.5f, 0, 0));
    }

    void onlyChangedOwnFieldsRefresh()
    {
        // The dialog must react only to an update signal for its own fields that is flagged as
        // changed.
        CL_GuiManager *registry = CL_GuiManager::pb_fn_GetInstance();
        QLineEdit *tx = poseFields(false).at(0);
        // A silent write: the scene does not follow yet.
        registry->pb_fn_SetLineEditValue(tx, 8.0, -1);
        QCOMPARE(object(false)->transform->translation(), QVector3D(0, 0, 0));

        // Registered fields must outlive the registry's use of them.
        static QLineEdit *foreign = new QLineEdit;
        foreign->setText(QStringLiteral("1"));
        // Registered under the owner "MainWindow", so typing into it must not refresh the dialog's
        // objects.
        registry->pb_fn_AddLineEdit(foreign, QStringLiteral("MainWindow"), true, true, false, -1,
                                    true);
        typeInto(foreign, QStringLiteral("3"));
        QCOMPARE(object(false)->transform->translation(), QVector3D(0, 0, 0));

        // With the flag false the signal is ignored; with true the dialog reads tx's stored 8 and
        // moves the environment.
        emit registry->pb_sg_LineEdit_Updated(tx, false);
        QCOMPARE(object(false)->transform->translation(), QVector3D(0, 0, 0));
        emit registry->pb_sg_LineEdit_Updated(tx, true);
        QCOMPARE(object(false)->transform->translation(), QVector3D(8.0f, 0, 0));
    }

    void defaultThenCancelRestoresTheProject()
    {
        // Path cube, not transparent, visible, colour 0, 0, 255, 255, frame 0, tx 5: the values
        // Cancel must bring back.
        G_Project.Environment_Params = QStringList{cubePath, "0", "1", "0", "0", "255", "255",
                                                   "0",      "5", "0", "0", "0", "0",   "0"};
        const QStringList project = G_Project.Environment_Params;
        dialog->pb_fn_LoadParameters();
        dialog->pb_fn_ApplyObjects();
        QCOMPARE(object(false)->sourcePath, cubePath);

        // Default resets widgets and scene, dropping the mesh, but leaves the project list and the
        // dialog open.
        child<QPushButton>("pushButton_Default")->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(child<QLineEdit>("lineEdit_EnviPath")->text().isEmpty());
        QVERIFY(object(false)->mesh == nullptr);
        QCOMPARE(object(false)->transform->translation(), QVector3D(0, 0, 0));
        QCOMPARE(diffuse(false), QColor(0, 255, 0).rgb());
        QCOMPARE(G_Project.Environment_Params, project);

        // Cancel reloads from the unchanged project, so the cube, tx 5 and blue return.
        child<QPushButton>("pushButton_Cancel")->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(child<QLineEdit>("lineEdit_EnviPath")->text(), QStringLiteral("cube.obj"));
        QCOMPARE(object(false)->sourcePath, cubePath);
        QCOMPARE(object(false)->transform->translation(), QVector3D(5.0f, 0, 0));
        QCOMPARE(diffuse(false), QColor(0, 0, 255).rgb());
        QCOMPARE(G_Project.Environment_Params, project);
    }

    void chooseFile_data()
    {
        // answer is a key into the paths map in chooseFile; popUp is the expected "type|text"
        // record, empty when the file is accepted.
        QTest::addColumn<bool>("payload");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("popUp");
        const QString notObj = QStringLiteral("2|File path does not refer to an object file!");
        QTest::newRow("environment, .obj file") << false << QString("cube") << true << QString();
        QTest::newRow("payload, .obj file") << true << QString("cube") << true << QString();
        QTest::newRow(".obj only in the folder name")
            << true << QString("folder") << true << QString();
        QTest::newRow("upper-case extension") << false << QString("upper") << false << notObj;
        QTest::newRow("missing file")
            << false << QString("missing") << false
            << QStringLiteral("2|Failed to load imported scene object: file not found!");
    }

    void chooseFile()
    {
        QFETCH(bool, payload);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, popUp);
        // Written again in each row, overwriting the same file.
        const QString upper = G_DataFolder + QStringLiteral("/objects/_CUSTOM/part.OBJ");
        writeFile(upper, k_CubeObj);
        const QMap<QString, QString> paths = {
            {"cube", cubePath},
            {"folder", folderObjPath},
            {"upper", upper},
            {"missing", G_DataFolder + QStringLiteral("/elsewhere/gone.obj")}};
        const QString chosen = paths.value(answer);
        QLineEdit *field = child<QLineEdit>(payload ? "lineEdit_PayloadPath" : "lineEdit_EnviPath");

        // Queued before the click because the hook answers within it, as the request count right
        // after shows.
        fileAnswers << chosen;
        child<QPushButton>(payload ? "pushButton_PayloadPath" : "pushButton_EnviPath")->click();
        QCOMPARE(fileRequests.size(), 1);
        // Nothing chosen before: the dialog opens in the objects folder.
        QCOMPARE(QDir::cleanPath(fileRequests.first().startPath),
                 G_DataFolder + QStringLiteral("/objects"));
        QVERIFY(fileRequests.first().filter.contains(QStringLiteral("*.obj")));

        if (accepted) {
            QVERIFY2(popUps.isEmpty(), qPrintable(popUps.join('\n')));
            QCOMPARE(field->text(), QFileInfo(chosen).fileName());
            QCOMPARE(object(payload)->sourcePath, chosen);
            // The other object stays without a file: a choice affects only its own editor.
            QVERIFY(object(!payload)->sourcePath.isEmpty());
            QCOMPARE(dialog->focusWidget(),
                     static_cast<QWidget *>(child<QPushButton>("pushButton_Ok")));
            // The next choice starts where the last one was made.
            child<QPushButton>(payload ? "pushButton_PayloadPath" : "pushButton_EnviPath")->click();
            // The second request finds no queued answer, so the hook returns empty and the dialog
            // acts as cancelled.
            QCOMPARE(fileRequests.size(), 2);
            QCOMPARE(QDir::cleanPath(fileRequests.at(1).startPath), QFileInfo(chosen).path());
            QCOMPARE(object(payload)->sourcePath, chosen); // cancelled: unchanged
        } else {
            // Refused files leave the field and the object empty and raise exactly one type 2
            // pop-up.
            QCOMPARE(popUps, QStringList{popUp});
            QVERIFY(field->text().isEmpty());
            QVERIFY(object(payload)->sourcePath.isEmpty());
        }
        child<QPushButton>("pushButton_Ok")->click();
        const QStringList stored =
            payload ? G_Project.Payload_Params : G_Project.Environment_Params;
        // Ok stores the full chosen path in item 0, or an empty text when the file was refused.
        QCOMPARE(stored.at(0), accepted ? chosen : QString());
    }

    void chooseColour()
    {
        // Queued before the click, so the accepted colour applies to the payload only; the
        // environment keeps its default green.
        answerColourDialog(QColor(12, 34, 56), true);
        child<QToolButton>("toolButton_PayloadColor")->click();
        QCOMPARE(diffuse(true), QColor(12, 34, 56).rgb());
        QCOMPARE(diffuse(false), QColor(0, 255, 0).rgb());

        // A rejected dialog leaves the previous colour in place even though a colour was set on
        // it.
        answerColourDialog(QColor(99, 99, 99), false);
        child<QToolButton>("toolButton_PayloadColor")->click();
        QCOMPARE(diffuse(true), QColor(12, 34, 56).rgb());

        child<QPushButton>("pushButton_Ok")->click();
        // Items 3 to 6 hold red, green, blue and alpha; the chosen colour is stored with alpha
        // 255.
        QCOMPARE(G_Project.Payload_Params.mid(3, 4), (QStringList{"12", "34", "56", "255"}));
        QCOMPARE(G_Project.Environment_Params.mid(3, 4), (QStringList{"0", "255", "0", "255"}));
    }

    void languageChangeRetranslates()
    {
        child<QCheckBox>("checkBox_EnviTrans")->setText(QStringLiteral("x"));
        QEvent change(QEvent::LanguageChange);
        // LanguageChange must restore the text overwritten above and the window title.
        QCoreApplication::sendEvent(dialog, &change);
        QCOMPARE(child<QCheckBox>("checkBox_EnviTrans")->text(), QStringLiteral("Transparent"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("3D objects"));
    }
};

HEX_TEST_MAIN(TestQDialogEnvironment)
#include "tst_qdialog_environment.moc"
