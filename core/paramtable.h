// Field dictionary of model parameter files and the parameter set built from it.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

enum E_PARAM_TYPE
{
    E_PARAM_TYPE_INT = 0,    // "int32", "bool"
    E_PARAM_TYPE_DOUBLE = 1, // "dbl", "aMvt"
    E_PARAM_TYPE_TEXT = 2,   // "str16", "str256"
    E_PARAM_TYPE_NONE = 3    // group row, or an unknown type text
};

// Ids of the dictionary fields the program reads by id, each named after the
// field's variable name. Values are stored in SI units (m, rad, kg, N); the
// readers convert to mm and deg.
enum E_PARAM_ID
{
    E_PARAM_ID_sFileFormat = 2,              // format identifier ("VQM")
    E_PARAM_ID_iFileFormatVersion = 3,       // format version
    E_PARAM_ID_sDatabaseType = 4,            // database type text
    E_PARAM_ID_iDatabaseVersion = 5,         // data version; the default is the oldest one accepted
    E_PARAM_ID_iDate = 6,                    // date of the file; the last header field
    E_PARAM_ID_sProductName = 9,             // product name, orders the model list
    E_PARAM_ID_iKinematics = 17,             // kinematics type; 1 draws the base rails
    E_PARAM_ID_aCxA_FixedJointCoord = 24,    // base joint centres, 3 x 6 (X row, Y row, Z row)
    E_PARAM_ID_aCxA_MobileJointCoord = 25,   // platform joint centres, 3 x 6
    E_PARAM_ID_iActuatorScrewing = 26,       // 1: leg torsion from the screw lead
    E_PARAM_ID_aCxA_FixedJointVct1 = 27,     // base joint first axes, 3 x 6
    E_PARAM_ID_aCxA_MobileJointVct1 = 28,    // platform joint first axes, 3 x 6
    E_PARAM_ID_aCxA_FixedOrgAngleVct = 29,   // base joint angle origins, 3 x 6
    E_PARAM_ID_aCxA_MobileOrgAngleVct = 30,  // platform joint angle origins, 3 x 6
    E_PARAM_ID_aCxA_Hexaglide_Vct = 31,      // base rail directions, 3 x 6
    E_PARAM_ID_ad_Hexaglide_ArmLength = 32,  // base rail lengths, 6
    E_PARAM_ID_dMobilePlatformMass = 34,     // mobile platform mass
    E_PARAM_ID_adMobilePlatformCoG = 35,     // mobile platform centre of gravity, 3
    E_PARAM_ID_dPayload_Max = 124,           // maximum payload
    E_PARAM_ID_aMvt_Limit_mTp_Inf = 126,     // lower travel limits, six axes, machine frame
    E_PARAM_ID_aMvt_Limit_mTp_Sup = 127,     // upper travel limits, six axes, machine frame
    E_PARAM_ID_aMvt_OffsetToSoftLimit = 135, // offsets from factory to soft limits, six axes
    E_PARAM_ID_adActuator_Ratio = 190,       // actuator screw lead, per leg
    E_PARAM_ID_adActuator_Min = 192,         // actuator minimum length, per leg
    E_PARAM_ID_adActuator_Max = 193,         // actuator maximum length, per leg
    E_PARAM_ID_adActuator_DeltaLimit = 194,  // length margin kept inside Min and Max
    E_PARAM_ID_adActuator_TorqueForce_Static_Min = 197, // minimum static leg force
    E_PARAM_ID_adActuator_TorqueForce_Static_Max = 198, // maximum static leg force
    E_PARAM_ID_adActuator_InertiaOutput = 205,          // actuator moving mass, per leg
    E_PARAM_ID_adJoint_FixedAngle1_Min = 211,           // base joint minimum angle
    E_PARAM_ID_adJoint_FixedAngle1_Max = 212,           // base joint maximum angle
    E_PARAM_ID_adJoint_MobileAngle1_Min = 215,          // platform joint minimum angle
    E_PARAM_ID_adJoint_MobileAngle1_Max = 216,          // platform joint maximum angle
    E_PARAM_ID_adJoint_DeltaUJ = 219,                   // joint angle margin
    E_PARAM_ID_sCAD_ModelName = 301,   // mesh folder name; empty or blank: wire model
    E_PARAM_ID_dHeightInZeroPos = 302, // machine height at the zero pose
    E_PARAM_ID_dOverallDiameter = 303, // overall diameter; with the height, sets the scene scale
    E_PARAM_ID_adActuatorBody_AngleInit = 304,    // initial twist of each actuator body mesh
    E_PARAM_ID_adActuatorRod_AngleInit = 305,     // initial twist of each actuator rod mesh
    E_PARAM_ID_aiActuatorBody_OBJselection = 306, // actuator body mesh choice; < 0 mirrors it
    E_PARAM_ID_aiActuatorRod_OBJselection = 307   // actuator rod mesh choice; < 0 mirrors it
};

// One field definition with its values. Qt containers keep copies cheap
// (shared until written) and independent of the definition they came from.
struct ST_PARAM_DEF
{
    QString name;
    int id = -1;
    QString typeText;
    QString arraySizeText;
    QString defaultText;
    E_PARAM_TYPE type = E_PARAM_TYPE_NONE;
    int count = 0;
    int byteSize = 0;
    QStringList textValues;
    QVector<qint32> intData;
    QVector<double> dblData;
    QVariant value; // QStringList of value texts once read; invalid before
};

// A parameter set: every dictionary row, group rows included, in dictionary order.
struct ST_PARAM_TABLE
{
    QList<int> ids;
    QMap<int, ST_PARAM_DEF> defs;
};

// Dictionary text for a format version (only version 1 has one); empty otherwise.
QString getFormalismText(int version);
// Replaces the whole set with the rows of the dictionary text; an empty text leaves it as it was.
void parseFormalism(ST_PARAM_TABLE &set, const QString &text);
// Copy of the definition of id; for an unknown id: id -1, type 3, count 0.
ST_PARAM_DEF getParamDef(const ST_PARAM_TABLE &set, int id);
// Exactly count value texts ("0" texts when the stored list has another length);
// empty for an unknown id.
QStringList getParamValues(const ST_PARAM_TABLE &set, int id);
