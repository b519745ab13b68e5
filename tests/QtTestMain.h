// The main function of every Qt test, in place of QTest's own: the web services stay offline and
// text is painted with the build's fixed fonts however the test is started (CTest, a debugger, by
// hand), and every shared window and singleton is freed after the test object and before the
// application object goes, so a skipped or failed test function cannot leave one to be destroyed
// at exit.
#pragma once

#include <QtTest/QtTest>

#include "SharedInstance.h"

// Only the fonts that the install step installs, so painted pixels are the same on every machine
// (the fontconfig file the build writes, cmake/TestFonts.cmake); before the first font is looked up.
inline void UseTheTestFonts() {
#ifdef RECORY_TEST_FONTCONFIG_FILE
    qputenv("FONTCONFIG_FILE", RECORY_TEST_FONTCONFIG_FILE);
#endif
}

#define RECORY_QTEST_MAIN_WITH(TestObject, ApplicationSetup)                  \
    int main(int argc, char* argv[]) {                                          \
        qputenv("RECORY_SERVICES_OFFLINE", "1");                                \
        UseTheTestFonts();                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();     \
        int result = 0;                                                         \
        {                                                                       \
            ApplicationSetup {                                                  \
                TestObject tc;                                                  \
                QTEST_SET_MAIN_SOURCE_PATH                                      \
                result = QTest::qExec(&tc, argc, argv);                         \
            }                                                                   \
            SharedInstances::ResetAll();                                        \
        }                                                                       \
        return result;                                                          \
    }

// A test with widgets (QApplication).
#define RECORY_QTEST_MAIN(TestObject) RECORY_QTEST_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
// A test without a display (QCoreApplication).
#define RECORY_QTEST_GUILESS_MAIN(TestObject) \
    RECORY_QTEST_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
