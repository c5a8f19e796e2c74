#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Ids of the shared text table. Negative ids are button words, 140..147 name
// the limitation bits (bit i of E_KINEMATIC_STATUS is 140 + i), 200..213 are
// application messages and 91..93 the main window's own messages, which live
// in G_WindowTexts.
enum E_TEXT_ID : int
{
    E_TEXT_YES = -1,
    E_TEXT_NO = -2,
    E_TEXT_OK = -3,
    E_TEXT_CANCEL = -4,
    E_TEXT_VALIDATE = -5,
    E_TEXT_APPLY = -6,
    E_TEXT_NEW = -7,
    E_TEXT_OPEN = -8,
    E_TEXT_SAVE = -9,
    E_TEXT_CLEAR = -10,
    E_TEXT_EXPORT = -11,
    E_TEXT_FILE = -12,
    E_TEXT_START = -15,
    E_TEXT_STOP = -16,

    E_TEXT_WINDOW_NEW_PROJECT = 91,
    E_TEXT_WINDOW_SAVE_BEFORE_EXIT = 92,
    E_TEXT_WINDOW_INVALID_PROJECT = 93,

    E_TEXT_LIMIT_FACTORY_WORKSPACE = 140,
    E_TEXT_LIMIT_MACHINE_WORKSPACE = 141,
    E_TEXT_LIMIT_USER_WORKSPACE = 142,
    E_TEXT_LIMIT_ACTUATOR = 143,
    E_TEXT_LIMIT_JOINT = 144,
    E_TEXT_LIMIT_BACKLASH = 145,
    E_TEXT_LIMIT_ACTUATOR_FORCE = 146,
    E_TEXT_LIMIT_PAYLOAD = 147,

    E_TEXT_SCREEN_RESOLUTION = 200,
    E_TEXT_LOG_DIRECTORY = 201,
    E_TEXT_MULTIPLE_INSTANCES = 202,
    E_TEXT_CLOSE_APPLICATION = 203,
    E_TEXT_REALLY_EXIT = 204,
    E_TEXT_DOCUMENTATION_NOT_FOUND = 205,
    E_TEXT_LANGUAGE_NOT_FOUND = 206,
    E_TEXT_COPY_VALUES = 207,
    E_TEXT_PASTE_VALUES = 208,
    E_TEXT_ADD_TO_SEQUENCE = 209,
    E_TEXT_RESET_VALUES = 210,
    E_TEXT_SCREENSHOT_NOT_SAVED = 211,
    E_TEXT_DELETE_ACQUISITION = 212,
    E_TEXT_SHOW_ROTATION_MATRIX = 213
};

// The four tables searched by CL_Generic::pb_fn_GetText, in this order.
extern QMap<int, QString> G_GenericTexts; // filled by pb_fn_InitGenericTexts
extern QMap<int, QString> G_WindowTexts;  // the main window's ids 91..93
extern QMap<int, QString> G_ExtraTexts1;
extern QMap<int, QString> G_ExtraTexts2;

// Static text lookup; never instantiated (the meta-object gives the
// translation context "CL_Generic").
class CL_Generic : public QObject
{
    Q_OBJECT
public:
    // Text of id from the first table holding a non-empty text for it;
    // empty when none does.
    static QString pb_fn_GetText(int id);

    // pb_fn_GetText(id) with the place markers %1, %2... filled from args.
    static QString pb_fn_GetTextWithArgs(int id, const QStringList &args);

    // Rebuilds G_GenericTexts in the current language. The first call also
    // watches the application for language changes, so the table is rebuilt
    // right when a translator is installed or removed.
    static void pb_fn_InitGenericTexts();

private:
    CL_Generic() = delete;
};
