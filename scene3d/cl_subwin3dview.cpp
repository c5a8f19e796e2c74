#include "scene3d/cl_subwin3dview.h"

#include "gui/cl_guimanager.h"
#include "scene3d/cl_cameracontroller.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_subwin3dview.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DInput/QInputAspect>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QPointLight>
#include <Qt3DRender/QRenderSettings>

CL_SubWin3DView::CL_SubWin3DView(QWidget *parent) : QDockWidget(parent, Qt::WindowFlags())
{
    ui = new Ui_CL_SubWin3DView;
    ui->setupUi(this);

    setObjectName(QStringLiteral("View3D"));
    installEventFilter(this);

    // The buttons move from the form into a vertical tool bar; the spacer
    // widget keeps them at the top.
    toolBar = new QToolBar(this);
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->setOrientation(Qt::Vertical);
    toolBar->addWidget(ui->tbtn_CubeMiddle);
    toolBar->addWidget(ui->tbtn_ObjLeft);
    toolBar->addWidget(ui->tbtn_ObjRight);
    toolBar->addWidget(ui->tbtn_ObjUp);
    toolBar->addWidget(ui->tbtn_ViewMode);
    toolBar->addWidget(ui->tbtn_RotateHexa);
    QWidget *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolBar->addWidget(spacer);
    ui->verticalLayout_3dCamera->addWidget(toolBar);

    ui->widget_3dOptions->setProperty("white", true);

    rootEntity = new Qt3DCore::QEntity();
    inputAspect = new Qt3DInput::QInputAspect();
    view3D = new Qt3DExtras::Qt3DWindow();
    view3D->setRootEntity(rootEntity);
    view3D->registerAspect(inputAspect);
    view3D->defaultFrameGraph()->setClearColor(QColor(Qt::white));
    // Draw only when the scene changes: a view redrawn at every frame keeps
    // the GUI thread waiting on the frame sync, which slows every 0 ms step
    // of a sequence run and every motion step.
    view3D->renderSettings()->setRenderPolicy(Qt3DRender::QRenderSettings::OnDemand);

    // The 3D window paints over all of its container, so the frame that
    // shows the keyboard is a margin of a widget around it, kept at one width
    // so that the view never changes size with the focus.
    viewFrame = new QWidget(this);
    viewFrame->installEventFilter(this);
    auto *frameLayout = new QHBoxLayout(viewFrame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->setSpacing(0);
    viewFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->verticalLayout_3dView->addWidget(viewFrame);

    container = QWidget::createWindowContainer(view3D, viewFrame);
    container->setFocusPolicy(Qt::TabFocus);
    view3D->installEventFilter(this);
    // The container clears the application's focus widget whenever the 3D
    // window gets the keyboard, even on a request gone stale, and leaves its
    // window with no focus widget: coming back to that window then gives
    // the keyboard to the first control, unmarked. The container stays the
    // focus widget instead while the view has the keyboard.
    if (container->metaObject()->indexOfSlot("focusWindowChanged(QWindow*)") >= 0)
        disconnect(qGuiApp, SIGNAL(focusWindowChanged(QWindow *)), container,
                   SLOT(focusWindowChanged(QWindow *)));
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &CL_SubWin3DView::pv_fn_FocusWindowChanged);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { pv_fn_FocusWidgetChanged(now); });
    // Hidden behind the tab of the dock docked with it while it has the
    // keyboard, the view hands it on to the next control shown, as Tab
    // would: nobody can see a keyboard left there. Looked at once the dock
    // is laid out hidden.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            return;
        QTimer::singleShot(0, this, [this] {
            if (QGuiApplication::focusWindow() == view3D && !container->window()->isMinimized())
                (void)pv_fn_LeaveHiddenView();
        });
    });
    viewAskTimer = new QTimer(this);
    viewAskTimer->setSingleShot(true);
    viewAskTimer->setInterval(100);
    connect(viewAskTimer, &QTimer::timeout, this, &CL_SubWin3DView::pv_fn_AskForViewAgain);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frameLayout->addWidget(container);

    camera = view3D->camera();
    camera->setUpVector(QVector3D(0.0f, 0.0f, 1.0f));

    cameraController = new CL_CameraController(rootEntity);
    cameraController->pb_fn_SetCamera(camera);
    cameraController->pb_fn_SetLookSpeed(-300.0f);
    cameraController->pb_fn_SetLinearSpeed(12.0f);
    cameraController->pb_fn_WatchWindow(view3D);

    lightEntity = new Qt3DCore::QEntity(camera);
    Qt3DRender::QPointLight *light = new Qt3DRender::QPointLight(lightEntity);
    light->setColor(QColor(QStringLiteral("white")));
    light->setIntensity(1.0f);
    Qt3DCore::QTransform *lightTransform = new Qt3DCore::QTransform(lightEntity);
    lightTransform->setTranslation(QVector3D(20.0f, 20.0f, 20.0f));
    lightEntity->addComponent(light);
    lightEntity->addComponent(lightTransform);

    sceneModifier = new CL_SceneModifier(rootEntity, camera);

    connect(cameraController, &CL_CameraController::pb_sg_PositionChanged, this,
            &CL_SubWin3DView::pv_sl_CameraMoved);
    connect(cameraController, &CL_CameraController::pb_sg_ZoomChanged, sceneModifier,
            &CL_SceneModifier::pb_sl_ZoomChanged);
    connect(ui->tbtn_CubeMiddle, &QToolButton::clicked, sceneModifier,
            &CL_SceneModifier::pb_sl_cameraMiddle);
    connect(ui->tbtn_ObjUp, &QToolButton::clicked, sceneModifier,
            &CL_SceneModifier::pb_sl_cameraUp);
    connect(ui->tbtn_ObjLeft, &QToolButton::clicked, sceneModifier,
            &CL_SceneModifier::pb_sl_cameraLeft);
    connect(ui->tbtn_ObjRight, &QToolButton::clicked, sceneModifier,
            &CL_SceneModifier::pb_sl_cameraRight);
    connect(ui->tbtn_RotateHexa, &QToolButton::clicked, sceneModifier,
            &CL_SceneModifier::pb_sl_Start_HexapodRotation);
    connect(ui->tbtn_ViewMode, &QToolButton::clicked, this, &CL_SubWin3DView::pv_sl_SetViewMode);
}

