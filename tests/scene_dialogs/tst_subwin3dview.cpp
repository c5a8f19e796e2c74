// The 3D view dock on a real GL context: the demo model shown, a screenshot
// taken, and the view tool bar driving the scene.
#include "core/cl_kinematiccalcul.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "hexmachinecolours.h"
#include "hextest.h"
#include "scene3d/cl_cameracontroller.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "ui_cl_subwin3dview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <Qt3DCore/QEntity>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>

#include <cmath>

class TestSubWin3DView : public QObject
{
    Q_OBJECT

private:
    CL_SubWin3DView *dock = nullptr;

    // The 3D area within the dock's window.
    QRect viewArea() const
    {
        const QPoint origin =
            dock->view3D->mapToGlobal(QPoint(0, 0)) - dock->mapToGlobal(QPoint(0, 0));
        return QRect(origin, dock->view3D->size());
    }

    // Share of pixels in the 3D area that are not the white clear colour.
    double drawnShare(const QImage &image) const
    {
        const QRect area = viewArea();
        qint64 drawn = 0, total = 0;
        for (int y = area.top(); y <= area.bottom() && y < image.height(); y += 2) {
            for (int x = area.left(); x <= area.right() && x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                ++total;
                if (qRed(p) < 235 || qGreen(p) < 235 || qBlue(p) < 235)
                    ++drawn;
            }
        }
        return total == 0 ? 0.0 : double(drawn) / double(total);
    }

    // The middle third of the 3D area, where the platforms are drawn from
    // the middle view.
    QRect machineArea() const
    {
        const QRect view = viewArea();
        return QRect(view.topLeft() + QPoint(view.width() / 3, view.height() / 3), view.size() / 3);
    }

    void saveArtifact(const QImage &image, const QString &name) const
    {
        const QString folder = QString::fromLocal8Bit(qgetenv("HEX_TEST_ARTIFACTS"));
        QDir().mkpath(folder);
        QVERIFY2(image.save(folder + QLatin1Char('/') + name), qPrintable(folder + "/" + name));
    }

    // Camera position minus view centre, and the view centre, for a preset
    // camera position p: the centre starts at (0, 0, 1.25) and the fit scales
    // it by the zoom while the camera keeps its offset.
    void verifyPreset(const QVector3D &presetPosition) const
    {
        const QVector3D defaultCentre(0.0f, 0.0f, 1.25f);
        const float zoom = G_Project._3D_Zoom;
        const QVector3D offset = dock->camera->position() - dock->camera->viewCenter();
        const QVector3D expectedOffset = presetPosition - defaultCentre;
        QVERIFY2(
            (offset - expectedOffset).length() < 1e-3f,
            qPrintable(QString("offset %1 %2 %3").arg(offset.x()).arg(offset.y()).arg(offset.z())));
        QVERIFY((dock->camera->viewCenter() - defaultCentre * zoom).length() < 1e-3f);
    }

private slots:
    void initTestCase()
    {
        // Demo model and its meshes into this test's data folder.
        QVERIFY2(hexInstallDemo(), qPrintable(hexDemoModelPath()));

        dock = new CL_SubWin3DView(nullptr);
        dock->resize(900, 700);
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
    }

    void cleanupTestCase()
    {
        delete dock;
        dock = nullptr;
    }

    void builtAsDescribed()
    {
        QCOMPARE(dock->objectName(), QStringLiteral("View3D"));
        QVERIFY(dock->sceneModifier != nullptr);
        // Z up from the start, before any preset has been applied.
        QCOMPARE(dock->camera->upVector(), QVector3D(0.0f, 0.0f, 1.0f));
        QCOMPARE(dock->ui->widget_3dOptions->property("white").toBool(), true);

        QToolBar *bar = dock->findChild<QToolBar *>();
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->orientation(), Qt::Vertical);
        const QList<QToolButton *> expected = {
            dock->ui->tbtn_CubeMiddle, dock->ui->tbtn_ObjLeft,  dock->ui->tbtn_ObjRight,
            dock->ui->tbtn_ObjUp,      dock->ui->tbtn_ViewMode, dock->ui->tbtn_RotateHexa};
        QList<QToolButton *> shown;
        for (QAction *action : bar->actions())
            if (QToolButton *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
                shown << button;
        QCOMPARE(shown, expected);
        for (QToolButton *button : expected)
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        QVERIFY(dock->ui->tbtn_ViewMode->isChecked());
        QVERIFY(!dock->ui->tbtn_RotateHexa->isChecked());
    }

