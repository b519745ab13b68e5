// Bundle: the program's resources under one root folder: the installed data folder
// (<program>/../share/recory), else the build tree's resources, or a folder set by SetResourceRoot
// (tests, tools) or the environment variable RECORY_RESOURCES. pathForResource finds a file by name
// and type as the design's bundle does; names may hold a sub-folder ("exc/conf"). Any thread
// (the root is set before workers start).
#pragma once

#include <QString>

class Bundle {
public:
    static QString ResourceRoot();
    static void SetResourceRoot(const QString& root);

    // Full path of <root>/<name>.<type> (or a folder of that name), empty when there is none.
    // An empty type looks for the name as it stands. Names that climb out of the root find nothing.
    static QString pathForResource(const QString& name, const QString& type);
    // The same inside a folder of the root, as <root>/<directory>/<name>.<type>.
    static QString pathForResource(const QString& name, const QString& type, const QString& directory);
};
