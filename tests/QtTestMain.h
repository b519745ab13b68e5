// The main function of every Qt test, in place of QTest's own: the web services stay offline and
// text is painted with the build's fixed fonts however the test is started (CTest, a debugger, by
// hand), every shared window and singleton is freed after the test object and before the
// application object goes, so a skipped or failed test function cannot leave one to be destroyed
// at exit, and the run neither reads nor writes the user's home and leaves nothing in the
// temporary folder (TestRunFolder).
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <utility>

#include "NSUserDefaults.h"
#include "SharedInstance.h"

// Only the fonts that the install step installs, so painted pixels are the same on every machine
// (the fontconfig file the build writes, cmake/TestFonts.cmake); before the first font is looked up.
inline void UseTheTestFonts() {
#ifdef RECORY_TEST_FONTCONFIG_FILE
    qputenv("FONTCONFIG_FILE", RECORY_TEST_FONTCONFIG_FILE);
#endif
}

// A folder of one test run, removed when the run ends, that stands in for the user's home: the
// home, settings, cache and data folders lie in it, and the program's settings file (not the
// user's, nor the machine's defaults), so nothing of the user's decides an outcome or is written;
// the desktop's language is set aside too. It also holds what the run would otherwise leave in
// the temporary folder: the runtime folder Qt makes there when the environment names none, and
// the settings written after the test object has gone (a test keeps its settings in a folder of
// its own, which goes with the test object; a singleton's end may still write them).
class TestRunFolder {
public:
    TestRunFolder() {
        static constexpr std::pair<const char*, const char*> kFolders[] = {{"HOME", "home"},
                                                                           {"XDG_CONFIG_HOME", "config"},
                                                                           {"XDG_CACHE_HOME", "cache"},
                                                                           {"XDG_DATA_HOME", "data"}};
        for (const auto& [variable, name] : kFolders) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            qputenv(variable, QFile::encodeName(path));
        }
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qunsetenv("LANGUAGE");
        qputenv("LC_ALL", "C.UTF-8");
        NSUserDefaults::SetStorageFile(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    ~TestRunFolder() { NSUserDefaults::standardUserDefaults().synchronize(); }  // nothing left to write at exit
    TestRunFolder(const TestRunFolder&) = delete;
    TestRunFolder& operator=(const TestRunFolder&) = delete;
    // From now on settings are written into this folder (the test's own ones are written first).
    void TakeSettings() { NSUserDefaults::SetStorageFile(m_dir.filePath(QStringLiteral("settings-after-the-tests.ini"))); }

private:
    QTemporaryDir m_dir;
};

#define RECORY_QTEST_MAIN_WITH(TestObject, ApplicationSetup)                  \
    int main(int argc, char* argv[]) {                                          \
        qputenv("RECORY_SERVICES_OFFLINE", "1");                                \
        UseTheTestFonts();                                                      \
        TestRunFolder runFolder;                                                \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();     \
        int result = 0;                                                         \
        {                                                                       \
            ApplicationSetup {                                                  \
                TestObject tc;                                                  \
                QTEST_SET_MAIN_SOURCE_PATH                                      \
                result = QTest::qExec(&tc, argc, argv);                         \
                runFolder.TakeSettings();                                       \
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
