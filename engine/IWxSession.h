// IWxSession: the engine's handle on one WeChat account's session reader. The engine never
// knows the reader's class: the session step of the parser registry makes it, the engine keeps
// it while that account's chat reader runs and then destroys it. Scan worker thread only.
#pragma once

class IWxSession {
public:
    virtual ~IWxSession() = default;
};
