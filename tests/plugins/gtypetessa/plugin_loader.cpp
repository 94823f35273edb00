/*
 * Supplies the path tests load the plug-in from, taken from ZENT_TESSA_PLUGIN.
 */
#include "tests/plugins/gtypetessa/plugin_loader.h"

namespace tessa_test {

std::string PluginPath() {
    return ZENT_TESSA_PLUGIN;
}

}  // namespace tessa_test
