// RecoryResults: one delivery of a scan's results to a category view, in the shape the scan
// made it (see DeliveredResults): files, the two attachment lists, message conversations or the
// records of one table kind. Immutable once made; handed over on the main thread.
#pragma once

#include <variant>

#include "DeliveredResults.h"

// Attachments: pictures first, every other file second.
struct RecoryMedia {
    Delivered<NSDeletedFile> pictures;
    Delivered<NSDeletedFile> media;
};

using RecoryResults =
    std::variant<Delivered<NSDeletedFile>, RecoryMedia, DeliveredSms, Delivered<NSCallLogData>,
                 Delivered<NSContactData>, Delivered<NSBookmarksData>, Delivered<NSMemoData>,
                 Delivered<NSRemindersData>, Delivered<NSCalendarData>, Delivered<NSWxChatAddressBookAccount>,
                 Delivered<NSWxChatAccount>, Delivered<NSWhatsAppAccount>>;

// The collection of type T in a delivery, or null when it holds another shape (or nothing).
template <typename T>
T RecoryResultsAs(const RecoryResults& results) {
    if (const T* held = std::get_if<T>(&results)) return *held;
    return T{};
}
