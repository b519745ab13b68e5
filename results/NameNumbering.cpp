/*
 * Finds a free name by letting the caller attempt each candidate, while a remembered number
 * decides where the next search starts.
 */
#include "NameNumbering.h"

#include <algorithm>
#include <limits>

#include "ExportPaths.h"

QString NameNumbering::Make(const QString& folder, const QString& safeName,
                            const std::function<Attempt(const QString& name)>& make) {
    const QString place = folder + u'/';
    // A reference into the hash: make must not call Make on this object, since an insertion could
    // move the entry.
    int& next = m_next[place + safeName.normalized(QString::NormalizationForm_C).toCaseFolded()];
    next = std::max(next, 2);
    QString name;
    // Tries name n; true when the search ends (name then holds the answer).
    auto ends = [&](int n) {
        ++m_tries;
        name = ExportPaths::NumberedName(safeName, n);
        switch (make(name)) {
        case Attempt::kMade: return true;
        case Attempt::kFailed: name.clear(); return true;
        case Attempt::kTaken: return false;
        }
        return false;
    };
    const QString exact = place + safeName;
    if (!m_triedPlain.contains(exact)) {
        m_triedPlain.insert(exact);
        if (ends(1)) return name;
    }
    // The number advances before the attempt's answer is known, so even a failed one is not tried
    // again.
    for (int taken = 0; taken < kMaxTakenInARow && next < std::numeric_limits<int>::max(); ++taken)
        if (ends(next++)) return name;
    return {};
}
