// Wire model built from a small parameter set put into the engine.
#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/paramtable.h"
#include "entitytree.h"
#include "hextest.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_wiredmodel.h"

#include <QMatrix4x4>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QSphereMesh>
#include <QtMath>

using Qt3DCore::QEntity;
using T3D = Qt3DCore::QTransform;

namespace {

// Regular hexagons: fixed joints on r = 0.1 m at Z = -0.3 m, mobile joints on
// r = 0.06 m at Z = 0, joint k at k x 60 degrees (joint 1 on +X).
const double FIXED_R = 0.1;
// Widths stay in metres here, as the parameter table holds them; hexagonJointMm turns them into
// millimetres for comparisons against the scene.
const double MOBILE_R = 0.06;
const double FIXED_Z = -0.3;

// Builds one field's 18 strings: the six X values, then the six Y, then the six Z, each written
// with 9 decimals. For example, joint 2 of the fixed hexagon gives X 0.050000000 and Y
// 0.086602540.
QStringList hexagonField(double r, double z)
{
    QStringList xs, ys, zs;
    for (int k = 0; k < 6; ++k) {
        const double a = qDegreesToRadians(60.0 * k);
        xs << QString::number(r * qCos(a), 'f', 9);
        ys << QString::number(r * qSin(a), 'f', 9);
        zs << QString::number(z, 'f', 9);
    }
    return xs + ys + zs;
}

// Gives the same joint as hexagonField, but in millimetres and as floats. For example, r = 0.1 and
// k = 0 give (100, 0, -300).
QVector3D hexagonJointMm(double r, double z, int k)
{
    const double a = qDegreesToRadians(60.0 * k);
    return QVector3D(float(1000 * r * qCos(a)), float(1000 * r * qSin(a)), float(1000 * z));
}

// A negative count, the default, declares as many values as are given; a larger count can declare
// values that are not present in the list.
ST_PARAM_DEF field(int id, const QStringList &values, int count = -1)
{
    ST_PARAM_DEF d;
    d.id = id;
    d.type = E_PARAM_TYPE_DOUBLE;
    d.count = count < 0 ? values.size() : count;
    d.value = values;
    return d;
}

// Replaces the singleton's whole parameter table, so fields from an earlier test never leak
// through; cleanup clears it again after each test. A duplicate id would be appended twice to ids
// but keep only the last definition.
void useFields(const QList<ST_PARAM_DEF> &defs)
{
    ST_PARAM_TABLE table;
    for (const ST_PARAM_DEF &d : defs) {
        table.ids.append(d.id);
        table.defs.insert(d.id, d);
    }
    CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable = table;
}

// Field 24 holds the fixed joints, 25 the mobile joints and 302 a height of 0.3 m. The expected
// fixed-platform translation of 300 mm follows from that height.
QList<ST_PARAM_DEF> hexapodFields()
{
    return {field(24, hexagonField(FIXED_R, FIXED_Z)), field(25, hexagonField(MOBILE_R, 0.0)),
            field(302, {"0.300000000"})};
}

// Rails of a hexaglide: leg k runs along (cos, sin, 0.5) of its joint angle,
// arm length 0.05 m + k x 0.01 m.
QList<ST_PARAM_DEF> hexaglideFields()
{
    QStringList dx, dy, dz, arms;
    for (int k = 0; k < 6; ++k) {
        const double a = qDegreesToRadians(60.0 * k);
        dx << QString::number(qCos(a), 'f', 9);
        dy << QString::number(qSin(a), 'f', 9);
        dz << "0.5";
        arms << QString::number(0.05 + 0.01 * k, 'f', 9);
    }
    return hexapodFields() << field(31, dx + dy + dz) << field(32, arms);
}

// Keeps the entities that carry a sphere mesh (joints) or a cylinder mesh (edges and sticks),
// depending on the flag. An entity with neither, such as the mesh entity or a rail, is never
// returned.
QList<QEntity *> entitiesWith(CL_3DObject *part, bool spheres)
{
    QList<QEntity *> found;
    for (QEntity *e : childEntities(part->entity)) {
        if (spheres ? componentOf<Qt3DExtras::QSphereMesh>(e) != nullptr
                    : componentOf<Qt3DExtras::QCylinderMesh>(e) != nullptr)
            found.append(e);
    }
    return found;
}

// Rail entities carry only a transform; their child carries the stick.
QList<QEntity *> railsOf(CL_3DObject *part)
{
    QList<QEntity *> found;
    for (QEntity *e : childEntities(part->entity)) {
        if (!childEntities(e).isEmpty())
            found.append(e);
    }
    return found;
}

// Absolute tolerance, so the default of 1e-3 is tight on millimetre lengths of several hundred.
bool near(float a, float b, float eps = 1e-3f)
{
    return qAbs(a - b) <= eps;
}

} // namespace

class TestWiredModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Resets the shared parameter table so that the next test starts from what its own
        // useFields call puts in.
        CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable = ST_PARAM_TABLE();
    }

    void sizesFollowModelScale()
    {
        useFields(hexapodFields());
        QEntity scene;
        // The scale 0.012 is the only input besides the fields; every radius checked below depends
        // on it.
        auto *wire = new CL_WiredModel(&scene, 0.012f, false); // 300 mm high, 400 mm across
        QVERIFY(wire->parent() == &scene);
        QVERIFY(near(wire->sizeUnit, 8.3333f));
        // The expected values put jointRadius at 1.4 times sizeUnit, edgeRadius at 0.8 times and
        // legRadius at 1.0 times.
        QVERIFY(near(wire->jointRadius, 11.6667f));
        QVERIFY(near(wire->edgeRadius, 6.6667f));
        QVERIFY(near(wire->legRadius, 8.3333f));
        QVERIFY(!wire->hexaglide);

        auto *ball =
            componentOf<Qt3DExtras::QSphereMesh>(entitiesWith(wire->fixedPlatform, true).first());
        QVERIFY(near(ball->radius(), 11.6667f));
        // Mesh resolution does not follow the scale: spheres use 20 rings and 20 slices, edge
        // cylinders 25 rings and 20 slices.
        QCOMPARE(ball->rings(), 20);
        QCOMPARE(ball->slices(), 20);
        auto *edge = componentOf<Qt3DExtras::QCylinderMesh>(
            entitiesWith(wire->mobilePlatform, false).first());
        QVERIFY(near(edge->radius(), 6.6667f));
        QCOMPARE(edge->rings(), 25);
        QCOMPARE(edge->slices(), 20);
    }

    void platformsMatchJoints()
    {
        useFields(hexapodFields());
        QEntity scene;
        auto *wire = new CL_WiredModel(&scene, 1.0f, false);

        // Fixed joints at Z = -300 mm lifted by H = 300 mm: the plane Z = 0.
        QCOMPARE(wire->fixedPlatform->transform->translation(), QVector3D(0, 0, 300));
        // The mobile platform's joints are at Z = 0 already, so its transform stays untouched.
        QVERIFY(wire->mobilePlatform->transform->matrix().isIdentity());

        struct Case
        {
            CL_3DObject *part;
            double r;
            double z;
            float side;
        };
        // A regular hexagon's side equals its radius.
        const Case cases[] = {{wire->fixedPlatform, FIXED_R, FIXED_Z, 100.0f},
                              {wire->mobilePlatform, MOBILE_R, 0.0, 60.0f}};
        for (const Case &c : cases) {
            const auto joints = entitiesWith(c.part, true);
            const auto edges = entitiesWith(c.part, false);
            QCOMPARE(joints.size(), 6);
            QCOMPARE(edges.size(), 6);
            // The 6 joints and 6 edges plus the mesh entity, which has no components. A hexapod
            // platform therefore has no other children.
            QCOMPARE(childEntities(c.part->entity).size(), 12 + 1); // + the empty mesh entity
            QVERIFY(c.part->meshEntity->components().isEmpty());

            for (int k = 0; k < 6; ++k) {
                // Joints are compared by index, so entitiesWith must return them in joint order 1
                // to 6.
                const QVector3D joint = hexagonJointMm(c.r, c.z, k);
                const QVector3D next = hexagonJointMm(c.r, c.z, (k + 1) % 6);
                QVERIFY2(fuzzyVec(componentOf<T3D>(joints.at(k))->translation(), joint, 1e-3f),
                         qPrintable(QString("joint %1").arg(k + 1)));

                // Edge k runs from joint k to joint k+1 (6 closes back on 1).
                auto *t = componentOf<T3D>(edges.at(k));
                const float len = componentOf<Qt3DExtras::QCylinderMesh>(edges.at(k))->length();
                QVERIFY(near(len, c.side));
                // A cylinder mesh lies along its local Y axis and is centred on its transform.
                // Rotating half its length onto the edge direction and subtracting it from the
                // translation gives one end, and adding it gives the other. For example, fixed
                // edge 1 should run from (100, 0, -300) to (50, 86.6, -300), with a length of 100.
                const QVector3D half = t->rotation().rotatedVector(QVector3D(0, len / 2, 0));
                QVERIFY2(fuzzyVec(t->translation() - half, joint, 1e-3f),
                         qPrintable(QString("edge %1").arg(k + 1)));
                QVERIFY(fuzzyVec(t->translation() + half, next, 1e-3f));
            }
            // Only a hexaglide's fixed platform gets rails.
            QVERIFY(railsOf(c.part).isEmpty());
        }
    }

    void legsUseFirstLegLength_data()
    {
        QTest::addColumn<bool>("hexaglide");
        QTest::addColumn<float>("bodyLength");
        QTest::addColumn<float>("bodyRadius");
        QTest::addColumn<float>("rodLength");
        QTest::addColumn<float>("rodRadius");
        // L = |(60, 0, 0) - (100, 0, -300)| = sqrt(40^2 + 300^2) = 302.6549 mm; s = 0.1.
        QTest::newRow("hexapod") << false << 211.8584f << 0.1f << 226.9912f << 0.07f;
        QTest::newRow("hexaglide") << true << 302.6549f << 0.07f << 0.0f << 0.0f;
    }

    void legsUseFirstLegLength()
    {
        QFETCH(bool, hexaglide);
        QFETCH(float, bodyLength);
        QFETCH(float, bodyRadius);
        QFETCH(float, rodLength);
        QFETCH(float, rodRadius);

        // The hexaglide fields are used for the hexapod row as well; the rail fields 31 and 32 do
        // not change its expected leg length.
        useFields(hexaglideFields());
        QEntity scene;
        auto *wire = new CL_WiredModel(&scene, 1.0f, hexaglide);
        // Every actuator uses this one length, taken from leg 1, whatever the other legs measure.
        QVERIFY(qAbs(wire->legLength - 302.6549) < 1e-3);
        QCOMPARE(wire->actuators.size(), 6);

        QSet<Qt3DExtras::QDiffuseSpecularMaterial *> materials;
        for (const auto &leg : wire->actuators) {
            // Each actuator is a pair of distinct parts: the body first, then the rod.
            QVERIFY(leg.first != leg.second);
            const CL_3DObject *parts[2] = {leg.first, leg.second};
            for (int p = 0; p < 2; ++p) {
                const bool body = p == 0;
                const auto sticks = entitiesWith(const_cast<CL_3DObject *>(parts[p]), false);
                QCOMPARE(sticks.size(), 1);
                auto *cyl = componentOf<Qt3DExtras::QCylinderMesh>(sticks.first());
                QVERIFY(near(cyl->length(), body ? bodyLength : rodLength));
                QVERIFY(near(cyl->radius(), body ? bodyRadius : rodRadius, 1e-5f));
                // The body runs from the part's origin along +Y, the rod along -Y.
                const float half = (body ? 0.5f : -0.5f) * (body ? bodyLength : rodLength);
                QVERIFY(fuzzyVec(componentOf<T3D>(sticks.first())->translation(),
                                 QVector3D(0, half, 0), 1e-3f));

                auto *m = componentOf<Qt3DExtras::QDiffuseSpecularMaterial>(sticks.first());
                QVERIFY(m && m == parts[p]->opaqueMaterial);
                QCOMPARE(m->diffuse().value<QColor>(), QColor(192, 203, 217));
                QCOMPARE(m->ambient(), QColor(64, 67, 72));
                QCOMPARE(m->specular().value<QColor>(), QColor(0, 0, 0));
                QCOMPARE(m->shininess(), 1000.0f);
                materials.insert(m);
            }
        }
        // Twelve distinct pointers mean that no two actuator parts share a material, even though
        // all twelve have the same colours.
        QCOMPARE(materials.size(), 12); // one material per actuator part
    }

    void platformMaterialIsSharedAndRecoloured()
    {
        useFields(hexapodFields());
        QEntity scene;
        auto *wire = new CL_WiredModel(&scene, 1.0f, false);
        CL_3DObject *mobile = wire->mobilePlatform;
        auto *material = mobile->opaqueMaterial;
        QVERIFY(material);
        QCOMPARE(material->diffuse().value<QColor>(), QColor(24, 69, 140));
        QCOMPARE(material->ambient(), QColor(0, 51, 153));
        // Every joint and edge of the platform points at the one material held as opaqueMaterial.
        for (QEntity *e : childEntities(mobile->entity)) {
            if (e != mobile->meshEntity)
                QVERIFY(componentOf<Qt3DExtras::QDiffuseSpecularMaterial>(e) == material);
        }
        QVERIFY(wire->fixedPlatform->opaqueMaterial != material);

        // Recolouring changes that shared material in place; the pointer checked next stays the
        // same, so all joints and edges change together.
        mobile->pb_fn_SetColor(QColor(255, 100, 100), QColor(85, 33, 33), false);
        QVERIFY(mobile->opaqueMaterial == material);
        QCOMPARE(material->diffuse().value<QColor>(), QColor(255, 100, 100));
        QCOMPARE(material->ambient(), QColor(85, 33, 33));
    }

    void hexaglideRails()
    {
        useFields(hexaglideFields());
        QEntity scene;
        auto *wire = new CL_WiredModel(&scene, 1.0f, true);
        QVERIFY(railsOf(wire->mobilePlatform).isEmpty());
        const auto rails = railsOf(wire->fixedPlatform);
        QCOMPARE(rails.size(), 6);
        // Six joints, six edges and six rails, plus the mesh entity.
        QCOMPARE(childEntities(wire->fixedPlatform->entity).size(), 18 + 1);

        for (int k = 0; k < 6; ++k) {
            auto *railTransform = componentOf<T3D>(rails.at(k));
            QEntity *stick = childEntities(rails.at(k)).first();
            auto *stickTransform = componentOf<T3D>(stick);
            auto *cyl = componentOf<Qt3DExtras::QCylinderMesh>(stick);
            auto *m = componentOf<Qt3DExtras::QPhongMaterial>(stick);
            // All rail sticks share the model's single Phong rail material, unlike the platform
            // parts, which use diffuse-specular materials.
            QVERIFY(m == wire->railMaterial);
            QCOMPARE(m->diffuse(), QColor(240, 195, 0));
            QCOMPARE(m->ambient(), QColor(80, 65, 0));

            // Field 32 gives leg k an arm of 0.05 + 0.01 k metres, so rail 1 is 50 mm long and
            // rail 6 is 100 mm.
            const float arm = 50.0f + 10.0f * k;
            QVERIFY(near(cyl->length(), arm));
            QVERIFY(near(cyl->radius(), wire->sizeUnit, 1e-6f));

            // The stick's two ends, in the fixed platform's coordinates.
            const QMatrix4x4 m4 = railTransform->matrix() * stickTransform->matrix();
            const QVector3D a = m4.map(QVector3D(0, -arm / 2, 0));
            const QVector3D b = m4.map(QVector3D(0, arm / 2, 0));
            const QVector3D joint = hexagonJointMm(FIXED_R, FIXED_Z, k);
            const double ang = qDegreesToRadians(60.0 * k);
            // Field 31's direction (cos, sin, 0.5) is normalised here, so the far end lies a full
            // arm length from the joint. For k = 0, the direction is (0.894, 0, 0.447).
            const QVector3D d = QVector3D(float(qCos(ang)), float(qSin(ang)), 0.5f).normalized();
            const QVector3D far = joint + arm * d;
            // Either orientation of the stick is accepted, as long as one end is on the joint and
            // the other at the far point; the tolerance is 1e-2 mm.
            const bool ok = (fuzzyVec(a, joint, 1e-2f) && fuzzyVec(b, far, 1e-2f)) ||
                            (fuzzyVec(b, joint, 1e-2f) && fuzzyVec(a, far, 1e-2f));
            QVERIFY2(ok, qPrintable(QString("rail %1").arg(k + 1)));
        }
    }

    // Fields holding fewer values than the wire model indexes, or missing
    // altogether, must not crash it: the absent values read as 0.
    void shortOrMissingFields()
    {
        // Field 24 declared with 6 values only (X of each joint); 302 and 32 absent.
        QStringList xs;
        for (int k = 0; k < 6; ++k)
            xs << QString::number(0.01 * (k + 1), 'f', 9);
        // Field 24 declares 6 values instead of 18, so every fixed joint's Y and Z read 0. Field
        // 31 has 3 of its 18 values, and fields 302 and 32 are missing.
        useFields(
            {field(24, xs), field(25, hexagonField(MOBILE_R, 0.0)), field(31, {"1", "0", "0"})});
        QEntity scene;
        auto *wire = new CL_WiredModel(&scene, 1.0f, true);
        // With field 302 missing, the height reads 0 and the fixed platform is not lifted.
        QCOMPARE(wire->fixedPlatform->transform->translation(), QVector3D(0, 0, 0));
        const auto joints = entitiesWith(wire->fixedPlatform, true);
        QCOMPARE(joints.size(), 6);
        for (int k = 0; k < 6; ++k)
            QVERIFY(fuzzyVec(componentOf<T3D>(joints.at(k))->translation(),
                             QVector3D(10.0f * (k + 1), 0, 0), 1e-3f));
        // Rails are still built from the short field 31 and the missing field 32.
        QCOMPARE(railsOf(wire->fixedPlatform).size(), 6);
        // L = |(60, 0, 0) - (10, 0, 0)|
        QVERIFY(qAbs(wire->legLength - 50.0) < 1e-3);

        // Nothing at all in the set.
        useFields({});
        // A second model is built in the same scene after the table is emptied. It still has six
        // actuators and six mobile joints, and its leg length is 0.
        auto *empty = new CL_WiredModel(&scene, 1.0f, true);
        QCOMPARE(empty->actuators.size(), 6);
        QCOMPARE(empty->legLength, 0.0);
        QCOMPARE(entitiesWith(empty->mobilePlatform, true).size(), 6);
    }
};

HEX_TEST_MAIN(TestWiredModel)
#include "tst_wiredmodel.moc"
