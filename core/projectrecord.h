// The project record: every value a project file holds.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

enum E_MOUNTING_MODE
{
    E_MOUNTING_VERTICAL = 0,
    E_MOUNTING_HORIZONTAL = 1,
    E_MOUNTING_FREE = 2
};

// Format version of project files and the program that writes them.
inline const char *const PROJECT_VERSION = "5.1";
inline const char *const PROJECT_PRODUCT_NAME = "Taloryn";
inline const char *const PROJECT_PROGRAM_VERSION = "1.1";
inline const char *const PROJECT_BUILD_ID = "775.211201";

// Plain value type. Fields are named after their keys; those whose key starts
// with a digit carry a leading underscore (_3D_View is the key "3D_View").
// Lists of numbers have a fixed size so that indexing them is always safe.
struct ST_PROJECT
{
    ST_PROJECT(); // defaults; Operator from the environment at this moment

    QString Version;
    QString Editor;
    QString Date;
    QString Operator;
    QString Note;
    QString Model;
    double Payload_Mass = 0;
    std::array<double, 3> Payload_CoG{};
    int Mounting_Mode = E_MOUNTING_VERTICAL;
    std::array<double, 3> Mounting_GravityVct{{0, 0, -1}};
    double Speed_Trans = 0;
    double Speed_Rot = 0;
    double TA = 0;
    double Speed_Trans_Max = 0;
    double Speed_Rot_Max = 0;
    double Speed_Trans_Min = 0;
    double Speed_Rot_Min = 0;
    double TA_Min = 0;
    double TA_Max = 0;
    bool CS_Advanced = false;
    std::array<double, 3> CS_PivotPoint{};
    std::array<double, 6> CS_User{};
    std::array<double, 6> CS_Object{};
    std::array<double, 6> Limit_Machine_Min{};
    std::array<double, 6> Limit_Machine_Max{};
    std::array<double, 6> Limit_User_Min{};
    std::array<double, 6> Limit_User_Max{};
    bool LimitEnable_Machine = false;
    bool LimitEnable_User = false;
    bool Control_Automated_On = false;
    bool Control_Automated_Off = false;
    double Control_Delay = 0;
    int StallCurrent = 0;
    int Backlash_Axis = 0;
    double Backlash_Value = 0;
    int Manual_SpecificPos = 1;
    int Manual_CommandMode = 0;
    std::array<double, 6> Manual_Command_uTo{};
    double Sequence_PauseDuration = 1.0;
    int Sequence_NumberOfTrigger = 0;
    double Sequence_TriggerPeriod = 0;
    int Sequence_NumberOfCycle = 1;
    QString Sequence_Data;
    double Jog_Increment = 1.0;
    QStringList _3D_View; // ST_CAMERA_INFOS: camera position x, y, z, view centre x, y, z
    float _3D_Zoom = 1.0f;
    bool _3D_ContinuousRotation = false;
    bool _3D_OrthogonalView = true;
    QStringList Environment_Params; // ST_SCENE_OBJECT_PARAMS, 14 texts
    QStringList Payload_Params;     // ST_SCENE_OBJECT_PARAMS, 14 texts
};

// The 14-text default of a scene object (no file, opaque green, visible, zero pose).
QStringList defaultSceneObjectParams();
// The default camera: position (11, 11, 11), view centre (0, 0, 1.25).
QStringList defaultCameraInfos();

extern ST_PROJECT G_Project;   // defined with the other settings globals
extern QString G_AutosavePath; // G_DataFolder + "/project_autosave.taloryn"
