#pragma once

#include <QDockWidget>
#include <QList>

class QEvent;
class QResizeEvent;
class QTimer;
class QToolBar;
class QWidget;
class QWindow;
class Ui_CL_SubWin3DView;
class CL_SceneModifier;
class CL_CameraController;

namespace Qt3DCore {
class QEntity;
}
namespace Qt3DRender {
class QCamera;
}
namespace Qt3DInput {
class QInputAspect;
}
namespace Qt3DExtras {
class Qt3DWindow;
}

// Dock holding the 3D view of the machine, its camera, light and the view
// tool bar. Built once by the main window and kept for the window's life.
class CL_SubWin3DView : public QDockWidget
{
    Q_OBJECT

public:
    explicit CL_SubWin3DView(QWidget *parent = nullptr);
    ~CL_SubWin3DView() override;

    // Whether the frame around the 3D window shows that it has the keyboard.
    bool pb_fn_ShowsKeyboardFrame() const { return keyboardFrameShown; }

    // The main window reaches the scene and clicks the view-mode and
    // rotation buttons itself, hence public.
    CL_SceneModifier *sceneModifier = nullptr;
    Ui_CL_SubWin3DView *ui = nullptr;

    Qt3DExtras::Qt3DWindow *view3D = nullptr;
    Qt3DInput::QInputAspect *inputAspect = nullptr;
    Qt3DCore::QEntity *rootEntity = nullptr;
    Qt3DRender::QCamera *camera = nullptr;
    CL_CameraController *cameraController = nullptr;
    Qt3DCore::QEntity *lightEntity = nullptr;

    // The widget that holds the 3D window in the window's Tab chain.
    QWidget *pb_fn_ViewContainer() const { return container; }
    // The dock's Tab stops in reading order: the view's container, then the
    // camera buttons top to bottom. The window chains them into its own.
    QList<QWidget *> pb_fn_TabStops() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void pv_sl_CameraMoved();
    void pv_sl_SetViewMode();

private:
    // Paints the margin around the container: the focus colour while the 3D
    // window has the keyboard, the view's own background otherwise.
    void pv_fn_PaintKeyboardFrame();
    void pv_fn_ShowKeyboardFrame(bool shown);

    QWidget *viewFrame = nullptr;
    bool keyboardFrameShown = false;

    // Which of the window's widgets has the keyboard is told by its focus
    // widget, the container standing for the 3D window; the window system's
    // focus follows it, by requests that it answers later. Each answer is
    // checked against the focus widget of then, so that a click or a key
    // that moved the focus while a request was on its way wins over it.
    void pv_fn_ViewFocused();
    void pv_fn_ViewPressed();
    void pv_fn_FocusWindowChanged(QWindow *window);
    void pv_fn_FocusWidgetChanged(QWidget *now);
    bool pv_fn_ViewHasFocusWidget() const;
    void pv_fn_KeyboardToWidgets();
    bool keyboardToWidgetsAsked = false;
    // Asks for the view when its window is active again with the container
    // as focus widget, and again a few times while no answer came: the
    // window system ignores a request stamped before the last change of
    // focus, and the window's time may be stale after another program took
    // the keyboard.
    void pv_fn_AskForView();
    void pv_fn_AskForViewAgain();
    // Hands the keyboard on to the next control shown where the view is
    // hidden behind the tab of the dock docked with it; whether it did.
    bool pv_fn_LeaveHiddenView();
    QTimer *viewAskTimer = nullptr;
    int viewAsksLeft = 0;

private:
    // Tab and Shift+Tab reach the 3D window, not its container: they go on to
    // the next or previous control shown of the window that holds the view.
    void pv_fn_LeaveView(bool forward);

    QWidget *container = nullptr;
    QToolBar *toolBar = nullptr;
};
