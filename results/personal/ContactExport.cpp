/*
 * Saves contacts as one CSV file with their pictures beside it. For each contact SavePicture runs
 * first and returns the name it wrote, which then goes into the contact's row. A picture that
 * cannot be saved gives an empty name, and the row is written all the same.
 */
#include "ContactExport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "BackupFileDevice.h"
#include "ContactColumns.h"
#include "ContactPicture.h"
#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "SaveFolder.h"
#include "SaveRun.h"

ContactExport::ContactExport(std::vector<std::shared_ptr<const NSContactData>> contacts, std::function<qint64()> now)
    : m_contacts(std::move(contacts)), m_now(std::move(now)) {
    // Keeps m_now callable, since SavePicture calls it without a check.
    if (!m_now) m_now = [] { return QDateTime::currentSecsSinceEpoch(); };
}

void ContactExport::RecoryData(SaveRun& run) {
    if (m_contacts.empty()) return;
    const SaveFolder folder = run.MakeFolder(run.Folder(), Localized("联系人"));
    if (!folder.IsOpen()) return;
    auto csv = CsvFile::Create(run, folder, Localized("联系人") + QStringLiteral(".csv"), QStringLiteral("ContactDataStruct"));
    if (!csv) return;
    ExportEach(run, m_contacts.size(), [&](size_t i) {
        const NSContactData& contact = *m_contacts[i];
        csv->WriteRow(ContactColumns::Row(contact, SavePicture(run, folder, contact)));
    });
    csv->Close();
}

QString ContactExport::SavePicture(SaveRun& run, const SaveFolder& folder, const NSContactData& contact) const {
    // Having no picture is normal and is not counted as a failure.
    if (contact.ImagePath.empty()) return {};
    const QString source = CsvFile::Text(contact.ImagePath);
    // The picture the scan wrote into its work folder: a regular file, opened without waiting.
    const std::unique_ptr<QFile> in = BackupFileDevice::Open(BackupFileDevice::FromText(source, {}));
    // The size is checked before readAll, so an oversized picture is never loaded into memory.
    // Exactly 64 << 20 = 67108864 bytes still passes.
    if (!in || in->size() > kMaxPictureBytes) {
        run.CountFailure(source);
        return {};
    }
    const QByteArray bytes = in->readAll();
    // A short read would leave a truncated copy, so it counts as a failure.
    if (bytes.size() != in->size()) {
        run.CountFailure(source);
        return {};
    }
    const QString extension = ContactPicture::Extension(bytes);
    if (extension.isEmpty()) return {};  // not a picture: the contact is shown and saved without one
    const QString name = ContactPicture::FileName(m_now(), CsvFile::Text(contact.Phone), extension);
    std::unique_ptr<ExportFile> out = run.CreateFile(folder, name);
    if (!out) return {};
    if (!out->Write(bytes) || !out->Close()) {
        out->Discard();  // no part of a picture is left (the failure is counted by the file)
        return {};
    }
    // The name comes from the path in use, not from the one asked for: two contacts with the same
    // phone text ask for the same name within one second.
    return QFileInfo(out->Path()).fileName();
}
