#pragma once
#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector3D>

namespace Qt3DCore {
class QEntity;
class QNode;
class QTransform;
} // namespace Qt3DCore
namespace Qt3DRender {
class QCamera;
class QAbstractTexture;
class QMaterial;
} // namespace Qt3DRender
class QTimer;

class CL_KinematicCalcul;
class CL_3DCoordSystem;
class CL_3DDebug;
class CL_3DObject;
class CL_3DSphere;
class CL_3DArrow;
class CL_3DText;
class CL_3DHexapode;
class CL_WiredModel;
struct ST_KINEMATIC_RESULT;
struct ST_APP_CONFIG;

// Camera position x, y, z and view centre x, y, z as fixed-point texts.
typedef QStringList ST_CAMERA_INFOS;

// Owns and drives the 3D scene: model list and loading, machine placement,
// frames, markers, information texts, views, zoom, turntable, user objects.
class CL_SceneModifier : public QObject
{
    Q_OBJECT

public:
    CL_SceneModifier(Qt3DCore::QEntity *rootEntity, Qt3DRender::QCamera *camera);
    ~CL_SceneModifier() override;

    // --- model list and loading
    int pb_fn_BuildModelList();
    void pb_fn_LoadModel(const QString &modelName, bool withMeshes);

    // Schedules every descendant (deepest first), then the node, for deletion.
    static void pb_fn_DeleteNodeTree(Qt3DCore::QNode *node);
    // Sets the node's enabled state only when it differs; null is ignored.
    static void pb_fn_SetNodeEnabled(Qt3DCore::QNode *node, bool enabled);

    // --- placing the machine, colours, texts
    void pb_fn_MoveHexapod(float tx, float ty, float tz, float rx, float ry, float rz,
                           bool framesOnly);
    void pb_fn_SetActuatorsColor(ST_KINEMATIC_RESULT result);
    void pb_fn_UpdateInfoTexts();
    void pb_fn_SetFrameLabels();
    void pb_fn_SetGravityDown();
    void pb_fn_SetGravitySide();
    void pb_fn_SetGravityVector(float x, float y, float z);
    void pb_fn_UpdateLabelPositionsIfLoaded();
    void pb_fn_ApplyTransformChain(Qt3DCore::QTransform *target,
                                   const QList<Qt3DCore::QTransform *> &chain);

    // --- views, zoom, display options, user objects
    ST_CAMERA_INFOS pb_fn_GetCameraInfos() const;
    void pb_fn_SetCameraInfos(const ST_CAMERA_INFOS &infos);
    void pb_fn_SetZoom(float zoom);
    void pb_fn_SetAspectRatio(int width, int height);
    void pb_fn_UpdateViewIndicator();
    void pb_fn_ApplyDisplayConfig(const ST_APP_CONFIG &config);
    QString pb_fn_LoadEnvironmentObject(const QString &path, bool isPayload);
    void pb_fn_SetEnvironmentObject(float tx, float ty, float tz, float rx, float ry, float rz,
                                    bool frameFlag, bool visible, bool transparent,
                                    const QColor &color, bool isPayload);

