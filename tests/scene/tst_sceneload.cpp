// Loading the demo model into the engine and the scene, and placing the
// machine for a pose. Expected placements are built here from the model
// file's own numbers and a rotation written out by hand (R = Rz·Ry·Rx),
// not from the scene's or the engine's matrices.
#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "core/vqmwriter.h"
#include "hextest.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"
#include "scene3d/cl_wiredmodel.h"
#include "scenetestutil.h"

#include <QRegularExpression>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QShaderProgramBuilder>
#include <QtEndian>
#include <QtMath>

#include <cmath>

namespace {

// Holds one pose as six numbers. poseMatrix reads the first three as a translation in mm and the
// last three as angles in degrees about X, Y and Z, in that order.
struct Pose
{
    // Laid out as Tx, Ty, Tz, Rx, Ry, Rz. Rows in placing_data are written in this order.
    double v[6];
};

// Homogeneous transform of a pose (mm, degrees), R = Rz(c)·Ry(b)·Rx(a).
QMatrix4x4 poseMatrix(const Pose &p)
{
    // a is the angle about X, b about Y and c about Z. They are converted to radians because
    // std::cos and std::sin take radians.
    const double a = qDegreesToRadians(p.v[3]), b = qDegreesToRadians(p.v[4]),
                 c = qDegreesToRadians(p.v[5]);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
                 cc = std::cos(c), sc = std::sin(c);
    // The QMatrix4x4 constructor takes its values row by row, so the translation fills the last
    // column. Example: pose (0, 0, 0, 0, 0, 90) gives c = 90°, cb = 1, cc = 0, sc = 1. The first
    // row becomes (0, -1, 0, 0) and the second (1, 0, 0, 0), so X is taken to Y.
    return QMatrix4x4(float(cb * cc), float(cc * sb * sa - ca * sc), float(sc * sa + cc * sb * ca),
                      float(p.v[0]), float(cb * sc), float(ca * cc + sb * sc * sa),
                      float(sb * sc * ca - cc * sa), float(p.v[1]), float(-sb), float(cb * sa),
                      float(ca * cb), float(p.v[2]), 0, 0, 0, 1);
}

// Applies m first and then raises the result by h along Z. The holders stand at the machine's
// zero-pose height, so every expected placement is lifted this way. Example: lift(h, identity)
// maps the origin to (0, 0, h).
QMatrix4x4 lift(double h, const QMatrix4x4 &m)
{
    // A default QMatrix4x4 is the identity, so only the Z translation is added.
    QMatrix4x4 t;
    t.translate(0, 0, float(h));
    return t * m;
}

// The tolerance is relative to the length of b, but never below tol itself. Example: if b is 500
// mm long and tol is 1e-3, a and b may differ by 0.5 mm. If b is the zero vector, they may differ
// by 1e-3.
bool nearV(const QVector3D &a, const QVector3D &b, float tol = 1e-3f)
{
    return (a - b).length() <= tol * qMax(1.0f, b.length());
}

// Formats a vector for QVERIFY2 failure messages, so a failing check prints the value it got.
QString text(const QVector3D &v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z());
}

// The file's own values, read apart from the scene.
struct DemoValues
{
    // Fixed joint points in mm. The file stores metres, and readDemoValues multiplies them by
    // 1000.
    QVector3D fixed[6];
    QVector3D mobile[6];
    // h is the zero-pose height and d the overall diameter, both in mm. Both stay 0 if the file
    // lacks the field.
    double h = 0;
    double d = 0;
};

// Rebuilds the demo geometry straight from the model file through the reader functions, without
// going through the engine or the scene. The engine's numbers can then be checked against an
// independent source. The version returned by readVqmFile selects the formalism text that
// parseFormalism lays out before readAllValues fills the set.
DemoValues readDemoValues()
{
    ST_PARAM_TABLE set;
    const int version = readVqmFile(scenetest::demoModelPath());
    parseFormalism(set, getFormalismText(version));
    readAllValues(set);
    DemoValues out;
    const QStringList f = getParamValues(set, E_PARAM_ID_aCxA_FixedJointCoord);
    const QStringList m = getParamValues(set, E_PARAM_ID_aCxA_MobileJointCoord);
    // The 18 joint values come as all x, then all y, then all z. Joint i therefore takes entries
    // i, i + 6 and i + 12; for joint 2 these are 2, 8 and 14. QStringList::value gives an empty
    // string past the end, and that converts to 0.
    for (int i = 0; i < 6; ++i) {
        out.fixed[i] = 1000.0f * QVector3D(f.value(i).toFloat(), f.value(i + 6).toFloat(),
                                           f.value(i + 12).toFloat());
        out.mobile[i] = 1000.0f * QVector3D(m.value(i).toFloat(), m.value(i + 6).toFloat(),
                                            m.value(i + 12).toFloat());
    }
    // An empty list gives 0 here. loadDemoWithMeshes checks h > 0 so that an unread field cannot
    // pass unnoticed.
    out.h = 1000.0 * getParamValues(set, E_PARAM_ID_dHeightInZeroPos).value(0).toDouble();
    out.d = 1000.0 * getParamValues(set, E_PARAM_ID_dOverallDiameter).value(0).toDouble();
    return out;
}

// mapVector leaves out the translation, so only the rotated direction is compared, as a unit
// vector.
QVector3D direction(const QMatrix4x4 &m, const QVector3D &local)
{
    return m.mapVector(local).normalized();
}

// Looks only at the scene entity's direct children and counts both mesh-built and wire machines.
// The reload tests use it to show that exactly one machine is left after a rebuild.
QList<Qt3DCore::QEntity *> machinesUnder(Qt3DCore::QEntity *scene)
{
    QList<Qt3DCore::QEntity *> found;
    for (Qt3DCore::QNode *child : scene->childNodes()) {
        if (qobject_cast<CL_3DHexapode *>(child) || qobject_cast<CL_WiredModel *>(child))
            found << static_cast<Qt3DCore::QEntity *>(child);
    }
    return found;
}

} // namespace

// Registers Pose with the meta-type system, so QTest::addColumn and QFETCH can carry it in
// data-driven rows.
Q_DECLARE_METATYPE(Pose)

