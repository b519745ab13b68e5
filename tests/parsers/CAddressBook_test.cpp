#include "BackupFileGroup.h"
#include "CAddressBook.h"
#include "ParserScan.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using phonedb::FullTextLayout;

struct Contact {
    bool deleted;
    std::string phone, name, email;
    bool picture;
    bool operator<(const Contact& o) const { return std::tie(phone, name) < std::tie(o.phone, o.name); }
    bool operator==(const Contact&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Contact& c) {
    return out << "{" << c.deleted << ", " << c.phone << ", " << c.name << ", " << c.email << ", " << c.picture << "}";
}

phonedb::AddressBookDatabase SampleBook(FullTextLayout layout) {
    phonedb::AddressBookDatabase db;
    db.fullTextLayout = layout;
    db.persons.resize(5);
    auto& anna = db.persons[0];  // two phones: two contacts with one name, e-mail and picture
    anna.first = "Anna", anna.last = "Lee";
    anna.phones = {"+86 138-1234-5678", "(010) 6555-1234"};
    anna.emails = {"anna@example.com"};
    anna.image = std::string("\xFF\xD8\xFF\xE0 picture of anna", 21);
    auto& bob = db.persons[1];  // a withheld second number is not read
    bob.first = "Bob", bob.last = "Stone", bob.organization = "Acme";
    bob.phones = {"+1 (415) 555-0100", "private"};
    auto& shop = db.persons[2];  // no name: the organisation names the contact
    shop.organization = "Pizza Co";
    shop.phones = {"020 7946 0000"};
    auto& carl = db.persons[3];  // deleted: the phone is carved, the name comes from the full-text row
    carl.first = "Carl", carl.last = "Dorn";
    carl.phones = {"+86 139-0000-1111"};
    carl.emails = {"carl@example.com"};
    carl.image = "carl's picture";
    carl.deleted = true;
    auto& dana = db.persons[4];  // deleted without anything left but its full-text row
    dana.first = "Dana";
    dana.deleted = true;

    db.fullText = {
        {"Anna", "Lee", "", "13812345678 138 1234 5678 010 6555 1234", "anna@example.com", false},
        {"Bob", "Stone", "Acme", "14155550100 +1 (415) 555-0100", "", false},
        // Carl's number written in fragments and with its country code: one number.
        {"Carl", "Dorn", "", "139 0000 1111 +8613900001111", "carl@example.com", true},
        // Only here: a deleted contact is inferred, named and given the e-mail.
        {"Eve", "Frost", "Bank", "13700002222", "eve@example.com", true},
        // A live contact's number changes nothing.
        {"Wrong", "Name", "", "13812345678", "wrong@example.com", true},
    };
    return db;
}

class AddressBookLayouts : public ::testing::TestWithParam<FullTextLayout> {};

}  // namespace

// Live rows of every full-text layout, carved phone numbers named from carved full-text rows,
// contacts inferred from full-text rows alone, pictures in the work folder, deleted first.
TEST_P(AddressBookLayouts, ReadsCarvesMergesAndPublishes) {
    ParserScan scan(10);
    const auto book = SampleBook(GetParam());
    const auto dbFile = scan.Place(kGroupAddressBook, phonedb::kAddressBookDb);
    const auto imagesFile = scan.Place(kGroupAddressBook, phonedb::kAddressBookImagesDb);
    ASSERT_TRUE(phonedb::WriteAddressBook(dbFile, book));
    ASSERT_TRUE(phonedb::WriteAddressBookImages(imagesFile, book));
    const auto backupBefore = FilesBelow(scan.Backup());

    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CAddressBook(&engine).Run());

    std::vector<Contact> listed;
    for (const ContactNode& c : engine.ContactList)
        listed.push_back({c.bDelete != 0, c.sPhone, c.sName, c.sEmail, !c.sImagePath.empty()});
    // Deleted contacts first, the later published first; then the live ones.
    const std::vector<Contact> deleted = {
        {true, "13700002222", "Frost Eve", "eve@example.com", false},
        {true, "13900001111", "Dorn Carl", "carl@example.com", false},
    };
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(std::vector<Contact>(listed.begin(), listed.begin() + 2), deleted);
    const std::set<Contact> live(listed.begin() + 2, listed.end());
    const std::set<Contact> expectedLive = {
        {false, "13812345678", "Lee Anna", "anna@example.com", true},
        {false, "01065551234", "Lee Anna", "anna@example.com", true},
        {false, "14155550100", "Stone Bob", "", false},
        {false, "02079460000", "Pizza Co", "", false},
    };
    EXPECT_EQ(live, expectedLive);

    // Anna's picture lies in the scan's work folder, with the stored bytes; the backup is untouched.
    for (const ContactNode& c : engine.ContactList) {
        if (c.sImagePath.empty()) continue;
        const std::filesystem::path picture(c.sImagePath);
        EXPECT_EQ(picture.parent_path(), engine.WorkFolder() / "contact");
        EXPECT_EQ(picture.filename(), "1.jpg");
        EXPECT_EQ(ReadFileText(picture), book.persons[0].image);
    }
    EXPECT_EQ(FilesBelow(scan.Backup()), backupBefore);
}

