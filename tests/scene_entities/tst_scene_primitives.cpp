// Arrow, label, ball marker, text block and plane, checked on the entity
// tree only (nothing is rendered).
#include "core/settingsglobals.h"
#include "entitytree.h"
#include "hextest.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dplane.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"

#include <QPointer>
#include <QSignalSpy>
#include <QUrl>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QConeMesh>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QSphereMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QMaterial>
#include <Qt3DRender/QObjectPicker>
#include <Qt3DRender/QTexture>

using Qt3DCore::QEntity;
using T3D = Qt3DCore::QTransform;

namespace {

// Collects the text of every message logged while captureMessages is installed; each plane test
// clears it first, so it holds only what the plane constructor logged.
QStringList g_messages;
// Keeps only the text, dropping type and context; the plane tests install it just around the
// constructor and put the previous handler back straight after, so later test output goes where it
// went before.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// A label has exactly one glyph child whose first component is its Phong material (see textTree);
// returns null when the label has no child entity at all.
Qt3DExtras::QPhongMaterial *glyphMaterial(CL_3DText *text)
{
    const auto glyphs = childEntities(text);
    return glyphs.isEmpty() ? nullptr : componentOf<Qt3DExtras::QPhongMaterial>(glyphs.first());
}

// A line's offset lives on innerTransform, while outerTransform carries the scale and stays at the
// origin (textTree shows SetPosition moving only the inner one).
QVector3D linePosition(CL_3DText *line)
{
    return line->innerTransform->translation();
}

} // namespace

// Each slot builds its own QEntity root on the stack, so everything created with new under it is
// freed when the slot returns.
class TestScenePrimitives : public QObject
{
    Q_OBJECT

private slots:
    // G_DisplayScale is global and CL_3DText reads it whenever it computes its scale, so every
    // test must start from 1 whatever the last one set.
    void init() { G_DisplayScale = 1.0f; }
    void cleanup()
    {
        G_DisplayScale = 1.0f;
        // Labels removed by a marker or text block are deleted later, not at once; flushing them
        // here keeps one test's leftovers out of the next.
        runDeferredDeletes();
    }

    // ---- arrow
    void arrowTree()
    {
        QEntity root;
        // As the checks below read them: zoom 2, no picking (false, see arrowPicking), shaft
        // length 4, and 0.2, which appears both as shaft radius and as the numerator of the body
        // scale.
        auto *arrow = new CL_3DArrow(&root, QColor(255, 0, 0), 2.0f, false, 4.0f, 0.2f);

        // arrow->transform sits on the arrow entity itself, and the stored direction starts as +Y
        // before any SetDirection.
        QVERIFY(componentOf<T3D>(arrow) == arrow->transform);
        QCOMPARE(arrow->direction, QVector3D(0, 1, 0));

        // Tree shape: arrow, then one body entity carrying scaleTransform, then the shaft and head
        // entities below it.
        const auto bodies = childEntities(arrow);
        QCOMPARE(bodies.size(), 1);
        QEntity *body = bodies.first();
        QVERIFY(componentOf<T3D>(body) == arrow->scaleTransform);
        QCOMPARE(arrow->scaleTransform->scale(), 0.1f); // 0.2 / zoom 2

        const auto parts = childEntities(body);
        QCOMPARE(parts.size(), 2);
        // Shaft and head are told apart by mesh type, not child order, so the test does not depend
        // on which was created first.
        QEntity *shaft = nullptr;
        QEntity *head = nullptr;
        for (QEntity *e : parts) {
            if (componentOf<Qt3DExtras::QCylinderMesh>(e))
                shaft = e;
            if (componentOf<Qt3DExtras::QConeMesh>(e))
                head = e;
        }
        QVERIFY(shaft && head);

        // A Qt3D cylinder is centred on its origin along Y, so length 4 translated to y 2 spans y
        // 0 to 4, and the cone at y 4 starts where the shaft ends.
        auto *cyl = componentOf<Qt3DExtras::QCylinderMesh>(shaft);
        QCOMPARE(cyl->rings(), 25);
        QCOMPARE(cyl->slices(), 20);
        QCOMPARE(cyl->radius(), 0.2f);
        QCOMPARE(cyl->length(), 4.0f);
        QCOMPARE(componentOf<T3D>(shaft)->translation(), QVector3D(0, 2, 0));

        auto *cone = componentOf<Qt3DExtras::QConeMesh>(head);
        QCOMPARE(cone->topRadius(), 0.0f);
        // The cone's base radius 0.4 is twice the shaft radius 0.2, and its length here is 0.8.
        QCOMPARE(cone->bottomRadius(), 0.4f);
        QCOMPARE(cone->length(), 0.8f);
        QCOMPARE(cone->rings(), 25);
        QCOMPARE(cone->slices(), 20);
        QCOMPARE(componentOf<T3D>(head)->translation(), QVector3D(0, 4, 0));

        // One material shared by shaft and head.
        QVERIFY(componentOf<Qt3DExtras::QPhongMaterial>(shaft) == arrow->material);
        QVERIFY(componentOf<Qt3DExtras::QPhongMaterial>(head) == arrow->material);
        QCOMPARE(arrow->material->specular(), QColor(0, 0, 0));
        QCOMPARE(arrow->material->shininess(), 1000.0f);

        // Only the body scale changes with zoom: 0.2 / 0.5 = 0.4, against 0.2 / 2 = 0.1 at
        // construction.
        arrow->pb_fn_SetZoom(0.5f);
        QCOMPARE(arrow->scaleTransform->scale(), 0.4f);
    }

