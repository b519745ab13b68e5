// CWxChat: the chats of one WeChat account of the older store: the chat tables of the account's
// main message database (live, dropped and carved rows), then its migrated message databases,
// its official-account store and its full-text index, and finally the session files' last
// messages and the conversations whose partner stayed unknown merged in. Everything goes into
// the engine's conversation list of the account. Borrows the engine and the session reader.
// Scan worker only.
#pragma once

#include "CWxChatTableReader.h"

class CWxChat : public CWxChatTableReader {
public:
    CWxChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex);

    // False when the engine is missing or stopped, the account is unknown or its main
    // database does not open.
    bool Run();

private:
    void Merge();
};
