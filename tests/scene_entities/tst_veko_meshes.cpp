// The committed VEKO meshes against the model's own geometry: each part must
// sit where the kinematics places it (joint balls on the joint centres, the
// body from the base joint along +Y, the rod from the platform joint along
// -Y, overlapping over the whole actuator range).
#include "hextest.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <QVector3D>

#include <cmath>

namespace {

struct ObjMesh
{
    QVector<QVector3D> v;
    int normals = 0;
    int faces = 0;
    QString error;
};

ObjMesh readObj(const QString &path)
{
    ObjMesh m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m.error = "cannot open " + path;
        return m;
    }
    QTextStream in(&f);
    QList<QStringList> faceLines;
    while (!in.atEnd()) {
        const QStringList items = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (items.isEmpty())
            continue;
        if (items[0] == "v" && items.size() == 4)
            m.v.append(QVector3D(items[1].toFloat(), items[2].toFloat(), items[3].toFloat()));
        else if (items[0] == "vn")
            ++m.normals;
        else if (items[0] == "f")
            faceLines.append(items.mid(1));
    }
    for (const QStringList &corners : faceLines) {
        if (corners.size() < 3)
            m.error = "face with fewer than 3 corners";
        for (const QString &c : corners) {
            const QStringList refs = c.split('/');
            const int vi = refs.value(0).toInt();
            const int ni = refs.value(2).toInt();
            if (vi < 1 || vi > m.v.size() || ni < 1 || ni > m.normals)
                m.error = "face index out of range: " + c;
        }
        ++m.faces;
    }
    return m;
}

// The model's source text: a field name, then its values (SI), tab-separated.
QMap<QString, QVector<double>> readModelText(const QString &path)
{
    QMap<QString, QVector<double>> fields;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fields;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList items = in.readLine().split('\t');
        QVector<double> values;
        bool allNumbers = items.size() > 1;
        for (int i = 1; i < items.size() && allNumbers; ++i) {
            bool ok = false;
            values.append(items[i].toDouble(&ok));
            allNumbers = ok;
        }
        if (allNumbers)
            fields.insert(items[0], values);
    }
    return fields;
}

QVector<QVector3D> jointsMm(const QVector<double> &v)
{
    QVector<QVector3D> joints;
    for (int i = 0; i < 6 && v.size() >= 18; ++i)
        joints.append(
            QVector3D(float(v[i] * 1000), float(v[i + 6] * 1000), float(v[i + 12] * 1000)));
    return joints;
}

float radial(const QVector3D &p) // distance from the Y axis
{
    return std::hypot(p.x(), p.z());
}

} // namespace

class TestVekoMeshes : public QObject
{
    Q_OBJECT

    QMap<QString, QVector<double>> model;
    QMap<QString, ObjMesh> meshes;

private slots:
    void initTestCase()
    {
        model = readModelText(hexSourcePath("data/models/VEKO.txt"));
        QVERIFY2(model.contains("aCxA_FixedJointCoord"), "VEKO.txt missing or unreadable");
        for (const char *name :
             {"actuator_body", "actuator_rod", "fixed_platform", "mobile_platform"})
            meshes.insert(name,
                          readObj(hexSourcePath(QString("data/objects/VEKO/%1.obj").arg(name))));
    }

