// BenchApp: the application a benchmark of the views runs in: Qt's offscreen platform and the
// program's settings in a scratch folder of its own (never the user's), which the benchmark may
// use for its other files too. Made first in main.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include "NSUserDefaults.h"

namespace bench {

class BenchApp {
public:
    BenchApp(int& argc, char** argv) : m_app(Offscreen(argc), argv) {
        NSUserDefaults::SetStorageFile(m_scratch.filePath(QStringLiteral("d.ini")));
    }
    // The scratch folder, and a path in it.
    QString Folder() const { return m_scratch.path(); }
    QString FilePath(const QString& name) const { return m_scratch.filePath(name); }

private:
    static int& Offscreen(int& argc) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication m_app;
    QTemporaryDir m_scratch;
};

}  // namespace bench
