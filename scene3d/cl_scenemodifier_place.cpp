// Placing the machine for a pose, its colours, gravity and the information texts.
#include "scene3d/cl_scenemodifier.h"

#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/cl_math3d.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"

#include <QDebug>
#include <QQuaternion>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>

namespace {

// Returns the shortest-arc rotation that turns direction from onto direction to, as a 3x3 matrix,
// so it can be chained with the alignment rotations below.
QMatrix3x3 rotationTo(const QVector3D &from, const QVector3D &to)
{
    return QQuaternion::rotationTo(from, to).toRotationMatrix();
}

// Multiplies m by v taken as a column vector: each output component is one row of m dotted with v.
QVector3D rotate(const QMatrix3x3 &m, const QVector3D &v)
{
    return QVector3D(m(0, 0) * v.x() + m(0, 1) * v.y() + m(0, 2) * v.z(),
                     m(1, 0) * v.x() + m(1, 1) * v.y() + m(1, 2) * v.z(),
                     m(2, 0) * v.x() + m(2, 1) * v.y() + m(2, 2) * v.z());
}

// Builds a rotation about Z alone: the angle goes through the same degree-to-radian conversion and
// Euler routine as the rest of the math code, with X and Y angles held at zero.
QMatrix3x3 twistAboutZ(double degrees)
{
    const QVector3D rad = CL_Math3D::pb_fn_DegToRad(0.0f, 0.0f, float(degrees));
    return CL_Math3D::pb_fn_EulerToRotationMatrix(rad.x(), rad.y(), rad.z());
}

// Formats one pose line with three decimals; for example axis Tx, value 12.5 and unit mm give "Tx
// = 12.500 mm".
QString poseLine(const char *axis, double value, const char *unit)
{
    return QStringLiteral("%1 = %2 %3")
        .arg(QLatin1String(axis), QString::number(value, 'f', 3), QLatin1String(unit));
}

// Reads six values in the order Tx, Ty, Tz, Rx, Ry, Rz, so pose must hold at least six doubles;
// translations are labelled mm and rotations deg.
void appendPoseLines(QStringList &lines, const double pose[6])
{
    lines << poseLine("Tx", pose[0], "mm") << poseLine("Ty", pose[1], "mm")
          << poseLine("Tz", pose[2], "mm") << poseLine("Rx", pose[3], "deg")
          << poseLine("Ry", pose[4], "deg") << poseLine("Rz", pose[5], "deg");
}

} // namespace