    void showsTheDemoModel()
    {
        CL_SceneModifier *scene = dock->sceneModifier;
        QVERIFY(scene->pb_fn_BuildModelList() >= 0);
        QVERIFY2(scene->modelFiles.contains(QStringLiteral("VEKO")),
                 qPrintable(scene->modelFiles.join(',')));
        QSignalSpy loaded(scene, &CL_SceneModifier::pb_sg_ModelLoaded);
        scene->pb_fn_LoadModel(QStringLiteral("VEKO"), true);
        QVERIFY(loaded.wait(HEX_HANG_MS));
        QVERIFY(scene->modelLoaded);
        QVERIFY(!scene->wiredModel);
        // As the main window does once the model is ready: the zero pose.
        scene->pb_fn_MoveHexapod(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false);
        scene->pb_fn_SetActuatorsColor(ST_KINEMATIC_RESULT()); // a valid check
        scene->pb_fn_ApplyDisplayConfig(G_AppConfig);

        dock->ui->tbtn_CubeMiddle->click();
        // Meshes load on the render side, and the display settings above
        // reach the renderer a few frames after the machine first shows
        // (the floor grid still drawn): the picture kept is the first that
        // shows the machine's own colours and that the next grab repeats. A
        // frame holding only the grid or the overlay texts has none of them.
        QImage image;
        int blue = 0, grey = 0;
        const auto machineDrawn = [&](const QImage &shot) {
            hexCountMachinePixels(shot, machineArea(), blue, grey);
            // About a third of what the machine covers there.
            return blue > 8000 && grey > 3000;
        };
        QVERIFY2(hexGrabWhenSettled(dock->winId(), viewArea(), machineDrawn, image, HEX_HANG_MS),
                 qPrintable(QStringLiteral("blue %1 grey %2").arg(blue).arg(grey)));
        QVERIFY2(drawnShare(image) > 0.05, qPrintable(QString::number(drawnShare(image))));
        saveArtifact(image, QStringLiteral("subwin3dview_default.png"));

        // The machine itself makes the picture, not just the overlay texts:
        // hidden, its colours go from where it was drawn.
        scene->currentModel->setEnabled(false);
        QImage without;
        int blueWithout = 0, greyWithout = 0;
        const auto machineGone = [&](const QImage &shot) {
            hexCountMachinePixels(shot, machineArea(), blueWithout, greyWithout);
            return blueWithout < 100 && greyWithout < grey / 4;
        };
        QVERIFY2(hexGrabWhenSettled(dock->winId(), viewArea(), machineGone, without, HEX_HANG_MS),
                 qPrintable(
                     QStringLiteral("hidden: blue %1 grey %2").arg(blueWithout).arg(greyWithout)));
        QVERIFY2(drawnShare(image) - drawnShare(without) > 0.05,
                 qPrintable(QStringLiteral("drawn %1 shown, %2 hidden")
                                .arg(drawnShare(image))
                                .arg(drawnShare(without))));
        scene->currentModel->setEnabled(true);
        QImage shownAgain;
        QVERIFY(
            hexGrabWhenSettled(dock->winId(), viewArea(), machineDrawn, shownAgain, HEX_HANG_MS));
    }