    // Lowest and highest scene zoom a project may hold ("3D_Zoom").
    static constexpr float ZOOM_MIN = 1e-05f;
    static constexpr float ZOOM_MAX = 100000.0f;

signals:
    void pb_sg_ModelLoaded();

public slots:
    void pb_sl_ReloadCameraInfos();
    void pb_sl_cameraMiddle();
    void pb_sl_cameraUp();
    void pb_sl_cameraLeft();
    void pb_sl_cameraRight();
    void pb_sl_ZoomChanged(bool zoomIn, float value);
    void pb_sl_SetViewMode();
    void pb_sl_Start_HexapodRotation();
    void pb_sl_Reset_HexapodRotation();
    void pb_sl_Export3D();

private slots:
    void pv_sl_LoadModel();
    void pv_sl_AxisClicked(int index);
    void pv_sl_RotateHexapod();

public:
    // Read directly by the main window, the 3D dialogs and the tests.
    QStringList modelNames;
    QStringList modelFiles;
    bool modelLoaded = false;
    bool turntableRunning = false;
    bool orthographic = false;
    Qt3DCore::QEntity *sceneEntity = nullptr;
    ST_CAMERA_INFOS keptCamera;
    float turntableAngle = 0.0f;
    QTimer *turntableTimer = nullptr;
    bool aspectChanged = false;
    float aspectRatio = 1.7777778f;
    float presetDistance = 15.454813f;
    float overlayScale = 1.5f;
    float overlayMargin = 5.694019f;
    float orthoOverlayFactor = 70.0f;
    CL_KinematicCalcul *engine = nullptr;
    Qt3DCore::QEntity *rootEntity = nullptr;
    Qt3DCore::QTransform *rootTransform = nullptr;
    Qt3DCore::QEntity *zoomEntity = nullptr;
    Qt3DCore::QTransform *zoomTransform = nullptr;
    Qt3DCore::QEntity *turntableEntity = nullptr;
    Qt3DCore::QTransform *turntableTransform = nullptr;
    Qt3DCore::QTransform *modelTransform = nullptr;
    Qt3DCore::QEntity *currentModel = nullptr;
    Qt3DRender::QCamera *camera = nullptr;
    CL_3DCoordSystem *viewIndicator = nullptr;
    CL_3DDebug *positionBlock = nullptr;
    CL_3DDebug *parametersBlock = nullptr;
    Qt3DCore::QEntity *gridEntity = nullptr;
    Qt3DCore::QTransform *gridTransform = nullptr;
    CL_3DObject *machineHolder = nullptr;
    CL_3DObject *platformHolder = nullptr;
    CL_3DObject *userHolder = nullptr;
    CL_3DObject *objectHolder = nullptr;
    CL_3DCoordSystem *machineFrame = nullptr;
    CL_3DCoordSystem *platformFrame = nullptr;
    CL_3DCoordSystem *userFrame = nullptr;
    CL_3DCoordSystem *objectFrame = nullptr;
    CL_3DSphere *cogMarker = nullptr;
    CL_3DArrow *gravityArrow = nullptr;
    CL_3DText *gravityLabel = nullptr;
    CL_3DObject *environmentObject = nullptr;
    CL_3DObject *payloadObject = nullptr;
    bool wiredModel = false;
    float modelScale = 1.0f;
    CL_3DHexapode *hexapod = nullptr;
    CL_WiredModel *wiredHexapod = nullptr;
    QList<CL_3DArrow *> jointAxisArrows;
    QList<CL_3DArrow *> jointRefArrows;
    // One restartable single-shot timer for the deferred load.
    QTimer *loadTimer = nullptr;

    // Pure helpers, kept static so they can be checked on their own.
    // Places found (ordering name, file stem) entries into names/files the
    // way the model list orders them; returns the separator index.
    static int pb_fn_OrderModels(const QStringList &foundNames, const QStringList &foundFiles,
                                 QStringList &names, QStringList &files);
    // Ordering name of a model: product name (or stem), cut at blank then "_".
    static QString pb_fn_OrderingName(const QString &productName, const QString &fileStem);
    // Accepts a mesh-folder name that stays below "/objects/" (no separator, no "..").
    static bool pb_fn_IsPlainFolderName(const QString &name);

private:
    // The root entity or the camera is being deleted: nothing is drawn any more.
    void pv_fn_SceneGone();
    bool sceneGone = false;

    // One floor texture and material for the scene's life: a texture
    // rebuilt from the same file after the old one was dropped never loads.
    Qt3DRender::QAbstractTexture *gridTexture = nullptr;
    Qt3DRender::QMaterial *gridMaterial = nullptr;

    bool pv_fn_LoadModelParameters();
    void pv_fn_CreateMeshModel();
    void pv_fn_CreateWiredModel();
    void pv_fn_UpdateLabelPositions();
    QVector3D pv_fn_GetWorldPosition(Qt3DCore::QTransform *transform) const;
    void pv_fn_FitZoom();
    void pv_fn_BuildGrid();
    void pv_fn_TurnLabelsToCamera();
    void pv_fn_ApplyPresetView(const QString &x, const QString &y, const QString &z);
    CL_3DObject *pv_fn_DrawnMobilePlatform() const;
    CL_3DObject *pv_fn_DrawnFixedPlatform() const;
    QList<QPair<CL_3DObject *, CL_3DObject *>> pv_fn_DrawnActuators() const;
};