// Runs inverse kinematics for the pose, then writes the resulting matrices into the scene
// transforms. Frames and the CoG marker always move; with framesOnly the drawn platform, actuators
// and joint arrows keep their last placement.
void CL_SceneModifier::pb_fn_MoveHexapod(float tx, float ty, float tz, float rx, float ry, float rz,
                                         bool framesOnly)
{
    // Engine results and the holders are only used after a model is loaded, so any earlier call
    // only logs a warning.
    if (!modelLoaded) {
        qWarning("Impossible movement : no model");
        return;
    }
    const ST_PARAM_TABLE table = engine->parameterFile.paramTable;
    // Height of the zero position, converted from mm. A missing table entry reads as an empty
    // string and so as 0. Every matrix placed below is offset along Z by this height through
    // lifted.
    const float h = float(CL_GuiManager::pb_fn_ConvertToSI(
        getParamValues(table, E_PARAM_ID_dHeightInZeroPos).value(0).toDouble(),
        QStringLiteral("mm"), false));
    const QVector3D lift(0.0f, 0.0f, h);
    auto lifted = [&lift](const QMatrix4x4 &m) {
        return CL_Math3D::pb_fn_OffsetTranslation(m, lift);
    };

    ST_KINEMATIC_RESULT r;
    engine->pb_fn_ComputeInverseKinematics(r, tx, ty, tz, rx, ry, rz, false, false);

    userHolder->transform->setMatrix(lifted(engine->userFrameMatrix));
    // The object frame is the user frame followed by the commanded pose, so it moves with the user
    // frame.
    objectHolder->transform->setMatrix(lifted(engine->userFrameMatrix * r.commandMatrix));
    platformHolder->transform->setMatrix(lifted(r.machineMatrix));
    // The payload centre of gravity is carried by the machine matrix, and the marker gets only
    // that translation with zero rotation.
    const QVector3D cog = r.machineMatrix.map(engine->payloadCoG);
    cogMarker->transform->setMatrix(
        lifted(CL_Math3D::pb_fn_PoseToMatrix(cog.x(), cog.y(), cog.z(), 0.0f, 0.0f, 0.0f)));

    if (framesOnly) {
        pv_fn_UpdateLabelPositions();
        return;
    }

    if (CL_3DObject *mobile = pv_fn_DrawnMobilePlatform())
        mobile->transform->setMatrix(lifted(r.machineMatrix));

    // Initial twist of each actuator body and rod, one entry per leg; a missing entry yields 0
    // degrees.
    const QStringList bodyTwist = getParamValues(table, E_PARAM_ID_adActuatorBody_AngleInit);
    const QStringList rodTwist = getParamValues(table, E_PARAM_ID_adActuatorRod_AngleInit);
    const QMatrix3x3 &a0 = engine->alignmentRotation0;
    // a2 and a1 are the third and second columns of alignmentRotation0, used as the reference
    // directions that get turned onto each leg and joint vector.
    const QVector3D a2(a0(0, 2), a0(1, 2), a0(2, 2));
    const QVector3D a1(a0(0, 1), a0(1, 1), a0(2, 1));
    const QList<QPair<CL_3DObject *, CL_3DObject *>> actuators = pv_fn_DrawnActuators();

    // Rotation part of the machine matrix, without its translation.
    QMatrix3x3 machineRotation;
    // Only the upper-left 3x3 is copied, because joint vectors are directions and must not pick up
    // the machine translation.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            machineRotation(row, col) = r.machineMatrix(row, col);

    // Six legs: indices 0-5 of both arrow lists belong to fixed joints and i + 6 to mobile joints,
    // so each list needs at least twelve entries for at() to succeed.
    for (int i = 0; i < 6; ++i) {
        const QVector3D u = r.legVectors[i].normalized();
        const double bodyDeg = CL_GuiManager::pb_fn_ConvertToSI(bodyTwist.value(i).toDouble(),
                                                                QStringLiteral("deg"), false);
        const double rodDeg = CL_GuiManager::pb_fn_ConvertToSI(rodTwist.value(i).toDouble(),
                                                               QStringLiteral("deg"), false);

        // The drawn actuator list can be shorter than six. Only existing pairs are moved, while
        // the joint arrows are placed for every leg.
        if (i < actuators.size()) {
            // Matrix products apply right to left: alignmentRotation1 first, then the Z twist,
            // then the turn of a2 onto the leg direction u. The rod uses the negated pair.
            const QMatrix3x3 bodyRotation =
                rotationTo(a2, u) * twistAboutZ(bodyDeg) * engine->alignmentRotation1;
            const QMatrix3x3 rodRotation =
                rotationTo(-a2, -u) * twistAboutZ(rodDeg) * engine->alignmentRotation1;
            // A null body or rod is skipped. Bodies sit on the fixed joint points and rods on the
            // mobile joint points expressed in machine coordinates.
            if (CL_3DObject *body = actuators.at(i).first)
                body->transform->setMatrix(lifted(CL_Math3D::pb_fn_RotationTranslationToMatrix(
                    engine->fixedJointPoints[i], bodyRotation)));
            if (CL_3DObject *rod = actuators.at(i).second)
                rod->transform->setMatrix(lifted(CL_Math3D::pb_fn_RotationTranslationToMatrix(
                    r.mobileJointsInMachine[i], rodRotation)));
        }

        // Axis arrows point along each fixed joint vector and reference arrows along the fixed
        // zero-angle vector, both turned from a1 and finished by alignmentRotation2.
        const QMatrix3x3 axisFixed =
            rotationTo(a1, engine->fixedJointVectors[i]) * engine->alignmentRotation2;
        const QMatrix3x3 refFixed =
            rotationTo(a1, engine->fixedOrgAngleVectors[i]) * engine->alignmentRotation2;
        jointAxisArrows.at(i)->transform->setMatrix(lifted(
            CL_Math3D::pb_fn_RotationTranslationToMatrix(engine->fixedJointPoints[i], axisFixed)));
        jointRefArrows.at(i)->transform->setMatrix(lifted(
            CL_Math3D::pb_fn_RotationTranslationToMatrix(engine->fixedJointPoints[i], refFixed)));

        // The mobile joint directions are defined on the platform, so they are turned by the
        // machine rotation before being aligned.
        const QVector3D p = rotate(machineRotation, engine->mobileJointVectors[i]);
        const QVector3D q = rotate(machineRotation, engine->mobileOrgAngleVectors[i]);
        const QMatrix3x3 axisMobile = rotationTo(a1, p) * engine->alignmentRotation2;
        const QMatrix3x3 refMobile = rotationTo(a1, q) * engine->alignmentRotation2;
        jointAxisArrows.at(i + 6)->transform->setMatrix(lifted(
            CL_Math3D::pb_fn_RotationTranslationToMatrix(r.mobileJointsInMachine[i], axisMobile)));
        jointRefArrows.at(i + 6)->transform->setMatrix(lifted(
            CL_Math3D::pb_fn_RotationTranslationToMatrix(r.mobileJointsInMachine[i], refMobile)));
    }

    // Labels follow their frames only after every transform above has been written.
    pv_fn_UpdateLabelPositions();
}

