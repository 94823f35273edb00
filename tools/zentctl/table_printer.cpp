/*
 * Collects rows and prints them under the header in left-aligned columns. Print goes over
 * everything twice, first to find each column's widest cell and then to write, so nothing appears
 * until all rows are known.
 */
#include "tools/zentctl/table_printer.h"

#include <algorithm>

#include "tools/zentctl/text_util.h"

namespace zentctl {

// Cells are converted before they are stored, so the widths measured later are those of the text
// printed.
void TablePrinter::AddRow(std::vector<std::string> cells) {
    for (auto& cell : cells) {
        cell = Printable(cell);
    }
    rows_.push_back(std::move(cells));
}

void TablePrinter::Print(std::ostream& out) const {
    std::vector<std::size_t> widths(header_.size(), 0);
    auto measure = [&](const std::vector<std::string>& cells) {
        // Cells beyond the header's columns are neither measured nor printed; a short row just
        // ends early.
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], cells[i].size());
        }
    };
    measure(header_);
    for (const auto& row : rows_) {
        measure(row);
    }
    auto print = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            line += cells[i];
            // Pads to the column width plus two: a cell of 3 in a column of 5 gets 4 blanks.
            if (i + 1 < cells.size()) {
                line.append(widths[i] - cells[i].size() + 2, ' ');
            }
        }
        // Removes the padding left when the last cells are empty.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
    };
    print(header_);
    for (const auto& row : rows_) {
        print(row);
    }
}

}  // namespace zentctl
