/*
 * Builds and drives the Qt3D scene of the machine viewer. The constructor stacks root, zoom,
 * turntable and model-space entities, and creates under them the overlays, frames, arrows and user
 * objects. pb_fn_BuildModelList scans the models folder and orders the model names.
 * pb_fn_LoadModel removes the current machine and starts a 100 ms single-shot timer; its slot
 * reads the model's parameters into the kinematics engine, scales the scene to the machine and
 * builds either a mesh model or a wired model. From pb_fn_LoadModel until that build, modelLoaded
 * is false and currentModel, hexapod and wiredHexapod are null; destruction of the root entity or
 * the camera ends the modifier through pv_fn_SceneGone.
 */
#include "scene3d/cl_scenemodifier.h"

#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/cl_math3d.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_guimanager.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"
#include "scene3d/cl_wiredmodel.h"
#include "scene3d/objgeometry.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaType>
#include <QTimer>
#include <QUrl>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QMesh>

#include <cmath>

namespace {

// When G_Project.Model equals this name, the parameter table already held by the engine is used as
// it is, and no model file is read.
const char *const EDITOR_MODEL_NAME = "--- VQM EDITOR ---";
// Fallback model, tried once when the requested model cannot be read.
const char *const DEFAULT_MODEL_NAME = "VEKO";

const QStringList &builtInOrder()
{
    // Built-in display order used by pb_fn_OrderModels; names outside it are appended in the order
    // found.
    static const QStringList order = {"VEKO",  "TAKI",  "LUSKO", "FERIM", "KORVEL",
                                      "DRESO", "PALIX", "NEVIR", "GOLVA", "TRAVINE"};
    return order;
}

double fieldMm(const ST_PARAM_TABLE &table, int id, int index = 0)
{
    // Reads item index of a parameter as a number and converts it with pb_fn_ConvertToSI from
    // "mm"; a missing item reads as 0 before conversion.
    return CL_GuiManager::pb_fn_ConvertToSI(getParamValues(table, id).value(index).toDouble(),
                                            QStringLiteral("mm"), false);
}

QVector3D legVector(const QStringList &values, int leg, bool toMm)
{
    // Each list holds six X values, then six Y values, then six Z values: leg 2 reads items 2, 8
    // and 14, and a missing item reads as 0.
    double x = values.value(leg).toDouble();
    double y = values.value(leg + 6).toDouble();
    double z = values.value(leg + 12).toDouble();
    if (toMm) {
        x = CL_GuiManager::pb_fn_ConvertToSI(x, QStringLiteral("mm"), false);
        y = CL_GuiManager::pb_fn_ConvertToSI(y, QStringLiteral("mm"), false);
        z = CL_GuiManager::pb_fn_ConvertToSI(z, QStringLiteral("mm"), false);
    }
    return QVector3D(float(x), float(y), float(z));
}

// A file cut at a record boundary reads without error, its missing fields as
// zeros: a machine without geometry. The first field of the joint geometry or
// the actuator length limits that the file lacks, or empty.
QString firstMissingGeometryField(const ST_PARAM_TABLE &table)
{
    // Only these eight parameters are checked, and a parameter absent from defs is not reported.
    for (const int id : {E_PARAM_ID_aCxA_FixedJointCoord, E_PARAM_ID_aCxA_MobileJointCoord,
                         E_PARAM_ID_aCxA_FixedJointVct1, E_PARAM_ID_aCxA_MobileJointVct1,
                         E_PARAM_ID_aCxA_FixedOrgAngleVct, E_PARAM_ID_aCxA_MobileOrgAngleVct,
                         E_PARAM_ID_adActuator_Min, E_PARAM_ID_adActuator_Max}) {
        const auto it = table.defs.constFind(id);
        // A list whose item count differs from the declared count marks the field as missing.
        if (it != table.defs.constEnd() && it->value.toStringList().size() != it->count)
            return it->name;
    }
    return QString();
}

void collectDescendants(Qt3DCore::QNode *node, QList<Qt3DCore::QNode *> &out)
{
    const Qt3DCore::QNodeVector children = node->childNodes();
    // Deepest nodes come first: each child is added after all of its own descendants.
    for (Qt3DCore::QNode *child : children) {
        collectDescendants(child, out);
        out.append(child);
    }
}

} // namespace

