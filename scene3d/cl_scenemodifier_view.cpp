// Camera record, preset views, zoom, projection and overlay, turntable, grid,
// display options and the two user objects.
#include "scene3d/cl_scenemodifier.h"

#include "core/appconfig.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"
#include "scene3d/cl_wiredmodel.h"
#include "scene3d/objgeometry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQuaternion>
#include <QTimer>
#include <QUrl>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QCameraLens>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QTexture>

#include <cmath>

namespace {
// Qt3D loads textures through URLs: a compiled-in resource needs "qrc:".
const char *const GRID_TEXTURE_URL = "qrc:/resources/windows/sub_win_3d_view/Grid_529px.png";
} // namespace

// ---------------------------------------------------------------- camera record

ST_CAMERA_INFOS CL_SceneModifier::pb_fn_GetCameraInfos() const
{
    // Returns six strings, the camera position x, y, z and then the view center x, y, z, each with
    // nine decimals. With no camera the list is empty, which pb_fn_SetCameraInfos rejects because
    // it needs exactly six entries.
    ST_CAMERA_INFOS infos;
    if (!camera)
        return infos;
    const QVector3D p = camera->position();
    const QVector3D c = camera->viewCenter();
    for (float v : {p.x(), p.y(), p.z(), c.x(), c.y(), c.z()})
        infos << QString::number(double(v), 'f', 9);
    return infos;
}

void CL_SceneModifier::pb_fn_SetCameraInfos(const ST_CAMERA_INFOS &infos)
{
    // The kept camera is empty until the first load request.
    if (!camera || infos.size() != 6)
        return;
    // The up vector is forced to +Z, the same one the view's constructor sets, so a record only
    // has to hold position and view center.
    camera->setUpVector(QVector3D(0.0f, 0.0f, 1.0f));
    camera->setPosition(
        QVector3D(infos.at(0).toFloat(), infos.at(1).toFloat(), infos.at(2).toFloat()));
    camera->setViewCenter(
        QVector3D(infos.at(3).toFloat(), infos.at(4).toFloat(), infos.at(5).toFloat()));
    // Zoom is reapplied at its stored value, so the ratio in pb_fn_SetZoom is 1 and the camera is
    // not shifted; only the scale, labels and overlay are refreshed. A stored zoom outside
    // ZOOM_MIN..ZOOM_MAX is clamped there, and that does shift the camera.
    pb_fn_SetZoom(G_Project._3D_Zoom);
}

void CL_SceneModifier::pb_sl_ReloadCameraInfos()
{
    // Queued 100 ms after a load; the view may have gone since.
    if (sceneGone)
        return;
    // ST_PROJECT() is a default-constructed project, so this first puts the camera on the default
    // view. keptCamera then overrides it only when it holds six values; an empty record is
    // ignored.
    pb_fn_SetCameraInfos(ST_PROJECT()._3D_View);
    pb_fn_SetCameraInfos(keptCamera);
}

// ---------------------------------------------------------------- preset views

void CL_SceneModifier::pv_fn_ApplyPresetView(const QString &x, const QString &y, const QString &z)
{
    // The turntable angle and the zoom go back to their defaults first. The zoom is reset before
    // pb_fn_SetCameraInfos, so its zoom call sees no change and does not move the camera.
    pb_sl_Reset_HexapodRotation();
    const ST_PROJECT defaults;
    G_Project._3D_Zoom = defaults._3D_Zoom;
    ST_CAMERA_INFOS infos = defaults._3D_View;
    // Padding guarantees that entries 3 to 5 exist. The view center then comes from the default
    // record, and only the position is replaced by the preset.
    while (infos.size() < 6)
        infos << QStringLiteral("0");
    infos[0] = x;
    infos[1] = y;
    infos[2] = z;
    pb_fn_SetCameraInfos(infos);
    pv_fn_FitZoom();
}

void CL_SceneModifier::pb_sl_cameraMiddle()
{
    // Each coordinate is sqrt(d²/3), so the camera sits on the diagonal at distance d from the
    // origin. For example, d = 10 gives "5.7735" three times.
    const QString s =
        QString::number(std::sqrt(double(presetDistance) * presetDistance / 3.0), 'g', 6);
    pv_fn_ApplyPresetView(s, s, s);
}

void CL_SceneModifier::pb_sl_cameraUp()
{
    // x is 0.1 rather than 0, so the view direction down the Z axis is not exactly parallel to the
    // +Z up vector. With a parallel up vector the camera's orientation would be undefined.
    pv_fn_ApplyPresetView(QStringLiteral("0.1"), QString::number(0),
                          QString::number(double(presetDistance), 'g', 6));
}

