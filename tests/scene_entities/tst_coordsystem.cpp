// Coordinate frame entity: arrows, letters, name label, zoom, clicks.
#include "core/settingsglobals.h"
#include "entitytree.h"
#include "hextest.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3dtext.h"

#include <QPointer>
#include <QSignalSpy>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DRender/QObjectPicker>

using Qt3DCore::QEntity;

namespace {

// Reads the diffuse colour of the Phong material on the label's first direct child entity. It
// expects the label to have at least one child entity and that child to carry a QPhongMaterial.
QColor labelColour(CL_3DText *text)
{
    return componentOf<Qt3DExtras::QPhongMaterial>(childEntities(text).first())->diffuse();
}

} // namespace

// Each test builds a CL_3DCoordSystem from an arrow parent, a separate label root, two floats and
// a picking flag. With the third argument at 1.0, the arrows measure length 4 and radius 0.2.
class TestCoordSystem : public QObject
{
    Q_OBJECT

private slots:
    // G_DisplayScale is a global that zoomReachesArrowsAndLettersOnly changes, so it is reset
    // before and after each test. Otherwise one test's scale would leak into the label scales
    // checked by the next.
    void init() { G_DisplayScale = 1.0f; }
    void cleanup()
    {
        G_DisplayScale = 1.0f;
        // Labels and materials are removed with deferred deletes, so flushing them here stops one
        // test's leftovers from outliving it.
        runDeferredDeletes();
    }

