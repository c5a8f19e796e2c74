// One engineer's session with the real main window, step after step, each
// step starting where the previous one left the window: start on the demo
// model, a typed pose and its verdict, a slider drag, mounting, payload and
// pivot, a second model installed and chosen, a sequence typed, pasted and
// added from the position editor, validated and played, the sequence and
// the project saved, French and back, exit, and a new start on that project.
// Widgets are reached by their object names and driven with mouse and keys;
// message boxes and file dialogs are answered through the gui/ test seams.
// Every step keeps a screenshot in build/test-artifacts/.
#include "app/cl_languagemenu.h"
#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "gui/ctkrangeslider.h"
#include "hexdemo.h"
#include "hexmachinecolours.h"
#include "journeyharness.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "storedini.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <Qt3DExtras/Qt3DWindow>

#include <algorithm>
#include <memory>

namespace {

const char *const kExitQuestion = "Do you really want to exit the software?";
const char *const kSaveBeforeExit = "Do you want to save the project before exiting the software?";

} // namespace

class TestJourneySession : public QObject
{
    Q_OBJECT

    std::unique_ptr<CL_MainWindow> w;
    QTemporaryDir files{QDir::tempPath() + "/journey-XXXXXX"};
    // What the seams saw, and the files the next dialogs choose.
    QStringList popups;
    QList<ST_FILE_DIALOG_REQUEST> fileRequests;
    QStringList chosenFiles;
    QString projectFile;
    QString sequenceFile;

