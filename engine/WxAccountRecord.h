// WxAccountRecord: one WeChat account found in a backup: its names, avatar and the backup
// locations of its databases and record files. Owned by the manifest reader's account list;
// filled on the scan worker before any parser reads it, read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WxAccountRecord {
    int32_t nIndex = 0;            // 0, 1, 2 ... in list order; parsers and results address the account by it
    std::string sNickName;
    std::string sUserName;         // the owner's own user name in its chats
    std::string sWxId;             // the WeChat id shown for the account
    std::string sHeadUrl;          // avatar URL, may be empty
    std::string sUserNameMd5;      // Md5Hex of the user name (only while matching settings files)
    std::string sFolder;           // device path of the account folder, no closing "/"
    std::string sContactDb;        // backup location of DB/WCDB_Contact.sqlite, or empty
    std::string sMainDb;           // backup location of DB/MM.sqlite
    std::string sFtsDb;            // backup location of fts/fts_message.db, or empty
    std::string sBrandDb;          // backup location of the official-account store, or empty
    std::vector<std::string> lstSessionFiles;  // files of session/data/
    std::vector<std::string> lstLsmFiles;      // files of session/lsm_data/ (chat record files)
    std::vector<std::string> lstMessageDbs;    // DB/message_*.sqlite
};

using WxAccountList = std::vector<std::shared_ptr<WxAccountRecord>>;
