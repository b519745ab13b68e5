// CWxBrandMsgChat: the messages of official accounts kept in an older-store account's
// official-account store: the chat-table reader with the store's rules (every live row taken
// as deleted, rows filed into an existing conversation of the partner, rows that a session
// record repeats left to the session merge). Made, run and destroyed by CWxChat; the session
// records stay for the main reader. Scan worker only.
#pragma once

#include "CWxChatTableReader.h"

class CWxBrandMsgChat : public CWxChatTableReader {
public:
    CWxBrandMsgChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex);

    // False when the engine is stopped or absent, the account is unknown or the store does not
    // open (its 10 steps are then counted as finished).
    bool Run();
};