    // One row per axis. The axis index picks from the X, Y, Z arrays built in axes(), so the rows
    // must stay in that order.
    void axes_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QVector3D>("unit");
        QTest::addColumn<QString>("letter");
        QTest::newRow("X") << 0 << QColor(255, 0, 0) << QVector3D(1, 0, 0) << "X";
        QTest::newRow("Y") << 1 << QColor(0, 255, 0) << QVector3D(0, 1, 0) << "Y";
        QTest::newRow("Z") << 2 << QColor(67, 183, 245) << QVector3D(0, 0, 1) << "Z";
    }

    void axes()
    {
        QFETCH(int, axis);
        QFETCH(QColor, colour);
        QFETCH(QVector3D, unit);
        QFETCH(QString, letter);

        QEntity root;
        QEntity holder(&root);
        // The frame is parented to holder, so holder destroys it. The labels go under root
        // instead, which is why the test expects two different parents.
        auto *frame = new CL_3DCoordSystem(&holder, &root, 1.0f, 2.5f, false);
        CL_3DArrow *arrows[3] = {frame->xArrow, frame->yArrow, frame->zArrow};
        CL_3DText *letters[3] = {frame->xLabel, frame->yLabel, frame->zLabel};

        CL_3DArrow *arrow = arrows[axis];
        QVERIFY(arrow->parent() == frame);
        QCOMPARE(arrow->color, colour);
        QCOMPARE(arrow->length, 4.0f);
        QCOMPARE(arrow->radius, 0.2f);
        QCOMPARE(arrow->direction, unit);
        // Arrows are built along local +Y, and the rotation turns +Y onto the axis. For the X row,
        // (0,1,0) rotated must give (1,0,0).
        QVERIFY(fuzzyVec(arrow->transform->rotation().rotatedVector(QVector3D(0, 1, 0)), unit));

        CL_3DText *label = letters[axis];
        QVERIFY(label->parent() == &root);
        QCOMPARE(label->textMesh->text(), letter);
        // Each letter sits one unit along its own axis, so the X letter is at (1,0,0).
        QCOMPARE(label->outerTransform->translation(), unit);
        QCOMPARE(labelColour(label), colour);
    }

    void frameTreeAndNameLabel()
    {
        QEntity root;
        QEntity holder(&root);
        auto *frame = new CL_3DCoordSystem(&holder, &root, 1.0f, 3.75f, false);
        QVERIFY(componentOf<Qt3DCore::QTransform>(frame) == frame->transform);
        // There are only three direct child entities because all four labels live under the label
        // root, not under the frame.
        QCOMPARE(childEntities(frame).size(), 3); // the three arrows only
        QVERIFY(frame->nameLabel->parent() == &root);
        QVERIFY(frame->nameLabel->textMesh->text().isEmpty());
        // The fourth constructor argument becomes the name label's Y offset: 3.75 gives (1, 3.75,
        // 1).
        QCOMPARE(frame->nameLabel->innerTransform->translation(), QVector3D(1, 3.75f, 1));
        QCOMPARE(labelColour(frame->nameLabel), QColor(0, 0, 0));
        // With the last argument false, the frame creates no pickers.
        QVERIFY(frame->findChildren<Qt3DRender::QObjectPicker *>().isEmpty());
    }

    void zoomReachesArrowsAndLettersOnly()
    {
        // Worked numbers: with zoom argument 2 the arrows scale 0.2/2 = 0.1, the letters
        // 0.15/2/1.25 = 0.06, and the name label 0.15/1.25 = 0.12. After SetZoom(4) the arrows go
        // to 0.05 and the letters to 0.03, while the name label keeps 0.12.
        G_DisplayScale = 1.25f;
        QEntity root;
        auto *frame = new CL_3DCoordSystem(&root, &root, 2.0f, 1.0f, false);
        for (CL_3DArrow *a : {frame->xArrow, frame->yArrow, frame->zArrow})
            QCOMPARE(a->scaleTransform->scale(), 0.1f);
        for (CL_3DText *t : {frame->xLabel.data(), frame->yLabel.data(), frame->zLabel.data()})
            QVERIFY(qAbs(t->outerTransform->scale() - 0.075f / 1.25f) < 1e-6f);
        QVERIFY(qAbs(frame->nameLabel->outerTransform->scale() - 0.15f / 1.25f) < 1e-6f);

        frame->pb_fn_SetZoom(4.0f);
        for (CL_3DArrow *a : {frame->xArrow, frame->yArrow, frame->zArrow})
            QCOMPARE(a->scaleTransform->scale(), 0.05f);
        for (CL_3DText *t : {frame->xLabel.data(), frame->yLabel.data(), frame->zLabel.data()})
            QVERIFY(qAbs(t->outerTransform->scale() - 0.0375f / 1.25f) < 1e-6f);
        QVERIFY(qAbs(frame->nameLabel->outerTransform->scale() - 0.15f / 1.25f) < 1e-6f);
    }

    void showLabels()
    {
        QEntity root;
        auto *frame = new CL_3DCoordSystem(&root, &root, 1.0f, 1.0f, false);
        // The spy watches only the X letter. A second ShowLabels(false) adds no signal because
        // setEnabled emits only on a change, and the name label is never touched.
        QSignalSpy xChanged(frame->xLabel.data(), &Qt3DCore::QNode::enabledChanged);

        frame->pb_fn_ShowLabels(false);
        QVERIFY(!frame->xLabel->isEnabled());
        QVERIFY(!frame->yLabel->isEnabled());
        QVERIFY(!frame->zLabel->isEnabled());
        QVERIFY(frame->nameLabel->isEnabled());
        QCOMPARE(xChanged.count(), 1);

        frame->pb_fn_ShowLabels(false);
        QCOMPARE(xChanged.count(), 1);
        frame->pb_fn_ShowLabels(true);
        QVERIFY(frame->xLabel->isEnabled());
        QCOMPARE(xChanged.count(), 2);
    }

    // Labels are not below the frame: hiding or moving the frame leaves them.
    void labelsIndependentOfFrame()
    {
        QEntity root;
        QEntity holder(&root);
        auto *frame = new CL_3DCoordSystem(&holder, &root, 1.0f, 1.0f, false);
        for (CL_3DText *t : {frame->nameLabel.data(), frame->xLabel.data(), frame->yLabel.data(),
                             frame->zLabel.data()})
            QVERIFY(!isBelow(t, frame));
        // Moving and disabling the frame leaves the letters alone because they sit under the label
        // root. The X letter keeps (1,0,0) and stays enabled.
        frame->transform->setTranslation(QVector3D(5, 5, 5));
        frame->setEnabled(false);
        QCOMPARE(frame->xLabel->outerTransform->translation(), QVector3D(1, 0, 0));
        QVERIFY(frame->xLabel->isEnabled());
        QVERIFY(frame->nameLabel->isEnabled());
    }

    void clicks()
    {
        QEntity root;
        // The last argument true gives each arrow a QObjectPicker child. Emitting clicked directly
        // needs no render pass. The reported index follows the arrow (X=0, Y=1, Z=2), not the
        // click order.
        auto *frame = new CL_3DCoordSystem(&root, &root, 1.0f, 1.0f, true);
        QSignalSpy spy(frame, &CL_3DCoordSystem::pb_sg_AxisClicked);

        // value(0) yields nullptr when an arrow has no picker, which the next check guards
        // against.
        auto pickerOf = [](CL_3DArrow *a) {
            return a->findChildren<Qt3DRender::QObjectPicker *>().value(0);
        };
        QVERIFY(pickerOf(frame->yArrow) && pickerOf(frame->zArrow));
        emit pickerOf(frame->yArrow)->clicked(nullptr);
        emit pickerOf(frame->zArrow)->clicked(nullptr);
        emit pickerOf(frame->xArrow)->clicked(nullptr);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
        QCOMPARE(spy.at(2).at(0).toInt(), 0);

        // Called without a sender: none of the three.
        QVERIFY(QMetaObject::invokeMethod(frame, "pv_sl_AxisClicked", Qt::DirectConnection));
        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(3).at(0).toInt(), -1);
    }

    void labelsDeletedOnce()
    {
        {
            QEntity labelRoot;
            // The arrow parent is null, so deleting the frame only schedules the labels for
            // deletion. The QPointers stay set until the deferred deletes run.
            auto *frame = new CL_3DCoordSystem(nullptr, &labelRoot, 1.0f, 1.0f, false);
            QList<QPointer<CL_3DText>> labels{frame->nameLabel, frame->xLabel, frame->yLabel,
                                              frame->zLabel};
            delete frame;
            for (const auto &l : labels)
                QVERIFY(!l.isNull()); // deferred: still drawn until the loop runs
            runDeferredDeletes();
            for (const auto &l : labels)
                QVERIFY(l.isNull());
        }
        {
            // Deleting the label root first destroys the labels as its children and nulls the
            // frame's guarded pointers. Zoom, ShowLabels and the frame's destructor must then skip
            // them, so the destroyed count stays at 1.
            auto *labelRoot = new QEntity();
            auto *frame = new CL_3DCoordSystem(nullptr, labelRoot, 1.0f, 1.0f, false);
            QSignalSpy nameGone(frame->nameLabel.data(), &QObject::destroyed);
            delete labelRoot;
            QCOMPARE(nameGone.count(), 1);
            QVERIFY(frame->nameLabel.isNull() && frame->zLabel.isNull());
            frame->pb_fn_SetZoom(2.0f);
            frame->pb_fn_ShowLabels(false);
            delete frame;
            runDeferredDeletes();
            QCOMPARE(nameGone.count(), 1);
        }
    }
};

HEX_TEST_MAIN(TestCoordSystem)
#include "tst_coordsystem.moc"
