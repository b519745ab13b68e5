// NSUserDefaults: the program's persistent settings over one QSettings file, read the way the
// design's user defaults read: booleans from "YES"/"true"/numbers/texts beginning with 1-9, texts
// from texts and numbers, integers from leading digits. Reads work from any thread; writes happen
// on the main thread (a write from another thread is posted there). Tests point the store at a
// file of their own with SetStorageFile before first use.
#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class NSUserDefaults {
public:
    static NSUserDefaults& standardUserDefaults();
    // Uses the given INI file from now on (tests, tools); an empty path goes back to the user's.
    static void SetStorageFile(const QString& path);

    bool hasKey(const QString& key) const;
    std::optional<QVariant> objectForKey(const QString& key) const;
    // Text of a text or number; empty for anything else or nothing.
    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setBool(const QString& key, bool value) { setObject(key, value ? "YES" : "NO"); }
    void setInteger(const QString& key, qint64 value) { setObject(key, QString::number(value)); }
    void removeObjectForKey(const QString& key);
    void synchronize();

    // The readings on their own, for values that come from elsewhere.
    static bool BoolValue(const QVariant& value);
    static qint64 IntegerValue(const QVariant& value);

private:
    NSUserDefaults();
    void OnMainThread(std::function<void(QSettings&)> write);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
