// The default main of every test executable. It lives in the support archive, so a test
// that defines its own main (for example to install a GoogleTest environment) keeps it.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