void CL_SceneModifier::pb_sl_cameraLeft()
{
    // Looks along X from distance presetDistance, raised to z = 1.3. pb_sl_cameraRight does the
    // same along Y.
    pv_fn_ApplyPresetView(QString::number(double(presetDistance), 'g', 6), QString::number(0),
                          QStringLiteral("1.3"));
}

void CL_SceneModifier::pb_sl_cameraRight()
{
    pv_fn_ApplyPresetView(QString::number(0), QString::number(double(presetDistance), 'g', 6),
                          QStringLiteral("1.3"));
}

void CL_SceneModifier::pv_sl_AxisClicked(int index)
{
    // Index 0, 1 and 2 pick the views along X, Y and Z. Any other index does nothing.
    switch (index) {
    case 0:
        pb_sl_cameraLeft();
        break;
    case 1:
        pb_sl_cameraRight();
        break;
    case 2:
        pb_sl_cameraUp();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- zoom

void CL_SceneModifier::pb_fn_SetZoom(float zoom)
{
    // A zoom of 0 or below would collapse the scene and divide by zero in the
    // markers' compensation: keep it within what a project may hold.
    if (!std::isfinite(zoom))
        zoom = 1.0f;
    // Clamping happens before the ratio is taken, so the ratio below is always computed from the
    // value actually stored.
    zoom = qBound(ZOOM_MIN, zoom, ZOOM_MAX);
    const float current = G_Project._3D_Zoom;
    // f is the new zoom divided by the current one. Camera position and view center both move by
    // (f − 1)·center, so the aimed point follows the rescaled scene and the view direction is
    // kept. For example, center (1,0,0) going from zoom 1 to zoom 2 gives f = 2 and a shift of
    // (1,0,0). An unset or invalid current zoom gives f = 1 and no shift.
    const float f = (current > 0.0f && std::isfinite(current)) ? zoom / current : 1.0f;
    if (camera) {
        const QVector3D c = camera->viewCenter();
        const QVector3D shift = f * c - c;
        camera->setPosition(camera->position() + shift);
        camera->setViewCenter(c + shift);
    }
    G_Project._3D_Zoom = zoom;
    zoomTransform->setScale(zoom);

    // Labels get the reciprocal of the zoom, so zoom 2 hands them 0.5.
    const float labelZoom = 1.0f / zoom;
    machineFrame->nameLabel->pb_fn_SetZoom(labelZoom);
    userFrame->nameLabel->pb_fn_SetZoom(labelZoom);
    platformFrame->nameLabel->pb_fn_SetZoom(labelZoom);
    objectFrame->nameLabel->pb_fn_SetZoom(labelZoom);
    cogMarker->label->pb_fn_SetZoom(labelZoom);
    gravityLabel->pb_fn_SetZoom(labelZoom);

    // Label positions are only recomputed once a model is loaded.
    if (modelLoaded)
        pv_fn_UpdateLabelPositions();
    pb_fn_UpdateViewIndicator();
}

void CL_SceneModifier::pb_sl_ZoomChanged(bool zoomIn, float value)
{
    // Each step changes the scale by 5 % of itself, multiplied by value. For example, scale 2 with
    // value 1 becomes 2.1 when zooming in and 1.9 when zooming out.
    const float s = zoomTransform->scale();
    const float v = zoomIn ? value : -value;
    pb_fn_SetZoom(s + v * s * 0.05f);
}

void CL_SceneModifier::pv_fn_FitZoom()
{
    // m is a quarter of the world distance of the farther of the object and user frames. For
    // example, a = 20 gives m = 5; if the zoom is below 5, it is set to 0.2 and then clamped.
    const float a = pv_fn_GetWorldPosition(objectFrame->transform).length();
    const float b = pv_fn_GetWorldPosition(userFrame->transform).length();
    const float m = 0.25f * qMax(a, b);
    if (m > G_Project._3D_Zoom)
        pb_fn_SetZoom(1.0f / m);
}

// ---------------------------------------------------------------- projection and overlay

void CL_SceneModifier::pb_sl_SetViewMode()
{
    // The orthographic box is 8 units high and 8 × aspectRatio wide, with near plane 0.1 and far
    // plane 1024. Switching back only changes the projection type, so the lens keeps its earlier
    // perspective settings.
    orthographic = !orthographic;
    float overlayZoom = 1.0f;
    if (camera) {
        if (orthographic) {
            camera->lens()->setOrthographicProjection(-4.0f * aspectRatio, 4.0f * aspectRatio,
                                                      -4.0f, 4.0f, 0.1f, 1024.0f);
        } else {
            camera->lens()->setProjectionType(Qt3DRender::QCameraLens::PerspectiveProjection);
        }
    }
    // Overlay objects get zoom 1 in orthographic mode and 100 / overlayScale in perspective. For
    // example, overlayScale 50 gives 2.
    if (!orthographic)
        overlayZoom = 100.0f / overlayScale;
    viewIndicator->pb_fn_SetZoom(overlayZoom);
    positionBlock->pb_fn_SetZoom(overlayZoom);
    parametersBlock->pb_fn_SetZoom(overlayZoom);
    pb_fn_UpdateViewIndicator();
}

void CL_SceneModifier::pb_fn_SetAspectRatio(int width, int height)
{
    // A collapsed or minimised view reports a zero size: keep the last ratio.
    if (width <= 0 || height <= 0)
        return;
    // The flag is consumed by pb_fn_UpdateViewIndicator, which rebuilds the orthographic box only
    // when the ratio really changed.
    const float r = float(width) / float(height);
    if (r != aspectRatio) {
        aspectRatio = r;
        aspectChanged = true;
    }
}

void CL_SceneModifier::pb_fn_UpdateViewIndicator()
{
    if (!modelLoaded || !camera)
        return;
    // The rebuilt box keeps the current half-height t and only widens or narrows to t ×
    // aspectRatio on each side.
    if (orthographic && aspectChanged) {
        aspectChanged = false;
        const float t = camera->top();
        camera->lens()->setOrthographicProjection(-t * aspectRatio, t * aspectRatio, -t, t, 0.1f,
                                                  1024.0f);
    }
    const float A = aspectRatio;
    const float D = overlayMargin;
    const float k = orthographic ? orthoOverlayFactor : 1.0f;
    const QMatrix4x4 cameraMatrix = camera->transform()->matrix();

    // The overlay is placed in camera space at depth −22 and mapped to world space through the
    // camera's matrix, so it stays at the same spot on screen while the camera moves. A·D moves it
    // inward from the edge as the view gets wider.
    const QVector3D indicator =
        cameraMatrix.map(0.01f * k * QVector3D(1.4f - A * D, 1.25f - D, -22.0f));
    // The indicator turns with the turntable and the model, so its axes match those of the drawn
    // model.
    const QQuaternion turn = turntableTransform->rotation() * modelTransform->rotation();
    viewIndicator->transform->setTranslation(indicator);
    viewIndicator->transform->setRotation(turn);

    // Each axis label sits at the tip of its rotated unit axis, scaled by e: 1 in orthographic
    // mode and 0.01 × overlayScale in perspective.
    const float e = orthographic ? 1.0f : 0.01f * overlayScale;
    viewIndicator->xLabel->outerTransform->setTranslation(
        indicator + e * turn.rotatedVector(QVector3D(1, 0, 0)));
    viewIndicator->yLabel->outerTransform->setTranslation(
        indicator + e * turn.rotatedVector(QVector3D(0, 1, 0)));
    viewIndicator->zLabel->outerTransform->setTranslation(
        indicator + e * turn.rotatedVector(QVector3D(0, 0, 1)));

    pv_fn_TurnLabelsToCamera();

    const QQuaternion cameraRotation = camera->transform()->rotation();
    // Both text blocks take the camera's rotation, so they stay facing the camera.
    parametersBlock->transform->setTranslation(
        cameraMatrix.map(0.01f * k * QVector3D(0.1f - A * D, D - 0.45f, -22.0f)));
    parametersBlock->transform->setRotation(cameraRotation);
    positionBlock->transform->setTranslation(
        cameraMatrix.map(0.01f * k * QVector3D(A * D - 2.4f, 2.0f - D, -22.0f)));
    positionBlock->transform->setRotation(cameraRotation);
}

void CL_SceneModifier::pv_fn_TurnLabelsToCamera()
{
    if (!camera)
        return;
    const QQuaternion rotation = camera->transform()->rotation();
    // All nine labels are turned to the camera's rotation, which keeps them facing it.
    const QList<CL_3DText *> labels = {
        viewIndicator->xLabel,   viewIndicator->yLabel, viewIndicator->zLabel,
        machineFrame->nameLabel, userFrame->nameLabel,  platformFrame->nameLabel,
        objectFrame->nameLabel,  cogMarker->label,      gravityLabel};
    for (CL_3DText *label : labels)
        label->outerTransform->setRotation(rotation);
}

// ---------------------------------------------------------------- turntable

void CL_SceneModifier::pb_sl_Start_HexapodRotation()
{
    // Does nothing until the turntable entity exists.
    if (!turntableEntity)
        return;
    turntableRunning = !turntableRunning;
    if (turntableRunning) {
        // A 33 ms tick adding 0.33° turns the model about 10° per second, a full turn in about 36
        // s.
        turntableTimer->start(33);
        // Counting resumes from the current rotation, so stopping and starting again does not make
        // the model jump.
        turntableAngle = turntableTransform->rotationZ();
    } else {
        turntableTimer->stop();
    }
}

void CL_SceneModifier::pv_sl_RotateHexapod()
{
    turntableAngle += 0.33f;
    turntableTransform->setRotationZ(turntableAngle);
    pb_fn_UpdateLabelPositionsIfLoaded();
}

void CL_SceneModifier::pb_sl_Reset_HexapodRotation()
{
    // The angle and the transform are both reset, so a later start counts from 0.
    turntableAngle = 0.0f;
    turntableTransform->setRotationZ(0.0f);
    pb_fn_UpdateLabelPositionsIfLoaded();
}

// ---------------------------------------------------------------- grid

void CL_SceneModifier::pv_fn_BuildGrid()
{
    // The grid is rebuilt on every display update; the old entity tree is deleted first.
    if (gridEntity)
        pb_fn_DeleteNodeTree(gridEntity);
    gridEntity = new Qt3DCore::QEntity(turntableEntity);
    gridTransform = new Qt3DCore::QTransform();
    // The grid sits 0.01 below z = 0, so objects resting at zero are drawn above it.
    gridTransform->setTranslation(QVector3D(0.0f, 0.0f, -0.01f));
    gridEntity->addComponent(gridTransform);

    // Texture and material are created once and parented to turntableEntity, not the grid. This
    // lets them outlive each rebuild and be shared by both planes.
    if (!gridMaterial) {
        auto *texture = new Qt3DRender::QTextureLoader(turntableEntity);
        texture->setSource(QUrl(QLatin1String(GRID_TEXTURE_URL)));
        auto *material = new Qt3DExtras::QTextureMaterial(turntableEntity);
        material->setTexture(texture);
        material->setAlphaBlendingEnabled(true);
        gridTexture = texture;
        gridMaterial = material;
    }
    Qt3DRender::QMaterial *material = gridMaterial;

    // The plane mesh lies in XZ. Turning it +90° and −90° about X puts two 15 × 15 copies in the
    // XY plane facing opposite ways, so the grid shows from above and from below.
    for (float angle : {90.0f, -90.0f}) {
        auto *side = new Qt3DCore::QEntity(gridEntity);
        auto *mesh = new Qt3DExtras::QPlaneMesh();
        mesh->setWidth(15.0f);
        mesh->setHeight(15.0f);
        auto *transform = new Qt3DCore::QTransform();
        transform->setRotationX(angle);
        side->addComponent(mesh);
        side->addComponent(transform);
        side->addComponent(material);
    }
}

// ---------------------------------------------------------------- display options

void CL_SceneModifier::pb_fn_ApplyDisplayConfig(const ST_APP_CONFIG &config)
{
    // Each label is enabled only when its object is enabled and descriptions are switched on.
    const bool description = config._3D_Description;
    pb_fn_SetNodeEnabled(machineFrame, config._3D_MachineCS);
    pb_fn_SetNodeEnabled(machineFrame->nameLabel, config._3D_MachineCS && description);
    pb_fn_SetNodeEnabled(platformFrame, config._3D_PlatformCS);
    pb_fn_SetNodeEnabled(platformFrame->nameLabel, config._3D_PlatformCS && description);
    pb_fn_SetNodeEnabled(userFrame, config._3D_UserCS);
    pb_fn_SetNodeEnabled(userFrame->nameLabel, config._3D_UserCS && description);
    pb_fn_SetNodeEnabled(objectFrame, config._3D_ObjectCS);
    pb_fn_SetNodeEnabled(objectFrame->nameLabel, config._3D_ObjectCS && description);

    if (CL_3DObject *mobile = pv_fn_DrawnMobilePlatform())
        pb_fn_SetNodeEnabled(mobile->entity, config._3D_MobilePlatform);
    if (CL_3DObject *fixed = pv_fn_DrawnFixedPlatform())
        pb_fn_SetNodeEnabled(fixed->entity, config._3D_FixedPlatform);
    const QList<QPair<CL_3DObject *, CL_3DObject *>> actuators = pv_fn_DrawnActuators();
    for (const auto &pair : actuators) {
        if (pair.first)
            pb_fn_SetNodeEnabled(pair.first->entity, config._3D_Actuator);
        if (pair.second)
            pb_fn_SetNodeEnabled(pair.second->entity, config._3D_Actuator);
    }

    pb_fn_SetNodeEnabled(gravityArrow, config._3D_GravityVct);
    pb_fn_SetNodeEnabled(gravityLabel, config._3D_GravityVct && description);
    pb_fn_SetNodeEnabled(cogMarker, config._3D_PlayloadCOG);
    pb_fn_SetNodeEnabled(cogMarker->label, config._3D_PlayloadCOG && description);

    pv_fn_BuildGrid();
    pb_fn_SetNodeEnabled(gridEntity, config._3D_Floor);

    // Both arrow lists are indexed up to the size of jointAxisArrows.
    for (int i = 0; i < jointAxisArrows.size(); ++i) {
        pb_fn_SetNodeEnabled(jointAxisArrows.at(i), config._3D_Advanced);
        pb_fn_SetNodeEnabled(jointRefArrows.at(i), config._3D_Advanced);
    }
    pb_fn_SetNodeEnabled(positionBlock, config._3D_Position);
    pb_fn_SetNodeEnabled(parametersBlock, config._3D_ProjectParameters);
}

// ---------------------------------------------------------------- user objects

QString CL_SceneModifier::pb_fn_LoadEnvironmentObject(const QString &path, bool isPayload)
{
    // Returns the path actually loaded, or an empty string when the object is cleared or loading
    // fails.
    CL_3DObject *object = isPayload ? payloadObject : environmentObject;
    // Any path not containing ".obj" (a case-sensitive substring test, not a suffix test) removes
    // the mesh and forgets its source.
    if (path.isEmpty() || !path.contains(QLatin1String(".obj"))) {
        object->pb_fn_RemoveMesh();
        object->sourcePath.clear();
        return QString();
    }

    QString used = path;
    // A missing file is looked for by name alone in G_DataFolder/objects/_CUSTOM. The note is
    // logged only when the given path had a directory part.
    if (!QFile::exists(used)) {
        used = QDir::toNativeSeparators(used);
        if (used.contains(QDir::separator()))
            qInfo() << QStringLiteral("Couldnt find model file at given path, attempting to load "
                                      "from default folder. (%1)")
                           .arg(used);
        used = G_DataFolder + "/objects/_CUSTOM/" + CL_FileManager::pb_fn_GetFileName(used);
    }
    if (!QFile::exists(used)) {
        CL_PopUpManager::pb_fn_PopUp(tr("Failed to load imported scene object: file not found!"),
                                     E_POPUP_WARNING);
        return QString();
    }
    // Reloading the path already shown keeps the existing mesh. On a failed check, the previous
    // mesh and sourcePath stay unchanged.
    if (used != object->sourcePath) {
        // A file without geometry would load as an invisible object.
        if (!objFileHasGeometry(used)) {
            CL_PopUpManager::pb_fn_PopUp(
                tr("Failed to load imported scene object: the file holds no usable geometry!"),
                E_POPUP_WARNING);
            return QString();
        }
        object->sourcePath = used;
        auto *mesh = new Qt3DRender::QMesh();
        mesh->setSource(QUrl::fromLocalFile(used));
        object->pb_fn_SetMesh(mesh, 1.0, false);
    }
    return used;
}

void CL_SceneModifier::pb_fn_SetEnvironmentObject(float tx, float ty, float tz, float rx, float ry,
                                                  float rz, bool frameFlag, bool visible,
                                                  bool transparent, const QColor &color,
                                                  bool isPayload)
{
    CL_3DObject *object = isPayload ? payloadObject : environmentObject;
    // A payload hangs under the platform holder or the object holder, and an environment object
    // under the machine holder or the user holder, chosen by frameFlag.
    CL_3DObject *holder = isPayload ? (frameFlag ? platformHolder : objectHolder)
                                    : (frameFlag ? machineHolder : userHolder);
    object->entity->setParent(holder->entity);
    object->transform->setTranslation(QVector3D(tx, ty, tz));
    // Angles are in degrees.
    object->transform->setRotation(QQuaternion::fromEulerAngles(rx, ry, rz));
    // Ambient is half of each channel, using integer division. For example, (200,100,50) gives
    // (100,50,25).
    const QColor ambient(color.red() / 2, color.green() / 2, color.blue() / 2);
    object->pb_fn_SetColor(color, ambient, transparent);
    pb_fn_SetNodeEnabled(object->entity, visible);
}

void CL_SceneModifier::pb_sl_Export3D() {}
