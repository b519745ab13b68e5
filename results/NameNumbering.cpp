#include "NameNumbering.h"

#include <QDir>
#include <algorithm>
#include <limits>

#include "ExportPaths.h"

QString NameNumbering::Make(const QString& folder, const QString& safeName,
                            const std::function<Attempt(const QString& path)>& make) {
    const QDir dir(folder);
    const QString place = folder + u'/';
    int& next = m_next[place + safeName.normalized(QString::NormalizationForm_C).toCaseFolded()];
    next = std::max(next, 2);
    QString path;
    // Tries name n; true when the search ends (path then holds the answer).
    auto ends = [&](int n) {
        ++m_tries;
        path = dir.filePath(ExportPaths::NumberedName(safeName, n));
        switch (make(path)) {
        case Attempt::kMade: return true;
        case Attempt::kFailed: path.clear(); return true;
        case Attempt::kTaken: return false;
        }
        return false;
    };
    const QString exact = place + safeName;
    if (!m_triedPlain.contains(exact)) {
        m_triedPlain.insert(exact);
        if (ends(1)) return path;
    }
    for (int taken = 0; taken < kMaxTakenInARow && next < std::numeric_limits<int>::max(); ++taken)
        if (ends(next++)) return path;
    return {};
}
