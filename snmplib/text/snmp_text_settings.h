// Settings that change how values are shown.
#pragma once

// True when "SNMP RAW_MODE" in section "SNMP Setup" of the console INI file (whose name
// setting 16 gives) is a non-zero integer. Default false. Read through the profile files
// on every call, so a change takes effect on the next one; the profile functions keep each
// file parsed while it is unchanged. Safe from several threads.
bool nms_snmp_text_raw_mode() noexcept;

// The setting read once, at the first Get(), and kept: a table walk shows every value of
// the walk alike and reads the profile once instead of for every binary cell. Not
// thread-safe; one per walk.
class SnmpRawModeReading {
  public:
    bool Get() noexcept {
        if (state_ < 0)
            state_ = nms_snmp_text_raw_mode() ? 1 : 0;
        return state_ == 1;
    }

  private:
    int state_ = -1;
};
