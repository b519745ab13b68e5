// ParserScan: the frame of a parser test: a temporary backup folder whose databases are found
// through an in-memory manifest, and a scan engine over it (made on first use, after the
// databases were placed) with a recording sink. Test thread only.
#pragma once

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "ChatStorageDatabase.h"
#include "FakeManifest.h"
#include "PhoneDatabases.h"
#include "RecordingSink.h"
#include "Sha1Context.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Apple time 600000000 (2020-01-05) and the same moment in Unix seconds.
constexpr int64_t kApple0 = 600000000;
constexpr int64_t kUnix0 = kApple0 + 978307200;

class ParserScan {
public:
    explicit ParserScan(int iosMajor, uint32_t mask = 0x7) : m_manifest(iosMajor), m_ios(iosMajor), m_mask(mask) {}

    // Where the database at that place must be written for the engine to find it in the group.
    std::filesystem::path Place(int group, phonedb::BackupPlace place) {
        const BackupFileRecord& record = m_manifest.Add(group, place.domain, place.relativePath);
        const std::filesystem::path path = Backup() / record.Location(m_ios);
        std::filesystem::create_directories(path.parent_path());
        return path;
    }

    // Where a file below the reminder stores folder must be written (relative to that folder).
    std::filesystem::path PlaceReminderStoreFile(const std::string& relativePath) {
        const BackupFileRecord& record =
            m_manifest.AddReminderStoreFile("Library/Reminders/Container_v1/Stores/" + relativePath);
        const std::filesystem::path path = Backup() / record.Location(m_ios);
        std::filesystem::create_directories(path.parent_path());
        return path;
    }

    FakeManifest& Manifest() { return m_manifest; }

    // Where ChatStorage.sqlite must be written for the engine to find it as the phone's one
    // WhatsApp store (listed in the manifest's stores and handed to the engine).
    std::filesystem::path PlaceWhatsAppStore() {
        const std::filesystem::path path = Place(kGroupWhatsApp, phonedb::kChatStorageDb);
        auto store = std::make_shared<WaStoreRecord>();
        store->sFolder = phonedb::kChatStorageFolder;
        m_manifest.waStores.push_back(store);
        Engine().pWaStoreList = &m_manifest.waStores;
        return path;
    }

    CScanManager& Engine() {
        if (!m_engine) {
            m_engine = std::make_unique<CScanManager>(m_mask, Backup().string(), m_dir.Path() / "cache", m_ios, &sink,
                                                      &m_manifest);
        }
        return *m_engine;
    }

    std::filesystem::path Backup() const { return m_dir.Path() / "backup"; }

    RecordingSink sink;

private:
    TempDir m_dir;
    FakeManifest m_manifest;
    int m_ios;
    uint32_t m_mask;
    std::unique_ptr<CScanManager> m_engine;
};

inline std::string ReadFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below the folder (paths relative to it), to show that a scan wrote nothing there.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The SHA-1 digest of every file below the folder, by path relative to it: a scan must leave
// the backup byte for byte as it was.
inline std::map<std::string, std::string> FileDigestsBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> digests;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = ReadFileText(e.path());
        Sha1Context ctx;
        Sha1Init(ctx);
        Sha1Update(ctx, bytes.data(), bytes.size());
        uint8_t digest[20];
        Sha1Final(ctx, digest);
        digests[std::filesystem::relative(e.path(), folder).string()] = std::string(reinterpret_cast<char*>(digest), 20);
    }
    return digests;
}

// Contacts whose numbers the message and call tests name: "Lee Anna" at 13812345678 and
// "Stone Bob" at 14155550100, written the way a phone keeps them.
inline std::vector<phonedb::Person> NamedContacts() {
    std::vector<phonedb::Person> persons(2);
    persons[0].first = "Anna";
    persons[0].last = "Lee";
    persons[0].phones = {"+86 138-1234-5678"};
    persons[1].first = "Bob";
    persons[1].last = "Stone";
    persons[1].phones = {"+1 (415) 555-0100"};
    return persons;
}
