// Process-wide GUI services: the registry of numeric entry fields and the
// static unit, number and table-text helpers (usable without any widget).
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Direction of a display-unit conversion (display units from G_AppConfig).
enum E_UNIT_CONVERSION
{
    E_UNIT_MM_TO_DISPLAY = 0,  // mm -> Unit_trans
    E_UNIT_DEG_TO_DISPLAY = 1, // degrees -> Unit_rot
    E_UNIT_DISPLAY_TO_MM = 2,  // Unit_trans -> mm
    E_UNIT_DISPLAY_TO_DEG = 3  // Unit_rot -> degrees
};

// State colours of the user interface (pb_fn_GetStateColor).
enum E_STATE_COLOR
{
    E_STATE_COLOR_VALID = 0,       // RGB(116,182,121)
    E_STATE_COLOR_LIGHT_GREEN = 1, // RGB(176,242,181)
    E_STATE_COLOR_INVALID = 2,     // RGB(255,100,100)
    E_STATE_COLOR_WARNING = 3,     // RGB(255,166,106)
    E_STATE_COLOR_DARK_BLUE = 4,   // RGB(0,51,153)
    E_STATE_COLOR_ODD_ROW = 5,     // RGB(245,245,245)
    E_STATE_COLOR_EVEN_ROW = 6     // white; any other index is black
};

// What the registry keeps per entry field. A default record is also what
// pb_fn_GetLineEditInfo returns for a field that is not registered.
struct ST_LINEEDIT_INFO
{
    QLineEdit *lineEdit = nullptr; // the field (also the key)
    QString text;                  // text the registry last wrote into the field
    double value = 0;              // internal units (mm, degrees, or the bare number)
    double lastValue = 0;          // last accepted value
    bool isTranslation = true;     // false: a rotation
    int decimals = -1;             // below 0: the configured digits
    bool convertUnits = true;      // text in the display unit, value in mm/degrees
    bool positiveOnly = false;
    bool editable = true;
    QString owner; // object name of the owning window
};

// Largest magnitude an entry field accepts, in internal units (mm, degrees,
// kg or the bare number). Poses, frames and loads built from such values
// stay far inside single precision (about 3.4e38), where the kinematics is
// computed; a larger value is refused like a text that is no number.
constexpr double K_LINEEDIT_VALUE_LIMIT = 1e9;

// Process-wide font; the main window stores its own font here.
extern QFont G_UiFont;

class CL_GuiManager : public QObject
{
    Q_OBJECT

public:
    static CL_GuiManager *pb_fn_GetInstance();

    // ---- Units, numbers and table text (gui/cl_guimanager_units.cpp) ----

    // mm/degrees <-> configured display units; other directions convert nothing.
    static double pb_fn_ConvertUnit(double value, int direction);
    // Field-dictionary unit <-> SI (unit compared case-insensitively); toSI
    // false takes an SI value and returns it in the named unit.
    static double pb_fn_ConvertToSI(double value, QString unit, bool toSI);
    // QString::toDouble, but any text containing "nan" gives a quiet NaN.
    static double pb_fn_ToDouble(QString text);
    // A finite number in C-locale notation ("." decimal point only).
    static bool pb_fn_IsValidNumber(QString text);
    // "12.500" -> "12.5", "3.000" -> "3"; texts without "." or "," unchanged.
    static QString pb_fn_RemoveTrailingZeros(QString text);
    // Fixed notation, 9 decimals, trailing zeros removed.
    static QString pb_fn_NumberToString(double value);
    // Elements split on TAB, else ";", else " "; empty parts dropped.
    static QStringList pb_fn_SplitLine(QString line, bool commaToPoint);
    // Lines split on CRLF, else LF; empty lines dropped. Without any LF the
    // elements of the single line are returned.
    static QStringList pb_fn_SplitLines(QString text);
    // Dotted versions: false when a part of first exceeds the same part of second.
    static bool pb_fn_IsVersionNotGreater(QString first, QString second);

