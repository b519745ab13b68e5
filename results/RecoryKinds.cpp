#include "RecoryKinds.h"

#include <array>

#include "RecoryDataType.h"

namespace RecoryKinds {
namespace {
using namespace RecoryDataType;
constexpr qint64 kPersonal[] = {SMS, CallLog, Contact, Bookmarks, Reminders, Memo, Calendar};
constexpr qint64 kMedia[] = {Photo, Video, SMSAttachment, MemoAttachment, Music};
constexpr qint64 kApps[] = {WXAddressBook, WXChat, WXAttachment, WhatsApp, WhatsAppAttachment};
constexpr std::array<Group, 3> kGroups = {{
    {GroupPersonal, "DataTypeGroup1", kPersonal},
    {GroupMedia, "DataTypeGroup2", kMedia},
    {GroupApps, "DataTypeGroup3", kApps},
}};
struct Kind {
    const char* labelKey;
    const char* icon;
};
constexpr std::array<Kind, kKindCount> kKinds = {{
    {"DataTypePhoto", "photo_logo"},
    {"DataTypeVideo", "video_logo"},
    {"DataTypeSmsAttach", "SMSAttachment_logo"},
    {"DataTypeMemoAttach", "MemoAttachment_logo"},
    {"DataTypeVoiceMemo", "VoiceAttachment_logo"},
    {"DataTypeSms", "sms_logo"},
    {"DataTypeCallHistory", "CallLog_logo"},
    {"DataTypeAddressBook", "addressbook_logo"},
    {"DataTypeBookMark", "bookmarks_logo"},
    {"DataTypeReminder", "Reminders_logo"},
    {"DataTypeMemo", "Memo_logo"},
    {"DataTypeCalendar", "Calendar_logo"},
    {"DataTypeWxAddressBook", "WxAddressBookType"},
    {"DataTypeWxSms", "WxChatRecordType"},
    {"DataTypeWxAttach", "WxAttachmentType"},
    {"DataTypeWaSms", "WhatsAppLogo"},
    {"DataTypeWaSmsAttach", "WhatsAppAttachment"},
}};
}  // namespace

std::span<const Group> Groups() { return kGroups; }

QString LabelKey(qint64 kind) {
    if (IsKind(kind)) return QString::fromLatin1(kKinds[size_t(kind)].labelKey);
    for (const Group& g : kGroups)
        if (g.head == kind) return QString::fromLatin1(g.labelKey);
    return {};
}

QString Icon(qint64 kind) { return IsKind(kind) ? QString::fromLatin1(kKinds[size_t(kind)].icon) : QString(); }
}  // namespace RecoryKinds
