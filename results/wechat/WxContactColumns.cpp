/*
 * Turns one contact record into what the table, the search and the CSV save need. Only the
 * NickName column carries data; the other columns give empty values.
 */
#include "WxContactColumns.h"

#include "CsvFile.h"
#include "PlainText.h"
#include "SearchText.h"

QString WxContactColumns::TitleKey(int column) { return column == NickName ? QStringLiteral("NameCell") : QString(); }

QString WxContactColumns::Text(const Record& contact, int column) {
    return column == NickName ? PlainText::ShownUtf8(contact.ShownName()) : QString();
}

QVariant WxContactColumns::SortValue(const Record& contact, int column) {
    // Sorts by the text the cell shows, so a contact without a nickname is placed by the name
    // shown in its stead.
    return column == NickName ? QVariant(Text(contact, column)) : QVariant();
}

QVariant WxContactColumns::CustomData(const Record& contact, int column, int role) {
    if (role == AvatarUrlRole && column == NickName) return CsvFile::Text(contact.URLImage);
    return {};
}

bool WxContactColumns::Matches(const Record& contact, const QByteArray& lowerKey) {
    return SearchText::AnyContains({&contact.WxId, &contact.Signature, &contact.Phone, &contact.NickName}, lowerKey);
}

QStringList WxContactColumns::Row(const Record& c) {
    // The order of these nine cells is the column order of the contacts file; WxContactsExport
    // names the file's structure separately, so the two must change together.
    return {CsvFile::Text(c.NickName), CsvFile::Text(c.RemarkName), CsvFile::Text(c.WxDefaultId),
            CsvFile::Text(c.WxId),     CsvFile::Text(c.Address),    CsvFile::Text(c.Phone),
            CsvFile::Text(c.Signature), CsvFile::DeletedText(c.bDelete), CsvFile::Text(c.URLImage)};
}
