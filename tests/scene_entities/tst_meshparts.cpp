// Mesh part (one material at a time, deferred mesh replacement) and the
// mesh-built hexapod.
#include "entitytree.h"
#include "hextest.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"

#include <QPointer>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DRender/QMaterial>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QParameter>

using Qt3DCore::QEntity;

namespace {

// One pb_fn_SetColor call. The transparent flag decides whether the opaque or the transparent
// material is shown.
struct ColourStep
{
    QColor diffuse;
    QColor ambient;
    bool transparent;
};
using ColourSteps = QVector<ColourStep>;

const ColourStep kGrey{QColor(192, 203, 217), QColor(64, 67, 72), false};
const ColourStep kRed{QColor(255, 100, 100), QColor(85, 33, 33), false};
const ColourStep kBlue{QColor(24, 69, 140), QColor(0, 51, 153), false};
const ColourStep kClearGreen{QColor(0, 255, 0), QColor(0, 127, 0), true};
const ColourStep kClearRed{QColor(255, 100, 100), QColor(127, 50, 50), true};

// The colour the shader gets: the effect's diffuse parameter.
QVariant shaderDiffuse(Qt3DRender::QMaterial *material)
{
    // Looks up the "kd" parameter on the material's effect. An invalid QVariant comes back when
    // none exists, so a comparison fails instead of crashing. The effect must be non-null.
    for (Qt3DRender::QParameter *p : material->effect()->parameters()) {
        if (p->name() == QLatin1String("kd"))
            return p->value();
    }
    return QVariant();
}

} // namespace

// Registering the vector type lets QTest::addColumn and QFETCH carry whole colour sequences as
// test data.
Q_DECLARE_METATYPE(ColourSteps)

class TestMeshParts : public QObject
{
    Q_OBJECT

private slots:
    // Materials and meshes replaced in a test are deleted deferred, so they are flushed before the
    // next test starts.
    void cleanup() { runDeferredDeletes(); }

    // A fresh part has an entity under the given parent, carrying its transform and exactly one
    // child mesh entity. That child has no components, and mesh, materials and source path stay
    // empty until set.
    void partTree()
    {
        QEntity root;
        auto *part = new CL_3DObject(&root);
        QVERIFY(part->entity != nullptr);
        QVERIFY(part->entity->parent() == &root);
        QVERIFY(componentOf<Qt3DCore::QTransform>(part->entity) == part->transform);
        QCOMPARE(childEntities(part->entity).size(), 1);
        QVERIFY(childEntities(part->entity).first() == part->meshEntity);
        QVERIFY(part->mesh == nullptr);
        QVERIFY(part->opaqueMaterial == nullptr);
        QVERIFY(part->transparentMaterial == nullptr);
        QVERIFY(part->sourcePath.isEmpty());
        QVERIFY(part->meshEntity->components().isEmpty());
    }

    void colourKeepsOrSwitchesMaterial()
    {
        QEntity root;
        auto *part = new CL_3DObject(&root);

        // The first opaque colouring creates a QDiffuseSpecularMaterial with black specular and
        // shininess 1000, attached to the mesh entity.
        part->pb_fn_SetColor(QColor(24, 69, 140), QColor(0, 51, 153), false);
        QPointer<Qt3DExtras::QDiffuseSpecularMaterial> opaque = part->opaqueMaterial;
        QVERIFY(opaque);
        QVERIFY(part->transparentMaterial == nullptr);
        QCOMPARE(opaque->diffuse().value<QColor>(), QColor(24, 69, 140));
        QCOMPARE(opaque->ambient(), QColor(0, 51, 153));
        QCOMPARE(opaque->specular().value<QColor>(), QColor(0, 0, 0));
        QCOMPARE(opaque->shininess(), 1000.0f);
        QVERIFY(part->meshEntity->components().contains(opaque.data()));

        // Same transparency: same material, new colours.
        part->pb_fn_SetColor(QColor(255, 100, 100), QColor(85, 33, 33), false);
        // A second colouring with the same transparency reuses the same material object and only
        // changes its colours, so there is still one material component.
        QVERIFY(part->opaqueMaterial == opaque);
        QCOMPARE(opaque->diffuse().value<QColor>(), QColor(255, 100, 100));
        QCOMPARE(opaque->ambient(), QColor(85, 33, 33));
        QCOMPARE(countComponents<Qt3DRender::QMaterial>(part->meshEntity), 1);

        // Switching to transparent creates a QPhongAlphaMaterial and clears the opaque pointer.
        // The old material is only scheduled for deletion, so its QPointer stays set until the
        // flush.
        part->pb_fn_SetColor(QColor(10, 20, 30), QColor(3, 6, 10), true);
        QPointer<Qt3DExtras::QPhongAlphaMaterial> clear = part->transparentMaterial;
        QVERIFY(clear);
        QVERIFY(part->opaqueMaterial == nullptr);
        // The material folds its own alpha into the colours; compare RGB.
        QCOMPARE(clear->diffuse().rgb(), QColor(10, 20, 30).rgb());
        QCOMPARE(clear->ambient().rgb(), QColor(3, 6, 10).rgb());
        QCOMPARE(clear->specular().rgb(), QColor(0, 0, 0).rgb());
        QCOMPARE(clear->shininess(), 1000.0f);
        Qt3DExtras::QPhongAlphaMaterial defaults;
        // Alpha is left at the QPhongAlphaMaterial default rather than set by the part.
        QCOMPARE(clear->alpha(), defaults.alpha());
        QVERIFY(!opaque.isNull()); // scheduled, not yet gone
        runDeferredDeletes();
        QVERIFY(opaque.isNull());
        QCOMPARE(countComponents<Qt3DRender::QMaterial>(part->meshEntity), 1);

        part->pb_fn_SetColor(QColor(1, 2, 3), QColor(0, 0, 1), false);
        QVERIFY(part->opaqueMaterial != nullptr);
        QVERIFY(part->transparentMaterial == nullptr);
        runDeferredDeletes();
        QVERIFY(clear.isNull());

        // Going back to transparent builds a new material rather than reusing the one deleted
        // before.
        part->pb_fn_SetColor(QColor(1, 2, 3), QColor(0, 0, 1), true);
        QVERIFY(part->transparentMaterial != nullptr);
        QVERIFY(part->transparentMaterial != clear.data());
        runDeferredDeletes();
        QCOMPARE(countComponents<Qt3DRender::QMaterial>(part->meshEntity), 1);
    }