    // Worked row: 255 / 3 = 85 ambient; 255 x 0.699999988 = 178.49..., truncated to 178; hover
    // ambient 178 / 3 = 59.3, giving 59.
    void arrowColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("ambient");
        QTest::addColumn<QColor>("hover");
        QTest::addColumn<QColor>("hoverAmbient");
        // Hover = channel x 0.699999988 (float 0.7), truncated; ambient = channel / 3.
        QTest::newRow("red") << QColor(255, 0, 0) << QColor(85, 0, 0) << QColor(178, 0, 0)
                             << QColor(59, 0, 0);
        // 140 x 0.699999988 = 97.99..., truncated to 97 where rounding would give 98, and 100
        // gives 69 the same way; ambient 140 / 3 = 46.67, truncated to 46.
        QTest::newRow("ten and 140")
            << QColor(10, 140, 100) << QColor(3, 46, 33) << QColor(6, 97, 69) << QColor(2, 32, 23);
        // 240 / 3 = 80 and 195 / 3 = 65; hover 240 gives 167.99 truncated to 167, and 195 gives
        // 136.5 truncated to 136.
        QTest::newRow("gravity yellow")
            << QColor(240, 195, 0) << QColor(80, 65, 0) << QColor(167, 136, 0) << QColor(55, 45, 0);
        // The normal colour is used as given; only the derived colours are opaque.
        QTest::newRow("translucent")
            << QColor(255, 0, 0, 128) << QColor(85, 0, 0) << QColor(178, 0, 0) << QColor(59, 0, 0);
    }

    void arrowColours()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, ambient);
        QFETCH(QColor, hover);
        QFETCH(QColor, hoverAmbient);

        QEntity root;
        auto *arrow = new CL_3DArrow(&root, colour, 1.0f, true, 4.0f, 0.2f);
        QCOMPARE(arrow->material->diffuse(), colour);
        QCOMPARE(arrow->material->ambient(), ambient);

        // The test emits the picker's signals itself instead of sending mouse events, so no window
        // or renderer is needed.
        const auto pickers = arrow->findChildren<Qt3DRender::QObjectPicker *>();
        QCOMPARE(pickers.size(), 1);
        Qt3DRender::QObjectPicker *picker = pickers.first();
        QSignalSpy clicked(arrow, &CL_3DArrow::pb_sg_MeshClicked);

        emit picker->entered();
        QCOMPARE(arrow->material->diffuse(), hover);
        QCOMPARE(arrow->material->ambient(), hoverAmbient);
        emit picker->exited();
        QCOMPARE(arrow->material->diffuse(), colour);
        QCOMPARE(arrow->material->ambient(), ambient);

        // A click while hovered puts the normal colours back and emits pb_sg_MeshClicked once; a
        // null pick event is all the handler needs here.
        emit picker->entered();
        emit picker->clicked(nullptr);
        QCOMPARE(arrow->material->diffuse(), colour);
        QCOMPARE(arrow->material->ambient(), ambient);
        QCOMPARE(clicked.count(), 1);
    }

    void arrowPicking()
    {
        QEntity root;
        auto *plain = new CL_3DArrow(&root, QColor(0, 255, 0), 1.0f, false, 4.0f, 0.2f);
        QVERIFY(plain->findChildren<Qt3DRender::QObjectPicker *>().isEmpty());

        auto *pickable = new CL_3DArrow(&root, QColor(0, 255, 0), 1.0f, true, 4.0f, 0.2f);
        const auto pickers = pickable->findChildren<Qt3DRender::QObjectPicker *>();
        QCOMPARE(pickers.size(), 1);
        QVERIFY(pickers.first()->isHoverEnabled());
        // Only the shaft carries it; the head cannot be picked.
        const auto owners = pickers.first()->entities();
        QCOMPARE(owners.size(), 1);
        QVERIFY(componentOf<Qt3DExtras::QCylinderMesh>(owners.first()) != nullptr);
    }

    // Directions need not be unit length, while the expected pointing is normalised: (3, 4, 0) has
    // length 5, giving (0.6, 0.8, 0); "half turn" is exactly opposite the default +Y.
    void arrowDirection_data()
    {
        QTest::addColumn<QVector3D>("direction");
        QTest::addColumn<QVector3D>("pointsTo");
        QTest::newRow("down -Z") << QVector3D(0, 0, -1) << QVector3D(0, 0, -1);
        QTest::newRow("long +Y") << QVector3D(0, 2, 0) << QVector3D(0, 1, 0);
        QTest::newRow("half turn") << QVector3D(0, -1, 0) << QVector3D(0, -1, 0);
        QTest::newRow("slanted") << QVector3D(3, 4, 0) << QVector3D(0.6f, 0.8f, 0);
    }

    void arrowDirection()
    {
        QFETCH(QVector3D, direction);
        QFETCH(QVector3D, pointsTo);

        QEntity root;
        auto *arrow = new CL_3DArrow(&root, QColor(1, 2, 3), 1.0f, false, 4.0f, 0.2f);
        // Before any SetDirection the rotation leaves +Y where it is.
        QVERIFY(fuzzyVec(arrow->transform->rotation().rotatedVector(QVector3D(0, 1, 0)),
                         QVector3D(0, 1, 0)));
        // Translation and scale are set beforehand to show that SetDirection replaces only the
        // rotation.
        arrow->transform->setTranslation(QVector3D(1, 2, 3));
        arrow->transform->setScale(3.0f);

        arrow->pb_fn_SetDirection(direction);
        QCOMPARE(arrow->direction, direction); // stored as given, not normalised
        // The rotated +Y is compared instead of the quaternion's components, because q and -q are
        // the same rotation and a half turn may use any axis perpendicular to Y.
        const QQuaternion q = arrow->transform->rotation();
        QVERIFY2(
            fuzzyVec(q.rotatedVector(QVector3D(0, 1, 0)), pointsTo),
            qPrintable(
                QString("rotation %1 %2 %3 %4").arg(q.scalar()).arg(q.x()).arg(q.y()).arg(q.z())));
        QCOMPARE(arrow->transform->translation(), QVector3D(1, 2, 3));
        QCOMPARE(arrow->transform->scale(), 3.0f);
    }

    void arrowSameDirectionIsIdentity()
    {
        QEntity root;
        // (0, 2, 0) has the default +Y direction, so the rotation must be identity; the absolute
        // scalar is checked because a scalar of -1 is identity too.
        auto *arrow = new CL_3DArrow(&root, QColor(1, 2, 3), 1.0f, false, 4.0f, 0.2f);
        arrow->pb_fn_SetDirection(QVector3D(0, 2, 0));
        const QQuaternion q = arrow->transform->rotation();
        QVERIFY(qFuzzyCompare(qAbs(q.scalar()), 1.0f));
    }

    // ---- label
    void textTree()
    {
        QEntity root;
        auto *text = new CL_3DText(&root, QColor(10, 20, 30), 1.0f);
        QVERIFY(componentOf<T3D>(text) == text->outerTransform);

        const auto glyphs = childEntities(text);
        QCOMPARE(glyphs.size(), 1);
        // The checks go by index, so the order material, mesh, inner transform is fixed for
        // CL_3DText's glyph entity.
        const auto comps = glyphs.first()->components();
        QCOMPARE(comps.size(), 3);
        auto *material = qobject_cast<Qt3DExtras::QPhongMaterial *>(comps.at(0));
        QVERIFY(material != nullptr);
        QVERIFY(comps.at(1) == text->textMesh);
        QVERIFY(comps.at(2) == text->innerTransform);

        // A default QPhongMaterial gives the reference values, showing the label sets only the
        // diffuse colour.
        Qt3DExtras::QPhongMaterial defaults;
        QCOMPARE(material->diffuse(), QColor(10, 20, 30));
        QCOMPARE(material->ambient(), defaults.ambient());
        QCOMPARE(material->specular(), defaults.specular());
        QCOMPARE(material->shininess(), defaults.shininess());

        // Depth 0 makes the extruded text mesh flat.
        QCOMPARE(text->textMesh->depth(), 0.0f);
        QCOMPARE(text->textMesh->font().family(), QString("Calibri"));
        QCOMPARE(text->textMesh->font().pointSize(), 4);
        QVERIFY(text->textMesh->text().isEmpty());
        QCOMPARE(text->innerTransform->translation(), QVector3D(0, 0, 0));

        text->pb_fn_SetText("CoG");
        QCOMPARE(text->textMesh->text(), QString("CoG"));
        text->pb_fn_SetPosition(QVector3D(1, -2.5f, 1));
        QCOMPARE(text->innerTransform->translation(), QVector3D(1, -2.5f, 1));
        QCOMPARE(text->outerTransform->translation(), QVector3D(0, 0, 0));
    }

    // Expected scale = 0.15 / zoom / display scale: 0.15 / 2 / 1.5 = 0.05, 0.15 / 66.666664 =
    // 0.00225, and 0.15 / 0.5 / 2 = 0.15.
    void textScale_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("displayScale");
        QTest::addColumn<float>("scale");
        QTest::newRow("plain") << 1.0f << 1.0f << 0.15f;
        QTest::newRow("zoom 2, dpi 1.5") << 2.0f << 1.5f << 0.05f;
        QTest::newRow("block zoom") << 66.666664f << 1.0f << 0.00225f;
        QTest::newRow("zoom 0.5, dpi 2") << 0.5f << 2.0f << 0.15f;
    }

    void textScale()
    {
        QFETCH(float, zoom);
        QFETCH(float, displayScale);
        QFETCH(float, scale);
        G_DisplayScale = displayScale;
        QEntity root;
        auto *text = new CL_3DText(&root, QColor(0, 0, 0), zoom);
        // A tolerance of 1e-6 is used because the float divisions do not land exactly on the
        // decimal values.
        QVERIFY(qAbs(text->outerTransform->scale() - scale) < 1e-6f);
    }

    void textReadsDisplayScaleOnlyWhenZoomed()
    {
        // Raising G_DisplayScale after construction does not change the scale, which is recomputed
        // only on SetZoom: then 0.15 / 3 / 2 = 0.025.
        QEntity root;
        auto *text = new CL_3DText(&root, QColor(0, 0, 0), 1.0f);
        G_DisplayScale = 2.0f;
        QCOMPARE(text->outerTransform->scale(), 0.15f);
        text->pb_fn_SetZoom(3.0f);
        QVERIFY(qAbs(text->outerTransform->scale() - 0.025f) < 1e-6f); // 0.15 / 3 / 2
    }

    // ---- ball marker
    void sphereTree()
    {
        G_DisplayScale = 1.5f;
        QEntity root;
        QEntity scene(&root);
        // Arguments: parent for the marker, parent for its label, colour, and 2, which appears
        // both as mesh radius and as the zoom dividing the ball scale.
        auto *sphere = new CL_3DSphere(&scene, &root, QColor(240, 195, 0), 2.0f);

        QVERIFY(componentOf<T3D>(sphere) == sphere->transform);
        const auto balls = childEntities(sphere);
        QCOMPARE(balls.size(), 1);
        auto *mesh = componentOf<Qt3DExtras::QSphereMesh>(balls.first());
        QVERIFY(mesh);
        QCOMPARE(mesh->rings(), 20);
        QCOMPARE(mesh->slices(), 20);
        QCOMPARE(mesh->radius(), 2.0f);
        auto *material = componentOf<Qt3DExtras::QPhongMaterial>(balls.first());
        QVERIFY(material);
        QCOMPARE(material->diffuse(), QColor(240, 195, 0));
        // Ambient uses the same channel / 3 rule as the arrow: 240 / 3 = 80 and 195 / 3 = 65.
        QCOMPARE(material->ambient(), QColor(80, 65, 0));
        QVERIFY(componentOf<T3D>(balls.first()) == sphere->scaleTransform);
        QCOMPARE(sphere->scaleTransform->scale(), 0.035f); // 0.07 / 2

        // The label hangs under the label parent, with zoom 1 whatever the marker's.
        QVERIFY(!sphere->label.isNull());
        QVERIFY(sphere->label->parent() == &root);
        QVERIFY(!isBelow(sphere->label, sphere));
        QCOMPARE(sphere->label->innerTransform->translation(), QVector3D(1, 0, 1));
        QVERIFY(sphere->label->textMesh->text().isEmpty());
        QVERIFY(qAbs(sphere->label->outerTransform->scale() - 0.1f) < 1e-6f); // 0.15 / 1 / 1.5
        QCOMPARE(glyphMaterial(sphere->label)->diffuse(), QColor(240, 195, 0));

        sphere->pb_fn_SetZoom(0.5f);
        // Ball scale follows the marker zoom: 0.07 / 0.5 = 0.14, against 0.07 / 2 = 0.035 before.
        QCOMPARE(sphere->scaleTransform->scale(), 0.14f);
        QVERIFY(qAbs(sphere->label->outerTransform->scale() - 0.1f) < 1e-6f);
    }

    // The label lives outside the marker's tree: it goes exactly once,
    // whichever of marker and label parent is destroyed first.
    void sphereLabelDeletedOnce()
    {
        {
            QEntity labelParent;
            // A marker with no scene parent; deleting it only schedules the label's deletion, so
            // the label lives until deferred deletes run.
            auto *sphere = new CL_3DSphere(nullptr, &labelParent, QColor(1, 1, 1), 1.0f);
            QPointer<CL_3DText> label = sphere->label.data();
            QSignalSpy destroyed(label.data(), &QObject::destroyed);
            delete sphere;
            QVERIFY(!label.isNull()); // deferred
            runDeferredDeletes();
            QVERIFY(label.isNull());
            QCOMPARE(destroyed.count(), 1);
        }
        {
            // When the label parent goes first, its children go with it and sphere->label reads
            // null, so the marker's own destructor finds nothing left to delete.
            auto *labelParent = new QEntity();
            auto *sphere = new CL_3DSphere(nullptr, labelParent, QColor(1, 1, 1), 1.0f);
            QSignalSpy destroyed(sphere->label.data(), &QObject::destroyed);
            delete labelParent; // takes the label with it
            QCOMPARE(destroyed.count(), 1);
            QVERIFY(sphere->label.isNull());
            delete sphere; // must not touch the freed label
            runDeferredDeletes();
            QCOMPARE(destroyed.count(), 1);
        }
        {
            // Marker and label in one tree that is torn down at once.
            auto *root = new QEntity();
            auto *scene = new QEntity(root);
            // Marker under scene under root, label directly under root: one delete of root reaches
            // both, and the destroyed count must stay 1 after deferred deletes too.
            auto *sphere = new CL_3DSphere(scene, root, QColor(1, 1, 1), 1.0f);
            QSignalSpy destroyed(sphere->label.data(), &QObject::destroyed);
            delete root;
            runDeferredDeletes();
            QCOMPARE(destroyed.count(), 1);
        }
    }

    // ---- text block
    void textBlockReusesAndClearsLines()
    {
        // With display scale d = 2, lines sit 1.25 x d = 2.5 apart going down, at x 1 and z 1.
        const float d = 2.0f;
        G_DisplayScale = d;
        QEntity root;
        // Block zoom 66.666664, so each line's scale is 0.15 / 66.666664 / 2, about 0.001125,
        // hence the tighter 1e-7 tolerance below.
        auto *block = new CL_3DDebug(&root, 66.666664);
        QVERIFY(componentOf<T3D>(block) == block->transform);
        QVERIFY(block->lines.isEmpty());
        QCOMPARE(block->nextLineHeight, 0.0f);

        block->pb_fn_SetLines({"a", "b", "c"});
        QCOMPARE(block->lines.size(), 3);
        QList<QPointer<CL_3DText>> first;
        for (int i = 0; i < 3; ++i) {
            CL_3DText *line = block->lines.at(i);
            first.append(line);
            QVERIFY(line->parent() == block);
            // Line i at y = -1.25 x 2 x i: 0, -2.5 and -5 for the three lines.
            QCOMPARE(linePosition(line), QVector3D(1, -1.25f * d * i, 1));
            QCOMPARE(glyphMaterial(line)->diffuse(), QColor(24, 69, 140));
            QVERIFY(qAbs(line->outerTransform->scale() - 0.15f / 66.666664f / d) < 1e-7f);
        }
        QCOMPARE(block->lines.at(2)->textMesh->text(), QString("c"));

        // Growing keeps the first labels and adds two below.
        block->pb_fn_SetLines({"1", "2", "3", "4", "5"});
        // Growing from 3 to 5 keeps the same three label objects (the guarded pointers survive,
        // addresses match) and gives them the new texts; the two new lines sit at -7.5 and -10.
        runDeferredDeletes();
        QCOMPARE(block->lines.size(), 5);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!first.at(i).isNull());
            QVERIFY(block->lines.at(i) == first.at(i));
            QCOMPARE(linePosition(block->lines.at(i)), QVector3D(1, -1.25f * d * i, 1));
        }
        QCOMPARE(block->lines.at(0)->textMesh->text(), QString("1"));
        QCOMPARE(linePosition(block->lines.at(3)), QVector3D(1, -3.75f * d, 1));
        QCOMPARE(linePosition(block->lines.at(4)), QVector3D(1, -5.0f * d, 1));
        QCOMPARE(block->lines.at(4)->textMesh->text(), QString("5"));

        // The same count again: nothing created or deleted.
        QList<CL_3DText *> five = block->lines;
        // With the same count, the list keeps the same five pointers and the block still has
        // exactly five label children.
        block->pb_fn_SetLines({"v", "w", "x", "y", "z"});
        runDeferredDeletes();
        QCOMPARE(block->lines, five);
        QCOMPARE(block->findChildren<CL_3DText *>().size(), 5);

        // Shrinking rebuilds from the top; the old labels go later.
        QList<QPointer<CL_3DText>> old;
        for (CL_3DText *line : five)
            old.append(line);
        // Shrinking replaces every label: the two new ones start again at y 0 and -2.5, and the
        // five old ones stay alive, no longer listed, until deferred deletes run.
        block->pb_fn_SetLines({"p", "q"});
        QCOMPARE(block->lines.size(), 2);
        for (const auto &line : old) {
            QVERIFY(!line.isNull()); // still there until the event loop runs
            QVERIFY(!block->lines.contains(line.data()));
        }
        QCOMPARE(linePosition(block->lines.at(0)), QVector3D(1, 0, 1));
        QCOMPARE(linePosition(block->lines.at(1)), QVector3D(1, -1.25f * d, 1));
        runDeferredDeletes();
        for (const auto &line : old)
            QVERIFY(line.isNull());
        QCOMPARE(block->findChildren<CL_3DText *>().size(), 2);

        // An empty list empties lines, resets nextLineHeight to 0, and after deferred deletes
        // leaves no label children.
        block->pb_fn_SetLines({});
        QVERIFY(block->lines.isEmpty());
        QCOMPARE(block->nextLineHeight, 0.0f);
        runDeferredDeletes();
        QVERIFY(block->findChildren<CL_3DText *>().isEmpty());
    }

    void textBlockZoom()
    {
        QEntity root;
        auto *block = new CL_3DDebug(&root, 66.666664);
        block->pb_fn_SetLines({"a", "b"});
        // SetZoom replaces the block zoom of 66.666664; with display scale 1 from init, 0.15 / 2 =
        // 0.075 for existing lines and for lines added afterwards.
        block->pb_fn_SetZoom(2.0f);
        QCOMPARE(block->zoom, 2.0);
        for (CL_3DText *line : qAsConst(block->lines))
            QCOMPARE(line->outerTransform->scale(), 0.075f);
        block->pb_fn_SetLines({"a", "b", "c"});
        QCOMPARE(block->lines.at(2)->outerTransform->scale(), 0.075f);
    }

    // ---- plane
    void planeWithoutTexture()
    {
        g_messages.clear();
        // The handler is swapped only around the constructor, so only the plane's own messages are
        // captured.
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        QEntity root;
        auto *plane = new CL_3DPlane(&root, 3.0f, 2.0f, 4.0f, QString());
        qInstallMessageHandler(previous);
        // With an empty source, exactly one message with this text is logged.
        QCOMPARE(g_messages, QStringList{"Plane created without texture : no source"});

        // Width 3 and height 2 go to the plane mesh; the fourth argument 4 yields scale 0.25,
        // which is also applied to the surface transform.
        QCOMPARE(plane->scale, 0.25f);
        QVERIFY(componentOf<T3D>(plane) == plane->transform);
        const auto surfaces = childEntities(plane);
        QCOMPARE(surfaces.size(), 1);
        auto *mesh = componentOf<Qt3DExtras::QPlaneMesh>(surfaces.first());
        QVERIFY(mesh);
        QCOMPARE(mesh->width(), 3.0f);
        QCOMPARE(mesh->height(), 2.0f);
        auto *t = componentOf<T3D>(surfaces.first());
        QVERIFY(t);
        QCOMPARE(t->scale(), 0.25f);
        // Rotation is checked as -90 about X and 180 about Y, the latter by absolute value because
        // Euler angles read back from a rotation may come out as +180 or -180.
        QVERIFY(qAbs(t->rotationX() - (-90.0f)) < 1e-3f);
        QVERIFY(qAbs(qAbs(t->rotationY()) - 180.0f) < 1e-3f);
        // Without a texture the surface carries no material component at all.
        QCOMPARE(countComponents<Qt3DRender::QMaterial>(surfaces.first()), 0);
    }

    void planeWithTexture()
    {
        g_messages.clear();
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        QEntity root;
        // The path does not need to exist: only the loader's source is read and nothing is
        // rendered.
        auto *plane = new CL_3DPlane(&root, 1.0f, 1.0f, 1.0f, "/nowhere/floor.png");
        qInstallMessageHandler(previous);
        QVERIFY(g_messages.isEmpty());

        const auto surfaces = childEntities(plane);
        QCOMPARE(surfaces.size(), 1);
        auto *material = componentOf<Qt3DExtras::QTextureMaterial>(surfaces.first());
        QVERIFY(material);
        auto *loader = qobject_cast<Qt3DRender::QTextureLoader *>(material->texture());
        QVERIFY(loader);
        QCOMPARE(loader->source(), QUrl::fromLocalFile("/nowhere/floor.png"));
        // Mirroring is off, so the loaded image is not flipped vertically.
        QVERIFY(!loader->isMirrored());
    }
};

HEX_TEST_MAIN(TestScenePrimitives)
#include "tst_scene_primitives.moc"
