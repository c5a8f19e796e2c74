#include "core/projectfile.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/platform.h"
#include "core/projectrecord.h"
#include "core/settingsmap.h"
#include "core/settingsreader.h"
#include "core/textiniformat.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <array>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString kVersion = QString::fromLatin1(PROJECT_VERSION);

QString editorText()
{
    return QStringLiteral("%1_%2.%3")
        .arg(QString::fromLatin1(PROJECT_PRODUCT_NAME),
             QString::fromLatin1(PROJECT_PROGRAM_VERSION), QString::fromLatin1(PROJECT_BUILD_ID));
}

template <std::size_t N>
QStringList numberList(const std::array<double, N> &values)
{
    QStringList list;
    for (double value : values)
        list << CL_GuiManager::pb_fn_NumberToString(value);
    return list;
}

// The list readers guarantee N finite items.
template <std::size_t N>
void fromNumberList(const QStringList &list, std::array<double, N> &values)
{
    for (std::size_t i = 0; i < N && int(i) < list.size(); ++i)
        values[i] = list.at(int(i)).toDouble();
}

// A hand-edited text holding commas reads back as a list; keep it as typed.
QString textOf(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString readText(SettingsMap &settings, const QString &key, const QString &defaultValue)
{
    return textOf(readSettingValue(settings, key, defaultValue, true));
}

bool readBool(SettingsMap &settings, const QString &key, bool defaultValue)
{
    return readSettingValue(settings, key, defaultValue, true).toBool();
}

QString invalidProjectMessage(const QString &path)
{
    QString text = CL_Generic::pb_fn_GetText(E_TEXT_WINDOW_INVALID_PROJECT);
    // The main window fills this text; before it exists the plain message is shown.
    if (text.isEmpty())
        text = QCoreApplication::translate("CL_MainWindow", "Invalid project file: '%1'");
    return text.arg(path);
}

// Why a project file that is there could not be read, in the system's
// words; empty when what stopped the read is no fault of reading (no
// regular file, one too large: no project).
QString unreadableReason(E_READ_STATUS status, const QString &path, const QFile &file)
{
    switch (status) {
    case E_READ_OPEN_FAILED: {
#if defined(Q_OS_UNIX)
        // The open is tried again for its reason; it cannot block.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return platformErrorText(errno);
        ::close(fd);
#endif
        return QStringLiteral("it could not be opened");
    }
    case E_READ_FAILED:
        return file.errorString();
    case E_READ_UNREACHABLE:
        return lookupFailureText(path);
    default:
        return QString();
    }
}

// A write-back that did not reach the disk: the new file in place with its
// folder not synced, or the old file kept.
void logFailedWriteBack(const QString &path, E_WRITE_RESULT written)
{
    if (written == E_WRITE_RESULT::InPlaceNotSynced) {
        qWarning().noquote()
            << QStringLiteral("Repaired values were put in '%1', but the file may not be on the "
                              "disk yet")
                   .arg(path);
    } else {
        qWarning().noquote()
            << QStringLiteral("Repaired values could not be written to '%1'; the file is left as "
                              "it was")
                   .arg(path);
    }
}

} // namespace

