// StringsTable: one strings table ("key" = "value"; lines) read by our own parser. Accepts
// comments (/* */ and //), the escapes \" \\ \n \t \r \' \0 and \Uxxxx (UTF-16 units, pairs
// joined), bare unquoted words as keys or values, UTF-8 (with or without BOM) and UTF-16 with a
// BOM. A missing key reads as the key itself. Immutable after Parse; safe to read from any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class StringsTable {
public:
    struct Error {
        int line = 0;
        QString message;
    };

    // The table, or the first error with its line.
    static std::optional<StringsTable> Parse(const QByteArray& bytes, Error* error = nullptr);
    static std::optional<StringsTable> FromFile(const QString& path, Error* error = nullptr);

    bool contains(const QString& key) const { return m_values.contains(key); }
    QString value(const QString& key) const { return m_values.value(key, key); }
    QStringList keys() const { return m_values.keys(); }
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values;
};
