// The model list: its order as a function of the names found, and the
// listing of a models folder. Expected orders are worked out by hand from
// the built-in order VEKO TAKI LUSKO FERIM KORVEL DRESO PALIX NEVIR GOLVA TRAVINE.
#include "core/cl_kinematicfile.h"
#include "core/paramtable.h"
#include "core/vqmwriter.h"
#include "hextest.h"
#include "scenetestutil.h"

#include <algorithm>

// Tests for CL_SceneModifier's model list: the pure ordering function, the ordering name taken
// from a product name or file stem, and the listing built from the models folder. The folder tests
// delete and refill G_DataFolder/models themselves.
class TST_SceneModelList : public QObject
{
    Q_OBJECT

private:
    // Writes a copy of the demo model with another product name and version.
    static bool writeModel(const QString &fileName, const QString &product,
                           const QString &version = QString())
    {
        ST_PARAM_TABLE set;
        // readVqmFile gives back a number that is also the key for the formalism text. Any value
        // other than 1 ends the copy with false, so the caller's QVERIFY fails instead of the test
        // writing an empty model.
        const int v = readVqmFile(scenetest::demoModelPath());
        if (v != 1)
            return false;
        // Parsing the formalism first builds the table's layout. readAllValues can only fill in
        // values after that, so these two steps must stay in this order.
        parseFormalism(set, getFormalismText(v));
        readAllValues(set);
        // Both setParamValue calls take the new value as a one-element string list and report
        // success as 0. Anything else counts as a failure here.
        if (setParamValue(set, E_PARAM_ID_sProductName, QVariant(QStringList{product})) != 0)
            return false;
        // An empty version skips this step, so the copy keeps the demo file's own database
        // version.
        if (!version.isEmpty() &&
            setParamValue(set, E_PARAM_ID_iDatabaseVersion, QVariant(QStringList{version})) != 0)
            return false;
        // The file name is used exactly as given. This lets the listing test choose odd suffixes
        // such as ".vqm.bak" or ".VQM".
        return writeVqmFile(set, G_DataFolder + "/models/" + fileName) == E_WRITE_RESULT::Done;
    }