CL_SceneModifier::CL_SceneModifier(Qt3DCore::QEntity *root, Qt3DRender::QCamera *cam)
    : QObject(nullptr), rootEntity(root), camera(cam)
{
    // 1. Lists of texts travel in variants (payload and environment values).
    qRegisterMetaType<QStringList>("QStringList");
    // With stream operators registered, QStringList variants can also be written and read with
    // QDataStream.
    qRegisterMetaTypeStreamOperators<QStringList>("QStringList");

    // 2. Root, zoom and turntable levels.
    engine = CL_KinematicCalcul::pb_fn_GetInstance();
    rootTransform = new Qt3DCore::QTransform();
    rootEntity->addComponent(rootTransform);
    zoomEntity = new Qt3DCore::QEntity(rootEntity);
    zoomTransform = new Qt3DCore::QTransform();
    zoomEntity->addComponent(zoomTransform);
    turntableEntity = new Qt3DCore::QEntity(zoomEntity);
    turntableTransform = new Qt3DCore::QTransform();
    turntableEntity->addComponent(turntableTransform);
    // The root may go first when the window closes; the destructor must not
    // reach a tree that is already gone.
    connect(turntableEntity, &QObject::destroyed, this, [this]() { turntableEntity = nullptr; });

    // 3. Overlay constants.
    presetDistance = 15.454813f;
    overlayMargin = 5.694019f;
    overlayScale = 1.5f;
    orthoOverlayFactor = 70.0f;

    // 4. View indicator.
    viewIndicator =
        new CL_3DCoordSystem(rootEntity, rootEntity, 100.0f / overlayScale, 1.0f, false);
    connect(viewIndicator, &CL_3DCoordSystem::pb_sg_AxisClicked, this,
            &CL_SceneModifier::pv_sl_AxisClicked);

    // 5. Information blocks.
    positionBlock = new CL_3DDebug(rootEntity, 100.0 / overlayScale);
    parametersBlock = new CL_3DDebug(rootEntity, 100.0 / overlayScale);

    // 6. Lens and floor.
    if (camera)
        camera->setFieldOfView(30.0f);
    // The grid is built here once and built again after each model load.
    pv_fn_BuildGrid();

    // 7. Model space.
    modelTransform = new Qt3DCore::QTransform();
    // modelTransform carries the scale that each model load sets.
    sceneEntity = new Qt3DCore::QEntity(turntableEntity);
    sceneEntity->addComponent(modelTransform);

    // 8. Frame holders and frames; the name heights keep the four names apart.
    machineHolder = new CL_3DObject(sceneEntity);
    platformHolder = new CL_3DObject(sceneEntity);
    userHolder = new CL_3DObject(sceneEntity);
    objectHolder = new CL_3DObject(sceneEntity);
    machineFrame = new CL_3DCoordSystem(machineHolder->entity, rootEntity, 1.0f, 1.25f, false);
    platformFrame = new CL_3DCoordSystem(platformHolder->entity, rootEntity, 1.0f, 3.75f, false);
    userFrame = new CL_3DCoordSystem(userHolder->entity, rootEntity, 1.0f, 2.5f, false);
    objectFrame = new CL_3DCoordSystem(objectHolder->entity, rootEntity, 1.0f, 5.0f, false);

    // 9. Centre-of-gravity marker.
    cogMarker = new CL_3DSphere(sceneEntity, rootEntity, QColor(240, 195, 0), 1.0f);

    // 10. Joint arrows: first six at the fixed joints, last six at the mobile ones.
    for (int i = 0; i < 12; ++i) {
        jointAxisArrows.append(
            new CL_3DArrow(sceneEntity, QColor(255, 0, 255), 1.0f, false, 7.0f, 0.3f));
        jointRefArrows.append(
            new CL_3DArrow(sceneEntity, QColor(0, 255, 255), 1.0f, false, 6.0f, 0.4f));
    }

    // 11. Gravity arrow and its label.
    gravityArrow = new CL_3DArrow(turntableEntity, QColor(240, 195, 0), 1.0f, false, 4.0f, 0.2f);
    gravityArrow->transform->setTranslation(QVector3D(0.0f, 0.0f, 0.0f));
    gravityArrow->pb_fn_SetDirection(QVector3D(0.0f, 0.0f, -1.0f));
    gravityLabel = new CL_3DText(rootEntity, QColor(240, 195, 0), 1.0f);
    gravityLabel->outerTransform->setTranslation(gravityArrow->direction);

    // 12. User objects.
    environmentObject = new CL_3DObject(sceneEntity);
    payloadObject = new CL_3DObject(sceneEntity);

    // 13. Turntable and the deferred model load.
    turntableTimer = new QTimer(this);
    connect(turntableTimer, &QTimer::timeout, this, &CL_SceneModifier::pv_sl_RotateHexapod);
    loadTimer = new QTimer(this);
    loadTimer->setSingleShot(true);
    // A second pb_fn_LoadModel within 100 ms restarts this timer, so only the last request is
    // loaded.
    loadTimer->setInterval(100);
    connect(loadTimer, &QTimer::timeout, this, &CL_SceneModifier::pv_sl_LoadModel);
    // The view's dock deletes the root entity and the camera with itself;
    // a load or a camera restore still due would then reach a deleted
    // scene. The modifier goes with them, which also drops every timer
    // queued on it.
    if (rootEntity)
        connect(rootEntity, &QObject::destroyed, this, &CL_SceneModifier::pv_fn_SceneGone);
    if (camera)
        connect(camera, &QObject::destroyed, this, &CL_SceneModifier::pv_fn_SceneGone);

    // 14. The frames' axis letters are never shown.
    userFrame->pb_fn_ShowLabels(false);
    machineFrame->pb_fn_ShowLabels(false);
    objectFrame->pb_fn_ShowLabels(false);
    platformFrame->pb_fn_ShowLabels(false);
    // The camera is placed only after the lens, the grid and all entities exist.
    pb_sl_cameraMiddle();
}

