#pragma once

#include <QMainWindow>

class CL_QDialog_RotationMatrix;
class CL_SceneModifier;
class QWidget;

// The program's main window. Lower libraries include this header only for
// the static accessors and the two members below; the accessors are defined
// in the gui library so they need not link the application.
class CL_MainWindow : public QMainWindow
{
public:
    // The single main window; null until its constructor has started.
    static CL_MainWindow *pb_fn_GetInstance();
    // The same window as a plain widget (default widget of a screenshot).
    static QWidget *pb_fn_GetMainWidget();
    // The same window as parent of message boxes and input pop-ups.
    static QWidget *pb_fn_GetParentWidget();

    // Scene modifier of the 3D view dock; set by the window once the dock exists.
    CL_SceneModifier *pb_fn_GetSceneModifier() const { return pv_sceneModifier; }

    // Created without parent by the window's constructor, never replaced.
    CL_QDialog_RotationMatrix *rotationMatrixDialog = nullptr;

protected:
    // The constructor calls this first, right after the base window is built.
    static void pv_fn_SetInstance(CL_MainWindow *window);

    CL_SceneModifier *pv_sceneModifier = nullptr;
};
