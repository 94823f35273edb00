// A library that the dependent plug-in below needs at load time.
extern "C" __attribute__((visibility("default"))) int ZentCheckNeededValue() {
    return 1;
}