CL_SceneModifier::~CL_SceneModifier()
{
    // Only the turntable subtree is removed here, and the deletion is deferred; clearing the arrow
    // lists only empties the lists.
    pb_fn_DeleteNodeTree(turntableEntity);
    modelNames.clear();
    modelFiles.clear();
    jointAxisArrows.clear();
    jointRefArrows.clear();
}

// Both the root and the camera can report destruction, so this may run twice; sceneGone makes
// deleteLater run only once.
void CL_SceneModifier::pv_fn_SceneGone()
{
    loadTimer->stop();
    turntableTimer->stop();
    turntableRunning = false;
    camera = nullptr;
    if (!sceneGone) {
        sceneGone = true;
        deleteLater();
    }
}

void CL_SceneModifier::pb_fn_DeleteNodeTree(Qt3DCore::QNode *node)
{
    // A null node is ignored.
    if (!node)
        return;
    QList<Qt3DCore::QNode *> nodes;
    // Each descendant and the node are only marked with deleteLater; nothing is deleted until the
    // event loop runs.
    collectDescendants(node, nodes);
    for (Qt3DCore::QNode *n : qAsConst(nodes))
        n->deleteLater();
    node->deleteLater();
}

void CL_SceneModifier::pb_fn_SetNodeEnabled(Qt3DCore::QNode *node, bool enabled)
{
    // setEnabled is called only when the state really changes, and a null node is ignored.
    if (node && node->isEnabled() != enabled)
        node->setEnabled(enabled);
}

// ---------------------------------------------------------------- model list

QString CL_SceneModifier::pb_fn_OrderingName(const QString &productName, const QString &fileStem)
{
    // The product name wins over the file stem unless it is empty; the name is cut at its first
    // space and then at its first underscore, so "KORVEL_2 XL" becomes "KORVEL".
    QString name = productName.isEmpty() ? fileStem : productName;
    name = name.section(QLatin1Char(' '), 0, 0);
    name = name.section(QLatin1Char('_'), 0, 0);
    return name;
}

