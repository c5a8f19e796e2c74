// The program started from the build tree finds the build's own shared data
// (models and meshes laid out beside build/app as an install lays them out
// under <prefix>/share/taloryn) and completes a data folder from it.
#include "hexblackbox.h"
#include "hexdemo.h"
#include "hexfiles.h"
#include "hextest.h"

#include <QDir>

class TestBuildTreeData : public QObject
{
    Q_OBJECT

    hexx::BlackBox box{QStringLiteral("buildtree")};

private slots:
    void initTestCase() { QVERIFY2(box.problem().isEmpty(), qPrintable(box.problem())); }

    // "models/" but no "objects/": the start adds the demo meshes before the
    // model is loaded, so the machine is drawn from them, not as the wire
    // model.
    void meshesAddedToAFolderWithModels()
    {
        const QString base = box.newRunFolder(QStringLiteral("run"));
        QVERIFY(!base.isEmpty());
        QVERIFY(QDir(base + "/data/objects").removeRecursively());
        hexx::Run run;
        const Window main = box.start(run, base);
        QVERIFY2(main != 0, qPrintable(run.log()));
        QVERIFY2(run.waitUntilSaved(box.x, main), qPrintable(run.log()));
        QVERIFY2(run.closeAndWait(box.x), qPrintable(run.log()));
        QCOMPARE(run.process->exitCode(), 0);
        for (const QString &mesh : hexDemoMeshNames()) {
            const QString file = mesh + ".obj";
            QCOMPARE(readAll(base + "/data/objects/VEKO/" + file),
                     readAll(hexDemoMeshFolder() + "/" + file));
        }
        QVERIFY2(!run.output.contains("Wired model loaded"), qPrintable(run.log()));
    }
};

HEX_TEST_MAIN(TestBuildTreeData)
#include "tst_buildtreedata.moc"