// Every key of the record, in writing order.
static void writeProject(SettingsMap &settings, const ST_PROJECT &p)
{
    settings.setValue(QStringLiteral("Version"), kVersion);
    settings.setValue(QStringLiteral("Editor"), editorText());
    settings.setValue(QStringLiteral("Date"), CL_FileManager::pb_fn_GetDateStamp(false));
    settings.setValue(QStringLiteral("Operator"), platformUserName());
    settings.setValue(QStringLiteral("Note"), p.Note);

    settings.beginGroup(QStringLiteral("Configuration"));
    settings.setValue(QStringLiteral("Model"), p.Model);
    settings.setValue(QStringLiteral("Payload_Mass"), p.Payload_Mass);
    settings.setValue(QStringLiteral("Payload_CoG"), numberList(p.Payload_CoG));
    settings.setValue(QStringLiteral("Mounting_Mode"), p.Mounting_Mode);
    settings.setValue(QStringLiteral("Mounting_GravityVct"), numberList(p.Mounting_GravityVct));
    settings.setValue(QStringLiteral("Speed_Trans"), p.Speed_Trans);
    settings.setValue(QStringLiteral("Speed_Rot"), p.Speed_Rot);
    settings.setValue(QStringLiteral("TA"), p.TA);
    settings.setValue(QStringLiteral("CS_Advanced"), p.CS_Advanced);
    settings.setValue(QStringLiteral("CS_PivotPoint"), numberList(p.CS_PivotPoint));
    settings.setValue(QStringLiteral("CS_User"), numberList(p.CS_User));
    settings.setValue(QStringLiteral("CS_Object"), numberList(p.CS_Object));
    settings.setValue(QStringLiteral("Limit_Machine_Min"), numberList(p.Limit_Machine_Min));
    settings.setValue(QStringLiteral("Limit_Machine_Max"), numberList(p.Limit_Machine_Max));
    settings.setValue(QStringLiteral("Limit_User_Min"), numberList(p.Limit_User_Min));
    settings.setValue(QStringLiteral("Limit_User_Max"), numberList(p.Limit_User_Max));
    settings.setValue(QStringLiteral("LimitEnable_Machine"), p.LimitEnable_Machine);
    settings.setValue(QStringLiteral("LimitEnable_User"), p.LimitEnable_User);
    settings.setValue(QStringLiteral("Control_Automated_On"), p.Control_Automated_On);
    settings.setValue(QStringLiteral("Control_Automated_Off"), p.Control_Automated_Off);
    settings.setValue(QStringLiteral("Control_Delay"), p.Control_Delay);
    settings.setValue(QStringLiteral("StallCurrent"), p.StallCurrent);
    settings.setValue(QStringLiteral("Backlash_Axis"), p.Backlash_Axis);
    settings.setValue(QStringLiteral("Backlash_Value"), p.Backlash_Value);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Control"));
    settings.setValue(QStringLiteral("Manual_SpecificPos"), p.Manual_SpecificPos);
    settings.setValue(QStringLiteral("Manual_CommandMode"), p.Manual_CommandMode);
    settings.setValue(QStringLiteral("Manual_Command_uTo"), numberList(p.Manual_Command_uTo));
    settings.setValue(QStringLiteral("Sequence_PauseDuration"), p.Sequence_PauseDuration);
    settings.setValue(QStringLiteral("Sequence_NumberOfTrigger"), p.Sequence_NumberOfTrigger);
    settings.setValue(QStringLiteral("Sequence_TriggerPeriod"), p.Sequence_TriggerPeriod);
    settings.setValue(QStringLiteral("Sequence_NumberOfCycle"), p.Sequence_NumberOfCycle);
    settings.setValue(QStringLiteral("Sequence_Data"), p.Sequence_Data);
    settings.setValue(QStringLiteral("Jog_Increment"), p.Jog_Increment);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("3D"));
    settings.setValue(QStringLiteral("3D_View"), p._3D_View);
    settings.setValue(QStringLiteral("3D_Zoom"), double(p._3D_Zoom));
    settings.setValue(QStringLiteral("3D_OrthogonalView"), p._3D_OrthogonalView);
    settings.setValue(QStringLiteral("3D_ContinuousRotation"), p._3D_ContinuousRotation);
    settings.setValue(QStringLiteral("Environment_Params"), p.Environment_Params);
    settings.setValue(QStringLiteral("Payload_Params"), p.Payload_Params);
    settings.endGroup();
}