class TST_SceneLoad : public QObject
{
    Q_OBJECT

private:
    // Filled by loadDemoWithMeshes. Qt Test runs private slots in declaration order, so later
    // tests that compare against demo rely on that slot having run first.
    DemoValues demo;

private slots:
    // Runs first, while the engine has never held a parameter set.
    void nothingLoadedYet()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // The spy is created before any request, so it counts every load signal this test could
        // cause.
        QSignalSpy loaded(sm, &CL_SceneModifier::pb_sg_ModelLoaded);

        // Empty list: the request is refused at once.
        QTest::ignoreMessage(QtWarningMsg, "Model list empty, no model could be loaded.");
        // The model list is still empty here, so this request only warns and builds nothing.
        sm->pb_fn_LoadModel("VEKO", true);

        // A listed name whose file is missing, and no default model either.
        sm->modelFiles = QStringList{"GHOST"};
        QTest::ignoreMessage(QtWarningMsg, "Model not listed or file not found : using default !");
        QTest::ignoreMessage(QtWarningMsg, "Critical - Failed to load default model!");
        // The fallback to the default name also fails, because the demo has not been installed
        // yet. Both warnings are expected in this order.
        sm->pb_fn_LoadModel("GHOST", true);
        // The load runs from a timer: it has run once the default name is back.
        QTRY_COMPARE_WITH_TIMEOUT(G_Project.Model, QStringLiteral("VEKO"), 20000);
        QVERIFY(!sm->loadTimer->isActive());
        // No signal was emitted, no flag was set and no machine was made: a failed fallback leaves
        // the scene empty.
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!sm->modelLoaded);
        QVERIFY(sm->currentModel == nullptr);
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));

        // The parameter-set editor entry with an empty set builds nothing.
        sm->pb_fn_LoadModel("--- VQM EDITOR ---", true);
        // The timer is already running right after the call, which shows that the load is
        // deferred.
        QVERIFY(sm->loadTimer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!sm->loadTimer->isActive(), 20000);
        QCOMPARE(loaded.count(), 0);

        // With no machine, moving and colouring only warn. They do not dereference a missing
        // model.
        QTest::ignoreMessage(QtWarningMsg, "Impossible movement : no model");
        sm->pb_fn_MoveHexapod(0, 0, 0, 0, 0, 0, false);
        QTest::ignoreMessage(QtWarningMsg, "Couldn't set actuators color : no model");
        sm->pb_fn_SetActuatorsColor(ST_KINEMATIC_RESULT());
    }

    void loadDemoWithMeshes()
    {
        // The demo file must exist before it is installed. installDemo must succeed before the
        // model list is built from the data folder.
        QVERIFY(QFile::exists(scenetest::demoModelPath()));
        QVERIFY(scenetest::installDemo());
        demo = readDemoValues();
        QVERIFY(demo.h > 0);

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // The list build returns 0, and the demo is the only model listed.
        QCOMPARE(sm->pb_fn_BuildModelList(), 0);
        QCOMPARE(sm->modelFiles, QStringList{"VEKO"});
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->modelLoaded);

        // Engine geometry from fields 24 and 25, in mm.
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        for (int i = 0; i < 6; ++i) {
            // The engine's joints, in mm, must match the file's values scaled by 1000. The message
            // prints the engine's value for the joint that fails.
            QVERIFY2(nearV(engine->fixedJointPoints[i], demo.fixed[i]),
                     qPrintable(text(engine->fixedJointPoints[i])));
            QVERIFY(nearV(engine->mobileJointPoints[i], demo.mobile[i]));
            // The joint direction vectors are kept at unit length to within 1e-5.
            QVERIFY(qAbs(engine->fixedJointVectors[i].length() - 1.0f) < 1e-5f);
            QVERIFY(qAbs(engine->mobileOrgAngleVectors[i].length() - 1.0f) < 1e-5f);
        }
        // Reference torsions taken on the complete geometry: at the zero pose
        // each leg length is the plain joint distance.
        // The demo's screw actuators twist at the zero pose, so the check
        // fails if the torsions were not taken.
        bool twisted = false;
        // One leg whose reference torsion exceeds 1e-3 in magnitude is enough to mark the set as
        // twisted.
        for (int i = 0; i < 6; ++i)
            twisted = twisted || qAbs(engine->referenceTorsions[i]) > 1e-3;
        QVERIFY(twisted);
        ST_KINEMATIC_RESULT r;
        // Inverse kinematics at the zero pose. Each leg length must equal the distance between its
        // fixed and mobile joints to within 1e-3 mm.
        engine->pb_fn_ComputeInverseKinematics(r, 0, 0, 0, 0, 0, 0, false, false);
        for (int i = 0; i < 6; ++i)
            QVERIFY(qAbs(r.legLengths[i] - double((demo.mobile[i] - demo.fixed[i]).length())) <
                    1e-3);

        // Alignment rotations: Rz(-90)·Rx(90) takes X to -Y, Y to Z, Z to -X;
        // Ry(90) takes X to -Z and Z to X.
        auto column = [](const QMatrix3x3 &m, int c) {
            return QVector3D(m(0, c), m(1, c), m(2, c));
        };
        // These are unit vectors, so nearV with 1e-5 is an absolute tolerance of 1e-5 on each
        // column.
        QVERIFY(nearV(column(engine->alignmentRotation1, 0), QVector3D(0, -1, 0), 1e-5f));
        QVERIFY(nearV(column(engine->alignmentRotation1, 1), QVector3D(0, 0, 1), 1e-5f));
        QVERIFY(nearV(column(engine->alignmentRotation1, 2), QVector3D(-1, 0, 0), 1e-5f));
        QVERIFY(nearV(column(engine->alignmentRotation2, 0), QVector3D(0, 0, -1), 1e-5f));
        QVERIFY(nearV(column(engine->alignmentRotation2, 1), QVector3D(0, 1, 0), 1e-5f));
        QVERIFY(nearV(column(engine->alignmentRotation2, 2), QVector3D(1, 0, 0), 1e-5f));

        // Mesh-built machine: four meshes, bodies and rods sharing theirs.
        QVERIFY(!sm->wiredModel);
        QVERIFY(sm->hexapod);
        QCOMPARE(sm->currentModel, static_cast<Qt3DCore::QEntity *>(sm->hexapod));
        QCOMPARE(sm->hexapod->actuators.size(), 6);
        QVERIFY(sm->hexapod->mobilePlatform->mesh);
        QCOMPARE(sm->hexapod->mobilePlatform->mesh->source(),
                 QUrl::fromLocalFile(G_DataFolder + "/objects/VEKO/mobile_platform.obj"));
        QCOMPARE(sm->hexapod->fixedPlatform->mesh->objectName(),
                 QStringLiteral("fixed_platform_Mesh"));
        // In each actuator pair, first is the body and second is the rod.
        Qt3DRender::QMesh *body0 = sm->hexapod->actuators.at(0).first->mesh;
        QVERIFY(body0);
        QCOMPARE(body0->source().fileName(), QStringLiteral("actuator_body.obj"));
        for (const auto &pair : sm->hexapod->actuators) {
            // Compared by pointer, so all six bodies use the same QMesh object. Rods are only
            // checked by file name.
            QCOMPARE(pair.first->mesh, body0);
            QCOMPARE(pair.second->mesh->source().fileName(), QStringLiteral("actuator_rod.obj"));
        }
        // Both the fixed platform and the machine holder are raised by the zero-pose height h.
        QVERIFY(nearV(sm->hexapod->fixedPlatform->transform->translation(),
                      QVector3D(0, 0, float(demo.h))));
        QVERIFY(nearV(sm->machineHolder->transform->translation(), QVector3D(0, 0, float(demo.h))));

        // Model scale 6 / sqrt(h² + d²); the markers divide their size by it.
        const float scale = float(6.0 / std::sqrt(demo.h * demo.h + demo.d * demo.d));
        QVERIFY(qAbs(sm->modelScale - scale) < 1e-6f);
        QVERIFY(qAbs(sm->modelTransform->scale() - scale) < 1e-6f);
        QVERIFY(qAbs(sm->machineFrame->xArrow->scaleTransform->scale() - 0.2f / (scale / 1.5f)) <
                1e-3f);
        QVERIFY(qAbs(sm->objectFrame->xArrow->scaleTransform->scale() - 0.2f / scale) < 1e-3f);
        QVERIFY(qAbs(sm->cogMarker->scaleTransform->scale() - 0.07f / scale) < 1e-3f);
        // Index 11 is one of the arrows that placing later puts at the platform joints.
        QVERIFY(qAbs(sm->jointAxisArrows.at(11)->scaleTransform->scale() - 0.2f / scale) < 1e-3f);

        // Fixed platform coloured blue, labels named.
        QCOMPARE(sm->hexapod->fixedPlatform->opaqueMaterial->diffuse().value<QColor>(),
                 QColor(24, 69, 140));
        QCOMPARE(sm->machineFrame->nameLabel->textMesh->text(), QStringLiteral("Machine"));
        QCOMPARE(sm->gravityLabel->textMesh->text(), QStringLiteral("Gravity"));
    }

    void missingMeshGivesWireModel()
    {
        // This argument to installDemo leaves the machine short of a mesh, as the warning below
        // confirms.
        QVERIFY(scenetest::installDemo({"actuator_body", "fixed_platform", "mobile_platform"}));
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QTest::ignoreMessage(QtWarningMsg,
                             "Missing one or more object model ressource ! Wired model loaded");
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->wiredModel);
        QVERIFY(sm->wiredHexapod);
        QVERIFY(sm->hexapod == nullptr);
        QCOMPARE(sm->currentModel, static_cast<Qt3DCore::QEntity *>(sm->wiredHexapod));
        // Exactly one machine is under the scene, so no mesh machine was built beside the wire
        // model.
        QCOMPARE(machinesUnder(sm->sceneEntity).size(), 1);
        QCOMPARE(sm->wiredHexapod->fixedPlatform->opaqueMaterial->diffuse().value<QColor>(),
                 QColor(24, 69, 140));

        // Asked for without meshes, the wire model is drawn even when all are there.
        QVERIFY(scenetest::installDemo());
        // Passing false asks for the wire model even though every mesh exists.
        QVERIFY(scene.load("VEKO", false));
        QVERIFY(sm->wiredModel && sm->wiredHexapod);
        // Reloading with meshes replaces the wire machine rather than adding a second one.
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(!sm->wiredModel && sm->hexapod);
        QCOMPARE(machinesUnder(sm->sceneEntity).size(), 1);
    }

    // Each row gives the commanded pose, the user frame, the object frame, and whether the wire
    // model is drawn. The "user and object frames" row is the only one where all three poses
    // differ from zero.
    void placing_data()
    {
        QTest::addColumn<Pose>("command");
        QTest::addColumn<Pose>("user");
        QTest::addColumn<Pose>("object");
        QTest::addColumn<bool>("wire");
        QTest::newRow("zero pose") << Pose{{0, 0, 0, 0, 0, 0}} << Pose{{0, 0, 0, 0, 0, 0}}
                                   << Pose{{0, 0, 0, 0, 0, 0}} << false;
        QTest::newRow("translated") << Pose{{10, -5, 3, 0, 0, 0}} << Pose{{0, 0, 0, 0, 0, 0}}
                                    << Pose{{0, 0, 0, 0, 0, 0}} << false;
        QTest::newRow("turned") << Pose{{0, 2, 5, 2, -3, 10}} << Pose{{0, 0, 0, 0, 0, 0}}
                                << Pose{{0, 0, 0, 0, 0, 0}} << false;
        QTest::newRow("user and object frames")
            << Pose{{1, 2, 3, 1, 1, -4}} << Pose{{5, -3, 2, 0, 0, 15}} << Pose{{0, 0, 10, 2, 0, 0}}
            << false;
        QTest::newRow("wire model, turned")
            << Pose{{-4, 3, 2, -2, 2, 5}} << Pose{{0, 0, 0, 0, 0, 0}} << Pose{{0, 0, 0, 0, 0, 0}}
            << true;
    }

    void placing()
    {
        QFETCH(Pose, command);
        QFETCH(Pose, user);
        QFETCH(Pose, object);
        QFETCH(bool, wire);
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        // The last argument asks for meshes, so the wire row loads the wire model.
        QVERIFY(scene.load("VEKO", !wire));

        // User frame, object frame and payload centre of gravity are global settings. They are set
        // before the move and reset at the end of the test, so later tests start from zero frames.
        setUserCoordinateSystem(float(user.v[0]), float(user.v[1]), float(user.v[2]),
                                float(user.v[3]), float(user.v[4]), float(user.v[5]));
        setObjectCoordinateSystem(float(object.v[0]), float(object.v[1]), float(object.v[2]),
                                  float(object.v[3]), float(object.v[4]), float(object.v[5]));
        // The payload centre of gravity, in mm in the object frame, is placed through M below.
        setPayloadCentreOfGravity(10, 20, 30);

        sm->pb_fn_MoveHexapod(float(command.v[0]), float(command.v[1]), float(command.v[2]),
                              float(command.v[3]), float(command.v[4]), float(command.v[5]), false);

        const QMatrix4x4 U = poseMatrix(user), O = poseMatrix(object), C = poseMatrix(command);
        // M places the platform in machine coordinates: the command moves the object frame within
        // the user frame, so the object offset is taken back off. Example: with U and C the
        // identity and O a 10 mm raise, M maps the origin to (0, 0, -10).
        const QMatrix4x4 M = U * C * O.inverted();
        // Added to points computed in machine coordinates, matching the holder lift that lift()
        // applies to matrices.
        const QVector3D up(0, 0, float(demo.h));

        // Compares two matrices by mapping the origin and a point 100 mm along each axis. This
        // covers the translation and all three rotation columns, with nearV's relative tolerance.
        auto sameMatrix = [](const QMatrix4x4 &a, const QMatrix4x4 &b) {
            for (const QVector3D &p : {QVector3D(0, 0, 0), QVector3D(100, 0, 0),
                                       QVector3D(0, 100, 0), QVector3D(0, 0, 100)}) {
                if (!nearV(a.map(p), b.map(p)))
                    return false;
            }
            return true;
        };
        // The user frame sits at U. The object frame is carried by the command (U·C). The platform
        // holder sits at M. All three are raised by h.
        QVERIFY(sameMatrix(sm->userHolder->transform->matrix(), lift(demo.h, U)));
        QVERIFY(sameMatrix(sm->objectHolder->transform->matrix(), lift(demo.h, U * C)));
        QVERIFY(sameMatrix(sm->platformHolder->transform->matrix(), lift(demo.h, M)));
        // The marker is the payload point carried by M, then raised.
        QVERIFY(nearV(sm->cogMarker->transform->translation(), M.map(QVector3D(10, 20, 30)) + up));

        // Takes the mobile platform and actuators from whichever machine the row built, so the
        // same checks cover both.
        CL_3DObject *mobile = wire ? sm->wiredHexapod->mobilePlatform : sm->hexapod->mobilePlatform;
        // const auto deduces a non-reference type, so this is a copy of the actuator list.
        const auto actuators = wire ? sm->wiredHexapod->actuators : sm->hexapod->actuators;
        QVERIFY(sameMatrix(mobile->transform->matrix(), lift(demo.h, M)));

        // Each body starts at its base joint and each rod at its platform
        // joint, both with their local +Y along the leg towards the platform.
        for (int i = 0; i < 6; ++i) {
            // Base joints stay put for every pose; only the platform joints move with M.
            const QVector3D base = demo.fixed[i];
            const QVector3D top = M.map(demo.mobile[i]);
            const QVector3D u = (top - base).normalized();
            const QMatrix4x4 body = actuators.at(i).first->transform->matrix();
            const QMatrix4x4 rod = actuators.at(i).second->transform->matrix();
            QVERIFY2(nearV(body.map(QVector3D()), base + up),
                     qPrintable(QString::number(i) + text(body.map(QVector3D()))));
            QVERIFY2(nearV(rod.map(QVector3D()), top + up),
                     qPrintable(QString::number(i) + text(rod.map(QVector3D()))));
            // Local +Y of each body and rod must point along the leg to within 1e-4. u is a unit
            // vector, so this is an absolute bound.
            QVERIFY2(nearV(direction(body, QVector3D(0, 1, 0)), u, 1e-4f),
                     qPrintable(QString::number(i) + text(direction(body, QVector3D(0, 1, 0)))));
            QVERIFY(nearV(direction(rod, QVector3D(0, 1, 0)), u, 1e-4f));
            // Joint arrows sit at the joints.
            QVERIFY(nearV(sm->jointAxisArrows.at(i)->transform->translation(), base + up));
            QVERIFY(nearV(sm->jointRefArrows.at(i + 6)->transform->translation(), top + up));
        }

        // framesOnly moves the frames and the marker but leaves the machine.
        const QMatrix4x4 mobileBefore = mobile->transform->matrix();
        const QMatrix4x4 bodyBefore = actuators.at(2).first->transform->matrix();
        const Pose other{{3, 3, 3, 0, 0, 20}};
        // The final true is framesOnly. Only the frames and the marker should follow this pose.
        sm->pb_fn_MoveHexapod(3, 3, 3, 0, 0, 20, true);
        // U and O are unchanged, so only the command part of M differs.
        const QMatrix4x4 M2 = U * poseMatrix(other) * O.inverted();
        QVERIFY(sameMatrix(sm->platformHolder->transform->matrix(), lift(demo.h, M2)));
        // The mobile platform and leg 2's body keep the matrices they had before the frames-only
        // move.
        QVERIFY(sameMatrix(mobile->transform->matrix(), mobileBefore));
        QVERIFY(sameMatrix(actuators.at(2).first->transform->matrix(), bodyBefore));

        // Restores the global frames and payload point for the tests after this one.
        setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
        setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
        setPayloadCentreOfGravity(0, 0, 0);
    }

    void labelsFollowTheirFrames()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));
        // Zoom 2 and a 30° turntable make the expected label position depend on both factors.
        sm->pb_fn_SetZoom(2.0f);
        sm->turntableTransform->setRotationZ(30.0f);
        sm->pb_fn_SetGravitySide();
        sm->pb_fn_MoveHexapod(0, 0, 0, 0, 0, 0, false);

        // Root space of the machine frame: zoom · turntable · model (scale,
        // quarter turn about Y) · holder (0, 0, h).
        const double s = sm->modelScale;
        const double z = demo.h * s; // the holder's point after the model scale
        // -90 degrees about Y takes (0, 0, z) to (-z, 0, 0); 30 degrees about Z next.
        const double c30 = std::cos(qDegreesToRadians(30.0)),
                     s30 = std::sin(qDegreesToRadians(30.0));
        // Example: if z were 3, this gives 2·(-3·0.866, -3·0.5, 0) = (-5.196, -3, 0).
        const QVector3D expected(float(2 * (-z) * c30), float(2 * (-z) * s30), 0.0f);
        const QVector3D got = sm->machineFrame->nameLabel->outerTransform->translation();
        QVERIFY2(nearV(got, expected), qPrintable(text(got) + " vs " + text(expected)));

        // The gravity label sits at the arrow's tip point (0, 0, -1), zoomed.
        QVERIFY(nearV(sm->gravityLabel->outerTransform->translation(), QVector3D(0, 0, -2)));
        QCOMPARE(sm->gravityArrow->direction, QVector3D(0, 0, -1));
        // Gravity is held by the engine singleton and outlives this scene, so it is set back to
        // down.
        sm->pb_fn_SetGravityDown();
    }

    void gravity()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();

        // Side mounting sets the engine's gravity to -X. The model is then turned so that this
        // direction is drawn pointing down (-Z).
        sm->pb_fn_SetGravitySide();
        QCOMPARE(engine->gravityDirection, QVector3D(-1, 0, 0));
        QVERIFY(nearV(sm->modelTransform->rotation().rotatedVector(QVector3D(-1, 0, 0)),
                      QVector3D(0, 0, -1), 1e-5f));

        // For any gravity vector, the model rotation must take that vector to -Z.
        sm->pb_fn_SetGravityVector(1, 0, 0);
        QCOMPARE(engine->gravityDirection, QVector3D(1, 0, 0));
        QVERIFY(nearV(sm->modelTransform->rotation().rotatedVector(QVector3D(1, 0, 0)),
                      QVector3D(0, 0, -1), 1e-5f));
        // The other way from the side mounting: +X down means machine Z goes to -X.
        QVERIFY(nearV(sm->modelTransform->rotation().rotatedVector(QVector3D(0, 0, 1)),
                      QVector3D(1, 0, 0), 1e-5f));

        // Gravity already along -Z needs no turn: an arbitrary point such as (1, 2, 3) is
        // unchanged.
        sm->pb_fn_SetGravityVector(0, 0, -1);
        QVERIFY(nearV(sm->modelTransform->rotation().rotatedVector(QVector3D(1, 2, 3)),
                      QVector3D(1, 2, 3), 1e-5f));
        sm->pb_fn_SetGravityDown();
        QCOMPARE(engine->gravityDirection, QVector3D(0, 0, -1));
        // After setting gravity down, the quaternion is exactly the identity, not just close to
        // it.
        QVERIFY(sm->modelTransform->rotation().isIdentity());
    }

    void actuatorColors()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        ST_KINEMATIC_RESULT r;
        // The platform and legs 1 and 4 are marked as failing; every other field keeps its
        // default.
        r.platformOk = false;
        r.legOk[1] = false;
        r.legOk[4] = false;
        sm->pb_fn_SetActuatorsColor(r);
        auto diffuse = [](CL_3DObject *o) { return o->opaqueMaterial->diffuse().value<QColor>(); };
        auto ambient = [](CL_3DObject *o) { return o->opaqueMaterial->ambient(); };
        QCOMPARE(diffuse(sm->hexapod->mobilePlatform), QColor(255, 100, 100));
        QCOMPARE(ambient(sm->hexapod->mobilePlatform), QColor(85, 33, 33));
        for (int i = 0; i < 6; ++i) {
            // Failing legs are red on both body and rod; valid legs are grey-blue. The ambient
            // colour follows the same split.
            const bool ok = (i != 1 && i != 4);
            const QColor want = ok ? QColor(192, 203, 217) : QColor(255, 100, 100);
            const QColor wantAmbient = ok ? QColor(64, 67, 72) : QColor(85, 33, 33);
            QCOMPARE(diffuse(sm->hexapod->actuators.at(i).first), want);
            QCOMPARE(diffuse(sm->hexapod->actuators.at(i).second), want);
            QCOMPARE(ambient(sm->hexapod->actuators.at(i).second), wantAmbient);
            // No transparent material is attached to any body in this state.
            QVERIFY(sm->hexapod->actuators.at(i).first->transparentMaterial == nullptr);
        }

        // Shown checks keep colouring the same parts while a sequence plays:
        // no shader builder of the scene gets a layer more for it.
        const auto layers = [&scene] {
            QStringList all;
            for (auto *b : scene.root.findChildren<Qt3DRender::QShaderProgramBuilder *>())
                all << b->enabledLayers().join(QLatin1Char(','));
            return all;
        };
        const QStringList coloured = layers();
        for (int i = 0; i < 20; ++i) {
            // Each state is set twice in a row, alternating valid and failing. The last pass, i =
            // 19, is odd and so applies r, which is why leg 1's rod is still red afterwards.
            sm->pb_fn_SetActuatorsColor(i % 2 == 0 ? ST_KINEMATIC_RESULT() : r);
            sm->pb_fn_SetActuatorsColor(i % 2 == 0 ? ST_KINEMATIC_RESULT() : r);
        }
        QCOMPARE(layers(), coloured);
        QCOMPARE(diffuse(sm->hexapod->actuators.at(1).second), QColor(255, 100, 100));

        // Back to valid: only the platform turns blue again.
        sm->pb_fn_SetActuatorsColor(ST_KINEMATIC_RESULT());
        QCOMPARE(diffuse(sm->hexapod->mobilePlatform), QColor(24, 69, 140));
        QCOMPARE(ambient(sm->hexapod->mobilePlatform), QColor(0, 51, 153));
        QCOMPARE(diffuse(sm->hexapod->actuators.at(4).first), QColor(192, 203, 217));
    }

    void infoTexts()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        // The pose is printed with three decimals, so 1.23456 is shown as "Tx = 1.235 mm" and -0.5
        // as "Rz = -0.500 deg".
        G_HexapodState.currentPose[0] = 1.23456;
        G_HexapodState.currentPose[5] = -0.5;
        G_Project.Payload_Mass = 0;
        // The centre of gravity is printed with one decimal: 1.26 becomes 1.3 and 30.04 becomes
        // 30.0.
        G_Project.Payload_CoG = {{1.26, -2, 30.04}};
        // With this flag false, the block heads the frame section "User/Object frame:"; when it is
        // true, that line reads "User frame:".
        G_Project.CS_Advanced = false;
        G_Project.CS_Object = {{0, 0, 12.5, 0, 0, 90}};
        sm->pb_fn_UpdateInfoTexts();

        auto lines = [](CL_3DDebug *block) {
            QStringList out;
            for (CL_3DText *line : block->lines)
                out << line->textMesh->text();
            return out;
        };
        const QStringList position = lines(sm->positionBlock);
        QCOMPARE(position,
                 (QStringList{"Position:", "Tx = 1.235 mm", "Ty = 0.000 mm", "Tz = 0.000 mm",
                              "Rx = 0.000 deg", "Ry = 0.000 deg", "Rz = -0.500 deg"}));
        const QStringList params = lines(sm->parametersBlock);
        QCOMPARE(params.size(), 18);
        QCOMPARE(params.at(0), QStringLiteral("Payload: 0.0 kg"));
        QCOMPARE(params.at(1), QStringLiteral("CoG: {1.3; -2.0; 30.0}"));
        QCOMPARE(params.at(2), QString());
        QCOMPARE(params.at(3), QStringLiteral("User/Object frame:"));
        QCOMPARE(params.at(11), QStringLiteral("Object frame:"));
        QCOMPARE(params.at(14), QStringLiteral("Tz = 12.500 mm"));
        QCOMPARE(params.at(17), QStringLiteral("Rz = 90.000 deg"));

        G_Project.CS_Advanced = true;
        sm->pb_fn_UpdateInfoTexts();
        QCOMPARE(lines(sm->parametersBlock).at(3), QStringLiteral("User frame:"));

        // Resets both globals to their default values so later tests see a fresh project.
        G_HexapodState = ST_HEXAPOD_STATE();
        G_Project = ST_PROJECT();
    }

    // A second request before the first deferred load has run: one load,
    // one machine, nothing touched twice.
    void secondRequestWhilePending()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        // A first complete load, so the two requests below replace an existing machine.
        QVERIFY(scene.load("VEKO", true));

        // Created after the first load, so it counts only the signals caused by the two requests
        // below.
        QSignalSpy loaded(sm, &CL_SceneModifier::pb_sg_ModelLoaded);
        sm->pb_fn_LoadModel("VEKO", true);
        // Runs pending deferred deletions before the second request.
        scenetest::flushDeletes();
        sm->pb_fn_LoadModel("VEKO", false);
        // The old machine is already gone right after the second request, while the load is still
        // pending.
        QVERIFY(sm->currentModel == nullptr);
        // Waits up to HEX_HANG_MS for the load signal. Then waits 250 ms more, so a second
        // emission would still be caught.
        QVERIFY(loaded.wait(HEX_HANG_MS));
        QTest::qWait(250);
        scenetest::flushDeletes();
        QCOMPARE(loaded.count(), 1);
        // The later request, without meshes, is the one built.
        QVERIFY(sm->wiredModel);
        QCOMPARE(machinesUnder(sm->sceneEntity).size(), 1);
    }

    // A mesh file that holds no usable geometry counts as missing.
    void brokenMeshGivesWireModel_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // Each row ends up as an .obj whose geometry cannot be used. The load must then fall back
        // to the wire model.
        QTest::newRow("not an obj") << QByteArray("\x01\x02 binary junk\n");
        QTest::newRow("vertices only") << QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\n");
        QTest::newRow("face past the vertices") << QByteArray("v 0 0 0\nv 1 0 0\nf 1 2 3\n");
        QTest::newRow("vertex not a number") << QByteArray("v 0 0 0\nv 1 x 0\nv 0 1 0\nf 1 2 3\n");
    }

    void brokenMeshGivesWireModel()
    {
        QFETCH(QByteArray, content);
        QVERIFY(scenetest::installDemo());
        const QString path = G_DataFolder + "/objects/VEKO/actuator_rod.obj";
        QFile mesh(path);
        // Truncate empties the demo's rod mesh before the row's bytes are written, so only those
        // bytes remain.
        QVERIFY(mesh.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mesh.write(content);
        mesh.close();

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        // The expected text carries surrounding double quotes and the full path of the rewritten
        // file.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("\"Failed to load .obj : no usable geometry in '" + path + "'\""));
        QTest::ignoreMessage(QtWarningMsg,
                             "Missing one or more object model ressource ! Wired model loaded");
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->wiredModel && sm->wiredHexapod);
        QVERIFY(sm->hexapod == nullptr);
        QCOMPARE(machinesUnder(sm->sceneEntity).size(), 1);
    }

    void notInstalledFallsBackToDefault()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QTest::ignoreMessage(QtWarningMsg, "Model not listed or file not found : using default !");
        // "NOPE" is not listed, so the default model is loaded and the project's model name is set
        // back to it.
        QVERIFY(scene.load("NOPE", true));
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
        QVERIFY(sm->hexapod);
    }

    // A listed file that the reader refuses is treated as missing: the
    // default model is loaded and the engine never holds the bad file's set.
    void refusedFileFallsBackToDefault()
    {
        QVERIFY(scenetest::installDemo());
        QFile bad(G_DataFolder + "/models/BAD.vqm");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a parameter file");
        bad.close();

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        // The list build leaves out a file the reader refuses.
        QVERIFY(!sm->modelFiles.contains("BAD"));
        // Appended by hand so that a load of the refused file is actually attempted.
        sm->modelFiles << "BAD";
        QTest::ignoreMessage(QtWarningMsg, "Model not listed or file not found : using default !");
        QVERIFY(scene.load("BAD", true));
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        // The engine still holds the demo's geometry, which readDemoValues read earlier.
        QVERIFY(nearV(engine->fixedJointPoints[3], demo.fixed[3]));
        QVERIFY(sm->hexapod);
        QFile::remove(G_DataFolder + "/models/BAD.vqm");
    }

    // A file cut at a record boundary reads without error but lacks fields:
    // refused, naming the first missing geometry field, like a missing file.
    void cutAtRecordBoundaryFallsBackToDefault_data()
    {
        // The id is matched against each record's id while walking the file.
        QTest::addColumn<int>("cutBefore"); // id of the first record left out
        QTest::addColumn<QString>("missing");
        QTest::newRow("before the joint coordinates") << 24 << "aCxA_FixedJointCoord";
        QTest::newRow("before the mobile joint vectors") << 28 << "aCxA_MobileJointVct1";
        QTest::newRow("before the length maxima") << 193 << "adActuator_Max";
    }

    void cutAtRecordBoundaryFallsBackToDefault()
    {
        QFETCH(int, cutBefore);
        QFETCH(QString, missing);
        QVERIFY(scenetest::installDemo());
        QFile demoFile(scenetest::demoModelPath());
        QVERIFY(demoFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = demoFile.readAll();
        // Walk the records (id, size, data) to the cut.
        int offset = 0;
        while (offset + 8 <= bytes.size() &&
               qFromLittleEndian<quint32>(bytes.constData() + offset) != quint32(cutBefore))
            offset += 8 + int(qFromLittleEndian<quint32>(bytes.constData() + offset + 4));
        // Fails if the cut id was never found, or if it is the very first record, which would
        // leave an empty file.
        QVERIFY(offset > 0 && offset < bytes.size());
        const QString path = G_DataFolder + "/models/CUT.vqm";
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Keeps every record before the cut, so the file ends exactly on a record boundary.
        cut.write(bytes.left(offset));
        cut.close();

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(sm->modelFiles.contains("CUT")); // the file itself reads
        // The three warnings come in this order: the missing field, the failed read, then the
        // fallback to the default.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("\"Model file lacks field '" + missing +
                                                      "' : " + path + "\""));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("\"Failed to read model file : " + path + "\""));
        QTest::ignoreMessage(QtWarningMsg, "Model not listed or file not found : using default !");
        QVERIFY(scene.load("CUT", true));
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        QVERIFY(nearV(engine->fixedJointPoints[3], demo.fixed[3]));
        // The engine still holds the demo's joints, not anything from the cut file.
        QVERIFY(nearV(engine->mobileJointPoints[5], demo.mobile[5]));
        QVERIFY(sm->hexapod);
        QFile::remove(path);
    }

    // The mesh folder named by the model file must be a plain folder name.
    void meshFolderMustBePlainName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("accepted");
        // accepted is what pb_fn_IsPlainFolderName should say; meshes is whether the mesh-built
        // machine appears.
        QTest::addColumn<bool>("meshes");
        QTest::newRow("plain") << "VEKO" << true << true;
        QTest::newRow("parent") << "../VEKO" << false << false;
        QTest::newRow("dot-dot alone") << ".." << false << false;
        QTest::newRow("absolute") << QString(G_DataFolder + "/VEKO") << false << false;
        QTest::newRow("backslash") << "..\\VEKO" << false << false;
        QTest::newRow("drive") << "C:VEKO" << false << false;
        // Stays below "/objects/"; the parameter-set entry draws a blank name as wires.
        QTest::newRow("blank") << " " << true << false;
    }

    void meshFolderMustBePlainName()
    {
        QFETCH(QString, folder);
        QFETCH(bool, accepted);
        QFETCH(bool, meshes);
        QVERIFY(scenetest::installDemo());
        // A second copy of the meshes one level up, where "../VEKO" points.
        QDir().mkpath(G_DataFolder + "/VEKO");
        for (const QString &mesh : scenetest::meshNames())
            QFile::copy(scenetest::demoMeshFolder() + "/" + mesh + ".obj",
                        G_DataFolder + "/VEKO/" + mesh + ".obj");

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        // Edits the name in the set the engine holds; 0 is the success result expected here. The
        // editor entry below builds from that set.
        QCOMPARE(setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_sCAD_ModelName,
                               QVariant(QStringList{folder})),
                 0);
        if (!accepted)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("Invalid mesh folder name .* Wired model loaded"));
        QVERIFY(scene.load("--- VQM EDITOR ---", true));
        // The mesh machine exists exactly when meshes is true, and the wiredModel flag is its
        // opposite.
        QCOMPARE(sm->hexapod != nullptr, meshes);
        QCOMPARE(sm->wiredModel, !meshes);
        // Some machine is drawn for every row.
        QVERIFY(sm->currentModel);
        QCOMPARE(CL_SceneModifier::pb_fn_IsPlainFolderName(folder), accepted);
    }

    // A model file without a mesh folder name finds no meshes below
    // "/objects/" and draws the wire model, like any missing mesh.
    void emptyMeshFolderName()
    {
        QVERIFY(scenetest::installDemo());
        ST_PARAM_TABLE set;
        // The reader returns 1 for the demo file, and that version selects the formalism.
        QCOMPARE(readVqmFile(scenetest::demoModelPath()), 1);
        parseFormalism(set, getFormalismText(1));
        readAllValues(set);
        QCOMPARE(setParamValue(set, E_PARAM_ID_sCAD_ModelName, QVariant(QStringList{QString()})),
                 0);
        // Overwrites the installed demo file with a copy whose mesh folder name is empty.
        QCOMPARE(writeVqmFile(set, G_DataFolder + "/models/VEKO.vqm"), E_WRITE_RESULT::Done);

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QTest::ignoreMessage(QtWarningMsg,
                             "Missing one or more object model ressource ! Wired model loaded");
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->wiredModel && sm->wiredHexapod);
        QVERIFY(sm->hexapod == nullptr);
    }

    // Mesh files are matched by the part of the name before the first ".":
    // a stem whose plain ".obj" is missing is reported, other stems are not
    // used, and a second file of a stem replaces the first.
    void meshFileStems()
    {
        QVERIFY(scenetest::installDemo());
        const QString folder = G_DataFolder + "/objects/VEKO";
        // "spare.v2.obj" has the stem "spare", which has no plain "spare.obj". "notes.obj" is a
        // stem the machine does not use. The ".old" copy is a second file of the mobile platform's
        // stem.
        QVERIFY(QFile::copy(folder + "/actuator_rod.obj", folder + "/spare.v2.obj"));
        QVERIFY(QFile::copy(folder + "/actuator_rod.obj", folder + "/notes.obj"));
        QVERIFY(QFile::copy(folder + "/mobile_platform.obj", folder + "/mobile_platform.old.obj"));

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        // Only the missing "spare.obj" is reported; the load still builds the mesh machine.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("\"Failed to load .obj : missing ressource '" + folder + "/spare.obj'\""));
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->hexapod);
        QCOMPARE(sm->hexapod->mobilePlatform->mesh->source(),
                 QUrl::fromLocalFile(folder + "/mobile_platform.obj"));
        QStringList meshNames;
        // Collects every mesh under the scene and sorts the names, so creation order does not
        // matter. Exactly four names means no extra mesh was made for "spare" or "notes", and one
        // was made per stem.
        for (Qt3DRender::QMesh *mesh : sm->sceneEntity->findChildren<Qt3DRender::QMesh *>())
            meshNames << mesh->objectName();
        meshNames.sort();
        QCOMPARE(meshNames, (QStringList{"actuator_body_Mesh", "actuator_rod_Mesh",
                                         "fixed_platform_Mesh", "mobile_platform_Mesh"}));
    }

    // The default model's file turns unreadable after it was listed: the
    // engine keeps the set it holds and the scene is rebuilt from it.
    void refusedDefaultKeepsEngineSet_data()
    {
        QTest::addColumn<int>("keepBytes");
        // 0 empties the file, 200 keeps its first 200 bytes, and -1 replaces it with text that is
        // not a parameter file.
        QTest::newRow("empty file") << 0;
        QTest::newRow("truncated") << 200;
        QTest::newRow("junk") << -1;
    }

    void refusedDefaultKeepsEngineSet()
    {
        QFETCH(int, keepBytes);
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        QFile file(G_DataFolder + "/models/VEKO.vqm");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(keepBytes < 0 ? QByteArray("not a parameter file") : bytes.left(keepBytes));
        file.close();

        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("\"Failed to read model file : " + file.fileName() + "\""));
        QTest::ignoreMessage(QtWarningMsg, "Critical - Failed to load default model!");
        // The reload of the default fails, yet the load still succeeds and a machine is built from
        // the engine's set.
        QVERIFY(scene.load("VEKO", true));
        QVERIFY(sm->modelLoaded);
        QVERIFY(sm->hexapod);
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        const QStringList fixed =
            getParamValues(engine->parameterFile.paramTable, E_PARAM_ID_aCxA_FixedJointCoord);
        // 6 joints × 3 coordinates. Entry 3 is joint 3's x in metres, compared with demo's value
        // in mm after scaling by 1000.
        QCOMPARE(fixed.size(), 18);
        QVERIFY(qAbs(1000.0 * fixed.at(3).toDouble() - double(demo.fixed[3].x())) < 1e-3);
        QVERIFY(nearV(engine->fixedJointPoints[3], demo.fixed[3]));
        QVERIFY(nearV(engine->mobileJointPoints[5], demo.mobile[5]));
    }

    // 6 / sqrt(300² + 400²) = 6 / 500.
    void modelScaleOfKnownMachine()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        // The values are in metres: 0.3 and 0.4 become 300 and 400 mm. That gives a scale of 6 /
        // 500 = 0.012 and a holder at (0, 0, 300).
        setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_dHeightInZeroPos,
                      QVariant(QStringList{"0.3"}));
        setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_dOverallDiameter,
                      QVariant(QStringList{"0.4"}));
        QVERIFY(scene.load("--- VQM EDITOR ---", true));
        QVERIFY(qAbs(sm->modelScale - 0.012f) < 1e-7f);
        QVERIFY(qAbs(sm->modelTransform->scale() - 0.012f) < 1e-7f);
        QVERIFY(nearV(sm->machineHolder->transform->translation(), QVector3D(0, 0, 300)));
        QVERIFY(nearV(sm->hexapod->fixedPlatform->transform->translation(), QVector3D(0, 0, 300)));
        // Loads the real file again so the engine's set no longer carries the edited values.
        QVERIFY(scene.load("VEKO", true));
    }

    void zeroHeightAndDiameter()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_dHeightInZeroPos,
                      QVariant(QStringList{"0"}));
        setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_dOverallDiameter,
                      QVariant(QStringList{"0"}));
        // With both values 0, the formula would divide by zero. The scale is set to 1 instead,
        // with this warning.
        QTest::ignoreMessage(QtWarningMsg,
                             "Model height and diameter are 0 : model scale set to 1");
        QVERIFY(scene.load("--- VQM EDITOR ---", true));
        QVERIFY(std::isfinite(sm->modelScale));
        QVERIFY(sm->modelScale > 0.0f);
        // The marker sizes divide by the scale, so they stay finite once it is 1.
        QVERIFY(std::isfinite(sm->objectFrame->xArrow->scaleTransform->scale()));
        sm->pb_fn_MoveHexapod(0, 0, 0, 0, 0, 0, false);
        // The label position depends on modelScale and h, and must stay finite after a move with
        // zero height.
        QVERIFY(std::isfinite(sm->machineFrame->nameLabel->outerTransform->translation().length()));
        // Reload the file so later tests see the real model.
        QVERIFY(scene.load("VEKO", true));
    }
};

HEX_TEST_MAIN(TST_SceneLoad)
#include "tst_sceneload.moc"
