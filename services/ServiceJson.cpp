/*
 * Turns a reply's bytes into a jsoncpp value and narrows it step by step: Parse and Member answer
 * nullopt instead of failing, and Member accepts such an answer as its input, so lookups can be
 * chained without a check in between.
 */
#include "ServiceJson.h"

#include <memory>

#include "TextHelpers.h"

namespace ServiceJson {

std::optional<Json::Value> Parse(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    Json::CharReaderBuilder builder;  // not strict: any value may be the root
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &value, &errors)) return std::nullopt;
    return value;
}

std::optional<Json::Value> Member(const std::optional<Json::Value>& value, const char* name) {
    // The isObject test stands before isMember, which jsoncpp does not accept on arrays, numbers
    // or texts. A member present as JSON null is still returned, as a null value.
    if (!value || !value->isObject() || !value->isMember(name)) return std::nullopt;
    return (*value)[name];
}

std::string Styled(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

std::optional<int64_t> IntegerReading(const Json::Value& value) {
    if (value.isIntegral()) return value.asInt64();
    // A fraction is cut toward zero: 2.9 reads as 2, -2.9 as -2.
    if (value.isDouble()) return int64_t(value.asDouble());
    if (value.isString()) return LeadingIntegerValue(value.asString());
    return std::nullopt;
}

QString Text(const std::optional<Json::Value>& value) {
    return value && value->isString() ? QString::fromStdString(value->asString()) : QString();
}

}  // namespace ServiceJson