// Colours show the kinematic check: a good platform is blue and good legs are grey, while any
// failed check is red.
void CL_SceneModifier::pb_fn_SetActuatorsColor(ST_KINEMATIC_RESULT result)
{
    if (!modelLoaded) {
        qWarning("Couldn't set actuators color : no model");
        return;
    }
    const QColor blue(24, 69, 140), blueAmbient(0, 51, 153);
    const QColor grey(192, 203, 217), greyAmbient(64, 67, 72);
    // Integer division gives the red ambient as (85, 33, 33).
    const QColor red(255, 100, 100), redAmbient(255 / 3, 100 / 3, 100 / 3);

    if (CL_3DObject *mobile = pv_fn_DrawnMobilePlatform()) {
        if (result.platformOk)
            mobile->pb_fn_SetColor(blue, blueAmbient, false);
        else
            mobile->pb_fn_SetColor(red, redAmbient, false);
    }
    const QList<QPair<CL_3DObject *, CL_3DObject *>> actuators = pv_fn_DrawnActuators();
    // Stops at whichever is smaller, six or the number of drawn actuators; null halves keep their
    // colour.
    for (int i = 0; i < 6 && i < actuators.size(); ++i) {
        const QColor &diffuse = result.legOk[i] ? grey : red;
        const QColor &ambient = result.legOk[i] ? greyAmbient : redAmbient;
        if (actuators.at(i).first)
            actuators.at(i).first->pb_fn_SetColor(diffuse, ambient, false);
        if (actuators.at(i).second)
            actuators.at(i).second->pb_fn_SetColor(diffuse, ambient, false);
    }
}

void CL_SceneModifier::pb_fn_UpdateInfoTexts()
{
    // The pose is read from a copy of the global state, through the same six-value layout used for
    // the frames.
    const ST_HEXAPOD_STATE state = G_HexapodState;
    QStringList position;
    position << tr("Position:");
    appendPoseLines(position, state.currentPose);
    positionBlock->pb_fn_SetLines(position);

    QStringList params;
    // Mass is shown with one decimal, so 12.34 becomes "12.3 kg".
    params << tr("Payload:") + " " + QString::number(G_Project.Payload_Mass, 'f', 1) + " kg";
    params << tr("CoG:") + QStringLiteral(" {%1; %2; %3}")
                               .arg(QString::number(G_Project.Payload_CoG[0], 'f', 1),
                                    QString::number(G_Project.Payload_CoG[1], 'f', 1),
                                    QString::number(G_Project.Payload_CoG[2], 'f', 1));
    // The empty strings act as blank separator lines in the text block.
    params << QString();
    // When advanced frames are off, the user and object frames are presented as one, which changes
    // the heading.
    params << (G_Project.CS_Advanced ? tr("User frame:") : tr("User/Object frame:"));
    appendPoseLines(params, G_Project.CS_User.data());
    params << QString();
    params << tr("Object frame:");
    appendPoseLines(params, G_Project.CS_Object.data());
    parametersBlock->pb_fn_SetLines(params);
}

// Sets translated names on the four frames, the CoG marker and the gravity arrow, then rebuilds
// the info blocks so their translated headings are refreshed as well.
void CL_SceneModifier::pb_fn_SetFrameLabels()
{
    machineFrame->nameLabel->pb_fn_SetText(tr("Machine"));
    userFrame->nameLabel->pb_fn_SetText(tr("User"));
    platformFrame->nameLabel->pb_fn_SetText(tr("Platform"));
    objectFrame->nameLabel->pb_fn_SetText(tr("Object"));
    cogMarker->label->pb_fn_SetText(tr("CoG"));
    gravityLabel->pb_fn_SetText(tr("Gravity"));
    pb_fn_UpdateInfoTexts();
}

