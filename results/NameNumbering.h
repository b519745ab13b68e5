// NameNumbering: how a save finds a new name for a file or folder: the sanitised name itself,
// else "name (2)", "name (3)", ... (ExportPaths::NumberedName). It remembers, per folder and name,
// the next number to try, so that the n-th item of one name costs a constant number of tries
// instead of n. Names are grouped as file systems that ignore case or Unicode normalisation
// group them (case-folded NFC), so names differing only so share their numbers; each exact name
// still tries itself, unnumbered, first. Whether a name is free is the caller's exclusive
// creation, never this memory: nothing existing is overwritten. Owned by one save (or one call);
// one thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

class NameNumbering {
public:
    enum class Attempt { kMade, kTaken, kFailed };

    // Calls make(name) with each name to try inside the folder known as `folder`, in order, until
    // it answers kMade (that name is answered) or kFailed (empty: the folder cannot take the
    // item). Gives up (empty) after kMaxTakenInARow names found taken in one call; a later call
    // goes on from there.
    QString Make(const QString& folder, const QString& safeName,
                 const std::function<Attempt(const QString& name)>& make);
    // Every name tried so far.
    qint64 Tries() const { return m_tries; }

    static constexpr int kMaxTakenInARow = 100000;

private:
    QHash<QString, int> m_next;  // folder + "/" + grouped name -> next number to try
    QSet<QString> m_triedPlain;  // folder + "/" + exact name, once tried unnumbered
    qint64 m_tries = 0;
};
