// Feeds damaged copies of the program's own files to its readers: sequences
// (text and file), projects, config.ini, models, meshes, language catalogues. Under the sanitizer
// build a fault aborts with a report; the input that caused it is kept as
// <out>/last-<kind> so it can be replayed.
//
//   hex_fuzz <seconds> <seed> <out folder> <model.vqm> <mesh.obj> <catalogue.qm>

#include "core/appconfig.h"
#include "core/cl_kinematicfile.h"
#include "core/projectfile.h"
#include "core/qmcatalogue.h"
#include "core/settingsglobals.h"
#include "scene3d/objgeometry.h"
#include "sequencetest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace {

QRandomGenerator rng;

int pick(int n)
{
    // Returns a value in 0..n-1 from the shared generator, e.g. pick(7) gives 0 to 6; for n of
    // zero or less it returns 0 without drawing, so pick(data.size()) on empty data is harmless.
    return n <= 0 ? 0 : int(rng.bounded(quint32(n)));
}

// Separators, quoting, extreme and odd numbers, and keywords that the sequence, ini and OBJ
// readers look for; "\x00" reads as an empty C string, which the token case handles.
const char *const K_TOKENS[] = {"\t",
                                ";",
                                " ",
                                ",",
                                "\r\n",
                                "\n",
                                "\r",
                                "=",
                                "[",
                                "]",
                                "\"",
                                "\\",
                                "1e308",
                                "-1e308",
                                "nan",
                                "inf",
                                "-0",
                                "1e-320",
                                "99999999999999999999",
                                "@Variant(",
                                "%",
                                "\x00",
                                "\xff",
                                "Sequence_Data",
                                "Version",
                                "v ",
                                "f ",
                                "vn ",
                                "/",
                                "-1"};

