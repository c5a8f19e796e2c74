// The scene's deferred work against a view that is gone: the 100 ms model
// load and the camera restore that follows a load may come due after the 3D
// dock (and the window holding it) has been deleted; they must not reach the
// deleted scene.
#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"

#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

class TestSceneLifetime : public QObject
{
    Q_OBJECT

    // A window holding the 3D dock, shown as the program shows it.
    struct View
    {
        QMainWindow *window = new QMainWindow;
        CL_SubWin3DView *dock = new CL_SubWin3DView(window);
        CL_SceneModifier *modifier = dock->sceneModifier;
        View()
        {
            window->addDockWidget(Qt::LeftDockWidgetArea, dock);
            window->resize(800, 600);
            window->show();
            modifier->pb_fn_BuildModelList();
        }
        ~View() { delete window; }
    };

private slots:
    void initTestCase() { QVERIFY(hexInstallDemo()); }

    // What is pending when the view goes: a load just requested, a camera
    // restore queued on the scene as the main window queues it after a load.
    void pendingWorkAfterDelete_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::addColumn<bool>("restoreCamera");
        QTest::addColumn<bool>("deleteDockOnly");
        QTest::newRow("load requested, window deleted") << false << false << false;
        QTest::newRow("load requested, dock deleted") << false << false << true;
        QTest::newRow("camera restore queued, window deleted") << true << true << false;
        QTest::newRow("load and restore queued, dock deleted") << false << true << true;
    }
    void pendingWorkAfterDelete()
    {
        QFETCH(bool, loadFirst);
        QFETCH(bool, restoreCamera);
        QFETCH(bool, deleteDockOnly);
        auto *view = new View;
        QVERIFY(QTest::qWaitForWindowExposed(view->window));
        QPointer<CL_SceneModifier> modifier = view->modifier;
        QVERIFY(modifier->modelFiles.contains("VEKO"));
        QSignalSpy loaded(modifier.data(), &CL_SceneModifier::pb_sg_ModelLoaded);
        if (loadFirst) {
            modifier->pb_fn_LoadModel("VEKO", true);
            QVERIFY(loaded.wait(HEX_HANG_MS));
            loaded.clear();
        } else {
            modifier->pb_fn_LoadModel("VEKO", true);
        }
        if (restoreCamera)
            QTimer::singleShot(100, modifier, &CL_SceneModifier::pb_sl_ReloadCameraInfos);
        // Due after both: a precise timer never runs early, a coarse one of
        // 100 ms at most 5 ms late, and timers past due run in the order of
        // their due times, however late the event loop comes to them.
        QTimer past;
        past.setSingleShot(true);
        past.setTimerType(Qt::PreciseTimer);
        QSignalSpy passed(&past, &QTimer::timeout);
        past.start(200);
        if (deleteDockOnly) {
            delete view->dock;
            view->dock = nullptr;
        }
        delete view;
        // With nothing left to draw on, the scene goes too; what was pending
        // came due without reaching it.
        QTRY_VERIFY(passed.count() == 1 && modifier.isNull());
        QCOMPARE(loaded.count(), 0);
    }

    // A scene whose view lives on keeps loading as before.
    void loadStillRunsWhileTheViewLives()
    {
        View view;
        QVERIFY(QTest::qWaitForWindowExposed(view.window));
        QSignalSpy loaded(view.modifier, &CL_SceneModifier::pb_sg_ModelLoaded);
        view.modifier->pb_fn_LoadModel("VEKO", true);
        QVERIFY(loaded.wait(HEX_HANG_MS));
        QVERIFY(view.modifier->modelLoaded);
    }
};

HEX_TEST_MAIN(TestSceneLifetime)
#include "tst_scenelifetime.moc"
