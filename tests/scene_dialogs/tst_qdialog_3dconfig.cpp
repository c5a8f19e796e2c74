// The "3D display" dialog: boxes loaded from the configuration, previews in
// the scene, Ok commits, Cancel / close / Default revert or preview.
#include "core/appconfig.h"
#include "hextest.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scenefixture.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QPushButton>
#include <QtTest/qtestspontaneevent.h>

namespace {
// Field of the configuration, box name and the built-in default, in the
// order of the record.
struct Option
{
    // Pointer to one bool member of ST_APP_CONFIG, so a single table drives reading, inverting and
    // comparing every display switch through config.*field.
    bool ST_APP_CONFIG::*field;
    const char *box;
    // Expected to equal what a default-constructed ST_APP_CONFIG holds for the field;
    // defaultThenOkCommitsTheDefaults checks both sides.
    bool defaultValue;
};

// One row per check box; a switch missing here is never inverted, checked or committed by these
// tests, and the row index doubles as the data row of eachBoxCommitsItsOwnField.
const Option k_Options[] = {
    {&ST_APP_CONFIG::_3D_Floor, "checkBox_Floor", false},
    {&ST_APP_CONFIG::_3D_MachineCS, "checkBox_machCoorSys", false},
    {&ST_APP_CONFIG::_3D_PlatformCS, "checkBox_platfCoorSys", false},
    {&ST_APP_CONFIG::_3D_UserCS, "checkBox_UserCoorSys", true},
    {&ST_APP_CONFIG::_3D_ObjectCS, "checkBox_ObjCoorSys", true},
    {&ST_APP_CONFIG::_3D_PlayloadCOG, "checkBox_PayloadCoG", true},
    {&ST_APP_CONFIG::_3D_FixedPlatform, "checkBox_FixedPlatform", true},
    {&ST_APP_CONFIG::_3D_MobilePlatform, "checkBox_MobilePlatform", true},
    {&ST_APP_CONFIG::_3D_Actuator, "checkBox_Actuators", true},
    {&ST_APP_CONFIG::_3D_GravityVct, "checkBox_gravityVector", true},
    {&ST_APP_CONFIG::_3D_Description, "checkBox_Texts", false},
    {&ST_APP_CONFIG::_3D_ProjectParameters, "checkBox_ProjectParameters", true},
    {&ST_APP_CONFIG::_3D_Position, "checkBox_Position", true},
    {&ST_APP_CONFIG::_3D_Advanced, "checkBox_Advanced", false},
};
} // namespace

// The scene and demo model are built once for the whole run; each test gets a fresh dialog opened
// on the inverted defaults, so Default and revert visibly move the boxes.
class TestQDialog3Dconfig : public QObject
{
    Q_OBJECT

private:
    SceneFixture fixture;
    CL_QDialog_3Dconfig *dialog = nullptr;

