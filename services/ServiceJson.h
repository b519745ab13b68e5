// ServiceJson: the JSON the web services send and read, through jsoncpp: parsing a reply
// (fragments allowed: any value may stand at the top), the styled text of a report, and the
// readings of a reply member as the replies' rules take them. Stateless; any thread.
#pragma once

#include <json/json.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace ServiceJson {

// The parsed reply; nothing when it is empty or not JSON.
std::optional<Json::Value> Parse(const QByteArray& bytes);
// The member of an object; nothing when the value is no object or lacks it.
std::optional<Json::Value> Member(const std::optional<Json::Value>& value, const char* name);
// Styled text (members ordered by name, three-blank indent).
std::string Styled(const Json::Value& value);
// A number, or a text read as a leading integer; nothing for any other kind.
std::optional<int64_t> IntegerReading(const Json::Value& value);
// A text member as text; empty for anything else.
QString Text(const std::optional<Json::Value>& value);

}  // namespace ServiceJson