E_WRITE_RESULT saveProjectFile(const QString &path, QString *reason)
{
    // Keys of other programs in the old file are kept; its own keys are all
    // written anew. The old file is read only as far as a project can be
    // (the bound of loadProjectFile): one beyond it, or one that cannot be
    // read, gives way to the record alone. A FIFO, a device or a link to
    // one is never read, followed or replaced, nor is a path the system
    // cannot look up.
    const E_READ_STATUS kind = checkRegularFile(path);
    if (kind == E_READ_NOT_REGULAR || kind == E_READ_UNREACHABLE) {
        qWarning().noquote() << readProblemText(kind, path, K_PROJECT_MAX_BYTES);
        qWarning() << QStringLiteral("Project file could not be written: %1").arg(path);
        if (reason != nullptr)
            *reason = nonRegularFileReason(path);
        return E_WRITE_RESULT::NotWritten;
    }
    SettingsMap settings;
    QByteArray old;
    const E_READ_STATUS read = readRegularFile(path, K_PROJECT_MAX_BYTES, old);
    if (read == E_READ_OK) {
        QString problem;
        settings = SettingsMap(textIniMapOf(old, false, &problem));
        if (!problem.isEmpty())
            qWarning().noquote() << QStringLiteral("File '%1' is read as damaged: %2; keys of "
                                                   "other programs in it are not kept")
                                        .arg(path, problem);
    } else if (read != E_READ_MISSING) {
        qWarning().noquote() << readProblemText(read, path, K_PROJECT_MAX_BYTES) +
                                    QStringLiteral("; keys of other programs in it are not kept");
    }
    writeProject(settings, G_Project);
    const E_WRITE_RESULT written =
        writeSettingsFile(path, settings.toMap(), false, K_PROJECT_MAX_BYTES, reason);
    // In place but not synced, the writer's own warning says so.
    if (written == E_WRITE_RESULT::NotWritten)
        qWarning() << QStringLiteral("Project file could not be written: %1").arg(path);
    return written;
}

