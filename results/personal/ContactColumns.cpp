/*
 * Turns a contact into its table name, sort value, search test and CSV fields. The table shows the
 * name alone; phone and e-mail appear only in Row.
 */
#include "ContactColumns.h"

#include "CsvFile.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "SearchText.h"

QString ContactColumns::TitleKey(int column) { return column == Name ? QStringLiteral("SurnameCell") : QString(); }

QString ContactColumns::Text(const Record& contact, int column) {
    return column == Name ? PlainText::ShownUtf8(contact.Name, Localized("Unknown")) : QString();
}

QVariant ContactColumns::SortValue(const Record& contact, int column) {
    // Without the "Unknown" fallback, unlike Text, so the sort value does not change with the
    // language.
    return column == Name ? QVariant(CsvFile::Text(contact.Name)) : QVariant();
}

bool ContactColumns::Matches(const Record& contact, const QByteArray& lowerKey) {
    // A contact can match by its phone although the table has no such column.
    return SearchText::AnyContains({&contact.Name, &contact.Phone}, lowerKey);
}

QStringList ContactColumns::Row(const Record& contact, const QString& pictureName) {
    return {CsvFile::Text(contact.Name, Localized("Unknown")), CsvFile::Text(contact.Phone),
            CsvFile::Text(contact.Email), pictureName, CsvFile::DeletedText(contact.bDelete)};
}
