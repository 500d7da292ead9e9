/*
 * Collects figures into rows and writes them as a table or as CSV. A row is either measured here,
 * gathering one sample for each Add, or merged from a file with a finished summary. Both kinds are
 * printed and written alike, but Add and Find see only the measured ones.
 */
#include "BenchTable.h"

#include <fstream>
#include <sstream>
#include <vector>

void BenchTable::Add(const std::string& group, const std::string& name, int64_t bytes,
                     const std::string& unit, double value) {
    for (BenchRow& row : rows_) {
        // Group, name and size identify a row; the unit is kept from the first Add. Skipping
        // merged rows keeps new samples out of a row that answers from its stored summary.
        if (!row.merged && row.group == group && row.name == name && row.bytes == bytes) {
            row.samples.Add(value);
            return;
        }
    }
    BenchRow row;
    row.platform = platform_;
    row.group = group;
    row.name = name;
    row.bytes = bytes;
    row.unit = unit;
    row.samples.Add(value);
    rows_.push_back(std::move(row));
}

// Gives null when this run has no such row. The pointer stays good while later rows are added,
// because a list does not move its elements.
const BenchRow* BenchTable::Find(const std::string& group, const std::string& name,
                                 int64_t bytes) const {
    for (const BenchRow& row : rows_)
        if (!row.merged && row.group == group && row.name == name && row.bytes == bytes)
            return &row;
    return nullptr;
}

bool BenchTable::MergeCsv(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        if (cells.size() != 9)
            return false;
        BenchRow row;
        row.platform = cells[0];
        row.group = cells[1];
        row.name = cells[2];
        row.bytes = std::stoll(cells[3]);
        row.unit = cells[4];
        // From here Median, Min, Max and Reps answer from the four figures read below, since
        // samples stays empty.
        row.merged = true;
        row.mergedMedian = std::stod(cells[5]);
        row.mergedMin = std::stod(cells[6]);
        row.mergedMax = std::stod(cells[7]);
        row.mergedReps = std::stoul(cells[8]);
        rows_.push_back(std::move(row));
    }
    return true;
}

void BenchTable::Print(FILE* out) const {
    std::fprintf(out, "%-12s %-8s %-34s %6s %-9s %11s %11s %11s %4s\n", "platform", "group",
                 "measurement", "bytes", "unit", "median", "min", "max", "reps");
    for (const BenchRow& row : rows_) {
        // A figure of the whole process, not of one message size, shows no size.
        const std::string bytes = row.bytes ? std::to_string(row.bytes) : "-";
        std::fprintf(out, "%-12s %-8s %-34s %6s %-9s %11.2f %11.2f %11.2f %4u\n",
                     row.platform.c_str(), row.group.c_str(), row.name.c_str(), bytes.c_str(),
                     row.unit.c_str(), row.Median(), row.Min(), row.Max(),
                     static_cast<unsigned>(row.Reps()));
    }
}

bool BenchTable::WriteCsv(const std::string& path) const {
    // Binary: line ends are LF on every platform, as the script's own lines are.
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    // Nine significant digits keep 1234567.89 as it is; the default of six would write
    // 1.23457e+06.
    out.precision(9);
    out << "platform,group,measurement,bytes,unit,median,min,max,reps\n";
    for (const BenchRow& row : rows_)
        out << row.platform << ',' << row.group << ',' << row.name << ',' << row.bytes << ','
            << row.unit << ',' << row.Median() << ',' << row.Min() << ',' << row.Max() << ','
            << row.Reps() << '\n';
    // False when a write so far has failed, not only when the file could not be opened.
    return static_cast<bool>(out);
}