    // A part coloured again and again keeps the shader layers its first
    // colouring gave: a layer change rebuilds the shaders, and a list that
    // grows at each colouring holds memory for good.
    void recolourKeepsShaderLayers_data()
    {
        // The rows are 50 identical colourings, 50 alternating blue/red colourings, and a sequence
        // that crosses transparency both ways and recolours within each kind.
        QTest::addColumn<ColourSteps>("steps");
        ColourSteps same(50, kGrey);
        ColourSteps alternated;
        for (int i = 0; i < 50; ++i)
            alternated << (i % 2 == 0 ? kBlue : kRed);
        QTest::newRow("same colour 50 times") << same;
        QTest::newRow("two colours alternated 50 times") << alternated;
        QTest::newRow("opaque, transparent, opaque, recoloured")
            << ColourSteps{kBlue, kClearGreen, kClearRed, kClearGreen, kBlue, kRed, kBlue, kRed};
    }

    void recolourKeepsShaderLayers()
    {
        QFETCH(ColourSteps, steps);
        QEntity root;
        auto *part = new CL_3DObject(&root);
        QStringList firstOpaque, firstClear;
        // Each step colours the part, flushes deletions and expects exactly one material. The
        // first shader layers seen per kind, opaque or transparent, become the reference that
        // every later colouring of that kind must match.
        for (int i = 0; i < steps.size(); ++i) {
            const ColourStep &step = steps.at(i);
            part->pb_fn_SetColor(step.diffuse, step.ambient, step.transparent);
            runDeferredDeletes();
            QCOMPARE(countComponents<Qt3DRender::QMaterial>(part->meshEntity), 1);
            Qt3DRender::QMaterial *shown =
                step.transparent ? static_cast<Qt3DRender::QMaterial *>(part->transparentMaterial)
                                 : part->opaqueMaterial;
            QVERIFY(shown != nullptr);
            QStringList &first = step.transparent ? firstClear : firstOpaque;
            // The reference is taken at the first step of its kind, and each builder's layer list
            // must include "diffuse".
            if (first.isEmpty()) {
                first = shaderLayers(shown);
                QVERIFY(!first.isEmpty());
                for (const QString &layers : qAsConst(first))
                    QVERIFY(layers.split(QLatin1Char(',')).contains(QStringLiteral("diffuse")));
            }
            const QByteArray where = "after colouring " + QByteArray::number(i + 1) + ": " +
                                     shaderLayers(shown).join(QStringLiteral(" | ")).toUtf8();
            QVERIFY2(shaderLayers(shown) == first, where.constData());
            if (step.transparent) {
                Qt3DExtras::QPhongAlphaMaterial *m = part->transparentMaterial;
                QVERIFY(part->opaqueMaterial == nullptr);
                // The material folds its own alpha into the colours; compare RGB.
                QCOMPARE(m->diffuse().rgb(), step.diffuse.rgb());
                QCOMPARE(m->ambient().rgb(), step.ambient.rgb());
            } else {
                Qt3DExtras::QDiffuseSpecularMaterial *m = part->opaqueMaterial;
                QVERIFY(part->transparentMaterial == nullptr);
                // The effect's "kd" parameter is checked as well as the material property, since
                // the shader reads the parameter.
                QCOMPARE(shaderDiffuse(m).value<QColor>(), step.diffuse);
                QCOMPARE(m->diffuse().value<QColor>(), step.diffuse);
                QCOMPARE(m->ambient(), step.ambient);
            }
        }
    }