// Gravity pointing down needs no model rotation, so the identity is used.
void CL_SceneModifier::pb_fn_SetGravityDown()
{
    modelTransform->setRotation(QQuaternion::fromEulerAngles(0.0f, 0.0f, 0.0f));
    engine->gravityDirection = QVector3D(0.0f, 0.0f, -1.0f);
    pb_fn_UpdateLabelPositionsIfLoaded();
}

void CL_SceneModifier::pb_fn_SetGravitySide()
{
    // A yaw of -90 degrees about Y carries the gravity direction (-1, 0, 0) onto (0, 0, -1), so
    // gravity still points down on screen.
    modelTransform->setRotation(QQuaternion::fromEulerAngles(0.0f, -90.0f, 0.0f));
    engine->gravityDirection = QVector3D(-1.0f, 0.0f, 0.0f);
    pb_fn_UpdateLabelPositionsIfLoaded();
}

void CL_SceneModifier::pb_fn_SetGravityVector(float x, float y, float z)
{
    // The model is turned so that the given gravity vector lands on -Z. The engine keeps the
    // vector exactly as passed, without normalising it.
    modelTransform->setRotation(
        QQuaternion::rotationTo(QVector3D(x, y, z), QVector3D(0.0f, 0.0f, -1.0f)));
    engine->gravityDirection = QVector3D(x, y, z);
    pb_fn_UpdateLabelPositionsIfLoaded();
}

// Label positions dereference the frames and the CoG marker, so the update is skipped until a
// model is loaded.
void CL_SceneModifier::pb_fn_UpdateLabelPositionsIfLoaded()
{
    if (modelLoaded)
        pv_fn_UpdateLabelPositions();
}

// Each name label is placed at the world origin of its frame. The gravity label sits at the arrow
// direction mapped through the zoom and turntable matrices.
void CL_SceneModifier::pv_fn_UpdateLabelPositions()
{
    machineFrame->nameLabel->outerTransform->setTranslation(
        pv_fn_GetWorldPosition(machineFrame->transform));
    userFrame->nameLabel->outerTransform->setTranslation(
        pv_fn_GetWorldPosition(userFrame->transform));
    objectFrame->nameLabel->outerTransform->setTranslation(
        pv_fn_GetWorldPosition(objectFrame->transform));
    platformFrame->nameLabel->outerTransform->setTranslation(
        pv_fn_GetWorldPosition(platformFrame->transform));
    cogMarker->label->outerTransform->setTranslation(pv_fn_GetWorldPosition(cogMarker->transform));
    const QMatrix4x4 m = zoomTransform->matrix() * turntableTransform->matrix();
    gravityLabel->outerTransform->setTranslation(m.map(gravityArrow->direction));
}

// Walks from the entity owning transform up to rootEntity, collecting the first QTransform of each
// entity and prepending it so the chain runs root to leaf. rootTransform is then applied in front,
// and the mapped origin is the result. A null or unattached transform gives (0, 0, 0). For
// example, with an identity root, a parent at (1, 0, 0) and a child at (0, 2, 0), the result is
// (1, 2, 0).
QVector3D CL_SceneModifier::pv_fn_GetWorldPosition(Qt3DCore::QTransform *transform) const
{
    if (!transform)
        return QVector3D();
    const QVector<Qt3DCore::QEntity *> owners = transform->entities();
    if (owners.isEmpty())
        return QVector3D();
    QList<QMatrix4x4> chain;
    for (Qt3DCore::QEntity *e = owners.first(); e && e != rootEntity; e = e->parentEntity()) {
        const QVector<Qt3DCore::QTransform *> transforms =
            e->componentsOfType<Qt3DCore::QTransform>();
        if (!transforms.isEmpty())
            chain.prepend(transforms.first()->matrix());
    }
    QMatrix4x4 m = rootTransform->matrix();
    for (const QMatrix4x4 &step : qAsConst(chain))
        m = m * step;
    return m.map(QVector3D(0.0f, 0.0f, 0.0f));
}

// Multiplies the chain from first to last and maps the target's current translation through the
// product; rotation and scale stay as they are. A null target or an empty chain leaves everything
// unchanged.
void CL_SceneModifier::pb_fn_ApplyTransformChain(Qt3DCore::QTransform *target,
                                                 const QList<Qt3DCore::QTransform *> &chain)
{
    if (!target || chain.isEmpty())
        return;
    QMatrix4x4 m = chain.first()->matrix();
    for (int i = 1; i < chain.size(); ++i)
        m = m * chain.at(i)->matrix();
    target->setTranslation(m.map(target->translation()));
}
