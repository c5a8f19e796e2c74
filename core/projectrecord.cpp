/*
 * Supplies the defaults of the project record. The constructor takes the version and editor texts
 * from the format constants and Operator from platformUserName() at that moment. It gives the
 * camera and both scene-object lists the lists built by the two default functions, each call of
 * which returns a new list.
 */
#include "core/projectrecord.h"

#include "core/platform.h"

QStringList defaultSceneObjectParams()
{
    // Fourteen entries, the first an empty text; both scene objects start from this same list.
    return {QString(),
            QStringLiteral("0"),
            QStringLiteral("1"),
            QStringLiteral("0"),
            QStringLiteral("255"),
            QStringLiteral("0"),
            QStringLiteral("255"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0")};
}

QStringList defaultCameraInfos()
{
    return {QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("11"),
            QStringLiteral("0"),  QStringLiteral("0"),  QStringLiteral("1.25")};
}

// Editor is product, program version and build id joined as "%1_%2.%3", so it begins
// "Taloryn_1.1."; Date and Note start empty.
ST_PROJECT::ST_PROJECT()
    : Version(QString::fromLatin1(PROJECT_VERSION)),
      Editor(QStringLiteral("%1_%2.%3")
                 .arg(QString::fromLatin1(PROJECT_PRODUCT_NAME),
                      QString::fromLatin1(PROJECT_PROGRAM_VERSION),
                      QString::fromLatin1(PROJECT_BUILD_ID))),
      Operator(platformUserName()),
      Model(QStringLiteral("VEKO")),
      _3D_View(defaultCameraInfos()),
      Environment_Params(defaultSceneObjectParams()),
      Payload_Params(defaultSceneObjectParams())
{}
