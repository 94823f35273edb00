/*
 * Creates real files for a fixed list of g: paths: staging makes a host directory, links the drive
 * to it, then maps each listed path into that directory and writes a short text there. The path
 * mapping can be used alone with the directory that staging returns.
 */
#include "tests/support/example_files.h"

#include <algorithm>
#include <filesystem>

namespace zent_test {

const std::vector<std::string>& ExampleFiles() {
    static const std::vector<std::string> files = {
        "g:\\tldev\\tessa\\tessa.exe",           "g:\\tldev\\tessa\\tessa.bmp",
        "g:\\tldev\\bin\\w32id\\gtypetessa.dll", "g:\\tldev\\bin\\w32id\\gtypeorvik.dll",
        "g:\\orvik_mgr\\orvik_mgr.exe",          "g:\\orvik_mgr\\orvik.bmp",
    };
    return files;
}

std::string OnDriveG(const std::string& gRoot, const std::string& windowsPath) {
    // With gRoot /tmp/g, g:\orvik_mgr\orvik.bmp becomes /tmp/g/orvik_mgr/orvik.bmp; a path of
    // fewer than three characters makes substr throw.
    std::string rest = windowsPath.substr(3);  // after "g:\"
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return gRoot + "/" + rest;
}

std::string StageExampleFiles(const TempPrefix& prefix) {
    std::string root = prefix.MakeDir("gdrive");
    prefix.LinkDrive('g', root);
    for (const auto& file : ExampleFiles()) {
        std::string host = OnDriveG(root, file);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        prefix.WriteFile(host, "placeholder for " + file + "\n");
    }
    return root;
}

std::string SharedFile(const std::string& relative) {
    return std::string(ZENT_SOURCE_DIR) + "/share/" + relative;
}

}  // namespace zent_test