    // The list is taken by value, so the caller's list is left alone. Sorting both sides makes the
    // comparison ignore listing order; order is checked separately through the name pairing and
    // the separator.
    static QStringList sorted(QStringList list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }

private slots:
    // Each row gives the names in the order found, the order expected, and the expected return
    // value. In every row that return is the position of the first name holding "GOLVA", or 0 when
    // no name does.
    void order_data()
    {
        QTest::addColumn<QStringList>("foundNames");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("separator");
        const QStringList builtIn{"VEKO",  "TAKI",  "LUSKO", "FERIM", "KORVEL",
                                  "DRESO", "PALIX", "NEVIR", "GOLVA", "TRAVINE"};
        QStringList reversed = builtIn;
        std::reverse(reversed.begin(), reversed.end());

        // Fed in already ordered, nothing moves. GOLVA sits at index 8 (VEKO 0, TAKI 1, ... NEVIR
        // 7, GOLVA 8), hence the 8.
        QTest::newRow("built-in order kept") << builtIn << builtIn << 8;
        // Each name's predecessors are all absent when it comes: appended.
        QTest::newRow("reversed stays reversed") << reversed << reversed << 1;
        // TAKI comes first while its predecessor VEKO is absent, so TAKI is appended. VEKO has no
        // predecessor, so it is appended after TAKI.
        QTest::newRow("TAKI before VEKO")
            << QStringList{"TAKI", "VEKO"} << QStringList{"TAKI", "VEKO"} << 0;
        QTest::newRow("VEKO before TAKI")
            << QStringList{"VEKO", "TAKI"} << QStringList{"VEKO", "TAKI"} << 0;
        // Worked by hand: VEKO; FERIM goes after VEKO; TAKI goes right after VEKO, ahead of FERIM;
        // LUSKO goes right after TAKI. The result is VEKO TAKI LUSKO FERIM.
        QTest::newRow("inserted after predecessor")
            << QStringList{"VEKO", "FERIM", "TAKI", "LUSKO"}
            << QStringList{"VEKO", "TAKI", "LUSKO", "FERIM"} << 0;
        QTest::newRow("unknown names at the end")
            << QStringList{"VEKO", "ZETA", "TAKI", "ALPHA"}
            << QStringList{"VEKO", "TAKI", "ZETA", "ALPHA"} << 0;
        // An unknown name found first stays ahead of later built-in names.
        QTest::newRow("unknown name first")
            << QStringList{"ZETA", "VEKO", "ALPHA", "FERIM", "TAKI"}
            << QStringList{"ZETA", "VEKO", "TAKI", "FERIM", "ALPHA"} << 0;
        // The duplicate is kept, and TAKI is expected after both copies of VEKO, not between them.
        QTest::newRow("two of one model")
            << QStringList{"VEKO", "VEKO", "TAKI"} << QStringList{"VEKO", "VEKO", "TAKI"} << 0;
        QTest::newRow("GOLVA after VEKO")
            << QStringList{"GOLVA", "VEKO", "NEVIR"} << QStringList{"GOLVA", "VEKO", "NEVIR"} << 0;
        // GOLVA is placed after VEKO, then TAKI is inserted right after VEKO and pushes GOLVA to
        // index 2. That index is the separator.
        QTest::newRow("GOLVA found later")
            << QStringList{"VEKO", "GOLVA", "TAKI"} << QStringList{"VEKO", "TAKI", "GOLVA"} << 2;
        // A name that merely contains GOLVA is still counted: the separator is 1, the position of
        // XGOLVAX.
        QTest::newRow("name holding GOLVA")
            << QStringList{"VEKO", "XGOLVAX"} << QStringList{"VEKO", "XGOLVAX"} << 1;
        QTest::newRow("empty") << QStringList() << QStringList() << 0;
    }

    void order()
    {
        QFETCH(QStringList, foundNames);
        QFETCH(QStringList, names);
        QFETCH(int, separator);
        // File stems tagged by their position, to follow every insertion.
        QStringList foundFiles;
        for (int i = 0; i < foundNames.size(); ++i)
            foundFiles << QStringLiteral("f%1_%2").arg(i).arg(foundNames.at(i));

        // Both outputs are seeded with "stale" to show they are replaced, not appended to.
        QStringList outNames{"stale"}, outFiles{"stale"};
        QCOMPARE(CL_SceneModifier::pb_fn_OrderModels(foundNames, foundFiles, outNames, outFiles),
                 separator);
        QCOMPARE(outNames, names);
        QCOMPARE(outFiles.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(outFiles.at(i).endsWith("_" + names.at(i)), qPrintable(outFiles.join(",")));
        // The set comparison shows no stem is lost or invented. The size check above covers
        // duplicates, which a set would merge.
        QCOMPARE(QSet<QString>(outFiles.begin(), outFiles.end()),
                 QSet<QString>(foundFiles.begin(), foundFiles.end()));
    }

    void orderingName_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("name");
        // Worked example: "TAKI_3 x" is cut at the blank to "TAKI_3", then at the underscore to
        // "TAKI". The stem is not used because a product name is present.
        QTest::newRow("cut at blank then underscore") << "TAKI_3 x"
                                                      << "A"
                                                      << "TAKI";
        QTest::newRow("plain product") << "VEKO"
                                       << "B"
                                       << "VEKO";
        QTest::newRow("stem when no product") << ""
                                              << "LUSKO_2"
                                              << "LUSKO";
        // A blank or underscore at index 0 cuts the name to nothing. The stem is not used as a
        // fallback then.
        QTest::newRow("leading blank") << " VEKO"
                                       << "B"
                                       << "";
        QTest::newRow("leading underscore") << "_VEKO"
                                            << "B"
                                            << "";
    }