    QCheckBox *box(const char *name) const
    {
        // qFatal stops the whole run on a renamed or missing box instead of letting a test go on
        // with a null pointer.
        QCheckBox *b = dialog->findChild<QCheckBox *>(QString::fromLatin1(name));
        if (b == nullptr)
            qFatal("no box %s", name);
        return b;
    }
    QPushButton *button(const char *name) const
    {
        // Unlike box, the lookup result is returned unchecked and can be null.
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // Every switch the opposite of its default, so that Default and revert
    // change every box.
    static ST_APP_CONFIG invertedDefaults()
    {
        // Default-constructed, so only the table's fields differ from the built-in defaults.
        ST_APP_CONFIG config;
        for (const Option &o : k_Options)
            config.*o.field = !o.defaultValue;
        // The loop turned Advanced's default false into true; this puts it back, so Advanced is
        // the one switch whose inverted and default values agree.
        config._3D_Advanced = false; // never set by anything but this dialog
        return config;
    }

    void verifyBoxesShow(const ST_APP_CONFIG &config) const
    {
        for (const Option &o : k_Options)
            QVERIFY2(box(o.box)->isChecked() == config.*o.field, o.box);
    }

    bool floorShown() const
    {
        // A scene without a grid entity counts as showing no floor.
        return fixture.scene->gridEntity != nullptr && fixture.scene->gridEntity->isEnabled();
    }

private slots:
    void initTestCase()
    {
        // true loads the demo model; an empty text means setup succeeded.
        const QString failure = fixture.setUp(true);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { fixture.tearDown(); }

    void init()
    {
        // Floor's default false becomes true here, so tests expect the floor shown at start.
        G_AppConfig = invertedDefaults();
        dialog = new CL_QDialog_3Dconfig(nullptr);
        // pb_fn_Open loads the boxes from G_AppConfig before the window is shown;
        // builtFromTheConfiguration checks the boxes against it.
        dialog->pb_fn_Open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Tests that need previews blocked set modelLoaded back to false themselves; the value
        // lasts across tests because the fixture does.
        fixture.scene->modelLoaded = true;
    }

    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void builtFromTheConfiguration()
    {
        verifyBoxesShow(G_AppConfig);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("3D display"));
        QVERIFY(box("checkBox_Advanced")->isHidden());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(button("pushButton_cancel")));
        // The construction previewed the configuration: floor on.
        QVERIFY(floorShown());
    }

    void togglePreviewsWithoutCommitting()
    {
        QVERIFY(floorShown());
        // The click previews only: the scene loses the floor while G_AppConfig._3D_Floor keeps the
        // committed true.
        box("checkBox_Floor")->click();
        QVERIFY(!floorShown());
        QCOMPARE(G_AppConfig._3D_Floor, true);
        box("checkBox_Floor")->click();
        QVERIFY(floorShown());
    }

    void defaultLoadsWithOnePreview()
    {
        // Spies are created without a parent and freed by qDeleteAll after the checks.
        QList<QSignalSpy *> spies;
        for (const Option &o : k_Options)
            spies << new QSignalSpy(box(o.box), &QCheckBox::toggled);
        // Default must set every box without emitting toggled, then preview once; the floor
        // disappears because its default is false, and the dialog stays open.
        button("pushButton_restore")->click();
        // No box announced itself: the boxes were set muted, and the scene
        // shows the defaults from the one preview that followed.
        for (int i = 0; i < spies.size(); ++i)
            QVERIFY2(spies.at(i)->isEmpty(), k_Options[i].box);
        qDeleteAll(spies);
        verifyBoxesShow(ST_APP_CONFIG());
        QVERIFY(!floorShown());
        QVERIFY(dialog->isVisible());
    }

    void closingReverts_data()
    {
        // how selects the closing path: 0 the Cancel button, 1 close(), 2 the Escape key.
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("title-bar close") << 1;
        QTest::newRow("Escape") << 2;
    }

    void closingReverts()
    {
        QFETCH(int, how);
        // Snapshot of the committed values; Default plus the Position click leave the boxes away
        // from it, so each closing path must bring boxes and scene back to this.
        const ST_APP_CONFIG committed = G_AppConfig;
        button("pushButton_restore")->click();
        box("checkBox_Position")->click();
        QVERIFY(!floorShown());

        if (how == 0)
            button("pushButton_cancel")->click();
        else if (how == 1)
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());