    void meshReplaceAndRemove()
    {
        QEntity root;
        auto *part = new CL_3DObject(&root);
        // Removing with no mesh set is a no-op and leaves the pointer null.
        part->pb_fn_RemoveMesh(); // nothing to remove
        QVERIFY(part->mesh == nullptr);

        QPointer<Qt3DRender::QMesh> first = new Qt3DRender::QMesh();
        part->pb_fn_SetMesh(first, 1.0, false);
        QVERIFY(part->mesh == first);
        QVERIFY(part->meshEntity->components().contains(first.data()));

        QPointer<Qt3DRender::QMesh> second = new Qt3DRender::QMesh();
        // Replacing a mesh schedules the old one for deletion, so it survives until the flush.
        // Afterwards only one mesh component remains.
        part->pb_fn_SetMesh(second, 1.0, true);
        QVERIFY(part->mesh == second);
        QVERIFY(!first.isNull()); // deleted later, not at once
        runDeferredDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(countComponents<Qt3DRender::QMesh>(part->meshEntity), 1);

        // Setting the mesh the part already holds keeps it.
        part->pb_fn_SetMesh(second, 1.0, false);
        runDeferredDeletes();
        QVERIFY(!second.isNull());
        QVERIFY(part->mesh == second);

        // Removal clears the pointer at once and deletes the mesh deferred, leaving no mesh
        // component.
        part->pb_fn_RemoveMesh();
        QVERIFY(part->mesh == nullptr);
        runDeferredDeletes();
        QVERIFY(second.isNull());
        QCOMPARE(countComponents<Qt3DRender::QMesh>(part->meshEntity), 0);
    }

    // One QMesh serves as a component of two entities, so entities() reports 2.
    void sharedMesh()
    {
        QEntity root;
        QPointer<Qt3DRender::QMesh> shared = new Qt3DRender::QMesh();
        auto *a = new CL_3DObject(&root);
        auto *b = new CL_3DObject(&root);
        a->pb_fn_SetMesh(shared, 1.0, false);
        b->pb_fn_SetMesh(shared, 1.0, false);
        QVERIFY(a->meshEntity->components().contains(shared.data()));
        QVERIFY(b->meshEntity->components().contains(shared.data()));
        QCOMPARE(shared->entities().size(), 2);

        // Removing it from one part deletes it for both.
        a->pb_fn_RemoveMesh();
        runDeferredDeletes();
        QVERIFY(shared.isNull());
        QVERIFY(b->meshEntity->components().isEmpty());
    }

    // A new hexapod has no parts until pb_fn_Init hands it the two platforms and six body/rod
    // pairs.
    void hexapodInit()
    {
        QEntity scene;
        auto *hexapod = new CL_3DHexapode(&scene);
        QVERIFY(hexapod->parent() == &scene);
        QVERIFY(hexapod->actuators.isEmpty());
        QVERIFY(hexapod->mobilePlatform == nullptr && hexapod->fixedPlatform == nullptr);

        auto *mobile = new CL_3DObject(hexapod);
        auto *fixed = new CL_3DObject(hexapod);
        QList<QPair<CL_3DObject *, CL_3DObject *>> legs;
        for (int i = 0; i < 6; ++i)
            legs.append(qMakePair(new CL_3DObject(hexapod), new CL_3DObject(hexapod)));

        hexapod->pb_fn_Init(mobile, fixed, legs);
        // Clearing the caller's list leaves the actuators intact because Init stored a copy.
        legs.clear(); // the hexapod keeps its own copy
        QVERIFY(hexapod->mobilePlatform == mobile);
        QVERIFY(hexapod->fixedPlatform == fixed);
        QCOMPARE(hexapod->actuators.size(), 6);
        QVERIFY(hexapod->actuators.at(0).first != hexapod->actuators.at(0).second);

        // Parts live and die with the hexapod.
        QPointer<QEntity> bodyEntity = hexapod->actuators.at(5).first->entity;
        QPointer<QEntity> mobileEntity = mobile->entity;
        delete hexapod;
        QVERIFY(bodyEntity.isNull());
        QVERIFY(mobileEntity.isNull());
    }
};

HEX_TEST_MAIN(TestMeshParts)
#include "tst_meshparts.moc"
