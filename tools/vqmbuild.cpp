// Build tool: turns a model's parameter text into a model parameter file.
//   hex_vqmbuild <model.txt> <model.vqm>
// The text holds one field per line (name, TAB, values), as the parameter text
// export writes it. The header fields come from the field dictionary.
#include "core/checkedwrite.h"
#include "core/cl_kinematicfile.h"
#include "core/paramtable.h"
#include "core/vqmwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "hex_vqmbuild: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    ignoreFileSizeLimitSignal(); // a write past a size limit fails with a message
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: hex_vqmbuild <model.txt> <model.vqm>"));

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));
    QString text = QString::fromUtf8(in.readAll());
    // Accept either line end; the parameter text itself uses CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    ST_PARAM_TABLE set;
    parseFormalism(set, getFormalismText(1));
    if (set.ids.isEmpty())
        return fail(QStringLiteral("no field dictionary"));

    // A misspelt field name would otherwise be dropped without a word.
    QSet<QString> names;
    for (const int id : qAsConst(set.ids)) {
        const ST_PARAM_DEF def = getParamDef(set, id);
        if (def.type != E_PARAM_TYPE_NONE && def.id > E_PARAM_ID_iDate)
            names.insert(def.name);
    }
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString name = line.section(QLatin1Char('\t'), 0, 0);
        if (!names.contains(name))
            return fail(QStringLiteral("unknown field '%1'").arg(name));
    }

    // Format identifier and version (the reader refuses a file without them),
    // database type and version from the dictionary; no date.
    for (const int id : {E_PARAM_ID_sFileFormat, E_PARAM_ID_iFileFormatVersion,
                         E_PARAM_ID_sDatabaseType, E_PARAM_ID_iDatabaseVersion}) {
        const ST_PARAM_DEF def = getParamDef(set, id);
        setParamValue(set, id, QVariant(QStringList{def.defaultText}));
    }
    setParamValue(set, E_PARAM_ID_iDate, QVariant(QStringList{QStringLiteral("0")}));
    paramTableFromText(set, text);

    // A whole file in place is written, even when its folder could not be
    // synced: the build goes on, with a word that a power cut may undo it.
    const E_WRITE_RESULT written = writeVqmFile(set, args.at(2));
    if (written == E_WRITE_RESULT::NotWritten)
        return fail(QStringLiteral("cannot write %1").arg(args.at(2)));
    if (written == E_WRITE_RESULT::InPlaceNotSynced)
        std::fprintf(stderr,
                     "hex_vqmbuild: %s is written, but its folder could not be synced to the "
                     "disk\n",
                     qPrintable(args.at(2)));

    // Read back through the program's own reader.
    ST_PARAM_TABLE check;
    parseFormalism(check, getFormalismText(1));
    if (readVqmFile(args.at(2)) != 1 || !readAllValues(check))
        return fail(QStringLiteral("%1 does not read back").arg(args.at(2)));
    return 0;
}
