// A plug-in whose ZENTIsMyType is a table, not a function: the name is found, and calling
// it would jump into data.
extern "C" {
__attribute__((visibility("default"))) int ZENTIsMyType[4] = {0, 1, 2, 3};
}
