// CWxMigrationChat: the chat tables of an older-store account's further message databases
// ("DB/message_*.sqlite"), read one after the other like the main database, into the same
// conversation list; a carved row that repeats a row of an earlier database is not reported
// again. Ends by merging the session messages (the records stay for the main reader) and the
// conversations with unknown partners. Made, run and destroyed by CWxChat. Scan worker only.
#pragma once

#include "CWxChatTableReader.h"

class CWxMigrationChat : public CWxChatTableReader {
public:
    CWxMigrationChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex);

    // True when the last database opened (or there was none); false when the engine is missing
    // or stopped or the account is unknown.
    bool Run();
};