bool loadProjectFile(const QString &path, bool sayUnreadable)
{
    // Only a regular file of a size a project can have is read: a FIFO would
    // block the open and a device never end. Anything else is no project.
    // The bytes go into a settings map: the readers' repairs are put in
    // place below through the checked write, or not at all.
    const E_READ_STATUS kind = checkRegularFile(path);
    QByteArray bytes;
    QFile file;
    E_READ_STATUS read = kind;
    if (kind == E_READ_OK) {
        read = openRegularFile(path, file);
        if (read == E_READ_OK)
            read = readAtMost(file, K_PROJECT_MAX_BYTES, bytes);
    }
    if ((kind != E_READ_OK && kind != E_READ_MISSING) || read != kind) {
        qWarning().noquote() << readProblemText(read, path, K_PROJECT_MAX_BYTES);
        // A file out of reach may be a good project: the user hears why it
        // cannot be read, not that it is invalid.
        const QString unread = unreadableReason(read, path, file);
        if (unread.isEmpty())
            CL_PopUpManager::pb_fn_PopUp(invalidProjectMessage(path), E_POPUP_WARNING);
        else if (sayUnreadable)
            CL_PopUpManager::pb_fn_PopUp(
                QCoreApplication::translate("CL_MainWindow",
                                            "The project file '%1' cannot be read: %2.")
                    .arg(path, unread),
                E_POPUP_WARNING);
        return false;
    }
    const bool existed = kind == E_READ_OK;
    QVariantMap before;
    if (existed) {
        // A damaged text holds no key, so no "Version": refused below.
        QString problem;
        before = textIniMapOf(bytes, false, &problem);
        if (!problem.isEmpty())
            qWarning().noquote()
                << QStringLiteral("File '%1' is read as damaged: %2").arg(path, problem);
    }
    const ST_PROJECT defaults;
    SettingsMap settings(before);
    // A missing file (the autosave of a first start) starts from the written
    // form of the defaults: the readers then find every key valid, and one
    // line says the file was made, rather than a warning for each key.
    if (!existed)
        writeProject(settings, defaults);
    const QStringList zeros3 = QVector<QString>(3, QStringLiteral("0")).toList();
    const QStringList zeros6 = QVector<QString>(6, QStringLiteral("0")).toList();

    if (existed) {
        const QVariant version = settings.value(QStringLiteral("Version"));
        if (!version.isValid() || version.isNull()) {
            CL_PopUpManager::pb_fn_PopUp(invalidProjectMessage(path), E_POPUP_WARNING);
            return false;
        }
    }

    // Read into a copy so that G_Project changes only as a whole.
    ST_PROJECT p = G_Project;

    const QString version = readText(settings, QStringLiteral("Version"), kVersion);
    if (version != kVersion) {
        qWarning() << QStringLiteral("Wrong version of '%1' file. Current : %2 / Expected : %3")
                          .arg(path, version, kVersion);
    }
    p.Version = kVersion;

    p.Editor = readText(settings, QStringLiteral("Editor"), editorText());
    p.Date = readText(settings, QStringLiteral("Date"), CL_FileManager::pb_fn_GetDateStamp(false));
    p.Operator = readText(settings, QStringLiteral("Operator"), platformUserName());
    p.Note = readText(settings, QStringLiteral("Note"), QString());

    // Files written by another program share only the sequence settings.
    const bool ownFile =
        p.Editor.contains(QString::fromLatin1(PROJECT_PRODUCT_NAME), Qt::CaseSensitive);

    if (ownFile) {
        settings.beginGroup(QStringLiteral("Configuration"));
        p.Model = readText(settings, QStringLiteral("Model"), defaults.Model);
        p.Payload_Mass = readSettingDouble(settings, QStringLiteral("Payload_Mass"),
                                           defaults.Payload_Mass, 0, 1e9, true);
        const QStringList cog =
            readSettingNumberList(settings, QStringLiteral("Payload_CoG"), zeros3, true, true);
        p.Mounting_Mode = readSettingInt(settings, QStringLiteral("Mounting_Mode"),
                                         defaults.Mounting_Mode, 0, 2, true);
        // A missing, short or zero gravity vector takes the record's default
        // (0, 0, -1): with (0, 0, 0) the leg forces of Custom mounting vanish.
        const QStringList gravityDefault = numberList(defaults.Mounting_GravityVct);
        QStringList gravity = readSettingNumberList(settings, QStringLiteral("Mounting_GravityVct"),
                                                    gravityDefault, true, true);
        if (gravity.at(0).toDouble() == 0 && gravity.at(1).toDouble() == 0 &&
            gravity.at(2).toDouble() == 0) {
            qWarning() << QStringLiteral("Value of '%1' is invalid and has been set to default")
                              .arg(QStringLiteral("Mounting_GravityVct"));
            settings.setValue(QStringLiteral("Mounting_GravityVct"), gravityDefault);
            gravity = gravityDefault;
        }
        p.Speed_Trans = readSettingDouble(settings, QStringLiteral("Speed_Trans"),
                                          defaults.Speed_Trans, 0, 100, true);
        p.Speed_Rot = readSettingDouble(settings, QStringLiteral("Speed_Rot"), defaults.Speed_Rot,
                                        0, 100, true);
        p.TA = readSettingDouble(settings, QStringLiteral("TA"), defaults.TA, 0, 100, true);
        p.CS_Advanced = readBool(settings, QStringLiteral("CS_Advanced"), defaults.CS_Advanced);
        const QStringList pivot =
            readSettingNumberList(settings, QStringLiteral("CS_PivotPoint"), zeros3, true, true);
        const QStringList user =
            readSettingNumberList(settings, QStringLiteral("CS_User"), zeros6, true, true);
        const QStringList object =
            readSettingNumberList(settings, QStringLiteral("CS_Object"), zeros6, true, true);
        const QStringList machineMin = readSettingNumberList(
            settings, QStringLiteral("Limit_Machine_Min"), zeros6, true, true);
        const QStringList machineMax = readSettingNumberList(
            settings, QStringLiteral("Limit_Machine_Max"), zeros6, true, true);
        const QStringList userMin =
            readSettingNumberList(settings, QStringLiteral("Limit_User_Min"), zeros6, true, true);
        const QStringList userMax =
            readSettingNumberList(settings, QStringLiteral("Limit_User_Max"), zeros6, true, true);
        p.LimitEnable_Machine =
            readBool(settings, QStringLiteral("LimitEnable_Machine"), defaults.LimitEnable_Machine);
        p.LimitEnable_User =
            readBool(settings, QStringLiteral("LimitEnable_User"), defaults.LimitEnable_User);
        p.Control_Automated_On = readBool(settings, QStringLiteral("Control_Automated_On"),
                                          defaults.Control_Automated_On);
        p.Control_Automated_Off = readBool(settings, QStringLiteral("Control_Automated_Off"),
                                           defaults.Control_Automated_Off);
        p.Control_Delay = readSettingDouble(settings, QStringLiteral("Control_Delay"),
                                            defaults.Control_Delay, 0, 1e9, true);
        p.StallCurrent = readSettingInt(settings, QStringLiteral("StallCurrent"),
                                        defaults.StallCurrent, 0, 100, true);
        p.Backlash_Axis = readSettingInt(settings, QStringLiteral("Backlash_Axis"),
                                         defaults.Backlash_Axis, 0, 5, true);
        p.Backlash_Value = readSettingDouble(settings, QStringLiteral("Backlash_Value"),
                                             defaults.Backlash_Value, -1e9, 1e9, true);
        fromNumberList(cog, p.Payload_CoG);
        fromNumberList(gravity, p.Mounting_GravityVct);
        fromNumberList(pivot, p.CS_PivotPoint);
        fromNumberList(user, p.CS_User);
        fromNumberList(object, p.CS_Object);
        fromNumberList(machineMin, p.Limit_Machine_Min);
        fromNumberList(machineMax, p.Limit_Machine_Max);
        fromNumberList(userMin, p.Limit_User_Min);
        fromNumberList(userMax, p.Limit_User_Max);
        settings.endGroup();
    }

    settings.beginGroup(QStringLiteral("Control"));
    if (ownFile) {
        p.Manual_SpecificPos = readSettingInt(settings, QStringLiteral("Manual_SpecificPos"),
                                              defaults.Manual_SpecificPos, 1, 2, true);
        p.Manual_CommandMode = readSettingInt(settings, QStringLiteral("Manual_CommandMode"),
                                              defaults.Manual_CommandMode, 0, 2, true);
        fromNumberList(readSettingNumberList(settings, QStringLiteral("Manual_Command_uTo"), zeros6,
                                             true, true),
                       p.Manual_Command_uTo);
    }
    p.Sequence_PauseDuration = readSettingDouble(settings, QStringLiteral("Sequence_PauseDuration"),
                                                 defaults.Sequence_PauseDuration, 0, 1e9, true);
    p.Sequence_NumberOfTrigger =
        readSettingInt(settings, QStringLiteral("Sequence_NumberOfTrigger"),
                       defaults.Sequence_NumberOfTrigger, 0, 1000000000, true);
    p.Sequence_TriggerPeriod = readSettingDouble(settings, QStringLiteral("Sequence_TriggerPeriod"),
                                                 defaults.Sequence_TriggerPeriod, 0, 1e9, true);
    p.Sequence_NumberOfCycle = readSettingInt(settings, QStringLiteral("Sequence_NumberOfCycle"),
                                              defaults.Sequence_NumberOfCycle, 1, 1000000000, true);
    p.Sequence_Data = readText(settings, QStringLiteral("Sequence_Data"), QString());
    if (ownFile)
        p.Jog_Increment = readSettingDouble(settings, QStringLiteral("Jog_Increment"),
                                            defaults.Jog_Increment, 0, 1e6, true);
    settings.endGroup();

    if (ownFile) {
        settings.beginGroup(QStringLiteral("3D"));
        p._3D_View = readSettingNumberList(settings, QStringLiteral("3D_View"), defaults._3D_View,
                                           true, true);
        for (QString &item : p._3D_View)
            item = QString::number(item.toDouble(), 'f', 9);
        p._3D_Zoom = float(readSettingDouble(settings, QStringLiteral("3D_Zoom"),
                                             double(defaults._3D_Zoom), 1e-05, 100000, true));
        p._3D_OrthogonalView =
            readBool(settings, QStringLiteral("3D_OrthogonalView"), defaults._3D_OrthogonalView);
        p._3D_ContinuousRotation = readBool(settings, QStringLiteral("3D_ContinuousRotation"),
                                            defaults._3D_ContinuousRotation);
        p.Environment_Params = readSettingNumberList(settings, QStringLiteral("Environment_Params"),
                                                     defaults.Environment_Params, false, true);
        p.Payload_Params = readSettingNumberList(settings, QStringLiteral("Payload_Params"),
                                                 defaults.Payload_Params, false, true);
        settings.endGroup();
    }

    // Repairs reach the file now rather than on a later turn of the loop.
    // When they cannot, they apply in memory.
    if (!existed || settings.toMap() != before) {
        const E_WRITE_RESULT written =
            writeSettingsFile(path, settings.toMap(), false, K_PROJECT_MAX_BYTES);
        if (written != E_WRITE_RESULT::Done)
            logFailedWriteBack(path, written);
        else if (!existed)
            qInfo().noquote()
                << QStringLiteral("File '%1' did not exist; it was written with the default values")
                       .arg(path);
    }
    G_Project = p;
    return true;
}
