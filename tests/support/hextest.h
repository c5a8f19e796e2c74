// Shared entry point of the Qt Test cases.
#pragma once

#include <QApplication>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

// A wait for a condition ends as soon as it holds; its timeout only fails a
// hang, so it is long enough for a machine busy on every core.
#define HEX_HANG_MS 60000
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), HEX_HANG_MS)
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), HEX_HANG_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), HEX_HANG_MS)

// The program's globals resolve the data folder before main() runs; a test
// started without its own data folder would write into the user's one.
inline void hexRequireTestDataFolder()
{
    const char *dir = std::getenv("TALORYN_DATA_DIR");
    if (dir == nullptr || *dir == '\0') {
        std::fprintf(stderr, "TALORYN_DATA_DIR is not set: run the tests through ctest\n");
        std::exit(2);
    }
}

// The settings globals resolve (and create) the data folder during static
// initialisation at priority 200; this check runs before them.
struct HexDataFolderGuard
{
    HexDataFolderGuard() { hexRequireTestDataFolder(); }
};
static const HexDataFolderGuard hexDataFolderGuard __attribute__((init_priority(150)));

// Path of a file in the source tree (fixtures, data/).
inline QString hexSourcePath(const QString &relative)
{
    return QString::fromLocal8Bit(qgetenv("HEX_SOURCE_DIR")) + QLatin1Char('/') + relative;
}

#define HEX_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        hexRequireTestDataFolder();                                                                \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// Tests that need no QApplication (pure core code).
#define HEX_TEST_MAIN_CORE(TestClass)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        hexRequireTestDataFolder();                                                                \
        QCoreApplication app(argc, argv);                                                          \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
