// DeliveredResults: the shapes in which finished results cross from the scan worker to the
// interface. Every collection is made once on the worker and never changed after it was sent:
// the vector (or map) is const, and no record in it is written by the engine afterwards. Only
// the few interface fields that a record's header names may be written, on the main thread.
#pragma once

#include "NSBookmarksData.h"
#include "NSCalendarData.h"
#include "NSCallLogData.h"
#include "NSContactData.h"
#include "NSDeletedFile.h"
#include "NSMemoData.h"
#include "NSRemindersData.h"
#include "NSSMSHeadData.h"
#include "NSWhatsAppAccount.h"
#include "NSWxChatAccount.h"
#include "NSWxChatAddressBookAccount.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename T>
using RecordList = std::vector<std::shared_ptr<T>>;

// One delivered collection; never null when the message allows no "nothing".
template <typename T>
using Delivered = std::shared_ptr<const RecordList<T>>;

// Message conversations by address (or by the numbered placeholder of an empty address).
using SmsDictionary = std::map<std::string, std::shared_ptr<NSSMSHeadData>>;
using DeliveredSms = std::shared_ptr<const SmsDictionary>;

template <typename T>
Delivered<T> Deliver(RecordList<T> records) {
    return std::make_shared<const RecordList<T>>(std::move(records));
}
