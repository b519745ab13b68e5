/*
 * Reads a property list file into nested Qt values and yields them only when the root is a
 * dictionary. The bytes go through a size-bounded read and a checked parse; then ToVariant copies
 * the tree recursively, while one Walk shared by its levels counts the items and notices a cancel
 * request. A cancelled walk gives no result rather than a partial map.
 */
#include "PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <cstdlib>

#include "BackupFileAccess.h"
#include "CHandles.h"
#include "PlistShapeCheck.h"
#include "PlistValues.h"

namespace {
constexpr int kMaxDepth = 64;  // nesting bound for hostile files
constexpr uint64_t kMaxBytes = 64ull << 20;  // no property list read here comes near this

// The items walked so far and whether a cancel request ended the walk.
class Walk {
public:
    explicit Walk(const std::function<bool()>& cancelled) : m_cancelled(cancelled) {}
    // Counts one more item; true once the request ended the walk.
    bool Ends() {
        // Once set, the end stays set and the request is not asked again, so the outer levels stop
        // too as the recursion unwinds.
        if (!m_ended) m_ended = PlistWalkStops(m_cancelled, m_items++);
        return m_ended;
    }
    bool Ended() const { return m_ended; }

private:
    // Only a reference: the function must outlive the walk, as ReadDictionary's parameter does.
    const std::function<bool()>& m_cancelled;
    size_t m_items = 0;
    bool m_ended = false;
};

QVariant ToVariant(plist_t node, int depth, Walk& walk) {
    // The root has depth 0, so a node at depth 64 is still converted; a deeper one becomes an
    // invalid value while its siblings go on.
    if (!node || depth > kMaxDepth) return {};
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            const QString text = QString::fromUtf8(s ? s : "");
            // libplist hands out a copy that the caller must free; the QString holds its own by
            // now.
            free(s);
            return text;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return bool(b);
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // The bits are kept, so 2^64 - 1 reads as -1.
            return qint64(v);
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return v;
        }
        case PLIST_DATA: {
            char* d = nullptr;
            uint64_t n = 0;
            plist_get_data_val(node, &d, &n);
            const QByteArray bytes(d ? d : "", qsizetype(n));
            free(d);
            return bytes;
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Property lists count seconds from the start of 2001, Qt from 1970; the constant is
            // the gap, 11323 days of 86400 seconds. Microseconds are dropped.
            return QDateTime::fromSecsSinceEpoch(qint64(sec) + 978307200, Qt::UTC);
        }
        case PLIST_ARRAY: {
            QVariantList list;
            for (plist_t item : PlistArrayItems(node)) {
                if (walk.Ends()) return {};
                list.push_back(ToVariant(item, depth + 1, walk));
            }
            return list;
        }
        case PLIST_DICT: {
            QVariantMap map;
            ForEachPlistDictItem(node, [&](const char* key, plist_t value) {
                if (walk.Ends()) return false;
                // A key met twice keeps its later value.
                map.insert(QString::fromUtf8(key), ToVariant(value, depth + 1, walk));
                return true;
            });
            return map;
        }
        default: return {};
    }
}
}  // namespace

std::optional<QVariantMap> PropertyList::ReadDictionary(const QString& path, const QString& backupFolder,
                                                        const std::function<bool()>& cancelled) {
    if (path.isEmpty()) return std::nullopt;
    // A regular file only, opened without blocking, and a backup's inside its folder: the lists
    // read here include those of backups on the computer, which may hold anything.
    const auto bytes = ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxBytes, nullptr,
                                       QFile::encodeName(backupFolder).toStdString());
    if (!bytes || bytes->empty()) return std::nullopt;
    const PlistPtr root = ParseCheckedPlistFile(*bytes, QFileInfo(path).fileName().toStdString());
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    Walk walk(cancelled);
    QVariantMap map = ToVariant(root.get(), 0, walk).toMap();
    // Checked before returning, because an ended walk leaves the map incomplete. An empty
    // dictionary read to its end still returns an empty map.
    if (walk.Ended()) return std::nullopt;
    return map;
}