    // ---- GUI utilities (gui/cl_guimanager_utils.cpp) ----

    static void pb_fn_CopyToClipboard(QString text);
    // Plain text of the clipboard; empty when it holds no text.
    static QString pb_fn_GetClipboardText();
    static QColor pb_fn_GetStateColor(int index);
    static void pb_fn_SetLabelState(QLabel *label, bool greyBorder, bool filled, int state);
    // Centres window on anchor, then keeps it on its screen.
    static void pb_fn_CenterOnWidget(QWidget *window, QWidget *anchor);
    // Sets up button (a new parentless one when null) as a 110 x 80 checkable
    // tool button with its text under the icon.
    static QToolButton *pb_fn_CreateToolButton(QToolButton *button, QString iconPath);
    // For a dialog whose buttons take no Enter of their own (no default, no
    // auto-default): Enter on the push button that has the focus presses it.
    // True when the key was taken.
    static bool pb_fn_PressFocusedButton(QWidget *dialog, QKeyEvent *event);
    // Tab goes from each widget of order to the next (Shift+Tab back).
    static void pb_fn_SetTabChain(const QList<QWidget *> &order);
    // Some of the widget is on its window: it is visible, and it and each of
    // its parents up to the window lie at least in part inside their parent.
    // Qt keeps a dock behind another tab visible and enabled, off the window.
    static bool pb_fn_IsShownToUser(const QWidget *widget);
    // The widget that Tab (forward) or Shift+Tab gives the keyboard to from
    // from: the next one of its window's focus chain that takes Tab, is
    // enabled and shown to the user; null when there is none.
    static QWidget *pb_fn_NextTabStop(QWidget *from, bool forward);

    // ---- Entry-field registry (gui/cl_guimanager.cpp) ----

    // Registers a field; its current text is read at once as a display value.
    void pb_fn_AddLineEdit(QLineEdit *lineEdit, QString owner, bool isTranslation,
                           bool convertUnits, bool positiveOnly, int decimals, bool editable);
    // A copy of the field's record (the default record when not registered).
    ST_LINEEDIT_INFO pb_fn_GetLineEditInfo(QLineEdit *lineEdit);
    // Re-reads the typed text; always emits pb_sg_LineEdit_Updated.
    void pb_fn_UpdateLineEditFromText(QLineEdit *lineEdit, int decimals);
    // Writes a value in internal units; emits nothing. Non-finite values and
    // values beyond K_LINEEDIT_VALUE_LIMIT are refused.
    void pb_fn_SetLineEditValue(QLineEdit *lineEdit, double value, int decimals);
    // Rewrites the text from the stored value (current units and digits).
    void pb_fn_RefreshLineEdit(QLineEdit *lineEdit);
    void pb_fn_ClampLineEdit(QLineEdit *lineEdit, double min, double max);
    // The stored value, fixed notation, 9 decimals.
    QString pb_fn_GetLineEditValueText(QLineEdit *lineEdit);
    // Read-only unless input; sets the style-sheet properties and re-polishes.
    static void pb_fn_SetLineEditStyle(QLineEdit *lineEdit, bool error, bool input,
                                       bool blackBorder);
    void pb_fn_AddToSequence(QStringList values);

signals:
    void pb_sg_LineEdit_Updated(QLineEdit *lineEdit, bool changed);
    void pb_sg_AddToSequence(QStringList values);

private slots:
    void pv_sl_LineEdit_EditingFinished();
    void pv_sl_LineEdit_Edited();
    void pv_sl_LineEdit_CheckValidity(QLineEdit *lineEdit);

private:
    CL_GuiManager();
    ~CL_GuiManager() override;

    // Record of a field; logs a warning and gives null when not registered.
    ST_LINEEDIT_INFO *pv_fn_Find(QLineEdit *lineEdit);
    static int pv_fn_Decimals(ST_LINEEDIT_INFO &info, int decimals);

    QHash<QLineEdit *, ST_LINEEDIT_INFO> pv_lineEdits;
};