    void filesAreWellFormed_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"actuator_body", "actuator_rod", "fixed_platform", "mobile_platform"})
            QTest::newRow(n) << QString(n);
    }

    void filesAreWellFormed()
    {
        QFETCH(QString, name);
        const ObjMesh &m = meshes[name];
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QVERIFY(m.v.size() > 8);
        QVERIFY(m.faces > 8);
        QVERIFY(m.normals > 0);
    }

    // Joint balls centred on the joint centres; the base plate below the base
    // joints, the top plate above the platform joints.
    void platformsSitOnTheJoints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("plateBelow");
        QTest::newRow("fixed") << "fixed_platform"
                               << "aCxA_FixedJointCoord" << true;
        QTest::newRow("mobile") << "mobile_platform"
                                << "aCxA_MobileJointCoord" << false;
    }

    void platformsSitOnTheJoints()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(bool, plateBelow);
        const ObjMesh &m = meshes[name];
        const QVector<QVector3D> joints = jointsMm(model.value(field));
        QCOMPARE(joints.size(), 6);

        for (int k = 0; k < 6; ++k) {
            QVector3D sum;
            int n = 0;
            for (const QVector3D &p : m.v) {
                if ((p - joints[k]).length() < 7.0f) {
                    sum += p;
                    ++n;
                }
            }
            QVERIFY2(n >= 20,
                     qPrintable(QString("joint %1: %2 vertices near it").arg(k + 1).arg(n)));
            QVERIFY2(((sum / n) - joints[k]).length() < 0.5f,
                     qPrintable(QString("joint %1 off centre").arg(k + 1)));
        }

        float zJoint = joints[0].z();
        float minZ = 1e9f, maxZ = -1e9f;
        for (const QVector3D &p : m.v) {
            minZ = qMin(minZ, p.z());
            maxZ = qMax(maxZ, p.z());
        }
        if (plateBelow) {
            QVERIFY(maxZ <= zJoint + 7.0f);
            QVERIFY(minZ < zJoint - 10.0f);
        } else {
            QVERIFY(minZ >= zJoint - 7.0f);
            QVERIFY(maxZ > zJoint + 10.0f);
        }
    }

    void actuatorCoversItsStroke()
    {
        const ObjMesh &body = meshes["actuator_body"];
        const ObjMesh &rod = meshes["actuator_rod"];
        const QVector<double> mins = model.value("adActuator_Min");
        const QVector<double> maxs = model.value("adActuator_Max");
        QVERIFY(mins.size() >= 6 && maxs.size() >= 6);
        double shortest = 1e9, longest = 0;
        for (int i = 0; i < 6; ++i) {
            shortest = qMin(shortest, mins[i] * 1000);
            longest = qMax(longest, maxs[i] * 1000);
        }

        // The zero-pose leg lies inside the range.
        const QVector<QVector3D> fixed = jointsMm(model.value("aCxA_FixedJointCoord"));
        const QVector<QVector3D> mobile = jointsMm(model.value("aCxA_MobileJointCoord"));
        for (int i = 0; i < 6; ++i) {
            const double zero = (mobile[i] - fixed[i]).length();
            QVERIFY(zero > shortest && zero < longest);
        }

        float bodyMinY = 1e9f, bodyMaxY = -1e9f, bodyR = 0;
        for (const QVector3D &p : body.v) {
            bodyMinY = qMin(bodyMinY, p.y());
            bodyMaxY = qMax(bodyMaxY, p.y());
            bodyR = qMax(bodyR, radial(p));
        }
        float rodMinY = 1e9f, rodMaxY = -1e9f, rodR = 0;
        for (const QVector3D &p : rod.v) {
            rodMinY = qMin(rodMinY, p.y());
            rodMaxY = qMax(rodMaxY, p.y());
            rodR = qMax(rodR, radial(p));
        }
        // Body: from the base joint along +Y, short of the platform joint at
        // the shortest length.
        QVERIFY(qAbs(bodyMinY) < 0.01f);
        QVERIFY(bodyMaxY < shortest);
        // Rod: from the platform joint along -Y, not through the base joint at
        // the shortest length, still inside the body at the longest.
        QVERIFY(qAbs(rodMaxY) < 0.01f);
        QVERIFY(-rodMinY < shortest);
        QVERIFY(bodyMaxY + (-rodMinY) > longest);
        // A thinner rod in a thicker body, both round about the leg axis.
        QVERIFY(rodR < bodyR);
        QVERIFY(bodyR < 20.0f);
    }
};

HEX_TEST_MAIN_CORE(TestVekoMeshes)
#include "tst_veko_meshes.moc"
