// A part coloured again is drawn in its new colour: one cube in a real Qt3D
// window (run under xvfb-run), coloured red, blue, red and transparent green,
// each picture read back from the renderer.
#include "entitytree.h"
#include "hextest.h"
#include "scene3d/cl_3dobject.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QPointLight>
#include <Qt3DRender/QRenderCapture>

#include <functional>

namespace {

// The middle of a picture of the cube: the pixel counts of each kind.
struct Shares
{
    int red = 0;
    int blue = 0;
    int green = 0;
};

Shares middleShares(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Shares s;
    for (int y = rgb.height() / 3; y < 2 * rgb.height() / 3; ++y) {
        for (int x = rgb.width() / 3; x < 2 * rgb.width() / 3; ++x) {
            const QRgb c = rgb.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            s.red += r > g + 60 && r > b + 60;
            s.blue += b > r + 60 && b > g + 30;
            s.green += g > r + 40 && g > b + 40;
        }
    }
    return s;
}

} // namespace

class TestRecolourRender : public QObject
{
    Q_OBJECT

private slots:
    void recolouredPartIsDrawnInItsNewColour()
    {
        Qt3DExtras::Qt3DWindow view;
        view.defaultFrameGraph()->setClearColor(QColor(Qt::white));
        view.resize(320, 240);
        auto *root = new Qt3DCore::QEntity();
        Qt3DRender::QCamera *camera = view.camera();
        camera->lens()->setPerspectiveProjection(45.0f, 4.0f / 3.0f, 0.1f, 100.0f);
        camera->setPosition(QVector3D(2.0f, 2.0f, 4.0f));
        camera->setViewCenter(QVector3D(0.0f, 0.0f, 0.0f));
        auto *light = new Qt3DCore::QEntity(camera);
        light->addComponent(new Qt3DRender::QPointLight(light));

        auto *part = new CL_3DObject(root);
        part->pb_fn_AddComponent(new Qt3DExtras::QCuboidMesh());
        part->pb_fn_SetColor(QColor(255, 100, 100), QColor(85, 33, 33), false);
        view.setRootEntity(root);

        auto *capture = new Qt3DRender::QRenderCapture();
        Qt3DRender::QFrameGraphNode *frameGraph = view.activeFrameGraph();
        frameGraph->setParent(capture);
        view.setActiveFrameGraph(capture);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // A capture is taken at the next frame drawn, so that it can still
        // show the colour before: the picture is asked again until it shows
        // what is wanted or the time is up.
        const auto drawn = [capture](const std::function<bool(const Shares &)> &shows) {
            QElapsedTimer timer;
            timer.start();
            Shares last;
            while (timer.elapsed() < HEX_HANG_MS) {
                Qt3DRender::QRenderCaptureReply *reply = capture->requestCapture();
                QSignalSpy done(reply, &Qt3DRender::QRenderCaptureReply::completed);
                if (reply->isComplete() || done.wait(5000)) {
                    last = middleShares(reply->image());
                    if (shows(last)) {
                        delete reply;
                        return true;
                    }
                }
                delete reply;
            }
            qWarning("red %d blue %d green %d after %lld ms", last.red, last.blue, last.green,
                     timer.elapsed());
            return false;
        };
        const int enough = 320 * 240 / 9 / 10; // a tenth of the middle

        QVERIFY(drawn([=](const Shares &s) { return s.red > enough && s.blue == 0; }));
        const QStringList layers = shaderLayers(part->opaqueMaterial);

        part->pb_fn_SetColor(QColor(24, 69, 140), QColor(0, 51, 153), false);
        QVERIFY(drawn([=](const Shares &s) { return s.blue > enough && s.red == 0; }));
        part->pb_fn_SetColor(QColor(255, 100, 100), QColor(85, 33, 33), false);
        QVERIFY(drawn([=](const Shares &s) { return s.red > enough && s.blue == 0; }));
        QCOMPARE(shaderLayers(part->opaqueMaterial), layers);

        part->pb_fn_SetColor(QColor(0, 255, 0), QColor(0, 127, 0), true);
        QVERIFY(drawn([=](const Shares &s) { return s.green > enough && s.red == 0; }));
        part->pb_fn_SetColor(QColor(24, 69, 140), QColor(0, 51, 153), false);
        QVERIFY(drawn([=](const Shares &s) { return s.blue > enough && s.green == 0; }));
    }
};

HEX_TEST_MAIN(TestRecolourRender)
#include "tst_recolourrender.moc"
