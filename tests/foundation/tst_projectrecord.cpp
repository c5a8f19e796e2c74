// The project record's defaults, its operator and its value semantics.
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hextest.h"

namespace {

// Saves each named environment variable when built and puts it back, or unsets it again, when
// destroyed, so a case can change USERNAME and the like without affecting later cases.
class EnvGuard
{
public:
    explicit EnvGuard(std::initializer_list<const char *> names)
    {
        // Whether the variable is set is recorded apart from its value, because qgetenv gives an
        // empty array both for an unset variable and for one set to empty, and the destructor must
        // restore the right one of the two.
        for (const char *n : names)
            m_saved.append({n, qEnvironmentVariableIsSet(n), qgetenv(n)});
    }
    ~EnvGuard()
    {
        for (const auto &s : m_saved) {
            // A variable that was unset before the guard is unset again rather than left set to an
            // empty value.
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Copies a fixed-size array into a QList so that QCOMPARE can compare it with a list literal.
template <std::size_t N>
QList<double> toList(const std::array<double, N> &a)
{
    return QList<double>(a.begin(), a.end());
}

} // namespace

class TestProjectRecord : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        // Every field below is compared with the value a freshly built record holds.
        const ST_PROJECT p;
        QCOMPARE(p.Version, QStringLiteral("5.1"));
        QCOMPARE(p.Editor, QStringLiteral("Taloryn_1.1.775.211201"));
        QCOMPARE(p.Date, QString());
        QCOMPARE(p.Note, QString());
        QCOMPARE(p.Model, QStringLiteral("VEKO"));
        QCOMPARE(p.Sequence_Data, QString());

        const QList<double> zero3{0, 0, 0};
        const QList<double> zero6{0, 0, 0, 0, 0, 0};
        QCOMPARE(toList(p.Payload_CoG), zero3);
        // The gravity vector is the one three-element vector whose default is not all zeros: (0,
        // 0, -1).
        QCOMPARE(toList(p.Mounting_GravityVct), (QList<double>{0, 0, -1}));
        QCOMPARE(toList(p.CS_PivotPoint), zero3);
        // The seven six-element arrays are reached through pointers so that one loop checks them
        // all.
        for (const auto *six :
             {&p.CS_User, &p.CS_Object, &p.Limit_Machine_Min, &p.Limit_Machine_Max,
              &p.Limit_User_Min, &p.Limit_User_Max, &p.Manual_Command_uTo})
            QCOMPARE(toList(*six), zero6);

        // The numbers that are not 0 by default ...
        QCOMPARE(p.Sequence_PauseDuration, 1.0);
        QCOMPARE(p.Sequence_NumberOfCycle, 1);
        QCOMPARE(p.Manual_SpecificPos, 1);
        QCOMPARE(p.Jog_Increment, 1.0);
        QCOMPARE(p._3D_Zoom, 1.0f);
        // ... and every other one.
        for (double v : {p.Payload_Mass, p.Speed_Trans, p.Speed_Rot, p.TA, p.Speed_Trans_Max,
                         p.Speed_Rot_Max, p.Speed_Trans_Min, p.Speed_Rot_Min, p.TA_Min, p.TA_Max,
                         p.Control_Delay, p.Backlash_Value, p.Sequence_TriggerPeriod})
            QCOMPARE(v, 0.0);
        for (int v : {p.Mounting_Mode, p.StallCurrent, p.Backlash_Axis, p.Manual_CommandMode,
                      p.Sequence_NumberOfTrigger})
            QCOMPARE(v, 0);
        // Together with the loop above, this shows that the vertical mounting enumerator has the
        // value 0.
        QCOMPARE(p.Mounting_Mode, int(E_MOUNTING_VERTICAL));

        for (bool b : {p.CS_Advanced, p.LimitEnable_Machine, p.LimitEnable_User,
                       p.Control_Automated_On, p.Control_Automated_Off, p._3D_ContinuousRotation})
            QCOMPARE(b, false);
        QCOMPARE(p._3D_OrthogonalView, true);

        QCOMPARE(p._3D_View, (QStringList{"11", "11", "11", "0", "0", "1.25"}));
        // The environment and payload parameters share one fourteen-element default list of
        // strings whose first entry is empty.
        const QStringList object{"",  "0", "1", "0", "255", "0", "255",
                                 "0", "0", "0", "0", "0",   "0", "0"};
        QCOMPARE(p.Environment_Params, object);
        QCOMPARE(p.Payload_Params, object);
    }

    // A null QByteArray in a row means the variable is unset, not set to empty. USERNAME wins when
    // set, USER is used when USERNAME is unset, and with neither set the operator is empty.
    void operatorFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("USERNAME") << QByteArray("engineer") << QByteArray("other") << "engineer";
        QTest::newRow("USER when USERNAME unset") << QByteArray() << QByteArray("other") << "other";
        QTest::newRow("none set") << QByteArray() << QByteArray() << "";
    }

    void operatorFromEnvironment()
    {
        QFETCH(QByteArray, username);
        QFETCH(QByteArray, user);
        QFETCH(QString, expected);
        // LOGNAME is guarded and unset too, so the result depends only on the two variables of the
        // row and not on the shell the tests run from.
        EnvGuard guard{"USERNAME", "USER", "LOGNAME"};
        qunsetenv("LOGNAME");
        // The ternary is used as a statement, picking the unset or the set call for the row's
        // value.
        username.isNull() ? qunsetenv("USERNAME") : qputenv("USERNAME", username);
        user.isNull() ? qunsetenv("USER") : qputenv("USER", user);
        // Taken when the record is built, not later.
        const ST_PROJECT p;
        // Changing USERNAME after construction must leave p.Operator as it was, which shows that
        // the name is read once, in the constructor.
        qputenv("USERNAME", "someone else");
        QCOMPARE(p.Operator, expected);
    }

    void copiesAreIndependent()
    {
        ST_PROJECT a;
        a.Model = QStringLiteral("M1");
        a.CS_User[5] = 30.0;
        a._3D_View[5] = QStringLiteral("2");
        // After this copy, b's fixed array and its string list are changed; a keeping its own
        // values shows that the record copies by value.
        ST_PROJECT b = a;
        b.Model = QStringLiteral("M2");
        b.CS_User[5] = -30.0;
        b._3D_View[5] = QStringLiteral("3");
        QCOMPARE(a.Model, QStringLiteral("M1"));
        QCOMPARE(a.CS_User[5], 30.0);
        QCOMPARE(a._3D_View[5], QStringLiteral("2"));
        a = b;
        QCOMPARE(a.CS_User[5], -30.0);

        // "New project": the default record replaces the current one.
        G_Project.Payload_Mass = 12.0;
        // Assigning a default-constructed record is how the global is reset, and it leaves
        // G_Project at its defaults for later cases.
        G_Project = ST_PROJECT();
        QCOMPARE(G_Project.Payload_Mass, 0.0);
    }

    void autosavePath()
    {
        // The autosave path is the data folder, a slash, the file name and the extension, joined
        // in that order.
        QCOMPARE(G_AutosavePath, G_DataFolder + QLatin1Char('/') +
                                     QStringLiteral("project_autosave") +
                                     QStringLiteral(".taloryn"));
    }
};

HEX_TEST_MAIN_CORE(TestProjectRecord)
#include "tst_projectrecord.moc"
