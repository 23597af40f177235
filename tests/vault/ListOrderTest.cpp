/*
 * Checks how the order of the entry list is remembered in a small state file and then applied to
 * records. An order saved through rememberListOrder comes back from rememberedListOrder, which
 * expects the file's text to match exactly and otherwise falls back to the stored order. From an
 * order, listed gives positions in the record list and leaves the records where they are. The file
 * tests each start from a fresh TempHome, made before the paths are taken.
 */
#include "vault/ListOrder.h"
#include "vault/VaultPaths.h"

#include "entries/Entry.h"
#include "support/TempVault.h"

using namespace tollivar;

TEST(ListOrder, TheOrderComesFromItsFileOrIsStored) {
    const struct {
        const char* trial;
        const char* file; // nullptr: no file
        ListOrder order;
    } cases[] = {
        {"no file", nullptr, ListOrder::Stored},
        {"by title", "order=title\n", ListOrder::Title},
        {"stored", "order=stored\n", ListOrder::Stored},
        {"no line end", "order=title", ListOrder::Stored},
        {"another letter case", "order=Title\n", ListOrder::Stored},
        {"another word", "order=name\n", ListOrder::Stored},
        {"two lines", "order=title\norder=title\n", ListOrder::Stored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        tollivar::testing::TempHome home;
        const VaultPaths paths = VaultPaths::current();
        if (c.file != nullptr) {
            const std::string path = listStatePath(paths);
            createFolder(path.substr(0, path.rfind('/')));
            writeFileAtomically(path, c.file);
        }
        EXPECT_EQ(rememberedListOrder(paths), c.order);
    }
}

TEST(ListOrder, ARememberedOrderIsReadBack) {
    tollivar::testing::TempHome home;
    const VaultPaths paths = VaultPaths::current();
    rememberListOrder(paths, ListOrder::Stored);
    // The default is not worth a file.
    EXPECT_FALSE(fileSize(listStatePath(paths)).has_value());
    rememberListOrder(paths, ListOrder::Title);
    EXPECT_EQ(rememberedListOrder(paths), ListOrder::Title);
    EXPECT_EQ(readWholeFile(listStatePath(paths)), "order=title\n");
    // A title file exists by now, so merely skipping the write, as the first call may, would leave
    // the title order in force.
    rememberListOrder(paths, ListOrder::Stored);
    EXPECT_EQ(rememberedListOrder(paths), ListOrder::Stored);
}

TEST(ListOrder, ByTitleLetterCaseAsideEqualTitlesInStoredOrder) {
    const std::vector<std::string> records = {
        joinFields({"mail", "a", "p", ""}), joinFields({"Bank", "b", "p", ""}),
        joinFields({"bank", "c", "p", ""}), joinFields({"Zoo", "d", "p", ""}),
        joinFields({"BANK", "e", "p", ""}), joinFields({"apple", "f", "p", ""}),
        joinFields({"Bankx", "g", "p", ""})};
    EXPECT_EQ(listed(records, ListOrder::Stored), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    // Case aside, 1, 2 and 4 are all "bank" and keep their stored sequence; "Bankx" (6) follows as
    // the longer title, with "apple" (5) ahead of them and "mail" (0) and "Zoo" (3) behind.
    EXPECT_EQ(listed(records, ListOrder::Title), (std::vector<std::size_t>{5, 1, 2, 4, 6, 0, 3}));
    EXPECT_TRUE(listed({}, ListOrder::Title).empty());
}
