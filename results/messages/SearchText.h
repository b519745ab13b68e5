// SearchText: the search rule of the result views: a field matches when it is not empty and its
// lower-cased UTF-8 bytes contain the lower-cased key's UTF-8 bytes (no other normalisation).
// Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <string>

namespace SearchText {
// The key as the views compare it.
QByteArray LowerKey(const QString& key);
bool Contains(const std::string& field, const QByteArray& lowerKey);
// True when any of the fields contains the key.
bool AnyContains(std::initializer_list<const std::string*> fields, const QByteArray& lowerKey);
}  // namespace SearchText
