// Aligned text tables for people: a header row and data rows, columns separated by two
// blanks, each as wide as its widest cell; the last column is not padded. Control bytes
// in cells are shown escaped (see Printable).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zentctl {

class TablePrinter {
  public:
    explicit TablePrinter(std::vector<std::string> header) : header_(std::move(header)) {}

    // REQUIRES: as many cells as the header has columns.
    void AddRow(std::vector<std::string> cells);
    bool Empty() const { return rows_.empty(); }
    void Print(std::ostream& out) const;

  private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace zentctl
