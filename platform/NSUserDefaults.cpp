/*
 * Keeps the settings in one QSettings object behind a mutex and converts values as they are read.
 * The typed getters fetch through objectForKey and apply their own conversion. Changes go as
 * closures through OnMainThread, which runs them at once on the main thread and queues them from
 * others, so a worker that writes and reads straight back may still get the old value.
 */
#include "NSUserDefaults.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <limits>

namespace {
QString& StoragePath() {
    static QString path;
    return path;
}

std::unique_ptr<QSettings> OpenSettings() {
    if (!StoragePath().isEmpty()) return std::make_unique<QSettings>(StoragePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Recory"),
                                       QStringLiteral("Recory-IOS"));
}

// Skips blanks, then an optional sign, then zeros; what follows decides.
int SkipLead(const QString& s) {
    int i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    // Zeros are left to the caller: " -007" gives 2, the index behind the sign. IntegerValue
    // relies on this when it looks for the minus at i - 1.
    return i;
}
}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static NSUserDefaults instance;
    return instance;
}

NSUserDefaults::NSUserDefaults() : m_settings(OpenSettings()) {}

void NSUserDefaults::SetStorageFile(const QString& path) {
    NSUserDefaults& d = standardUserDefaults();
    QMutexLocker lock(&d.m_mutex);
    d.m_settings->sync();
    // Set before OpenSettings, which picks the file by this path.
    StoragePath() = path;
    d.m_settings = OpenSettings();
}

bool NSUserDefaults::BoolValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::Double || value.typeId() == QMetaType::UInt ||
        value.typeId() == QMetaType::ULongLong)
        return value.toDouble() != 0;
    if (value.typeId() != QMetaType::QString) return false;
    // A text reads YES on Y, y, T, t or a digit 1-9 after blanks, a sign and leading zeros.
    const QString s = value.toString();
    int i = SkipLead(s);
    while (i < s.size() && s[i] == u'0') ++i;
    // Nothing but zeros was left: "000" is false, while "-05" stops at the 5 and is true.
    if (i >= s.size()) return false;
    const QChar c = s[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

qint64 NSUserDefaults::IntegerValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 0;
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (value.typeId() != QMetaType::QString) return value.toLongLong();
    const QString s = value.toString().trimmed();
    if (s == QLatin1String("YES") || s == QLatin1String("true")) return 1;  // how booleans are written
    // Leading digits after an optional sign; the rest is ignored; overflow saturates.
    int i = SkipLead(s);
    const bool negative = i > 0 && s[i - 1] == u'-';
    qint64 v = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' gives no digit
    // value; the bound of 128 ends the number there.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        const int d = s[i].unicode() - '0';
        // Tested before multiplying, since signed overflow is undefined. With v =
        // 922337203685477580 a further 7 still fits and gives the maximum, but an 8 saturates;
        // after a minus sign that 8 returns the minimum, which is exactly the number written.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10) return negative ? std::numeric_limits<qint64>::min()
                                                                              : std::numeric_limits<qint64>::max();
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

bool NSUserDefaults::hasKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

std::optional<QVariant> NSUserDefaults::objectForKey(const QString& key) const {
    // One lock covers both calls, so no write can remove the key between them. The mutex is not
    // recursive: the getters built on this method must not hold it when they call.
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key);
}

QString NSUserDefaults::stringForKey(const QString& key) const {
    const auto v = objectForKey(key);
    if (!v) return {};
    switch (v->typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: return v->toString();
        default: return {};
    }
}

bool NSUserDefaults::boolForKey(const QString& key) const { return BoolValue(objectForKey(key).value_or(QVariant())); }

qint64 NSUserDefaults::integerForKey(const QString& key) const {
    return IntegerValue(objectForKey(key).value_or(QVariant()));
}

double NSUserDefaults::doubleForKey(const QString& key) const {
    const auto v = objectForKey(key);
    if (!v) return 0;
    bool ok = false;
    const double d = v->toString().trimmed().toDouble(&ok);
    // A text that is not a number as a whole falls back to the integer reading: "2.5" gives 2.5,
    // but "2.5x" gives 2 and "YES" gives 1.
    return ok ? d : double(IntegerValue(*v));
}

void NSUserDefaults::OnMainThread(std::function<void(QSettings&)> write) {
    auto run = [this, write = std::move(write)] {
        // Locked when the write runs, not when it is queued, so a waiting write blocks no reader.
        QMutexLocker lock(&m_mutex);
        write(*m_settings);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        run();
    } else {
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
    }
}

void NSUserDefaults::setObject(const QString& key, const QVariant& value) {
    // Booleans and numbers are kept as the texts they read back as, so a value reads the same
    // before and after the file is reopened.
    QVariant stored = value;
    // Handled before the general case, because toString would turn a boolean into "true" or
    // "false".
    if (value.typeId() == QMetaType::Bool) {
        stored = QString::fromLatin1(value.toBool() ? "YES" : "NO");
    } else if (value.typeId() != QMetaType::QString && value.canConvert<QString>()) {
        stored = value.toString();
    }
    OnMainThread([key, stored](QSettings& s) { s.setValue(key, stored); });
}

void NSUserDefaults::removeObjectForKey(const QString& key) {
    OnMainThread([key](QSettings& s) { s.remove(key); });
}

void NSUserDefaults::synchronize() {
    // From another thread this only queues the sync; the file may not be written yet when the call
    // returns.
    OnMainThread([](QSettings& s) { s.sync(); });
}