INSTANTIATE_TEST_SUITE_P(FullTextLayouts, AddressBookLayouts,
                         ::testing::Values(FullTextLayout::Organization16, FullTextLayout::NoOrganization16,
                                           FullTextLayout::Older15),
                         [](const auto& info) {
                             switch (info.param) {
                             case FullTextLayout::Organization16: return "Organization16";
                             case FullTextLayout::NoOrganization16: return "NoOrganization16";
                             case FullTextLayout::Older15: return "Older15";
                             }
                             return "Unknown";
                         });

// A full-text number that equals a deleted contact's phone fills only that contact's empty
// name and e-mail; without a name the row's organisation names it.
TEST(CAddressBook, FullTextRowsFillOnlyEmptyFieldsOfDeletedContacts) {
    ParserScan scan(10);
    phonedb::AddressBookDatabase book;
    book.persons.resize(2);
    book.persons[0].phones = {"13900001111"};  // deleted, carved without a name
    book.persons[0].deleted = true;
    book.persons[1].phones = {"13700002222"};
    book.persons[1].emails = {"kept@example.com"};
    book.persons[1].deleted = true;
    book.fullText = {
        {"", "", "Night Bank", "13900001111", "", true},
        {"Gil", "Ho", "", "13700002222", "other@example.com", true},
    };
    ASSERT_TRUE(phonedb::WriteAddressBook(scan.Place(kGroupAddressBook, phonedb::kAddressBookDb), book));
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CAddressBook(&engine).Run());
    std::set<Contact> listed;
    for (const ContactNode& c : engine.ContactList)
        listed.insert({c.bDelete != 0, c.sPhone, c.sName, c.sEmail, false});
    // Carved e-mail rows are never recovered, so the second contact takes the full-text e-mail.
    const std::set<Contact> expected = {
        {true, "13900001111", "Night Bank", "", false},
        {true, "13700002222", "Ho Gil", "other@example.com", false},
    };
    EXPECT_EQ(listed, expected);
}

TEST(CAddressBook, MissingDatabaseGivesNoContacts) {
    ParserScan scan(10);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CAddressBook(&engine).Run());
    EXPECT_EQ(engine.ContactList.nCount(), 0);
}

TEST(CAddressBook, SplitPhoneTokens) {
    struct Case {
        const char* text;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"138 1234 5678", {"13812345678"}},                             // fragments joined
        {"13812345678 +8613812345678", {"13812345678"}},                // the same number with its code
        {"13812345678 13912345678 13812345678", {"13812345678", "13912345678", "13812345678"}},
        {"555 1234", {"555", "1234"}},                                  // a service code stands alone
        {"13812345678  13912345678", {"13812345678", "13912345678"}},   // double blank
        {"+1 +8613812345678", {"1", "13812345678"}},                    // one digit never hides a number
        {"- +", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CAddressBook::SplitPhoneTokens(c.text), c.numbers) << c.text;
}
