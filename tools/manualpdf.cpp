// hex_manualpdf <guide.md> <out.pdf>: lays out the user guide, kept as
// Markdown in the repository, as an A4 PDF. Runs at build time, without a
// display.
#include "core/checkedwrite.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    ignoreFileSizeLimitSignal(); // a write past a size limit fails with a message
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A build runs without a login session: a private runtime folder keeps
    // Qt from printing its warning into the build log.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: hex_manualpdf <guide.md> <out.pdf>\n");
        return 2;
    }
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hex_manualpdf: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(input.readAll());
    if (markdown.trimmed().isEmpty()) {
        std::fprintf(stderr, "hex_manualpdf: %s is empty\n", argv[1]);
        return 1;
    }

    QTextDocument document;
    QFont font(QStringLiteral("Sans Serif"), 10);
    font.setStyleHint(QFont::SansSerif);
    document.setDefaultFont(font);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    // Laid out in memory, then put in place only once every byte is on the
    // disk, so a failed run never leaves a cut manual.
    QByteArray pdf;
    QBuffer output(&pdf);
    output.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&output);
        writer.setTitle(QStringLiteral("Taloryn 1.1 - User guide"));
        writer.setCreator(QStringLiteral("Taloryn"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        document.print(&writer);
    }
    output.close();
    const E_WRITE_RESULT written =
        pdf.isEmpty() ? E_WRITE_RESULT::NotWritten : writeFileChecked(outputPath, pdf);
    if (written == E_WRITE_RESULT::NotWritten) {
        std::fprintf(stderr, "hex_manualpdf: writing %s failed\n", argv[2]);
        return 1;
    }
    // A whole manual in place is written, even when its folder could not be
    // synced: the build goes on, with a word that a power cut may undo it.
    if (written == E_WRITE_RESULT::InPlaceNotSynced)
        std::fprintf(stderr,
                     "hex_manualpdf: %s is written, but its folder could not be synced to the "
                     "disk\n",
                     argv[2]);
    return 0;
}