    // --- finding things as a user sees them ---------------------------------
    template <class T>
    T *child(const char *name) const
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        if (found == nullptr)
            qWarning("no widget named %s", name);
        return found;
    }
    CL_customPositionWidget *commandWidget() const
    {
        auto *group = child<QWidget>("groupBox_Positioning");
        return group ? group->findChild<CL_customPositionWidget *>() : nullptr;
    }
    QList<QLineEdit *> commandEdits() const
    {
        CL_customPositionWidget *widget = commandWidget();
        return widget ? widget->pb_fn_GetLineEdits() : QList<QLineEdit *>();
    }
    CL_Menu *menu() const { return w->findChild<CL_Menu *>(); }
    CL_SceneModifier *scene() const { return w->pb_fn_GetSceneModifier(); }
    CL_SubWin_Sequence *sequenceDock() const { return w->findChild<CL_SubWin_Sequence *>(); }
    // The dock's pose table (the generator dialog it owns has tables too).
    QTableView *sequenceTable() const
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        if (dock == nullptr)
            return nullptr;
        for (QTableView *table : dock->findChildren<QTableView *>())
            if (table->window() == dock->window())
                return table;
        return nullptr;
    }
    QToolButton *pageButton(const char *name) const
    {
        // The tool-bar copies of the form's page buttons carry the same names.
        for (QToolButton *b : w->findChildren<QToolButton *>(QString::fromLatin1(name)))
            if (b->isVisible())
                return b;
        return child<QToolButton>(name);
    }
    // The six axis sliders of the positioning page, top (Tx) to bottom (Rz).
    QList<ctkRangeSlider *> sliders() const
    {
        QList<ctkRangeSlider *> list = w->findChildren<ctkRangeSlider *>();
        std::sort(list.begin(), list.end(), [this](QWidget *a, QWidget *b) {
            return a->mapTo(w.get(), QPoint()).y() < b->mapTo(w.get(), QPoint()).y();
        });
        return list;
    }
    QLabel *validity() const { return child<QLabel>("label_isvalid"); }
    double number(QLineEdit *edit) const { return edit ? edit->text().toDouble() : qQNaN(); }

    // --- doing things as a user does them ------------------------------------
    // Types a value and leaves the field with Enter, as the field registry expects.
    void type(QLineEdit *edit, const QString &text)
    {
        QVERIFY(edit);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Enter);
        QCoreApplication::processEvents();
    }
    bool waitForModel(int ms = 120000)
    {
        QSignalSpy loaded(scene(), &CL_SceneModifier::pb_sg_ModelLoaded);
        if (!scene()->modelLoaded && !loaded.wait(ms))
            return false;
        QTest::qWait(250); // camera restore and the first frames
        return scene()->modelLoaded;
    }
    // Named after the journey step, so a picture always shows the same step.
    void shoot(const QString &what)
    {
        QCoreApplication::processEvents();
        QTest::qWait(150);
        const QString name = QString("journey_session_%1_%2")
                                 .arg(QString::fromLatin1(QTest::currentTestFunction()), what);
        const QImage image = hexSaveWindowShot(w->winId(), name);
        QVERIFY2(!image.isNull(), "no screenshot of the main window");
    }
    // Runs a context-menu entry of the menu that the next modal menu opens.
    void triggerInNextMenu(const QString &text)
    {
        QTimer::singleShot(200, [text]() {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (popup == nullptr)
                return;
            for (QAction *action : popup->actions())
                if (action->text() == text && action->isEnabled() && action->isVisible()) {
                    action->trigger();
                    popup->close();
                    return;
                }
            popup->close();
        });
    }
    QStringList takePopups()
    {
        const QStringList seen = popups;
        popups.clear();
        return seen;
    }
    void startWindow(const QString &startupProject = QString())
    {
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        w = std::make_unique<CL_MainWindow>(nullptr);
        // As the program's start does it, before the event loop turns.
        w->startupProjectPath = startupProject;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY2(waitForModel(), "the model did not load");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY(hexInstallDemo());
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            // At exit: the project was saved by hand when it could be.
            if (box.text == QLatin1String(kSaveBeforeExit))
                return QMessageBox::No;
            if (box.text == QLatin1String(kExitQuestion))
                return QMessageBox::Yes;
            return box.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        });
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &request) {
            fileRequests << request;
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
        startWindow();
    }

    void cleanupTestCase()
    {
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
    }

    // The program comes up on the demo model with the positioning page, no
    // message, and a machine drawn in the 3D view.
    void startOnDemoModel()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Taloryn - 1.1"));
        QVERIFY2(popups.isEmpty(), qPrintable(popups.join(" | ")));
        QCOMPARE(child<QComboBox>("comboBox_model")->currentText(), QStringLiteral("VEKO"));
        QCOMPARE(child<QStackedWidget>("stackedWidget_positioning")->currentIndex(), 0);
        QCOMPARE(commandEdits().size(), 6);
        for (QLineEdit *edit : commandEdits())
            QCOMPARE(edit->text().toDouble(), 0.0);
        // The 3D view is the right dock: a shaded machine there, not a blank
        // area. The model signal comes before the meshes are drawn, and a
        // frame can already show them before the restored view reaches the
        // renderer: the picture kept shows the machine's own colours in the
        // 3D area and is repeated by the next grab.
        CL_SubWin3DView *view = nullptr;
        for (CL_SubWin3DView *dock : w->findChildren<CL_SubWin3DView *>())
            if (w->dockWidgetArea(dock) == Qt::RightDockWidgetArea && dock->isVisible())
                view = dock;
        QVERIFY(view);
        const QRect area(view->view3D->mapToGlobal(QPoint(0, 0)) - w->mapToGlobal(QPoint(0, 0)),
                         view->view3D->size());
        QImage image;
        int blue = 0, grey = 0;
        const auto machineDrawn = [&](const QImage &shot) {
            hexCountMachinePixels(shot, area, blue, grey);
            return blue > 8000 && grey > 3000;
        };
        QVERIFY2(
            hexGrabWhenSettled(w->winId(), area, machineDrawn, image, HEX_HANG_MS),
            qPrintable(
                QString("machine colours in the 3D view: blue %1 grey %2").arg(blue).arg(grey)));
        QVERIFY2(
            hexColourCount(image, area) > 50,
            qPrintable(
                QString("3D view nearly uniform: %1 colours").arg(hexColourCount(image, area))));
        QVERIFY(image.save(hexArtifactPath("journey_session_startOnDemoModel_start")));
    }

    // A reachable pose gets the Ok icon and the success tooltip; a pose far
    // outside the demo model's +-30 mm workspace lists the limitation and
    // marks the fields.
    void typePoseAndSeeVerdict()
    {
        QLineEdit *tx = commandEdits().value(0);
        // The machine gets there in a motion of 90 steps of 16 ms: never
        // sooner, however fast the machine; the timeout only fails a hang.
        QElapsedTimer motion;
        motion.start();
        type(tx, "10");
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        QCOMPARE(tx->property("error").toBool(), false);
        QCOMPARE(number(child<QLineEdit>("lineEdit_tx_val")), 10.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(G_HexapodState.currentPose[0] - 10.0) < 1e-6, 120000);
        QVERIFY2(motion.elapsed() >= 90 * 16 - 2, qPrintable(QString::number(motion.elapsed())));
        shoot("pose_valid");

        type(tx, "100");
        QTRY_VERIFY(validity()->toolTip().startsWith(
            QStringLiteral("Validation shown the following limitation(s):")));
        QVERIFY2(validity()->toolTip().contains("\n- Factory workspace limits"),
                 qPrintable(validity()->toolTip()));
        QCOMPARE(tx->property("error").toBool(), true);
        // An unreachable pose leaves the machine where it is.
        QTest::qWait(500);
        QCOMPARE(G_HexapodState.currentPose[0], 10.0);
        shoot("pose_invalid");

        type(tx, "5");
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        QCOMPARE(tx->property("error").toBool(), false);
    }

    // Dragging the Tx slider's value handle moves the command field with it;
    // on release the pose is checked again.
    void dragSlider()
    {
        const QList<ctkRangeSlider *> rows = sliders();
        QLineEdit *value = child<QLineEdit>("lineEdit_tx_val");
        QCOMPARE(rows.size(), 6);
        ctkRangeSlider *slider = rows.first();
        const double before = number(value);
        // Aim at the value handle where the style draws it (slider units are
        // thousandths of a mm).
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = qRound(1000 * before);
        option.sliderValue = option.sliderPosition;
        QPoint p = slider->style()
                       ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                       .center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, p);
        for (int step = 0; step < 6; ++step) {
            p.rx() += 8;
            QMouseEvent move(QEvent::MouseMove, p, slider->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(slider, &move);
            QTest::qWait(60); // beyond the 50 ms throttle
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, p);
        QTRY_VERIFY2(number(value) > before + 0.5,
                     qPrintable(QString("Tx %1 -> %2").arg(before).arg(value->text())));
        // The value field shows one decimal, the command field the configured three.
        QVERIFY(qAbs(number(commandEdits().value(0)) - number(value)) <= 0.05);
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        shoot("slider_dragged");
    }

    // Horizontal mounting turns gravity along -X; a payload mass and a
    // pivot point 50 mm up; the machine stays in place while the frames move.
    void setMountingPayloadAndPivot()
    {
        QLineEdit *gx = child<QLineEdit>("lineEdit_ga_x");
        pageButton("toolButton_Mounting")->click();
        auto *horizontal = child<QRadioButton>("radioButton_hor");
        QTest::mouseClick(horizontal, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, horizontal->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(horizontal->isChecked());
        QCOMPARE(number(gx), -1.0);
        QCOMPARE(number(child<QLineEdit>("lineEdit_ga_z")), 0.0);
        QVERIFY(!gx->isEnabled());
        shoot("mounting_horizontal");

        pageButton("toolButton_load")->click();
        type(child<QLineEdit>("lineEdit_mass"), "2");
        type(child<QLineEdit>("lineEdit_cog_tz"), "20");
        QCOMPARE(number(child<QLineEdit>("lineEdit_mass")), 2.0);
        shoot("payload");

        // A small tilt first, so that the pivot point matters.
        pageButton("toolButton_cmd")->click();
        type(commandEdits().value(3), "2");
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        double before[6];
        for (int i = 0; i < 6; ++i)
            before[i] = number(commandEdits().value(i));

        pageButton("toolButton_pivot")->click();
        type(child<QLineEdit>("lineEdit_pivot_z"), "50");
        QCOMPARE(number(child<QLineEdit>("lineEdit_pivot_z")), 50.0);
        // The machine keeps its place: the platform pose T(P).C.T(-P) is the
        // same for P = 0 and P = (0, 0, 50) when the commanded translation
        // grows by (R - I).P; for Rx = 2 deg that is (0, -50 sin 2deg,
        // 50 cos 2deg - 50) = (0, -1.74497, -0.03046) mm.
        QTRY_VERIFY(qAbs(number(commandEdits().value(1)) - (before[1] - 1.74497)) < 0.002);
        QVERIFY(qAbs(number(commandEdits().value(2)) - (before[2] - 0.03046)) < 0.002);
        QCOMPARE(number(commandEdits().value(0)), before[0]);
        for (int i = 3; i < 6; ++i)
            QCOMPARE(number(commandEdits().value(i)), before[i]);
        shoot("pivot");
        pageButton("toolButton_cmd")->click();
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        QVERIFY2(popups.isEmpty(), qPrintable(takePopups().join(" | ")));
    }

    // A second model file is installed from the menu and becomes the selected
    // model; its wider limits (+-40 mm) reach the Tx row.
    void installSecondModelAndSwitch()
    {
        QString error;
        const QString model =
            hexBuildSecondModel(QStringLiteral(HEX_VQMBUILD), files.path() + "/models", &error);
        QVERIFY2(!model.isEmpty(), qPrintable(error));
        chosenFiles = QStringList{model};
        popups.clear();
        menu()->action_InstallModel->trigger();
        QVERIFY(QFile::exists(G_DataFolder + "/models/TARN.vqm"));
        QCOMPARE(takePopups(), QStringList{"The model 'TARN' has been installed!"});
        auto *combo = child<QComboBox>("comboBox_model");
        QTRY_COMPARE(combo->currentText(), QStringLiteral("TARN"));
        QVERIFY(waitForModel());
        QTRY_COMPARE(child<QLineEdit>("lineEdit_tx_min")->text(), QStringLiteral("-40.0"));
        QCOMPARE(child<QLineEdit>("lineEdit_tx_max")->text(), QStringLiteral("40.0"));
        QCOMPARE(child<QLineEdit>("lineEdit_tz_max")->text(), QStringLiteral("20.0"));
        shoot("second_model");

        // Back and forth through the list, as a user compares two models.
        combo->setCurrentText("VEKO");
        QVERIFY(waitForModel());
        QTRY_COMPARE(child<QLineEdit>("lineEdit_tx_min")->text(), QStringLiteral("-30.0"));
        combo->setCurrentText("TARN");
        QVERIFY(waitForModel());
        QTRY_COMPARE(child<QLineEdit>("lineEdit_tx_min")->text(), QStringLiteral("-40.0"));
    }

    // Three rows typed, two pasted, one added from the position editor.
    void buildSequence()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        QVERIFY(dock);
        QTableView *table = sequenceTable();
        QVERIFY(table);
        pageButton("toolButton_sequence")->click();
        QTRY_VERIFY(dock->isVisible());
        QAbstractItemModel *rows = table->model();
        QCOMPARE(rows->rowCount(), 0);

        // Typed: add a row, type its six cells.
        auto *add = dock->findChild<QToolButton *>("toolButton_AddLine");
        QVERIFY(add);
        const QStringList typed[] = {{"1", "0", "0", "0", "0", "0"},
                                     {"0", "2", "0", "0", "0", "0"},
                                     {"0", "0", "3", "0", "0", "0.5"}};
        for (const QStringList &pose : typed) {
            add->click();
            const int row = rows->rowCount() - 1;
            for (int column = 0; column < 6; ++column) {
                const QModelIndex cell = rows->index(row, column);
                table->setCurrentIndex(cell);
                table->edit(cell);
                auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
                QVERIFY2(editor, "no cell editor");
                editor->selectAll();
                QTest::keyClicks(editor, pose.at(column));
                QTest::keyClick(editor, Qt::Key_Enter);
                // The delegate commits and closes the editor on the next turn.
                QTRY_VERIFY(table->indexWidget(cell) == nullptr);
            }
        }
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->index(2, 5).data().toDouble(), 0.5);

        // Pasted: two tab-separated lines from the clipboard, inserted after
        // the selected row through the table's context menu.
        table->selectRow(2);
        QGuiApplication::clipboard()->setText("-1\t0\t0\t0\t0\t0\r\n0\t-2\t0\t0.25\t0\t0\r\n");
        triggerInNextMenu("Insert here");
        emit table->customContextMenuRequested(table->visualRect(rows->index(2, 0)).center());
        QTRY_COMPARE(rows->rowCount(), 5);
        QCOMPARE(rows->index(3, 0).data().toDouble(), -1.0);
        QCOMPARE(rows->index(4, 3).data().toDouble(), 0.25);

        // From the position editor's context menu, with the commanded pose;
        // the row goes after the current one, here the last.
        table->setCurrentIndex(rows->index(4, 0));
        type(commandEdits().value(1), "4");
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        triggerInNextMenu("Add values to sequence");
        QLineEdit *ty = commandEdits().value(1);
        emit ty->customContextMenuRequested(QPoint(5, 5));
        QTRY_COMPARE(rows->rowCount(), 6);
        QCOMPARE(rows->index(5, 1).data().toDouble(), 4.0);
        shoot("sequence_built");
    }

    // Validation colours every row; playback walks them on the machine.
    void validateAndPlay()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        auto *validate = dock->findChild<QPushButton *>("pushButton_Validate");
        auto *start = dock->findChild<QPushButton *>("pushButton_Start");
        QTableView *table = sequenceTable();
        QVERIFY(validate && start && table);
        QCOMPARE(table->model()->rowCount(), 6);
        auto *pause = dock->findChild<QDoubleSpinBox *>("doubleSpinBox_PauseDuration");
        QVERIFY(pause);
        // A short pause between rows, typed as a user does.
        pause->setFocus();
        pause->selectAll();
        QTest::keyClicks(pause, "0.1");
        QTest::keyClick(pause, Qt::Key_Enter);
        QCOMPARE(G_Project.Sequence_PauseDuration, 0.1);
        validate->click();
        QTRY_COMPARE_WITH_TIMEOUT(dock->state, int(SEQ_IDLE), 120000);
        QAbstractItemModel *rows = table->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QColor colour =
                rows->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
            QVERIFY2(colour == QColor(116, 182, 121),
                     qPrintable(QString("row %1 coloured %2").arg(row + 1).arg(colour.name())));
        }
        shoot("sequence_validated");

        start->click();
        QCOMPARE(dock->state, int(SEQ_PLAYING)); // the first row goes out at Start
        // The picture of a playing run: once the second row is under way.
        QTRY_VERIFY_WITH_TIMEOUT(dock->state != int(SEQ_PLAYING) ||
                                     child<QLabel>("label_Index_Current")->text() !=
                                         QStringLiteral("1"),
                                 120000);
        shoot("sequence_playing");
        QTRY_COMPARE_WITH_TIMEOUT(dock->state, int(SEQ_IDLE), 120000);
        // The machine ends on the last row: Ty 4 mm.
        QTRY_COMPARE(number(commandEdits().value(1)), 4.0);
        QCOMPARE(child<QLabel>("label_Index_Current")->text(), QStringLiteral("6"));
    }

    // The sequence goes to a text file, the project to a .taloryn file.
    void saveSequenceAndProject()
    {
        CL_SubWin_Sequence *dock = sequenceDock();
        QTableView *table = sequenceTable();
        sequenceFile = files.path() + "/six rows.txt";
        projectFile = files.path() + "/journey project.taloryn";
        QVERIFY(table);
        // The dock's file bar: New, Open, Save.
        auto *save = dock->findChild<QPushButton *>("pushButton_Save");
        QVERIFY(save);
        chosenFiles = QStringList{sequenceFile};
        save->click();
        QVERIFY2(QFile::exists(sequenceFile), "the sequence was not saved");
        QFile text(sequenceFile);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(text.readAll())
                                      .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first().split('\t'), (QStringList{"1", "0", "0", "0", "0", "0"}));
        QCOMPARE(lines.last().split('\t').value(1), QStringLiteral("4"));

        chosenFiles = QStringList{projectFile};
        menu()->action_SaveProject->trigger();
        QVERIFY2(QFile::exists(projectFile), "the project was not saved");
        // Project files are Latin-1 text.
        const QVariantMap saved = storedIni(projectFile, false);
        QCOMPARE(saved.value("Configuration/Model").toString(), QStringLiteral("TARN"));
        QCOMPARE(saved.value("Configuration/Mounting_Mode").toInt(), 1);
        QCOMPARE(saved.value("Configuration/Payload_Mass").toDouble(), 2.0);
        QCOMPARE(saved.value("Configuration/CS_PivotPoint").toStringList(),
                 (QStringList{"0", "0", "50"}));
        QCOMPARE(saved.value("Configuration/Payload_CoG").toStringList(),
                 (QStringList{"0", "0", "20"}));
        const QStringList rows =
            saved.value("Control/Sequence_Data").toString().split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(3), QStringLiteral("-1\t0\t0\t0\t0\t0"));
        shoot("saved");
        // For the black-box start of the same project (tst_journey_program).
        QFile::remove(G_DataFolder + "/journey.taloryn");
        QVERIFY(QFile::copy(projectFile, G_DataFolder + "/journey.taloryn"));
    }

    // French and back: the window's own texts follow at once.
    void switchToFrenchAndBack()
    {
        CL_LanguageMenu *languages = menu()->languageMenu;
        QVERIFY(languages);
        QAction *french = nullptr, *english = nullptr;
        for (QAction *action : languages->actions()) {
            if (action->data().toString() == "fr")
                french = action;
            if (action->data().toString() == "en")
                english = action;
        }
        QVERIFY(french && english);
        QToolButton *payload = pageButton("toolButton_load");
        const QString englishTitle = w->findChild<QLabel *>("label_title")->text();

        french->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QVERIFY2(popups.isEmpty(), qPrintable(takePopups().join(" | ")));
        QTRY_COMPARE(menu()->action_SaveProject->text(), QStringLiteral("Enregistrer le projet"));
        // The window's own texts (page buttons, title line) come from the
        // "CL_MainWindow" context of the catalogue.
        QCOMPARE(payload->text(), QStringLiteral("Charge utile"));
        QVERIFY(w->findChild<QLabel *>("label_title")->text() != englishTitle);
        shoot("french");

        english->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(G_AppConfig.Language, QStringLiteral("en"));
        QTRY_COMPARE(menu()->action_SaveProject->text(), QStringLiteral("Save project"));
        QCOMPARE(w->findChild<QLabel *>("label_title")->text(), englishTitle);
    }

    // Closing asks one question, then writes the configuration and the
    // project autosave; a new start on the saved project brings it all back.
    void exitAndStartAgainOnTheProject()
    {
        popups.clear();
        QVERIFY(w->close());
        const QStringList asked = takePopups();
        // Saved, and changed since only by the language: whether to exit.
        QCOMPARE(asked, QStringList{kExitQuestion});
        QVERIFY(QFile::exists(G_ConfigPath));
        w.reset();
        // The docks and dialogs the window hands to deleteLater go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(QFile::exists(projectFile));
        QVERIFY(QFile::exists(G_AutosavePath));
        // As a new process would: the project record back at its defaults.
        G_Project = ST_PROJECT();
        startWindow(projectFile);
        QTRY_COMPARE(child<QComboBox>("comboBox_model")->currentText(), QStringLiteral("TARN"));
        QVERIFY(waitForModel());
        QVERIFY2(popups.isEmpty(), qPrintable(takePopups().join(" | ")));
        QTRY_COMPARE(child<QLineEdit>("lineEdit_tx_min")->text(), QStringLiteral("-40.0"));
        QVERIFY(child<QRadioButton>("radioButton_hor")->isChecked());
        QCOMPARE(number(child<QLineEdit>("lineEdit_ga_x")), -1.0);
        QCOMPARE(number(child<QLineEdit>("lineEdit_mass")), 2.0);
        QCOMPARE(number(child<QLineEdit>("lineEdit_cog_tz")), 20.0);
        QCOMPARE(number(child<QLineEdit>("lineEdit_pivot_z")), 50.0);
        QTRY_COMPARE(validity()->toolTip(), QStringLiteral("Validation successful."));
        QTableView *table = sequenceTable();
        QVERIFY(table);
        QCOMPARE(table->model()->rowCount(), 6);
        QCOMPARE(table->model()->index(5, 1).data().toDouble(), 4.0);
        shoot("started_again");

        // A close right after the load asks whether to exit; Yes ends it.
        QVERIFY(w->close());
        QCOMPARE(takePopups(), QStringList{kExitQuestion});
        const QVariantMap autosave = storedIni(G_AutosavePath, false);
        QCOMPARE(autosave.value("Configuration/Model").toString(), QStringLiteral("TARN"));
        QCOMPARE(autosave.value("Configuration/Payload_Mass").toDouble(), 2.0);
    }
};

HEX_TEST_MAIN(TestJourneySession)
#include "tst_journey_session.moc"
