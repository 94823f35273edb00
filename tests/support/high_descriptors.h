// Makes the next descriptors a test opens be numbered above a bound, as in a console
// process that holds many files: raises the soft descriptor limit to the hard one and
// holds /dev/null open until the numbers pass the bound. All is undone at destruction.
#pragma once

#include <string>
#include <vector>

namespace zent_test {

class HighDescriptors {
  public:
    explicit HighDescriptors(int above = 1100);
    ~HighDescriptors();
    HighDescriptors(const HighDescriptors&) = delete;
    HighDescriptors& operator=(const HighDescriptors&) = delete;

    // The machine's hard limit leaves no room above the bound (a reason to skip).
    bool TooFew() const { return tooFew_; }
    // Empty when the next descriptor will be above the bound; otherwise what failed.
    const std::string& Error() const { return error_; }

  private:
    bool tooFew_ = false;
    bool limitRaised_ = false;
    unsigned long long savedLimit_ = 0;
    std::string error_;
    std::vector<int> fillers_;
};

}  // namespace zent_test
