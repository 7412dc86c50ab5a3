// Every AmIf* entry point is exported from Harrowin.so under its plain name.
#include "AmIfNames.h"

#include "port/library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(AmIfExportNames, TableHoldsEachNameOnce)
{
    // The set drops duplicates, so equal sizes mean that no name is listed twice.
    std::set<std::string> unique(kAmIfNames.begin(), kAmIfNames.end());
    EXPECT_EQ(unique.size(), kAmIfNames.size());
    // A search from the back limited to position 0 can match only at the start, which makes it a
    // prefix test.
    for (const char *name : kAmIfNames)
        EXPECT_EQ(std::string(name).rfind("AmIf", 0), 0u) << name;
}

TEST(AmIfExportNames, EveryNameResolvesInTheLibrary)
{
    std::string error;
    auto library = port::Library::open(std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/Harrowin.so", &error);
    ASSERT_TRUE(library.has_value()) << error;
    // Counts the missing names instead of stopping at the first, so one run reports the whole
    // list.
    std::size_t missing = 0;
    for (const char *name : kAmIfNames) {
        if (library->symbol(name) == nullptr) {
            ++missing;
            ADD_FAILURE() << "not exported: " << name;
        }
    }
    EXPECT_EQ(missing, 0u);
}