CL_SubWin3DView::~CL_SubWin3DView()
{
    // The scene entities and the controller go with the root entity; the
    // scene modifier stops its timers and deletes itself when it goes.
    rootEntity->deleteLater();
    delete ui;
}

void CL_SubWin3DView::pv_sl_CameraMoved()
{
    if (sceneModifier != nullptr)
        sceneModifier->pb_fn_UpdateViewIndicator();
}

void CL_SubWin3DView::pv_sl_SetViewMode()
{
    if (sceneModifier != nullptr)
        sceneModifier->pb_sl_SetViewMode();
}

QList<QWidget *> CL_SubWin3DView::pb_fn_TabStops() const
{
    return {container,      ui->tbtn_CubeMiddle, ui->tbtn_ObjLeft,   ui->tbtn_ObjRight,
            ui->tbtn_ObjUp, ui->tbtn_ViewMode,   ui->tbtn_RotateHexa};
}

void CL_SubWin3DView::resizeEvent(QResizeEvent *event)
{
    // The scene modifier exists only once construction is complete; a
    // collapsed dock gives a window of height 0: keep the ratio finite.
    if (sceneModifier != nullptr) {
        const QRect area = view3D->geometry();
        const int width = area.right() - area.left() + 1;
        const int height = area.bottom() - area.top() + 1;
        if (width > 0 && height > 0)
            sceneModifier->pb_fn_SetAspectRatio(width, height);
    }
    QDockWidget::resizeEvent(event);
}

void CL_SubWin3DView::pv_fn_LeaveView(bool forward)
{
    // From the container, the window's focus widget while the view has the
    // keyboard; the ring is the main window's Tab chain, set from
    // pb_fn_TabStops.
    QWidget *target = CL_GuiManager::pb_fn_NextTabStop(container, forward);
    if (target == nullptr)
        return;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The keyboard goes back to the widgets' own window.
    target->window()->activateWindow();
}

bool CL_SubWin3DView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewFrame && event->type() == QEvent::Paint) {
        pv_fn_PaintKeyboardFrame();
        return true;
    }
    if (watched == view3D && event->type() == QEvent::FocusIn)
        pv_fn_ViewFocused();
    if (watched == view3D && event->type() == QEvent::FocusOut)
        pv_fn_ShowKeyboardFrame(false);
    if (watched == view3D && event->type() == QEvent::MouseButtonPress)
        pv_fn_ViewPressed();
    if (watched == view3D && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool shift = modifiers & Qt::ShiftModifier;
            if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift)) {
                pv_fn_LeaveView(false);
                return true;
            }
            if (key->key() == Qt::Key_Tab) {
                pv_fn_LeaveView(true);
                return true;
            }
        }
        return false;
    }
    if (watched == this && event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("3D View"));
        ui->tbtn_CubeMiddle->setToolTip(tr("Default view"));
        ui->tbtn_ObjLeft->setToolTip(tr("Side view"));
        ui->tbtn_ObjRight->setToolTip(tr("Front view"));
        ui->tbtn_ObjUp->setToolTip(tr("Top view"));
        ui->tbtn_ViewMode->setToolTip(tr("Perspective"));
        ui->tbtn_RotateHexa->setToolTip(tr("Continuous rotation"));
        ui->tbtn_CubeMiddle->setText(QString());
        ui->tbtn_ObjLeft->setText(QString());
        ui->tbtn_ObjRight->setText(QString());
        ui->tbtn_ObjUp->setText(QString());
    }
    return QDockWidget::eventFilter(watched, event);
}

