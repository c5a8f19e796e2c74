// The real main window as the keyboard tests drive it: the demo model in the
// test's own data folder, the window shown and its scene loaded, no message
// box expected; its controls by name, and where the keyboard is now by the
// same names. A keyboard step that goes wrong fails within kStepMs, named,
// with where the keyboard went (HEX_KEYBOARD_STEP).
#pragma once

#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QWindow>
#include <Qt3DExtras/Qt3DWindow>
#include <QtTest>

#include <functional>
#include <memory>

class HexKeyboardWindow
{
public:
    // The stops that carry no object name of their own, as keyboardAt()
    // names them.
    static inline const QString kView = QStringLiteral("3D view");
    static inline const QString kMenu = QStringLiteral("Menu");
    static inline const QString kTable = QStringLiteral("table");
    static inline const QString kDockTabs = QStringLiteral("dock tabs");

    // One key moves the keyboard within milliseconds, an X round trip or
    // two at most, even on a loaded machine: a step that goes wrong fails
    // within this bound instead of waiting out the case's limit.
    static constexpr int kStepMs = 5000;

    // The message-box hook while the window is open: no box is expected.
    static QMessageBox::StandardButton unexpectedBox(const ST_POPUP_RECORD &box)
    {
        qWarning("unexpected message box: %s", qPrintable(box.text));
        return QMessageBox::No;
    }

    HexKeyboardWindow() = default;
    HexKeyboardWindow(const HexKeyboardWindow &) = delete;
    HexKeyboardWindow &operator=(const HexKeyboardWindow &) = delete;
    ~HexKeyboardWindow() { close(); }

    // Builds and shows the window on the demo model and waits for its
    // scene; empty when it stands, else what failed.
    QString open()
    {
        if (!hexInstallDemo())
            return QStringLiteral("the demo model could not be copied into the data folder");
        CL_PopUpManager::pb_fn_SetPopUpHook(unexpectedBox);
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        main = std::make_unique<CL_MainWindow>(nullptr);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            return QStringLiteral("the main window is not shown");
        CL_SceneModifier *scene = main->pb_fn_GetSceneModifier();
        QSignalSpy loaded(scene, &CL_SceneModifier::pb_sg_ModelLoaded);
        if (!scene->modelLoaded && !loaded.wait(120000))
            return QStringLiteral("the demo model is not loaded");
        if (!QTest::qWaitForWindowExposed(view()))
            return QStringLiteral("the 3D view is not shown");
        return QString();
    }

    void close()
    {
        if (main == nullptr)
            return;
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    CL_MainWindow *window() const { return main.get(); }
    CL_SubWin3DView *viewDock() const { return main->findChild<CL_SubWin3DView *>(); }
    QWindow *view() const { return viewDock()->view3D; }
    CL_SubWin_Sequence *sequenceDock() const { return main->findChild<CL_SubWin_Sequence *>(); }

    // A control by its object name, or by the names above; of widgets that
    // share a name (the position editors' fields), the one shown.
    QWidget *named(const QString &name) const
    {
        if (name == kMenu)
            return main->findChild<CL_Menu *>();
        if (name == kTable)
            return sequenceDock()->findChild<QTableView *>();
        if (name == kView)
            return viewDock()->pb_fn_ViewContainer();
        const QList<QWidget *> all = main->findChildren<QWidget *>(name);
        for (QWidget *each : all)
            if (each->isVisible())
                return each;
        return all.value(0);
    }

    // Where the keys go now, by the name of the control that takes them:
    // "nowhere" when no window of the program has the keyboard, "no
    // control" when its window has no focus widget, "view container" when
    // the container of the 3D view has the focus but not the view.
    QString keyboardAt() const
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (window == nullptr)
            return QStringLiteral("nowhere");
        if (window == view())
            return kView;
        QWidget *focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window()->windowHandle() != window)
            return QStringLiteral("no control");
        if (qobject_cast<CL_Menu *>(focus))
            return kMenu;
        if (qobject_cast<QTableView *>(focus))
            return kTable;
        if (qobject_cast<QTabBar *>(focus))
            return kDockTabs;
        if (focus->inherits("QWindowContainer"))
            return QStringLiteral("view container");
        // A spin box's own line edit carries no name.
        while (focus->objectName().isEmpty() && focus->parentWidget() != nullptr)
            focus = focus->parentWidget();
        return focus->objectName();
    }

    // Waits until cond holds, kStepMs at most.
    static bool waitStep(const std::function<bool()> &cond)
    {
        return QTest::qWaitFor(cond, kStepMs);
    }
    // The failure of a step: its name and where the keyboard is.
    QString stepFailure(const QString &step) const
    {
        return QStringLiteral("%1: not within %2 ms; the keyboard is at %3")
            .arg(step)
            .arg(kStepMs)
            .arg(keyboardAt());
    }

private:
    std::unique_ptr<CL_MainWindow> main;
};

// Fails the test function, within kStepMs, when cond does not come to hold,
// with the step's name and where the keyboard is then.
#define HEX_KEYBOARD_STEP(keyboardWindow, cond, step)                                              \
    do {                                                                                           \
        if (!HexKeyboardWindow::waitStep([&]() -> bool { return (cond); })) {                      \
            QTest::qFail(qPrintable((keyboardWindow).stepFailure(step)), __FILE__, __LINE__);      \
            return;                                                                                \
        }                                                                                          \
    } while (false)
