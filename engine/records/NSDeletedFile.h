// NSDeletedFile: one file found by the media pass (photos, videos, voice memos, and the
// attachments of messages, notes, WeChat and WhatsApp). A plain property holder: the result
// delivery fills it on the scan worker; after hand-over it is read-only on any thread.
// Its bytes are the file at BackUpPath + SHA1.
// Members are plain, unguarded: nothing is written once another thread can read the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct NSDeletedFile {
    std::string FileName;    // name under which the file is shown and saved
    std::string BackUpPath;  // backup folder of the scan, ending with "/"
    std::string SHA1;        // file ID inside BackUpPath (under its two-character folder on iOS 10+)
    std::string Suffix;      // "*" + FileName from its first "." + ";"; empty when FileName has no "."
    bool DeleteMark = false; // the scan never sets it
    int64_t mtime = 0;       // the file's day: local midnight, Unix seconds
    int64_t atime = 0;       // same as mtime
    int64_t ctime = 0;       // same as mtime

    // The Suffix pattern of a file name: "*.jpg;" for "000001.jpg"; empty without a ".".
    static std::string SuffixFor(std::string_view fileName) {
        const size_t dot = fileName.find('.');
        if (dot == std::string_view::npos) return {};
        std::string suffix = "*";
        suffix.append(fileName.substr(dot));
        suffix.push_back(';');
        return suffix;
    }
};
