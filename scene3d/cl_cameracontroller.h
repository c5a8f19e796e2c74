#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QVector3D>
#include <QVector>
#include <Qt3DCore/QEntity>

class QWindow;

namespace Qt3DRender {
class QCamera;
}
namespace Qt3DInput {
class QAction;
class QActionInput;
class QAnalogAxisInput;
class QAxis;
class QButtonAxisInput;
class QKeyboardDevice;
class QLogicalDevice;
class QMouseDevice;
} // namespace Qt3DInput
namespace Qt3DLogic {
class QFrameAction;
}

// Turns mouse and keyboard input on the 3D view into camera motion, once per
// rendered frame. Zoom is never applied here: it leaves as pb_sg_ZoomChanged.
class CL_CameraController : public Qt3DCore::QEntity
{
    Q_OBJECT
    Q_PROPERTY(Qt3DRender::QCamera *Camera READ pb_fn_GetCamera WRITE pb_fn_SetCamera NOTIFY
                   pb_sg_CameraChanged)
    Q_PROPERTY(float LinearSpeed READ pb_fn_GetLinearSpeed WRITE pb_fn_SetLinearSpeed NOTIFY
                   pb_sg_LinearSpeedChanged)
    Q_PROPERTY(float LookSpeed READ pb_fn_GetLookSpeed WRITE pb_fn_SetLookSpeed NOTIFY
                   pb_sg_LookSpeedChanged)
    Q_PROPERTY(float ZoomInLimit READ pb_fn_GetZoomInLimit WRITE pb_fn_SetZoomInLimit NOTIFY
                   pb_sg_ZoomInLimitChanged)

public:
    // What one frame step reads from the input layer. Kept separate from the
    // Qt3D actions and axes so the step can be driven without real devices.
    struct ST_FRAME_INPUT
    {
        bool leftButton = false;
        bool rightButton = false;
        bool alt = false;
        bool shift = false;
        float rx = 0.0f; // mouse X
        float ry = 0.0f; // mouse Y
        float tx = 0.0f; // Right/Left arrows
        float ty = 0.0f; // Up/Down arrows
        float tz = 0.0f; // Page Up/Down and vertical wheel
    };

    explicit CL_CameraController(Qt3DCore::QNode *parent = nullptr);
    ~CL_CameraController() override;

    Qt3DRender::QCamera *pb_fn_GetCamera() const;
    float pb_fn_GetLinearSpeed() const;
    float pb_fn_GetWheelSpeed() const;
    float pb_fn_GetLookSpeed() const;
    float pb_fn_GetZoomInLimit() const;

    void pb_fn_SetCamera(Qt3DRender::QCamera *camera);
    void pb_fn_SetLinearSpeed(float linearSpeed);
    void pb_fn_SetWheelSpeed(float wheelSpeed);
    void pb_fn_SetLookSpeed(float lookSpeed);
    void pb_fn_SetZoomInLimit(float zoomInLimit);

    // The frame step on explicit input; pb_sl_onTriggered reads the devices
    // and calls this. elapsedSinceZoomMs < 0 means "read the zoom timer".
    void pb_fn_Step(const ST_FRAME_INPUT &input, float dt, qint64 elapsedSinceZoomMs = -1);

    // The window whose key and mouse events the input layer reads. That
    // layer never sees a release that lands in another window, so what is
    // down in this one when it loses the keyboard is released here.
    void pb_fn_WatchWindow(QWindow *window);

    // Squared distance between two points.
    static float pb_fn_SquaredDistance(const QVector3D &a, const QVector3D &b);

signals:
    void pb_sg_CameraChanged();
    void pb_sg_LinearSpeedChanged();
    void pb_sg_WheelSpeedChanged();
    void pb_sg_LookSpeedChanged();
    void pb_sg_ZoomInLimitChanged();
    void pb_sg_PositionChanged();
    void pb_sg_ZoomChanged(bool zoomIn, float value);

public slots:
    void pb_sl_onTriggered(float dt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pv_fn_ReleaseHeld();

    Qt3DRender::QCamera *camera = nullptr;
    Qt3DInput::QAction *leftMouseButtonAction = nullptr;
    Qt3DInput::QAction *rightMouseButtonAction = nullptr;
    Qt3DInput::QAction *altButtonAction = nullptr;
    Qt3DInput::QAction *shiftButtonAction = nullptr;
    Qt3DInput::QAxis *rxAxis = nullptr;
    Qt3DInput::QAxis *ryAxis = nullptr;
    Qt3DInput::QAxis *txAxis = nullptr;
    Qt3DInput::QAxis *tyAxis = nullptr;
    Qt3DInput::QAxis *tzAxis = nullptr;
    Qt3DInput::QActionInput *leftMouseButtonInput = nullptr;
    Qt3DInput::QActionInput *rightMouseButtonInput = nullptr;
    Qt3DInput::QActionInput *altButtonInput = nullptr;
    Qt3DInput::QActionInput *shiftButtonInput = nullptr;
    Qt3DInput::QAnalogAxisInput *mouseRxInput = nullptr;
    Qt3DInput::QAnalogAxisInput *mouseRyInput = nullptr;
    Qt3DInput::QAnalogAxisInput *mouseTzYInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTxPosInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTxNegInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTyPosInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTyNegInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTzPosInput = nullptr;
    Qt3DInput::QButtonAxisInput *keyboardTzNegInput = nullptr;
    Qt3DInput::QKeyboardDevice *keyboardDevice = nullptr;
    Qt3DInput::QMouseDevice *mouseDevice = nullptr;
    Qt3DInput::QLogicalDevice *logicalDevice = nullptr;
    Qt3DLogic::QFrameAction *frameAction = nullptr;
    float linearSpeed = 10.0f;
    float wheelSpeed = 60.0f;
    float lookSpeed = -180.0f;
    float zoomInLimit = 1.5f;
    QVector3D orbitAxis = QVector3D(0.0f, 0.0f, 1.0f);
    qint64 zoomStartMs = 0; // program clock at construction or the last zoom
    QPointer<QWindow> watchedWindow;
    QVector<int> heldKeys; // keys read here that are down in the watched window
    Qt::MouseButtons heldButtons;
};
