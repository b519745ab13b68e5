// ServiceSettings: where the web services are and the keys they share with them. Each value is a
// setting: the user default of its name when present, else the edition's property list
// "Configuration" of the bundle. With the environment variable RECORY_SERVICES_OFFLINE set (test
// runs, screenshots), the property list's addresses are not used, so nothing leaves the machine
// unless a setting names an address. An empty address turns its service off. Any thread.
#pragma once

#include <QString>

namespace ServiceSettings {

constexpr const char* kUserActionAddress = "UserActionAddress";
constexpr const char* kStatisticsAddress = "StatisticsAddress";
constexpr const char* kUpdateAddress = "UpdateAddress";
constexpr const char* kProductDownloadAddress = "ProductDownloadAddress";
constexpr const char* kFeedbackAddress = "FeedbackAddress";
constexpr const char* kReportKey = "ReportKey";
constexpr const char* kFeedbackKey = "FeedbackKey";
constexpr const char* kUploadServiceKey = "UploadServiceKey";
constexpr const char* kProductSha256 = "ProductSha256";
constexpr const char* kOfflineVariable = "RECORY_SERVICES_OFFLINE";

// A base address ("https://host[:port]"), without a trailing slash; empty when the service is off.
QString Address(const char* name);
// A key or checksum text; empty when none is set.
QString Value(const char* name);

}  // namespace ServiceSettings