bool CL_SubWin3DView::pv_fn_ViewHasFocusWidget() const
{
    return container->window()->focusWidget() == container;
}

void CL_SubWin3DView::pv_fn_KeyboardToWidgets()
{
    QWindow *top = container->window()->windowHandle();
    if (top == nullptr)
        return;
    keyboardToWidgetsAsked = true;
    top->requestActivate();
}

void CL_SubWin3DView::pv_fn_ViewFocused()
{
    // The answer to a request for the view, made when Tab, a click or the
    // window's activation made the container the focus widget: a control
    // that got the focus since (a click on a field that brought the window
    // back) keeps the keyboard.
    QWidget *top = container->window();
    if (top->focusWidget() != nullptr && !pv_fn_ViewHasFocusWidget()) {
        pv_fn_KeyboardToWidgets();
        return;
    }
    if (pv_fn_LeaveHiddenView())
        return;
    if (top->focusWidget() == nullptr)
        container->setFocus(Qt::OtherFocusReason);
    pv_fn_ShowKeyboardFrame(true);
}

void CL_SubWin3DView::pv_fn_ViewPressed()
{
    // A click in the view gives it the keyboard, as a click on a field does.
    // The window system was asked on the press already, but its answer may
    // have come first and been handed back to the widgets: ask again then.
    if (!pv_fn_ViewHasFocusWidget())
        container->setFocus(Qt::MouseFocusReason);
    if (QGuiApplication::focusWindow() != view3D || keyboardToWidgetsAsked)
        view3D->requestActivate();
}

void CL_SubWin3DView::pv_fn_FocusWindowChanged(QWindow *window)
{
    // The window a closed box gives the keyboard back to (CL_KeyboardReturn) comes here too.
    if (window == view3D)
        return;
    keyboardToWidgetsAsked = false;
    // The widgets' window got the keyboard while the container is its focus
    // widget: activated again with it (the container asks for the view too
    // then), or given it by the window manager straight from the view.
    if (window == nullptr || window != container->window()->windowHandle() ||
        !pv_fn_ViewHasFocusWidget())
        return;
    // Behind the tab, the view's window may be unmapped and never answer.
    if (!pv_fn_LeaveHiddenView())
        pv_fn_AskForView();
}

bool CL_SubWin3DView::pv_fn_LeaveHiddenView()
{
    // Also when a closed box gave the view the keyboard back (CL_KeyboardReturn).
    // Behind the tab of the dock docked with it: the keyboard goes on to the
    // next control shown, as Tab would take it.
    if (CL_GuiManager::pb_fn_IsShownToUser(container))
        return false;
    pv_fn_LeaveView(true);
    return true;
}

void CL_SubWin3DView::pv_fn_AskForView()
{
    viewAsksLeft = 10;
    view3D->requestActivate();
    viewAskTimer->start();
}

void CL_SubWin3DView::pv_fn_AskForViewAgain()
{
    // Only while nothing else has happened: the window still active, the
    // container still its focus widget (a click on a field ends it), no
    // answer yet.
    QWindow *top = container->window()->windowHandle();
    if (viewAsksLeft <= 0 || top == nullptr || QGuiApplication::focusWindow() != top ||
        !pv_fn_ViewHasFocusWidget() || !CL_GuiManager::pb_fn_IsShownToUser(container))
        return;
    --viewAsksLeft;
    view3D->requestActivate();
    viewAskTimer->start();
}

void CL_SubWin3DView::pv_fn_FocusWidgetChanged(QWidget *now)
{
    // A control of the view's window took the focus (Tab out of the view,
    // the program) while the view has the keyboard.
    if (now != nullptr && now != container && now->window() == container->window() &&
        QGuiApplication::focusWindow() == view3D)
        pv_fn_KeyboardToWidgets();
}

void CL_SubWin3DView::pv_fn_ShowKeyboardFrame(bool shown)
{
    if (shown == keyboardFrameShown)
        return;
    keyboardFrameShown = shown;
    viewFrame->update();
}

void CL_SubWin3DView::pv_fn_PaintKeyboardFrame()
{
    QPainter painter(viewFrame);
    painter.fillRect(viewFrame->rect(), keyboardFrameShown
                                            ? viewFrame->palette().color(QPalette::Highlight)
                                            : view3D->defaultFrameGraph()->clearColor());
}