    void orderingName()
    {
        QFETCH(QString, product);
        QFETCH(QString, stem);
        QFETCH(QString, name);
        QCOMPARE(CL_SceneModifier::pb_fn_OrderingName(product, stem), name);
    }

    void missingFolder()
    {
        QDir(G_DataFolder + "/models").removeRecursively();
        scenetest::Scene scene;
        // A stale entry is put in first to check that a failed listing clears modelNames rather
        // than leaving it as it was.
        scene.modifier->modelNames = QStringList{"old"};
        const QString folder = G_DataFolder + "/models";
        // qWarning quotes a QString, so the quotes belong to the expected text. A missing warning
        // also fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("\"Couldn't find folder : " + folder + " !\""));
        QCOMPARE(scene.modifier->pb_fn_BuildModelList(), -1);
        QVERIFY(scene.modifier->modelNames.isEmpty());
        QVERIFY(scene.modifier->modelFiles.isEmpty());
    }

    void folderWithoutModels()
    {
        QDir(G_DataFolder + "/models").removeRecursively();
        // The folder exists but holds only a ".txt" file. This gives 0 and an empty list, unlike
        // the -1 for a missing folder.
        QDir().mkpath(G_DataFolder + "/models");
        QFile f(G_DataFolder + "/models/readme.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        scenetest::Scene scene;
        QCOMPARE(scene.modifier->pb_fn_BuildModelList(), 0);
        QVERIFY(scene.modifier->modelFiles.isEmpty());
    }

    void folderListing()
    {
        // The demo install supplies "VEKO.vqm", whose stem and product name are both VEKO, as the
        // map below expects.
        QVERIFY(scenetest::installDemo());
        QVERIFY(writeModel("A.vqm", "TAKI_3 x"));
        QVERIFY(writeModel("golva_one.vqm", "GOLVA"));
        // Only names ending in ".vqm" are models: a backup and a writer's
        // temporary file are not, though they hold a whole model.
        QVERIFY(writeModel("x.vqm.bak", "LUSKO"));
        QVERIFY(writeModel("VEKO.vqm.Ab12Cd", "PALIX"));
        // The stem keeps the inner ".vqm": it is "v2.vqm.x".
        QVERIFY(writeModel("v2.vqm.x.vqm", "NEVIR")); // only the last ".vqm" goes
        // With an empty product name the ordering name falls back to the stem, so this file is
        // listed under "unnamed".
        QVERIFY(writeModel("unnamed.vqm", ""));
        QVERIFY(writeModel("old.vqm", "FERIM", "2107211199"));  // below the lowest database version
        QVERIFY(writeModel("new.vqm", "KORVEL", "2107211200")); // exactly the lowest
        QVERIFY(writeModel("UPPER.VQM", "DRESO"));              // no ".vqm": never tried
        // The name ends in ".vqm" but the file cannot be read as a model, so it is left out of the
        // listing.
        QFile junk(G_DataFolder + "/models/junk.vqm");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is not a model file");
        junk.close();

        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        const int separator = sm->pb_fn_BuildModelList();

        QCOMPARE(sorted(sm->modelFiles),
                 sorted({"VEKO", "A", "golva_one", "v2.vqm.x", "unnamed", "new"}));
        // Names and stems stay paired through the ordering.
        const QMap<QString, QString> nameOf = {{"VEKO", "VEKO"},       {"A", "TAKI"},
                                               {"golva_one", "GOLVA"}, {"v2.vqm.x", "NEVIR"},
                                               {"unnamed", "unnamed"}, {"new", "KORVEL"}};
        QCOMPARE(sm->modelNames.size(), sm->modelFiles.size());
        for (int i = 0; i < sm->modelFiles.size(); ++i)
            QCOMPARE(sm->modelNames.at(i), nameOf.value(sm->modelFiles.at(i)));
        // After ordering, GOLVA's index is the separator, as in the pure ordering rows.
        QCOMPARE(separator, int(sm->modelNames.indexOf("GOLVA")));
    }
};

HEX_TEST_MAIN(TST_SceneModelList)
#include "tst_scenemodellist.moc"
