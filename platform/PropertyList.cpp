#include "PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <cstdlib>

#include "BackupFileAccess.h"
#include "CHandles.h"
#include "PlistShapeCheck.h"

namespace {
constexpr int kMaxDepth = 64;  // nesting bound for hostile files
constexpr uint64_t kMaxBytes = 64ull << 20;  // no property list read here comes near this

QVariant ToVariant(plist_t node, int depth) {
    if (!node || depth > kMaxDepth) return {};
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            const QString text = QString::fromUtf8(s ? s : "");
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
            return QDateTime::fromSecsSinceEpoch(qint64(sec) + 978307200, Qt::UTC);
        }
        case PLIST_ARRAY: {
            QVariantList list;
            const uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) list.push_back(ToVariant(plist_array_get_item(node, i), depth + 1));
            return list;
        }
        case PLIST_DICT: {
            QVariantMap map;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key) break;
                map.insert(QString::fromUtf8(key), ToVariant(value, depth + 1));
                free(key);
            }
            free(it);
            return map;
        }
        default: return {};
    }
}
}  // namespace

std::optional<QVariantMap> PropertyList::ReadDictionary(const QString& path, const QString& backupFolder) {
    if (path.isEmpty()) return std::nullopt;
    // A regular file only, opened without blocking, and a backup's inside its folder: the lists
    // read here include those of backups on the computer, which may hold anything.
    const auto bytes = ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxBytes, nullptr,
                                       QFile::encodeName(backupFolder).toStdString());
    if (!bytes || bytes->empty()) return std::nullopt;
    const PlistPtr root = ParseCheckedPlistFile(*bytes, QFileInfo(path).fileName().toStdString());
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    return ToVariant(root.get(), 0).toMap();
}