// One random damage: flips, cuts, repeats, inserts of tokens or random bytes.
QByteArray mutate(QByteArray data)
{
    // Between 1 and 8 damages are stacked on one copy.
    const int rounds = 1 + pick(8);
    for (int i = 0; i < rounds; ++i) {
        // The position can equal the size, so inserts may append at the very end.
        const int at = pick(data.size() + 1);
        switch (pick(7)) {
        case 0: // flip a byte
            if (!data.isEmpty())
                data[pick(data.size())] = char(rng.bounded(256));
            break;
        case 1: // cut
            data.truncate(at);
            break;
        case 2: // remove a run
            // At the end of the data this removes nothing; a run longer than what remains removes
            // up to the end.
            data.remove(at, pick(64));
            break;
        case 3: { // repeat a run
            // At the end mid() gives an empty run and the inserts change nothing; otherwise one
            // round can add up to 200 * 50 = 10000 bytes.
            const QByteArray run = data.mid(at, 1 + pick(200));
            const int times = 1 + pick(50);
            for (int t = 0; t < times; ++t)
                data.insert(at, run);
            break;
        }
        case 4: { // a token
            const char *token = K_TOKENS[pick(int(sizeof K_TOKENS / sizeof *K_TOKENS))];
            // QByteArray(const char *) stops at the first zero byte, so the NUL token is built as
            // one explicit zero byte instead of an empty insert.
            data.insert(at, token[0] ? QByteArray(token) : QByteArray(1, '\0'));
            break;
        }
        case 5: { // random bytes
            QByteArray junk(1 + pick(32), '\0');
            for (char &c : junk)
                c = char(rng.bounded(256));
            data.insert(at, junk);
            break;
        }
        default: // a digit changed into another
            // Changes only the first digit at or after the position; with no digit there, the data
            // stays as it is.
            for (int k = at; k < data.size(); ++k)
                if (data[k] >= '0' && data[k] <= '9') {
                    data[k] = char('0' + pick(10));
                    break;
                }
            break;
        }
        // The cap keeps repeated runs from growing the data without bound across rounds and
        // inputs.
        if (data.size() > 4 * 1024 * 1024)
            data.truncate(4 * 1024 * 1024);
    }
    return data;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives empty data, which main reports as an unreadable seed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void keep(const QString &out, const QString &kind, const QByteArray &data)
{
    // Overwritten for every input before it is read, so after an abort the file holds exactly the
    // input that caused it.
    QFile f(out + "/last-" + kind);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QString sequenceSeed()
{
    QStringList lines;
    for (int r = 0; r < 40; ++r)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t0.5\t-0.25")
                     .arg(r * 0.5)
                     .arg(-r)
                     .arg(r % 7)
                     .arg(r * 0.01);
    // 40 rows of six tab-separated columns joined by CRLF; row 3, for instance, is
    // "1.5\t-3\t3\t0.03\t0.5\t-0.25".
    return lines.join("\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built so that the platform plugin chosen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: hex_fuzz <seconds> <seed> <out folder> <model.vqm> <mesh.obj> "
                             "<catalogue.qm>\n");
        return 2;
    }
    // Text that is not a number gives 0, and the loop then runs no input.
    const qint64 seconds = QByteArray(argv[1]).toLongLong();
    // All randomness goes through this generator, so the same seed and seed files give the same
    // order of kinds and damages.
    rng.seed(quint32(QByteArray(argv[2]).toUInt()));
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    const QByteArray modelSeed = readAll(QString::fromLocal8Bit(argv[4]));
    const QByteArray meshSeed = readAll(QString::fromLocal8Bit(argv[5]));
    const QByteArray catalogueSeed = readAll(QString::fromLocal8Bit(argv[6]));
    if (modelSeed.isEmpty() || meshSeed.isEmpty() || catalogueSeed.isEmpty()) {
        std::fprintf(stderr, "hex_fuzz: a seed file cannot be read\n");
        return 2;
    }
    // Swallows every Qt message, so the damaged inputs' warnings do not flood the output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    initSettingsGlobals();
    resetSequenceEnvironment();
    PopUps popUps;
    Dialogs dialogs;
    FakeHost host;
    host.completion = FakeHost::AT_ONCE;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_fn_SetHost(&host);

    // The seeds of the settings files are the program's own writes.
    const QString projectPath = out + "/p.taloryn";
    // The project and config seeds are written by the program's own save functions, so the
    // mutations start from files the readers accept.
    saveProjectFile(projectPath);
    const QByteArray projectSeed = readAll(projectPath);
    // Points the config path into the out folder, so saveConfig here and loadConfig later only
    // touch that copy.
    G_ConfigPath = out + "/config.ini";
    saveConfig();
    const QByteArray configSeed = readAll(G_ConfigPath);
    const QByteArray sequenceBytes = sequenceSeed().toUtf8();

    QElapsedTimer clock;
    clock.start();
    qint64 runs = 0;
    // The time budget is checked only between inputs, so one slow input can run past it.
    while (clock.elapsed() < seconds * 1000) {
        ++runs;
        // Kind 6 falls to the default case, the mesh.
        const int kind = pick(7);
        QByteArray data;
        switch (kind) {
        case 0: { // sequence text, as a paste reads it
            data = mutate(sequenceBytes);
            // Kept before any parsing, so a fault during the reads below leaves this input on
            // disk.
            keep(out, "sequence-text", data);
            const QString text = QString::fromUtf8(data);
            dock.pb_fn_IsValidSequenceText(text);
            // The first argument is a random true or false, so both forms of the load are
            // exercised.
            TestSequenceAccess::load(dock, pick(2) == 0, text);
            break;
        }
        case 1: { // sequence file, as Open reads it
            data = mutate(sequenceBytes);
            keep(out, "sequence-file", data);
            const QString path = out + "/s.txt";
            writeFileBytes(path, data);
            // Queues the damaged file's path as the answer to the file dialog Open asks for, and
            // empties any answers left for pop-ups by the previous input.
            dialogs.queue = QStringList{path};
            popUps.queue.clear();
            TestSequenceAccess::open(dock);
            break;
        }
        case 2: { // project
            data = mutate(projectSeed);
            keep(out, "project", data);
            const QString path = out + "/f.taloryn";
            writeFileBytes(path, data);
            loadProjectFile(path);
            break;
        }
        case 3: // config.ini
            data = mutate(configSeed);
            keep(out, "config", data);
            writeFileBytes(G_ConfigPath, data);
            loadConfig();
            break;
        case 4: { // model
            data = mutate(modelSeed);
            keep(out, "model", data);
            const QString path = out + "/m.vqm";
            writeFileBytes(path, data);
            // The formalism text is only fetched for a positive version, and parsed and read only
            // when it is not empty.
            const int version = readVqmFile(path);
            const QString formalism = version > 0 ? getFormalismText(version) : QString();
            if (!formalism.isEmpty()) {
                ST_PARAM_TABLE set;
                parseFormalism(set, formalism);
                readAllValues(set);
            }
            break;
        }
        case 5: { // language catalogue: what the check lets through must translate safely
            data = mutate(catalogueSeed);
            keep(out, "catalogue", data);
            QString why;
            // Only catalogues the check accepts reach QTranslator, which tests that whatever
            // passes the check can be loaded and translated without a fault.
            if (checkQmCatalogue(data, &why)) {
                QTranslator translator;
                if (translator.load(reinterpret_cast<const uchar *>(data.constData()),
                                    data.size())) {
                    // Empty context and source strings are included among the lookups along with
                    // real ones.
                    const char *const contexts[] = {"CL_MainWindow", "CL_SubWin_Sequence",
                                                    "QObject", ""};
                    const char *const sources[] = {"Positioning", "Save", "OK", "", "x"};
                    for (const char *c : contexts)
                        for (const char *t : sources)
                            translator.translate(c, t);
                }
            }
            break;
        }
        default: { // mesh
            data = mutate(meshSeed);
            keep(out, "mesh", data);
            const QString path = out + "/o.obj";
            writeFileBytes(path, data);
            objFileHasGeometry(path);
            break;
        }
        }
        // Runs events queued by the reads before the next input, so any fault they cause still
        // happens while the kept file matches.
        QCoreApplication::processEvents();
    }
    // Reached only when no input aborted the process.
    std::printf("hex_fuzz: %lld inputs in %lld s, no fault\n", runs, seconds);
    return 0;
}
