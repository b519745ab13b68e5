// ContactExport: the frozen export of the contacts view: a new folder named by the localised
// "联系人" key holding one CSV file of the same name and, beside it, a copy of each exported
// contact's picture (its bytes unchanged, named by the time, the phone text and the extension
// of its real format); the CSV names the file actually written. Made on the main thread;
// RecoryData runs on the save thread and reads only the immutable records and their pictures.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "NSContactData.h"
#include "RecoryExport.h"

class SaveFolder;

class ContactExport : public RecoryExport {
public:
    // `now` gives the current Unix seconds (tests fix it).
    explicit ContactExport(std::vector<std::shared_ptr<const NSContactData>> contacts,
                           std::function<qint64()> now = {});

    void RecoryData(SaveRun& run) override;

    // Pictures larger than this are not copied (counted as not written).
    static constexpr qint64 kMaxPictureBytes = 64 << 20;

private:
    // Copies the contact's picture into the folder; the name written, empty when none was.
    QString SavePicture(SaveRun& run, const SaveFolder& folder, const NSContactData& contact) const;

    std::vector<std::shared_ptr<const NSContactData>> m_contacts;
    std::function<qint64()> m_now;
};