    void toolBarSwitchesViews_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVector3D>("preset");
        const float d = 15.454813f;
        QTest::newRow("top") << "tbtn_ObjUp" << QVector3D(0.1f, 0.0f, 15.4548f);
        QTest::newRow("side") << "tbtn_ObjLeft" << QVector3D(d, 0.0f, 1.3f);
        QTest::newRow("front") << "tbtn_ObjRight" << QVector3D(0.0f, d, 1.3f);
        // sqrt(d * d / 3) = 8.92284 for the isometric view.
        QTest::newRow("default") << "tbtn_CubeMiddle" << QVector3D(8.92284f, 8.92284f, 8.92284f);
    }

    void toolBarSwitchesViews()
    {
        QFETCH(QString, button);
        QFETCH(QVector3D, preset);
        QToolButton *tb = dock->findChild<QToolButton *>(button);
        QVERIFY(tb != nullptr);
        // The view as the last step left it, once it holds still.
        QImage before;
        QVERIFY(hexGrabWhenSettled(
            dock->winId(), viewArea(), [](const QImage &) { return true; }, before, HEX_HANG_MS));
        QTest::mouseClick(tb, Qt::LeftButton);
        verifyPreset(preset);
        if (button != QLatin1String("tbtn_CubeMiddle")) {
            // The picture follows the camera.
            QImage after;
            const auto moved = [&](const QImage &shot) {
                return shot.copy(viewArea()) != before.copy(viewArea());
            };
            QVERIFY(hexGrabWhenSettled(dock->winId(), viewArea(), moved, after, HEX_HANG_MS));
            saveArtifact(after, QStringLiteral("subwin3dview_%1.png")
                                    .arg(QString::fromUtf8(QTest::currentDataTag())));
        }
    }

    void viewModeButtonTogglesProjection()
    {
        CL_SceneModifier *scene = dock->sceneModifier;
        QToolButton *mode = dock->ui->tbtn_ViewMode;
        const bool wasChecked = mode->isChecked();
        const bool wasOrtho = scene->orthographic;

        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(scene->orthographic, !wasOrtho);
        QCOMPARE(mode->isChecked(), !wasChecked);
        QCOMPARE(dock->camera->projectionType(),
                 scene->orthographic ? Qt3DRender::QCameraLens::OrthographicProjection
                                     : Qt3DRender::QCameraLens::PerspectiveProjection);
        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(scene->orthographic, wasOrtho);
        QCOMPARE(mode->isChecked(), wasChecked);
        QCOMPARE(dock->camera->projectionType(), Qt3DRender::QCameraLens::PerspectiveProjection);
    }

    void rotateButtonRunsTheTurntable()
    {
        CL_SceneModifier *scene = dock->sceneModifier;
        QToolButton *rotate = dock->ui->tbtn_RotateHexa;
        QTest::mouseClick(rotate, Qt::LeftButton);
        QVERIFY(rotate->isChecked());
        QVERIFY(scene->turntableRunning);
        const float start = scene->turntableAngle;
        QTRY_VERIFY_WITH_TIMEOUT(scene->turntableAngle > start + 0.5f, HEX_HANG_MS);
        QTest::mouseClick(rotate, Qt::LeftButton);
        QVERIFY(!rotate->isChecked());
        QVERIFY(!scene->turntableRunning);
        const float stopped = scene->turntableAngle;
        QTest::qWait(150);
        QCOMPARE(scene->turntableAngle, stopped);
        dock->ui->tbtn_CubeMiddle->click();
    }

    void controllerZoomReachesTheScene()
    {
        // A zoom step of strength 2 scales the scene by 1 + 2 x 0.05.
        const float before = G_Project._3D_Zoom;
        emit dock->cameraController->pb_sg_ZoomChanged(true, 2.0f);
        QVERIFY(qAbs(G_Project._3D_Zoom - before * 1.1f) < 1e-5f * before);
        emit dock->cameraController->pb_sg_ZoomChanged(false, 2.0f);
        QVERIFY(qAbs(G_Project._3D_Zoom - before * 1.1f * 0.9f) < 1e-5f * before);
        dock->ui->tbtn_CubeMiddle->click();
    }

    void resizeGivesTheViewAspect()
    {
        dock->resize(1000, 600);
        QCoreApplication::processEvents();
        const QSize view = dock->view3D->size();
        QVERIFY(view.height() > 0);
        QTRY_COMPARE(dock->sceneModifier->aspectRatio, float(view.width()) / float(view.height()));
    }

    void collapsedViewKeepsAFiniteAspect()
    {
        // A shown window cannot get height 0 here (the X server keeps 1), so
        // a dock that is not shown yet stands for a collapsed one.
        CL_SubWin3DView collapsed(nullptr);
        collapsed.view3D->resize(300, 0);
        QCOMPARE(collapsed.view3D->geometry().height(), 0);
        const float before = collapsed.sceneModifier->aspectRatio;
        QResizeEvent resize(QSize(300, 500), QSize(320, 520));
        QCoreApplication::sendEvent(&collapsed, &resize);
        QVERIFY(std::isfinite(collapsed.sceneModifier->aspectRatio));
        QCOMPARE(collapsed.sceneModifier->aspectRatio, before);

        // The same dock gets the ratio once the area has a height again.
        collapsed.view3D->resize(300, 150);
        QCoreApplication::sendEvent(&collapsed, &resize);
        QCOMPARE(collapsed.sceneModifier->aspectRatio, 2.0f);
    }

    void languageChangeRetranslates()
    {
        dock->setWindowTitle(QStringLiteral("x"));
        const QList<QToolButton *> buttons = {dock->ui->tbtn_CubeMiddle, dock->ui->tbtn_ObjLeft,
                                              dock->ui->tbtn_ObjRight,   dock->ui->tbtn_ObjUp,
                                              dock->ui->tbtn_ViewMode,   dock->ui->tbtn_RotateHexa};
        for (QToolButton *b : buttons) {
            b->setToolTip(QStringLiteral("x"));
            b->setText(QStringLiteral("x"));
        }
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(dock, &change);
        QCOMPARE(dock->windowTitle(), QStringLiteral("3D View"));
        const QStringList tips = {"Default view", "Side view",   "Front view",
                                  "Top view",     "Perspective", "Continuous rotation"};
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->toolTip(), tips.at(i));
        for (int i = 0; i < 4; ++i)
            QVERIFY(buttons.at(i)->text().isEmpty());
    }
};

HEX_TEST_MAIN(TestSubWin3DView)
#include "tst_subwin3dview.moc"