        verifyBoxesShow(committed);
        // The committed _3D_Floor is true, so the revert must show the floor again.
        QVERIFY(floorShown());
        for (const Option &o : k_Options)
            QVERIFY2(G_AppConfig.*o.field == committed.*o.field, o.box);
    }

    void minimisingIsNoClosing()
    {
        // The window system hides the dialog with a minimised main window:
        // the uncommitted boxes stay as they are.
        box("checkBox_Floor")->click();
        QHideEvent hidden;
        // The spontaneous flag marks the event as coming from the window system, the case the
        // dialog must not treat as closing.
        QSpontaneKeyEvent::setSpontaneous(&hidden);
        // sendEvent would clear the flag; hand it to the filter as the
        // window system's delivery does.
        QObject *asObject = dialog;
        // eventFilter is public in QObject, so calling through a QObject pointer reaches the
        // dialog's override directly; false means the event was not consumed.
        QVERIFY(!asObject->eventFilter(dialog, &hidden));
        QVERIFY(!box("checkBox_Floor")->isChecked());
        QVERIFY(!floorShown());
        QCOMPARE(G_AppConfig._3D_Floor, true);
    }

    void defaultThenOkCommitsTheDefaults()
    {
        // A non-display field changed beforehand must survive Ok unchanged.
        G_AppConfig.Language = QStringLiteral("fr");
        button("pushButton_restore")->click();
        button("pushButton_ok")->click();
        QVERIFY(!dialog->isVisible());
        const ST_APP_CONFIG defaults;
        for (const Option &o : k_Options) {
            QVERIFY2(G_AppConfig.*o.field == o.defaultValue, o.box);
            QVERIFY2(defaults.*o.field == o.defaultValue, o.box);
        }
        // Only the display switches are committed.
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
    }

    void eachBoxCommitsItsOwnField_data()
    {
        QTest::addColumn<int>("option");
        for (int i = 0; i < int(sizeof(k_Options) / sizeof(k_Options[0])); ++i)
            QTest::newRow(k_Options[i].box) << i;
    }

    void eachBoxCommitsItsOwnField()
    {
        QFETCH(int, option);
        const ST_APP_CONFIG before = G_AppConfig;
        // setChecked changes only this box; Ok must then flip exactly this field and keep the
        // others as they were before.
        box(k_Options[option].box)->setChecked(!(before.*k_Options[option].field));
        button("pushButton_ok")->click();
        for (int i = 0; i < int(sizeof(k_Options) / sizeof(k_Options[0])); ++i) {
            const bool expected =
                i == option ? !(before.*k_Options[i].field) : before.*k_Options[i].field;
            QVERIFY2(G_AppConfig.*k_Options[i].field == expected, k_Options[i].box);
        }
    }

    void okReappliesOnTheNextTurn()
    {
        // Boxes changed while no model was loaded reach the scene only
        // through the deferred preview of Ok.
        fixture.scene->modelLoaded = false;
        // With modelLoaded false the click does not reach the scene, so the floor stays shown.
        box("checkBox_Floor")->click();
        QVERIFY(floorShown());
        fixture.scene->modelLoaded = true;
        button("pushButton_ok")->click();
        QCOMPARE(G_AppConfig._3D_Floor, false);
        QVERIFY(floorShown());
        // Right after Ok the scene still shows the floor; QTRY_VERIFY spins the event loop until
        // the deferred preview hides it.
        QTRY_VERIFY(!floorShown());
    }

    void reopenedDialogRevertsAgain()
    {
        // Commits the unchanged inverted defaults; after the second open a Floor click must again
        // be reverted by close.
        button("pushButton_ok")->click();
        dialog->pb_fn_Open();
        dialog->show();
        box("checkBox_Floor")->click();
        dialog->close();
        QCOMPARE(box("checkBox_Floor")->isChecked(), G_AppConfig._3D_Floor);
    }

    void languageChangeRetranslates()
    {
        dialog->setWindowTitle(QStringLiteral("x"));
        box("checkBox_Floor")->setText(QStringLiteral("x"));
        QEvent change(QEvent::LanguageChange);
        // LanguageChange must rewrite the title and the box text set to x above.
        QCoreApplication::sendEvent(dialog, &change);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("3D display"));
        QCOMPARE(box("checkBox_Floor")->text(), QStringLiteral("Support surface / floor"));
    }
};

HEX_TEST_MAIN(TestQDialog3Dconfig)
#include "tst_qdialog_3dconfig.moc"
