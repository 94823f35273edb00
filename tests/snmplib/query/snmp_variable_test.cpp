// SnmpVariable: a variable in text form, set field by field or all at once.
#include <gtest/gtest.h>

#include <memory>

#include "snmplib/query/snmp_variable.h"

namespace {

TEST(SnmpVariableTest, StartsEmptyAndKeepsWhatIsSet) {
    SnmpVariable variable;
    EXPECT_STREQ(variable.GetValue(), "");
    EXPECT_STREQ(variable.GetOid(), "");
    EXPECT_STREQ(variable.GetLabel(), "");
    EXPECT_EQ(variable.GetKind(), 0);

    EXPECT_EQ(variable.SetValue("slot 1"), 0);
    EXPECT_EQ(variable.SetOid("1.3.6.1.4.1.99999.2.1.2.1"), 0);
    EXPECT_EQ(variable.SetKind(10), 0);
    EXPECT_STREQ(variable.GetValue(), "slot 1");
    EXPECT_STREQ(variable.GetOid(), "1.3.6.1.4.1.99999.2.1.2.1");
    EXPECT_EQ(variable.GetKind(), 10);

    // The copies handed out are the caller's.
    CString value = variable.GetValue();
    value += " changed";
    EXPECT_STREQ(variable.GetValue(), "slot 1");

    EXPECT_EQ(variable.SetAll("100", "1.3.6.1.4.1.99999.2.1.3.1", 6, "speed"), 0);
    EXPECT_STREQ(variable.GetValue(), "100");
    EXPECT_STREQ(variable.GetOid(), "1.3.6.1.4.1.99999.2.1.3.1");
    EXPECT_EQ(variable.GetKind(), 6);
    EXPECT_STREQ(variable.GetLabel(), "speed");
}

// Derived classes override the operations; callers through the base reach them.
class UpperVariable : public SnmpVariable {
  public:
    int SetValue(CString newValue) override {
        newValue.MakeUpper();
        return SnmpVariable::SetValue(newValue);
    }
};

TEST(SnmpVariableTest, OperationsAreVirtualAndDeletionGoesThroughTheBase) {
    std::unique_ptr<CObject> object(new UpperVariable);
    auto* variable = static_cast<SnmpVariable*>(object.get());
    variable->SetValue("rack 7");
    EXPECT_STREQ(variable->GetValue(), "RACK 7");
}

}  // namespace