int CL_SceneModifier::pb_fn_OrderModels(const QStringList &foundNames,
                                        const QStringList &foundFiles, QStringList &names,
                                        QStringList &files)
{
    // Example: found names VEKO, LUSKO and TAKI give VEKO, then LUSKO inserted after VEKO, then
    // TAKI inserted after VEKO, so the result is VEKO, TAKI, LUSKO.
    const QStringList &order = builtInOrder();
    names.clear();
    files.clear();
    for (int f = 0; f < foundNames.size(); ++f) {
        const QString &name = foundNames.at(f);
        const QString file = foundFiles.value(f);
        int insertAt = -1; // -1: append
        if (order.contains(name)) {
            QString predecessor = name;
            // For a built-in name, the loop walks back through the built-in order to the nearest
            // predecessor already placed, stopping at the first built-in name.
            for (int step = 0; step < order.size(); ++step) {
                predecessor = order.at(qMax(order.indexOf(predecessor) - 1, 0));
                const int count = names.count(predecessor);
                if (count != 0) {
                    // The new name goes after the predecessor's entries and after any earlier
                    // copies of itself; this index assumes that equal names sit next to each
                    // other.
                    const int index = names.indexOf(predecessor) + count + names.count(name);
                    // An index outside the list falls back to appending.
                    insertAt = (index < 0 || index > names.size()) ? -1 : index;
                    break;
                }
                // VEKO, the first built-in name, finds only itself as predecessor and is appended
                // when it is not placed yet, so it can land after names found earlier.
                if (predecessor == order.first())
                    break;
            }
        }
        if (insertAt < 0) {
            names.append(name);
            files.append(file);
        } else {
            names.insert(insertAt, name);
            files.insert(insertAt, file);
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        // The returned index is the first name containing "GOLVA", or 0 when none does.
        if (names.at(i).contains(QLatin1String("GOLVA")))
            return i;
    }
    return 0;
}

int CL_SceneModifier::pb_fn_BuildModelList()
{
    modelNames.clear();
    modelFiles.clear();

    const QString folder = G_DataFolder + "/models";
    QDir dir(folder);
    // On -1 returns the model lists stay empty, so a later pb_fn_LoadModel does nothing.
    if (!dir.exists()) {
        qWarning() << "Couldn't find folder : " + folder + " !";
        return -1;
    }
    const QStringList entries = dir.entryList(QDir::Files, QDir::Unsorted);

    const QString formalism = getFormalismText(1);
    if (formalism.isEmpty()) {
        qWarning("Couldn't find Taloryn VQM format!");
        return -1;
    }
    ST_PARAM_TABLE scratch;
    parseFormalism(scratch, formalism);
    // The lowest accepted database version is the default text of version 1's formalism.
    const int minimumVersion =
        getParamDef(scratch, E_PARAM_ID_iDatabaseVersion).defaultText.toInt();

    QStringList foundNames;
    QStringList foundFiles;
    for (const QString &entry : entries) {
        // Only names ending in ".vqm": a backup or a writer's temporary file
        // ("VEKO.vqm.Ab12Cd") is no model.
        if (!entry.endsWith(QLatin1String(".vqm")))
            continue;
        // A file is skipped unless readVqmFile returns 1 and its values read back.
        if (readVqmFile(folder + "/" + entry) != 1)
            continue;
        if (!readAllValues(scratch))
            continue;
        const QStringList version =
            getParamDef(scratch, E_PARAM_ID_iDatabaseVersion).value.toStringList();
        // Files without a version, or with a version below that minimum, are skipped.
        if (version.isEmpty() || version.first().toInt() < minimumVersion)
            continue;
        QString stem = entry;
        // Removing ".vqm" gives the stem, which becomes the file entry; the display name comes
        // from the product name.
        stem.chop(4);
        const QString product =
            getParamDef(scratch, E_PARAM_ID_sProductName).value.toStringList().value(0);
        foundNames.append(pb_fn_OrderingName(product, stem));
        foundFiles.append(stem);
    }
    return pb_fn_OrderModels(foundNames, foundFiles, modelNames, modelFiles);
}

// ---------------------------------------------------------------- model load

bool CL_SceneModifier::pb_fn_IsPlainFolderName(const QString &name)
{
    // An empty or blank name stays inside "/objects/" and simply finds no
    // meshes; only a name that could leave the folder is refused.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    // The check is a substring match, so a name such as "a..b" is refused as well.
    return !name.contains(QLatin1String(".."));
}

void CL_SceneModifier::pb_fn_LoadModel(const QString &modelName, bool withMeshes)
{
    // The camera is saved first, even when the list is empty and nothing loads.
    keptCamera = pb_fn_GetCameraInfos();
    if (modelFiles.isEmpty()) {
        qWarning("Model list empty, no model could be loaded.");
        return;
    }
    // The name is set before the deferred load, which may still replace it with the default model.
    G_Project.Model = modelName;
    modelLoaded = false;
    if (currentModel)
        pb_fn_DeleteNodeTree(currentModel);
    // The old machine is going away: nothing may reach it from here on.
    currentModel = nullptr;
    hexapod = nullptr;
    wiredHexapod = nullptr;
    // A mesh model can still become wired later, when the CAD name is blank or its meshes are
    // missing.
    wiredModel = !withMeshes;
    loadTimer->start(); // a second request restarts the one pending load
}

bool CL_SceneModifier::pv_fn_LoadModelParameters()
{
    ST_PARAM_TABLE &table = engine->parameterFile.paramTable;
    if (G_Project.Model == QLatin1String(EDITOR_MODEL_NAME)) {
        const QString cad =
            getParamDef(table, E_PARAM_ID_sCAD_ModelName).value.toStringList().value(0);
        // An empty CAD name, or a single space, forces the wired model for the editor's table.
        if (cad.isEmpty() || cad == QLatin1String(" "))
            wiredModel = true;
    } else {
        // The loop runs at most twice: the requested model, then DEFAULT_MODEL_NAME.
        for (;;) {
            // The project model must match a file stem from the model list, not a display name.
            if (modelFiles.contains(G_Project.Model)) {
                QString fileName = G_Project.Model;
                if (!fileName.endsWith(QLatin1String(".vqm")))
                    fileName += QLatin1String(".vqm");
                const QString path = G_DataFolder + "/models/" + fileName;
                // Read into a scratch set first: a file our reader refuses must
                // not wipe the parameters of the machine already shown.
                ST_PARAM_TABLE loaded;
                const int version = readVqmFile(path);
                const QString formalism = version > 0 ? getFormalismText(version) : QString();
                if (!formalism.isEmpty()) {
                    parseFormalism(loaded, formalism);
                    readAllValues(loaded);
                    const QString missing = firstMissingGeometryField(loaded);
                    if (missing.isEmpty()) {
                        // The engine's table is replaced only by a read that is complete.
                        table = loaded;
                        break;
                    }
                    qWarning()
                        << QStringLiteral("Model file lacks field '%1' : %2").arg(missing, path);
                }
                qWarning() << "Failed to read model file : " + path;
            }
            if (G_Project.Model != QLatin1String(DEFAULT_MODEL_NAME)) {
                G_Project.Model = QLatin1String(DEFAULT_MODEL_NAME);
                qWarning("Model not listed or file not found : using default !");
                continue;
            }
            qWarning("Critical - Failed to load default model!");
            // When the default model also fails, the table of the machine already shown, if any,
            // is kept and built again.
            return !table.ids.isEmpty();
        }
    }
    if (table.ids.isEmpty())
        return false;

    engine->alignmentRotation1 =
        CL_Math3D::pb_fn_EulerToRotationMatrix(CL_Math3D::pb_fn_DegToRad(90.0f, 0.0f, -90.0f).x(),
                                               CL_Math3D::pb_fn_DegToRad(90.0f, 0.0f, -90.0f).y(),
                                               CL_Math3D::pb_fn_DegToRad(90.0f, 0.0f, -90.0f).z());
    const QVector3D a2 = CL_Math3D::pb_fn_DegToRad(0.0f, 90.0f, 0.0f);
    engine->alignmentRotation2 = CL_Math3D::pb_fn_EulerToRotationMatrix(a2.x(), a2.y(), a2.z());

    const QStringList fixedCoord = getParamValues(table, E_PARAM_ID_aCxA_FixedJointCoord);
    const QStringList mobileCoord = getParamValues(table, E_PARAM_ID_aCxA_MobileJointCoord);
    const QStringList fixedVct = getParamValues(table, E_PARAM_ID_aCxA_FixedJointVct1);
    const QStringList fixedOrg = getParamValues(table, E_PARAM_ID_aCxA_FixedOrgAngleVct);
    const QStringList mobileVct = getParamValues(table, E_PARAM_ID_aCxA_MobileJointVct1);
    const QStringList mobileOrg = getParamValues(table, E_PARAM_ID_aCxA_MobileOrgAngleVct);
    // Joint points are converted from mm and joint vectors normalised; a zero vector stays zero.
    for (int i = 0; i < 6; ++i) {
        engine->fixedJointPoints[i] = legVector(fixedCoord, i, true);
        engine->mobileJointPoints[i] = legVector(mobileCoord, i, true);
        engine->fixedJointVectors[i] = legVector(fixedVct, i, false).normalized();
        engine->fixedOrgAngleVectors[i] = legVector(fixedOrg, i, false).normalized();
        engine->mobileJointVectors[i] = legVector(mobileVct, i, false).normalized();
        engine->mobileOrgAngleVectors[i] = legVector(mobileOrg, i, false).normalized();
        ST_KINEMATIC_RESULT discard;
        // The zero-pose inverse kinematics runs once after each leg is set, six times in all, and
        // its result is discarded.
        engine->pb_fn_ComputeInverseKinematics(discard, 0, 0, 0, 0, 0, 0, false, true);
    }
    return true;
}

void CL_SceneModifier::pv_sl_LoadModel()
{
    // On failure modelLoaded stays false and no machine exists, since pb_fn_LoadModel already
    // removed the old one.
    if (!pv_fn_LoadModelParameters()) {
        // Nothing was ever loaded: there is no machine to build.
        qWarning("No model parameters : scene left without machine");
        return;
    }

    const ST_PARAM_TABLE table = engine->parameterFile.paramTable;
    const float h = float(fieldMm(table, E_PARAM_ID_dHeightInZeroPos));
    const float d = float(fieldMm(table, E_PARAM_ID_dOverallDiameter));
    // The scale fits the machine's diagonal to 6 scene units: h = 300 and d = 400 give size 500
    // and modelScale 0.012.
    const float size = std::sqrt(h * h + d * d);
    if (size > 0.0f && std::isfinite(size)) {
        modelScale = 6.0f / size;
    } else {
        qWarning("Model height and diameter are 0 : model scale set to 1");
        modelScale = 1.0f;
    }
    modelTransform->setScale(modelScale);
    // The machine frame sits at the zero-position height h in model space, as the fixed platform
    // of a mesh model does.
    machineHolder->transform->setTranslation(QVector3D(0.0f, 0.0f, h));

    // Machine and user frames are drawn at two thirds of the size of the platform and object
    // frames.
    machineFrame->pb_fn_SetZoom(modelScale / 1.5f);
    userFrame->pb_fn_SetZoom(modelScale / 1.5f);
    platformFrame->pb_fn_SetZoom(modelScale);
    objectFrame->pb_fn_SetZoom(modelScale);
    cogMarker->pb_fn_SetZoom(modelScale);
    for (int i = 0; i < jointAxisArrows.size(); ++i) {
        jointAxisArrows.at(i)->pb_fn_SetZoom(modelScale);
        jointRefArrows.at(i)->pb_fn_SetZoom(modelScale);
    }

    if (wiredModel)
        pv_fn_CreateWiredModel();
    else
        pv_fn_CreateMeshModel();

    if (CL_3DObject *fixedPart = pv_fn_DrawnFixedPlatform())
        fixedPart->pb_fn_SetColor(QColor(24, 69, 140), QColor(0, 51, 153), false);

    pv_fn_BuildGrid();
    pb_fn_SetFrameLabels();
    // modelLoaded turns true only here, after the whole build, just before pb_sg_ModelLoaded.
    modelLoaded = true;
    emit pb_sg_ModelLoaded();
}

void CL_SceneModifier::pv_fn_CreateMeshModel()
{
    const ST_PARAM_TABLE &table = engine->parameterFile.paramTable;
    const QString cadName =
        getParamDef(table, E_PARAM_ID_sCAD_ModelName).value.toStringList().value(0);
    // The folder name comes from the model file: only a plain name below
    // "/objects/" is accepted.
    if (!pb_fn_IsPlainFolderName(cadName)) {
        qWarning() << "Invalid mesh folder name : " + cadName + " ! Wired model loaded";
        wiredModel = true;
        pv_fn_CreateWiredModel();
        return;
    }
    const QString folder = G_DataFolder + "/objects/" + cadName;
    const QStringList files =
        QDir(folder).entryList(QStringList() << QStringLiteral("*%1").arg(QStringLiteral(".obj"))
                                             << QStringLiteral("*.OBJ"),
                               QDir::Files, QDir::Unsorted);

    QHash<QString, Qt3DRender::QMesh *> meshes;
    const QStringList wanted = {"actuator_body", "actuator_rod", "fixed_platform",
                                "mobile_platform"};
    for (const QString &file : files) {
        // The stem is the text before the first dot, and the path is rebuilt with a lower-case
        // ".obj"; where that path does not exist, the file is reported and skipped.
        const QString stem = file.split(QLatin1Char('.'), Qt::SkipEmptyParts).value(0);
        const QString path = folder + "/" + stem + ".obj";
        if (!QFile::exists(path)) {
            qWarning() << QStringLiteral("Failed to load .obj : missing ressource '%1'").arg(path);
            continue;
        }
        // Only the four wanted stems become meshes; other files are ignored.
        if (!wanted.contains(stem))
            continue;
        // The mesh loader reports a file without geometry as ready and draws
        // nothing: such a mesh counts as missing.
        if (!objFileHasGeometry(path)) {
            qWarning()
                << QStringLiteral("Failed to load .obj : no usable geometry in '%1'").arg(path);
            continue;
        }
        auto *mesh = new Qt3DRender::QMesh();
        mesh->setObjectName(stem + "_Mesh");
        mesh->setSource(QUrl::fromLocalFile(path));
        // For a duplicate stem, the earlier mesh is deleted and the later one kept.
        if (Qt3DRender::QMesh *old = meshes.value(stem))
            delete old;
        meshes.insert(stem, mesh);
    }

    // All four meshes are needed; with fewer, the loaded ones are released and the wired model is
    // built instead.
    if (meshes.size() != wanted.size()) {
        for (Qt3DRender::QMesh *mesh : qAsConst(meshes))
            mesh->deleteLater();
        qWarning("Missing one or more object model ressource ! Wired model loaded");
        wiredModel = true;
        pv_fn_CreateWiredModel();
        return;
    }

    hexapod = new CL_3DHexapode(sceneEntity);
    currentModel = hexapod;
    auto *mobile = new CL_3DObject(hexapod);
    auto *fixed = new CL_3DObject(hexapod);
    mobile->pb_fn_SetMesh(meshes.value("mobile_platform"), 1.0, false);
    fixed->pb_fn_SetMesh(meshes.value("fixed_platform"), 1.0, false);
    const QStringList bodySel = getParamValues(table, E_PARAM_ID_aiActuatorBody_OBJselection);
    const QStringList rodSel = getParamValues(table, E_PARAM_ID_aiActuatorRod_OBJselection);
    QList<QPair<CL_3DObject *, CL_3DObject *>> actuators;
    for (int i = 0; i < 6; ++i) {
        auto *body = new CL_3DObject(hexapod);
        auto *rod = new CL_3DObject(hexapod);
        // A negative body or rod selection value passes true as the third argument of
        // pb_fn_SetMesh.
        body->pb_fn_SetMesh(meshes.value("actuator_body"), 1.0, bodySel.value(i).toInt() < 0);
        rod->pb_fn_SetMesh(meshes.value("actuator_rod"), 1.0, rodSel.value(i).toInt() < 0);
        actuators.append(qMakePair(body, rod));
    }
    const float h = float(fieldMm(table, E_PARAM_ID_dHeightInZeroPos));
    hexapod->pb_fn_Init(mobile, fixed, actuators);
    fixed->transform->setTranslation(QVector3D(0.0f, 0.0f, h));
}

void CL_SceneModifier::pv_fn_CreateWiredModel()
{
    const ST_PARAM_TABLE &table = engine->parameterFile.paramTable;
    // A kinematics value of 1 passes true to the wired model, and any other value or a missing one
    // passes false.
    const int kinematics = getParamValues(table, E_PARAM_ID_iKinematics).value(0).toInt();
    wiredHexapod = new CL_WiredModel(sceneEntity, modelScale, kinematics == 1);
    currentModel = wiredHexapod;
}

CL_3DObject *CL_SceneModifier::pv_fn_DrawnMobilePlatform() const
{
    // Which model is asked depends on wiredModel; all three accessors return null or empty between
    // pb_fn_LoadModel and the end of the build.
    if (wiredModel)
        return wiredHexapod ? wiredHexapod->mobilePlatform : nullptr;
    return hexapod ? hexapod->mobilePlatform : nullptr;
}

CL_3DObject *CL_SceneModifier::pv_fn_DrawnFixedPlatform() const
{
    if (wiredModel)
        return wiredHexapod ? wiredHexapod->fixedPlatform : nullptr;
    return hexapod ? hexapod->fixedPlatform : nullptr;
}

QList<QPair<CL_3DObject *, CL_3DObject *>> CL_SceneModifier::pv_fn_DrawnActuators() const
{
    if (wiredModel)
        return wiredHexapod ? wiredHexapod->actuators
                            : QList<QPair<CL_3DObject *, CL_3DObject *>>();
    return hexapod ? hexapod->actuators : QList<QPair<CL_3DObject *, CL_3DObject *>>();
}
